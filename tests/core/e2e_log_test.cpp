/*
 * Tests for e2e_log, which appends one line per call to the file named by the log environment
 * variable: the path is trimmed of surrounding blanks, existing content is kept, and each message
 * is prefixed by a 13-digit number that does not start with zero. When the variable is unset,
 * blank or names a place that cannot be written, nothing is created and no error reaches the
 * caller. Each test gets a fresh TempDir, and TearDown clears the variable so the next test starts
 * with logging off.
 */
#include "core/e2e_log.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>

#include "support/temp_dir.hpp"

using namespace core;

namespace {

// The variable is set in this single-threaded test process only; never from other threads.
class E2eLog : public ::testing::Test {
 protected:
  // Unsetting here keeps a path set by one test from sending a later test's lines into a directory
  // that has already been removed.
  void TearDown() override { unsetenv("ROZAVUDI_E2E_LOG"); }
  TempDir dir_;
};

TEST_F(E2eLog, AppendsTimestampedLinesToTheTrimmedPath) {
  const auto log = dir_ / "e2e.log";
  dir_.write("e2e.log", "earlier run\n");
  // The path is padded with a space and a newline, so the test only passes if e2e_log trims the
  // value before opening it.
  setenv("ROZAVUDI_E2E_LOG", (" " + log.string() + "\n").c_str(), 1);
  e2e_log("checksum MISMATCH product=qhr");
  e2e_log("spawn pid=1 file=game");
  const std::string text = dir_.read("e2e.log");
  // The first line shows the file was appended to, not truncated; each stamp is exactly 13 digits
  // with a non-zero first one, followed by one space and the message.
  EXPECT_TRUE(std::regex_match(text, std::regex("earlier run\n[1-9][0-9]{12} checksum MISMATCH product=qhr\n"
                                                "[1-9][0-9]{12} spawn pid=1 file=game\n")))
      << text;
}

TEST_F(E2eLog, StaysOffOrSilentWhenItCannotWrite) {
  struct Row {
    const char* value;  // nullptr: unset
  };
  const std::string missing_folder = (dir_ / "missing" / "e2e.log").string();
  const std::string a_directory = dir_.path().string();
  // The rows are unset, empty, blanks only, a file inside a folder that does not exist, and the
  // test directory itself, which cannot be opened as a file.
  const Row rows[] = {{nullptr}, {""}, {"   \t\n"}, {missing_folder.c_str()}, {a_directory.c_str()}};
  for (const Row& row : rows) {
    if (row.value) setenv("ROZAVUDI_E2E_LOG", row.value, 1);
    else unsetenv("ROZAVUDI_E2E_LOG");
    e2e_log("installer finished product=qhr kind=appimage ok=true");
  }
  // An empty directory shows that no row wrote a file, and that the missing folder was not created
  // either.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
