// The headless self-update run of the real launcher against the platform stand-in: every step
// on its stream, exit code 0 in every case, and the launcher's file replaced only by a package
// signed with its key.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/launcher_process.hpp"
#include "support/standin/standin_server.hpp"
#include "test_keyed_launcher.hpp"
#include "without_locks.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

// Splits on '\n' and keeps only the lines that end with one, so "update-none\n" gives one line, ""
// gives none, and text after the last newline is dropped.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Standard error also carries the toolkit's own warnings: only our lines count.
std::vector<std::string> update_errors(const std::string& standard_error) {
  // Only lines that start with "update-" count. A test that expects no errors checks for an empty
  // result, and the other tests compare the exact list.
  std::vector<std::string> errors;
  for (const std::string& line : lines_of(standard_error))
    if (line.starts_with("update-")) errors.push_back(line);
  return errors;
}

// Totals of the "update-progress" lines: the bytes reported, the number of lines, and each
// distinct total seen.
struct Progress {
  std::uint64_t received = 0;
  std::size_t lines = 0;
  // A line without "/total" leaves the second group unmatched, whose str() is empty. A chunked
  // download with no length therefore gives {""}.
  std::set<std::string> totals;  // "" when a line has none
};

// The "update-progress" lines between "update-available" and whatever follows them.
Progress progress_of(const std::vector<std::string>& lines) {
  Progress progress;
  // regex_match must match the whole line. "update-progress 65536/716800" adds 65536 to received
  // and inserts "716800" into totals. "update-progress 65536" inserts "".
  const std::regex line(R"(update-progress ([0-9]+)(?:/([0-9]+))?)");
  for (const std::string& text : lines) {
    std::smatch match;
    if (!std::regex_match(text, match, line)) continue;
    ++progress.lines;
    // The received counts add up, so the sum of all lines must equal the package size.
    progress.received += std::stoull(match[1].str());
    progress.totals.insert(match[2].str());
  }
  return progress;
}

// Removes the progress lines, whose number depends on how the body arrives. The remaining steps
// can then be compared as a fixed list.
std::vector<std::string> without_progress(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (const std::string& text : lines)
    if (!text.starts_with("update-progress ")) rest.push_back(text);
  return rest;
}

class HeadlessUpdate : public testing::Test {
 protected:
  // A package that, were it ever run, would leave a mark: the launcher must not restart.
  std::string package(std::size_t filler) const {
    // The filler pads the script after a comment mark, so its size sets how many pieces the
    // download takes without changing what it does.
    return "#!/bin/sh\ntouch '" + (marker_dir_ / "restarted").string() + "'\n#" + std::string(filler, 'x') + "\n";
  }
  void publish(standin::Server& server, const std::string& bytes, Body body, const MinisignKeyPair& signer,
               std::string version = "0.9.1") {
    // The manifest carries a signature over `bytes` whose trusted comment is "rozavudi-launcher "
    // plus the version, made with `signer`. Passing a stranger's key gives a package signed with
    // the wrong key.
    server.route(
        update_host, manifest_path,
        Reply::json(200, update_manifest(version, signer.sign(bytes, "rozavudi-launcher " + version), package_url)));
    // The callers pass a Body with empty content that only picks the pacing (slow, chunked,
    // plain). The package bytes are filled in here.
    body.content = bytes;
    server.route(update_host, package_path,
                 Reply{.headers = {{"Content-Type", "application/octet-stream"}}, .body = body});
  }
  void run_launcher(std::vector<std::string> arguments = {"--headless-update"},
                    std::map<std::string, std::string> environment = {}) {
    // Runs the test copy's executable, not the built one, so an installed update replaces only the
    // copy.
    LauncherProcess launcher({.arguments = std::move(arguments),
                              .environment = std::move(environment),
                              .executable = launcher_copy_.executable()});
    // The output is read only after the wait, so each test sees the whole of both streams.
    exit_code_ = launcher.wait(90s);
    standard_output_ = launcher.standard_output();
    standard_error_ = launcher.standard_error();
  }
  bool restarted() const { return fs::exists(marker_dir_ / "restarted"); }

  MinisignKeyPair key_;
  // It is built from key_, and members are initialised in declaration order, so key_ must stay
  // declared before it.
  TestKeyedLauncher launcher_copy_{key_};
  TempDir marker_dir_holder_;
  // Depends on marker_dir_holder_ being declared, and so constructed, first.
  fs::path marker_dir_ = marker_dir_holder_.path();
  std::optional<int> exit_code_;
  std::string standard_output_, standard_error_;
};

TEST_F(HeadlessUpdate, SaysSoWhenThereIsNothingNewer) {
  standin::Server server;
  // Publishes 0.9.0 and expects "update-none", so this run treats 0.9.0 as nothing newer.
  publish(server, package(10), Body::text(""), key_, "0.9.0");
  run_launcher();
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  EXPECT_EQ(standard_output_, "update-none\n");
  EXPECT_TRUE(update_errors(standard_error_).empty()) << standard_error_;
  EXPECT_TRUE(launcher_copy_.current() == launcher_copy_.original()) << "the old executable is unchanged";
  const auto requests = server.requests();
  // One request only: the package is never fetched when there is nothing newer.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path(), manifest_path);
}

TEST_F(HeadlessUpdate, InstallsANewerSignedPackageWithoutRestarting) {
  standin::Server server;
  const std::string bytes = package(700 * 1024);
  // Pieces of 64 KiB, 5 ms apart, over a package of about 700 KiB. This gives several progress
  // lines, which the check of at least 2 relies on.
  publish(server, bytes, Body::slow("", 64 * 1024, 5ms), key_);
  run_launcher();
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  const std::vector<std::string> lines = lines_of(standard_output_);
  EXPECT_EQ(without_progress(lines),
            (std::vector<std::string>{"update-available 0.9.1", "update-download-finished", "update-installed 0.9.1"}))
      << standard_output_;
  ASSERT_GE(lines.size(), 4u);
  // Index 0 is "update-available", so a progress line must follow it at once.
  EXPECT_TRUE(lines[1].starts_with("update-progress ")) << "progress comes between available and finished";
  const Progress progress = progress_of(lines);
  EXPECT_GE(progress.lines, 2u);
  EXPECT_EQ(progress.received, bytes.size()) << "the chunks add up to the package";
  EXPECT_EQ(progress.totals, std::set<std::string>{std::to_string(bytes.size())})
      << "the total is the same on every line";
  EXPECT_TRUE(update_errors(standard_error_).empty()) << standard_error_;

  EXPECT_TRUE(launcher_copy_.current() == bytes) << "the copy's executable is the new package";
  EXPECT_EQ(fs::status(launcher_copy_.executable()).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // One entry in the copy's folder means the install left no temporary or backup file beside the
  // executable.
  EXPECT_EQ(std::distance(fs::directory_iterator(launcher_copy_.executable().parent_path()), fs::directory_iterator()),
            1);
  EXPECT_FALSE(restarted());
}

TEST_F(HeadlessUpdate, InstallsWhereTheFileSystemRefusesLocks) {
  // The temporary folder, where the package downloads, and the launcher's own folder, where its
  // copy is written, on a file system that keeps no locks.
  for (const std::string error : {"EBADF", "ENOLCK"}) {
    standin::Server server;
    const std::string bytes = package(200 * 1024);
    publish(server, bytes, Body::text(""), key_);
    const TempDir temporary;
    // The previous case replaced the copy with its package. The original bytes and the exec bit
    // are restored so that this case updates again.
    write_file_bytes(launcher_copy_.executable(), launcher_copy_.original());
    ::chmod(launcher_copy_.executable().c_str(), 0755);
    run_launcher({"--headless-update"},
                 without_locks(error, {temporary.path(), launcher_copy_.executable().parent_path()},
                               {{"TMPDIR", temporary.path().string()}}));
    ASSERT_EQ(exit_code_, 0) << error << ": " << standard_error_;
    EXPECT_EQ(
        without_progress(lines_of(standard_output_)),
        (std::vector<std::string>{"update-available 0.9.1", "update-download-finished", "update-installed 0.9.1"}))
        << error;
    EXPECT_TRUE(update_errors(standard_error_).empty()) << error << ": " << standard_error_;
    EXPECT_TRUE(launcher_copy_.current() == bytes) << error;
    // The download staged in TMPDIR must leave nothing behind, even without locks.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator()), 0) << error;
    EXPECT_EQ(
        std::distance(fs::directory_iterator(launcher_copy_.executable().parent_path()), fs::directory_iterator()), 1)
        << error;
  }
}

TEST_F(HeadlessUpdate, ReportsPiecesWithoutATotalWhenNoLengthIsSent) {
  standin::Server server;
  const std::string bytes = package(300 * 1024);
  // Chunked transfer sends no Content-Length, so no line may carry a total.
  publish(server, bytes, Body::chunked("", 32 * 1024), key_);
  run_launcher();
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  const Progress progress = progress_of(lines_of(standard_output_));
  EXPECT_GE(progress.lines, 1u);
  EXPECT_EQ(progress.received, bytes.size());
  EXPECT_EQ(progress.totals, std::set<std::string>{""}) << standard_output_;
  // The run still ends installed even though the progress lines carry no total.
  EXPECT_EQ(without_progress(lines_of(standard_output_)).back(), "update-installed 0.9.1");
  EXPECT_TRUE(launcher_copy_.current() == bytes);
}

TEST_F(HeadlessUpdate, StopsAtAnErrorStatusBeforeTheDownloadFinishes) {
  standin::Server server;
  publish(server, package(10), Body::text(""), key_);
  // Routes the package path to a 404 after publish routed it. The manifest still offers 0.9.1, so
  // "update-available" is printed before the download fails.
  server.route(update_host, package_path, Reply::text(404, "no such build"));
  run_launcher();
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  EXPECT_EQ(standard_output_, "update-available 0.9.1\n");
  EXPECT_EQ(update_errors(standard_error_),
            std::vector<std::string>{"update-error Could not download the launcher update: HTTP status client error "
                                     "(404 Not Found) for url (" +
                                     package_url + ")"});
  EXPECT_TRUE(launcher_copy_.current() == launcher_copy_.original()) << "the old executable is unchanged";
}

TEST_F(HeadlessUpdate, InstallsNothingThatFailsVerification) {
  const MinisignKeyPair stranger;
  struct Row {
    const char* name;
    const MinisignKeyPair* signer;
    bool tamper_comment;
    std::string error;
  };
  const Row rows[] = {
      {"signed with another key", &stranger, false,
       "update-error The update was signed with another key than the launcher's."},
      {"tampered trusted comment", &key_, true,
       "update-error The update's trusted comment does not match its signature."},
  };
  for (const Row& row : rows) {
    standin::Server server;
    const std::string bytes = package(200 * 1024);
    publish(server, bytes, Body::text(""), *row.signer);
    if (row.tamper_comment) {
      // Signs again with the right key, then replaces the 5 characters of "0.9.1" in the signature
      // text with "9.9.9". The signature's comment then no longer matches its signature.
      std::string signature = row.signer->sign(bytes, "rozavudi-launcher 0.9.1");
      signature.replace(signature.find("0.9.1"), 5, "9.9.9");
      server.route(update_host, manifest_path, Reply::json(200, update_manifest("0.9.1", signature, package_url)));
    }
    run_launcher();
    ASSERT_EQ(exit_code_, 0) << row.name << ": " << standard_error_;
    const std::vector<std::string> lines = lines_of(standard_output_);
    // Verification fails after the download, so "update-download-finished" is printed but
    // "update-installed" is not.
    EXPECT_EQ(without_progress(lines), (std::vector<std::string>{"update-available 0.9.1", "update-download-finished"}))
        << row.name;
    EXPECT_EQ(update_errors(standard_error_), std::vector<std::string>{row.error}) << row.name;
    EXPECT_TRUE(launcher_copy_.current() == launcher_copy_.original())
        << row.name << ": the old executable is unchanged";
    // A failed verification must leave no staged package in the copy's folder either.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(launcher_copy_.executable().parent_path()), fs::directory_iterator()), 1)
        << row.name;
  }
}

TEST_F(HeadlessUpdate, GivesOnlyTheErrorWhenTheUpdateAddressIsUnreachable) {
  // No stand-in server: nothing listens on the platform's port inside the private network.
  run_launcher();
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  EXPECT_EQ(standard_output_, "");
  EXPECT_EQ(update_errors(standard_error_),
            std::vector<std::string>{"update-error Could not check for a launcher update: error sending request for "
                                     "url (https://" +
                                     update_host + manifest_path + ")"});
}

TEST_F(HeadlessUpdate, EndsWithTheSmokeReportWhenThePageLoadsFirst) {
  standin::Server server;
  // The manifest's headers are held for 60 s, so the page loads well before the update check can
  // answer.
  server.route(update_host, manifest_path, Reply{.status = 200, .body = Body::text("{}"), .delay_before_headers = 60s});
  run_launcher({"--smoke", "--headless-update"});
  ASSERT_EQ(exit_code_, 0) << standard_error_;
  // Only the smoke report is printed. With both flags, the run ends at the page load without
  // reporting any update step or error.
  EXPECT_EQ(standard_output_, "smoke-loaded rozavudi://localhost/index.html\n");
  EXPECT_TRUE(update_errors(standard_error_).empty()) << standard_error_;
}

}  // namespace
