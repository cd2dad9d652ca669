/*
 * Table-driven tests fix how the UTF-8 text helpers treat valid text, invalid bytes, Unicode white
 * space and code-point counts, and how the small ASCII, product-id, environment and home-path
 * helpers behave at their edges. Each row pairs an input with the exact expected output, and each
 * failure prints the input. Rows with invalid bytes recur throughout, because several helpers must
 * keep such bytes or count them the same way lossy decoding does, and must not drop them or treat
 * them as white space.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace core;

namespace {

// The UTF-8 bytes of U+FFFD, which lossy decoding puts in for each maximal invalid subpart; the
// expected texts are built from it.
const std::string replacement = "\xEF\xBF\xBD";

// Concatenates piece times times, and a zero or negative count gives an empty string; used where
// one bad run yields several replacements, and to build a long multibyte string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// An embedded NUL is valid, which only holds because that row builds its string with an explicit
// length of 3; truncated, overlong, surrogate, above-U+10FFFF and stray continuation sequences
// must all be refused.
TEST(Text, ChecksUtf8) {
  struct Row {
    std::string text;
    bool valid;
  };
  const Row rows[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC3\xA9", true},                // é
      {"\xF0\x9F\x98\x80", true},        // U+1F600
      {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
      {std::string("a\0b", 3), true},    // NUL is a character
      {"\xC3", false},                   // cut short
      {"\xE2\x82", false},               // cut short
      {"\xC0\xAF", false},               // overlong "/"
      {"\xE0\x80\xAF", false},           // overlong
      {"\xED\xA0\x80", false},           // a surrogate
      {"\xF4\x90\x80\x80", false},       // beyond U+10FFFF
      {"\xFF", false},
      {"\x80", false},                   // a lone continuation byte
  };
  for (const Row& row : rows) EXPECT_EQ(is_valid_utf8(row.text), row.valid) << "text: " << row.text;
}

// A cut-short prefix that could still have become a valid character is one subpart and gets one
// replacement, but bytes that can never continue at that point each count alone: so the surrogate
// row gives three, the overlong row two and the above-U+10FFFF row four.
TEST(Text, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  struct Row {
    std::string bytes;
    std::string text;
  };
  const Row rows[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC3", replacement},
      {"a\xE2\x82z", "a" + replacement + "z"},
      {"\xF0\x9F\x98", replacement},
      {"\xED\xA0\x80", repeat(replacement, 3)},
      {"\xC0\xAF", repeat(replacement, 2)},
      {"\xF4\x90\x80\x80", repeat(replacement, 4)},
      {"\xFF\xFEok", repeat(replacement, 2) + "ok"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // €
  };
  for (const Row& row : rows) EXPECT_EQ(lossy_utf8(row.bytes), row.text) << "bytes: " << row.bytes;
  // Paths are raw bytes, so path_to_text is expected to decode them with the same lossy rule
  // instead of failing on a stray byte.
  EXPECT_EQ(path_to_text(std::filesystem::path("/games/\xFF/run")), "/games/" + replacement + "/run");
}

TEST(Text, KnowsEveryUnicodeWhiteSpaceCharacter) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                            0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_unicode_white_space(c)) << "U+" << std::hex << static_cast<unsigned>(c);
  // Near misses that must not count: control characters beside the white-space ones, and format
  // characters such as U+200B, U+180E and U+FEFF.
  const char32_t other[] = {0x00, 0x08, 0x0E, 0x1F, 'a', 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x3001};
  for (char32_t c : other) EXPECT_FALSE(is_unicode_white_space(c)) << "U+" << std::hex << static_cast<unsigned>(c);
}

// Trimming stops at the first byte that does not decode to white space, so invalid bytes at either
// end survive, and a cut-short sequence at the end is kept as it is.
TEST(Text, TrimsUnicodeWhiteSpaceFromBothEnds) {
  struct Row {
    std::string text;
    std::string trimmed;
  };
  const Row rows[] = {
      {"", ""},
      {"   ", ""},
      {"  a b  ", "a b"},
      {"\t\r\n x \n", "x"},
      {"\xE3\x80\x80name\xC2\xA0", "name"},                  // U+3000 and U+00A0
      {"\xE2\x80\xA8line\xE2\x80\xA9", "line"},              // U+2028 and U+2029
      {"\xE2\x80\x8Bzero\xE2\x80\x8B", "\xE2\x80\x8Bzero\xE2\x80\x8B"},  // U+200B is not white space
      {" \xFF ", "\xFF"},                                     // invalid bytes are never trimmed
      {"\xFF \xFE", "\xFF \xFE"},
      {" a\xE3\x80", "a\xE3\x80"},
  };
  for (const Row& row : rows) EXPECT_EQ(trim_unicode(row.text), row.trimmed) << "text: " << row.text;
  // is_blank is expected to agree with trimming: empty or all-white text is blank, while any
  // visible character or undecodable byte is not.
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \xE3\x80\x80\t"));
  EXPECT_FALSE(is_blank(" . "));
  EXPECT_FALSE(is_blank("\xFF"));
}

// Each maximal invalid subpart counts as one code point; the second check in the loop ties the
// count to lossy decoding by counting the decoded text too.
TEST(Text, CountsAndCutsByCodePoint) {
  struct Row {
    std::string text;
    std::size_t count;
  };
  const Row rows[] = {
      {"", 0},
      {"hello", 5},
      {"h\xC3\xA9llo", 5},
      {"\xF0\x9F\x98\x80!", 2},
      {repeat("\xE2\x82\xAC", 120), 120},
      {"\xFF\xFE", 2},
      {"a\xE2\x82", 2},  // one cut-short sequence counts once, as it decodes to one U+FFFD
  };
  for (const Row& row : rows) {
    EXPECT_EQ(code_point_count(row.text), row.count) << "text: " << row.text;
    EXPECT_EQ(code_point_count(row.text), code_point_count(lossy_utf8(row.text))) << "text: " << row.text;
  }

  // first_code_points keeps whole characters only, returns the text unchanged when asked for more
  // than it has, gives empty text for zero, and keeps an invalid byte as one raw code point.
  struct Cut {
    std::string text;
    std::size_t count;
    std::string first;
  };
  const Cut cuts[] = {
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
      {"ab", 5, "ab"},
      {"ab", 0, ""},
      {"\xFF" "ab", 1, "\xFF"},
  };
  for (const Cut& cut : cuts)
    EXPECT_EQ(first_code_points(cut.text, cut.count), cut.first) << "text: " << cut.text << ", count " << cut.count;
}

// Round-trips the first and last value of each encoded length and both sides of the surrogate gap,
// checking that decoding moves pos exactly past what append_utf8 wrote.
TEST(Text, DecodesAndEncodesScalarValuesAtEveryLengthBoundary) {
  const char32_t values[] = {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  for (char32_t value : values) {
    std::string encoded;
    append_utf8(encoded, value);
    std::size_t pos = 0;
    const auto decoded = decode_utf8(encoded, pos);
    ASSERT_TRUE(decoded.has_value()) << "U+" << std::hex << static_cast<unsigned>(value);
    EXPECT_EQ(*decoded, value);
    EXPECT_EQ(pos, encoded.size());
  }
  // A failed decode still advances pos past the bad subpart, two bytes here, so a loop that
  // decodes repeatedly keeps moving.
  std::size_t pos = 0;
  EXPECT_FALSE(decode_utf8("\xE2\x82z", pos).has_value());
  EXPECT_EQ(pos, 2u) << "an invalid sequence is skipped as one maximal subpart";
}

// Only ASCII letters are folded; the bytes of multibyte characters pass through, and the
// classifiers refuse any byte above 0x7F.
TEST(Text, LowerCasesAsciiOnly) {
  EXPECT_EQ(to_lower_ascii("RoZaVuDi.COM"), "rozavudi.com");
  EXPECT_EQ(to_lower_ascii("\xC3\x84" "Bc-1"), "\xC3\x84" "bc-1");
  EXPECT_TRUE(is_ascii_alnum('z'));
  EXPECT_TRUE(is_ascii_alnum('Q'));
  EXPECT_TRUE(is_ascii_alnum('7'));
  EXPECT_FALSE(is_ascii_alnum('-'));
  EXPECT_FALSE(is_ascii_alnum('\xC3'));
  EXPECT_TRUE(is_ascii_digit('0'));
  EXPECT_FALSE(is_ascii_digit('a'));
}

// Ids are 1 to 64 ASCII letters, digits or hyphens; both length bounds are checked, and dots,
// slashes, underscores, spaces, non-ASCII bytes and NUL are refused, which rules out path pieces
// such as ../x.
TEST(Text, ChecksProductIds) {
  struct Row {
    std::string id;
    bool valid;
  };
  const Row rows[] = {
      {"qhr", true},
      {"vadu-zodid-desktop", true},
      {"A-1", true},
      {"-", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"a_b", false},
      {"a.b", false},
      {"../x", false},
      {"a/b", false},
      {"a b", false},
      {"\xC3\xA9", false},
      {std::string("a\0", 2), false},
  };
  for (const Row& row : rows) EXPECT_EQ(is_valid_product_id(row.id), row.valid) << "id: " << row.id;
}

// An unset variable gives no value while an empty one gives empty text; spaces are kept and
// non-UTF-8 values are refused. The variable is unset at the end because setenv changes the whole
// test process.
TEST(Text, ReadsEnvironmentTextOnlyWhenItIsUtf8) {
  const char* name = "ROZAVUDI_TEXT_TEST_VALUE";
  ::unsetenv(name);
  EXPECT_FALSE(env_text(name).has_value());
  ::setenv(name, " spaced value ", 1);
  EXPECT_EQ(env_text(name), " spaced value ");
  ::setenv(name, "", 1);
  EXPECT_EQ(env_text(name), "");
  ::setenv(name, "bad\xFF", 1);
  EXPECT_FALSE(env_text(name).has_value());
  ::unsetenv(name);
}

// The home prefix becomes ~ only when the lexically normalised path is the home folder or lies
// below it at a component boundary; a root, empty or relative home, a relative path, or one that
// climbs out through .. is shown unchanged.
TEST(Text, ShowsAPathInsideTheHomeFolderFromATilde) {
  struct Row {
    const char* path;
    const char* home;
    const char* shown;
  };
  const Row rows[] = {
      {"/home/ada/Downloads", "/home/ada", "~/Downloads"},
      {"/home/ada/Downloads", "/home/ada/", "~/Downloads"},
      {"/home/ada", "/home/ada", "~"},
      {"/home/ada/a/../Downloads", "/home/ada", "~/Downloads"},
      {"/home/adam/Downloads", "/home/ada", "/home/adam/Downloads"},  // beside the home, not in it
      {"/home/ada/../bob/Downloads", "/home/ada", "/home/ada/../bob/Downloads"},
      {"/srv/games", "/home/ada", "/srv/games"},
      {"/home/ada/Downloads", "/", "/home/ada/Downloads"},  // every path would start with ~
      {"/home/ada/Downloads", "", "/home/ada/Downloads"},
      {"/home/ada/Downloads", "home/ada", "/home/ada/Downloads"},
      {"Downloads", "/home/ada", "Downloads"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(path_for_player(row.path, row.home), row.shown) << row.path << " in " << row.home;
}

}  // namespace
