/*
 * Table tests for the lenient version reader and for the choice between install, update and
 * reinstall. `describe` flattens a parsed version into text, so that each row compares as one
 * string and a failing row prints readably.
 */
#include "library/install/versions.hpp"

#include <gtest/gtest.h>

using namespace library;

namespace {

using library::install_action;
using library::parse_version;
using library::ParsedVersion;

// For example, 1.2.3-a..b becomes "1,2,3 [a] [] [b]": the empty identifier stays visible as [].
std::string describe(const ParsedVersion& v) {
  std::string text = std::to_string(v.major) + "," + std::to_string(v.minor) + "," + std::to_string(v.patch);
  for (const std::string& identifier : v.pre_release) text += " [" + identifier + "]";
  return text;
}

TEST(ParseVersion, ReadsLeniently) {
  struct Row {
    std::string text;
    std::string parsed;
  };
  // The rows pin down how the reader copes with odd input. Any run of leading v or V is dropped,
  // surrounding ASCII and Unicode spaces are trimmed, and everything after + is ignored. Empty or
  // non-numeric parts read as 0, and parts past the third are ignored. A number that overflows 64
  // bits reads as 0, while 18446744073709551615 is kept.
  const Row rows[] = {
      {" V1.2.3+build.7 ", "1,2,3"},
      {"VV2", "2,0,0"},
      {"vVv3.1", "3,1,0"},
      {"1..3", "1,0,3"},
      {"1.x.3", "1,0,3"},
      {"1.2.3.4", "1,2,3"},
      {"1.2.3-beta.2+exp", "1,2,3 [beta] [2]"},
      {"1.2.3-", "1,2,3"},
      {"1.2.3-a..b", "1,2,3 [a] [] [b]"},
      {"1.2.3- rc", "1,2,3 [ rc]"},
      {"1 . 2", "1,2,0"},
      {"123456789012345678901.2", "0,2,0"},
      {"18446744073709551615.18446744073709551616", "18446744073709551615,0,0"},
      {"+1.2", "0,0,0"},
      {"-rc.1", "0,0,0 [rc] [1]"},
      {"1.2+b-c", "1,2,0"},
      {"", "0,0,0"},
      {"1.-2", "1,0,0 [2]"},
      {"1.+2", "1,0,0"},
      {"\u00a01.2\u3000", "1,2,0"},
  };
  // The row's text is streamed with the result, so a failure names the input that caused it.
  for (const Row& row : rows) EXPECT_EQ(describe(parse_version(row.text)), row.parsed) << "text: " << row.text;
}

TEST(InstallAction, FollowsVersionPrecedence) {
  struct Row {
    std::optional<std::string> installed;
    std::string available;
    std::string action;
  };
  // With no installed version the answer is install. It is update only when the available version
  // ranks higher, and reinstall when it is equal or lower. Numeric identifiers compare as numbers,
  // so 01 equals 1 and 2 ranks below 11. They also rank below words, and words compare bytewise.
  // When one identifier list is a prefix of the other, the longer list ranks higher.
  const Row rows[] = {
      {std::nullopt, "1.0.0", "install"},
      {"1.0.0", "1.0.1", "update"},
      {"1.0.1", "1.0.0", "reinstall"},
      {"1.0.0", "1.0.0", "reinstall"},
      {"1.9.0", "1.10.0", "update"},
      {"1.0.0", "2", "update"},
      {"1.0.0-rc.1", "1.0.0", "update"},
      {"1.0.0", "1.0.0-rc.1", "reinstall"},
      {"1.0.0-alpha", "1.0.0-alpha.1", "update"},
      {"1.0.0-alpha.1", "1.0.0-alpha", "reinstall"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", "update"},
      {"1.0.0-alpha.beta", "1.0.0-beta", "update"},
      {"1.0.0-beta", "1.0.0-beta.2", "update"},
      {"1.0.0-beta.2", "1.0.0-beta.11", "update"},
      {"1.0.0-beta.11", "1.0.0-beta.2", "reinstall"},
      {"1.0.0-beta.11", "1.0.0-rc.1", "update"},
      {"1.0.0-rc", "1.0.0-rcb", "update"},
      {"1.0.0-B", "1.0.0-a", "update"},  // byte order: upper case first
      {"1.0.0-1", "1.0.0-a", "update"},
      {"1.0.0-a", "1.0.0-1", "reinstall"},
      {"1.0.0-", "1.0.0-a", "reinstall"},  // a lone "-" leaves a release
      {"V1.2", "1.2.0", "reinstall"},
      {"1.0.0-01", "1.0.0-1", "reinstall"},
      {"1.0.0-1", "1.0.0-01", "reinstall"},
      {"1.0.0-01.a", "1.0.0-1.b", "reinstall"},  // the first differing pair decides
      {"1.0.0-.1", "1.0.0-a.1", "update"},       // an empty identifier is a word
      {"garbage", "0.0.1", "update"},
  };
  // The installed value is printed as "(none)" when absent, so rows with no install still report
  // readably.
  for (const Row& row : rows) {
    EXPECT_EQ(install_action(row.installed, row.available), row.action)
        << "installed: " << row.installed.value_or("(none)") << ", available: " << row.available;
  }
}

}  // namespace
