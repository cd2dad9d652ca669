/*
 * Tests expect the URL parser and resolver to behave like a browser: scheme and host are
 * lower-cased, default ports dropped, non-ASCII hosts turned into punycode, dot segments removed
 * and unsafe characters percent-encoded according to the component they sit in. Each case parses
 * or resolves a string and compares the serialised text, the separate parts, or the lack of a
 * result. The percent-encoded dot cases matter most: %2e counts as a dot only when it makes up a
 * whole path segment.
 */
#include "core/url.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

using namespace core;

namespace {

// Maps a failed parse to a fixed marker, so a row can expect failure with the same string
// comparison as success.
std::string text_of(const std::optional<Url>& url) { return url ? url->text : "(not a URL)"; }

// Tabs and newlines anywhere and spaces at the ends are stripped, backslashes act as slashes,
// missing or extra slashes after https: are tolerated, a port equal to the default, even with
// leading zeros, is dropped, percent-encoded host bytes are decoded before the host is checked,
// hex IPv4 and long IPv6 forms become canonical, and an empty user and password vanish. The path
// encodes ^ while the query and fragment keep it, and an invalid escape such as %zz stays as
// written.
TEST(Url, NormalisesLikeABrowser) {
  struct Row {
    const char* input;
    const char* text;
  };
  const Row rows[] = {
      {"HTTPS://RoZaVuDi.COM", "https://rozavudi.com/"},
      {"https://rozavudi.com", "https://rozavudi.com/"},
      {"https://rozavudi.com:443/x", "https://rozavudi.com/x"},
      {"https://rozavudi.com:0443/", "https://rozavudi.com/"},
      {"http://rozavudi.com:80/", "http://rozavudi.com/"},
      {"https://rozavudi.com:80/", "https://rozavudi.com:80/"},
      {"https://rozavudi.com:8443/x", "https://rozavudi.com:8443/x"},
      {"https://rozavudi.com:/", "https://rozavudi.com/"},
      {"https://bücher.example", "https://xn--bcher-kva.example/"},
      {"https://BÜCHER.Example/Straße", "https://xn--bcher-kva.example/Stra%C3%9Fe"},
      {"https://ex%C3%A4mple.com/", "https://xn--exmple-cua.com/"},
      {"https://EX%41MPLE.com/", "https://example.com/"},
      {"https://rozavudi.com/a/./b/../c", "https://rozavudi.com/a/c"},
      {"https://rozavudi.com/a b?c d#e f", "https://rozavudi.com/a%20b?c%20d#e%20f"},
      {"https://rozavudi.com/\"<x>`{}", "https://rozavudi.com/%22%3Cx%3E%60%7B%7D"},
      {"https://rozavudi.com/a^b|c?d^e#f^g", "https://rozavudi.com/a%5Eb|c?d^e#f^g"},
      {"https://rozavudi.com/\x01" "a\x7F\x1F" "b", "https://rozavudi.com/%01a%7F%1Fb"},
      {"https://rozavudi.com/?q='1'", "https://rozavudi.com/?q=%271%27"},
      {"https://rozavudi.com/%7e%zz", "https://rozavudi.com/%7e%zz"},
      {"  https://rozavudi.com/\n ", "https://rozavudi.com/"},
      {"https://roza\tvu\ndi.com/", "https://rozavudi.com/"},
      {"https:rozavudi.com", "https://rozavudi.com/"},
      {"https:///rozavudi.com/x", "https://rozavudi.com/x"},
      {"https://rozavudi.com\\games\\x", "https://rozavudi.com/games/x"},
      {"https://[::1]:8443/x", "https://[::1]:8443/x"},
      {"https://[0:0::1]/", "https://[::1]/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://@rozavudi.com", "https://rozavudi.com/"},
      {"https://:@rozavudi.com", "https://rozavudi.com/"},
      {"https://rozavudi.com./", "https://rozavudi.com./"},
      {"wss://Play.Rozavudi.com/socket", "wss://play.rozavudi.com/socket"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"Foo://Bar/baz", "foo://bar/baz"},
  };
  for (const Row& row : rows) EXPECT_EQ(text_of(parse_absolute_url(row.input)), row.text) << "input: " << row.input;
}

// %2e in either case, alone or beside a literal dot, acts like . or .. both when parsing and when
// resolving, .. at the root stays at the root, and a trailing dot segment leaves a trailing slash.
// A longer segment, three dots, a double-encoded %252e or an encoded slash stay encoded.
TEST(Url, ReadsPercentEncodedDotSegmentsAsDots) {
  struct Row {
    const char* input;
    const char* text;
  };
  const Row rows[] = {
      {"https://rozavudi.com/a/%2e%2e/b", "https://rozavudi.com/b"},
      {"https://rozavudi.com/a/%2E%2E/b", "https://rozavudi.com/b"},
      {"https://rozavudi.com/a/%2e./b", "https://rozavudi.com/b"},
      {"https://rozavudi.com/a/.%2E/b", "https://rozavudi.com/b"},
      {"https://rozavudi.com/a/%2e/b", "https://rozavudi.com/a/b"},
      {"https://rozavudi.com/a/%2E", "https://rozavudi.com/a/"},
      {"https://rozavudi.com/a/%2e%2e", "https://rozavudi.com/"},
      {"https://rozavudi.com/%2e%2e/%2e%2e/x", "https://rozavudi.com/x"},
      {"https://rozavudi.com/a//%2e%2e/b", "https://rozavudi.com/a/b"},
      {"https://rozavudi.com/a/b/%2e%2e/%2e/c/./%2E%2E/d", "https://rozavudi.com/a/d"},
      {"https://rozavudi.com\\a\\%2e%2e\\b", "https://rozavudi.com/b"},
      {"https://rozavudi.com:8443/a/%2e%2e?x", "https://rozavudi.com:8443/?x"},
      {"http://127.0.0.1:8080/staging/%2e%2e/account", "http://127.0.0.1:8080/account"},
      {"file:///etc/%2e%2e/passwd", "file:///passwd"},
      // Only whole segments are dots; queries and fragments are not paths.
      {"https://rozavudi.com/a%2e%2e/b", "https://rozavudi.com/a%2e%2e/b"},
      {"https://rozavudi.com/a/%2e%2e%2e/b", "https://rozavudi.com/a/%2e%2e%2e/b"},
      {"https://rozavudi.com/a/%252e%252e/b", "https://rozavudi.com/a/%252e%252e/b"},
      {"https://rozavudi.com/a/..%2f/b", "https://rozavudi.com/a/..%2f/b"},
      {"https://rozavudi.com/a/%2e%2e?x/%2e%2e#/%2e%2e", "https://rozavudi.com/?x/%2e%2e#/%2e%2e"},
      {"https://rozavudi.com?%2e%2e", "https://rozavudi.com/?%2e%2e"},
  };
  for (const Row& row : rows) EXPECT_EQ(text_of(parse_absolute_url(row.input)), row.text) << "input: " << row.input;

  // The base has a query so the rows show that a reference with a path drops it, while a
  // query-only reference replaces it and keeps the base path.
  const auto base = parse_absolute_url("https://a.example/dir/sub/file?x=1");
  ASSERT_TRUE(base.has_value());
  const Row references[] = {
      {"%2e%2e/x", "https://a.example/dir/x"},
      {"%2E", "https://a.example/dir/sub/"},
      {"%2e%2E", "https://a.example/dir/"},
      {".%2e/.%2E/y", "https://a.example/y"},
      {"/%2e%2e/%2e%2e/x", "https://a.example/x"},
      {"//b.example/%2e%2e/x", "https://b.example/x"},
      {"a b/%2e%2e/c", "https://a.example/dir/sub/c"},
      {"..%2e", "https://a.example/dir/sub/..%2e"},
      {"?%2e%2e", "https://a.example/dir/sub/file?%2e%2e"},
  };
  for (const Row& row : references)
    EXPECT_EQ(text_of(resolve_url(*base, row.input)), row.text) << "reference: " << row.input;
}

// Of two @ signs the last ends the credentials and the earlier one is encoded as %40 in the user;
// an @ after the host's slash belongs to the path. The port is text, empty when absent or default,
// and a file URL has an empty host.
TEST(Url, GivesTheParts) {
  struct Row {
    const char* input;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    const char* port;
    const char* path;
    const char* query;
    const char* fragment;
  };
  const Row rows[] = {
      {"https://rozavudi.com/?q=1#top", "https", "", "", "rozavudi.com", "", "/", "q=1", "top"},
      {"https://user:pw@rozavudi.com/x", "https", "user", "pw", "rozavudi.com", "", "/x", "", ""},
      {"https://user@rozavudi.com/", "https", "user", "", "rozavudi.com", "", "/", "", ""},
      {"https://:pw@rozavudi.com/", "https", "", "pw", "rozavudi.com", "", "/", "", ""},
      {"https://a@b@rozavudi.com/", "https", "a%40b", "", "rozavudi.com", "", "/", "", ""},
      {"https://rozavudi.com/@x", "https", "", "", "rozavudi.com", "", "/@x", "", ""},
      {"https://[::1]:8443/x", "https", "", "", "[::1]", "8443", "/x", "", ""},
      {"HTTP://Rozavudi.COM:8080", "http", "", "", "rozavudi.com", "8080", "/", "", ""},
      {"ftp://files.example/x", "ftp", "", "", "files.example", "", "/x", "", ""},
      {"file:///etc/passwd", "file", "", "", "", "", "/etc/passwd", "", ""},
  };
  for (const Row& row : rows) {
    const auto url = parse_absolute_url(row.input);
    ASSERT_TRUE(url.has_value()) << "input: " << row.input;
    EXPECT_EQ(url->scheme, row.scheme) << "input: " << row.input;
    EXPECT_EQ(url->user, row.user) << "input: " << row.input;
    EXPECT_EQ(url->password, row.password) << "input: " << row.input;
    // has_credentials is expected to be true when either the user or the password is non-empty.
    EXPECT_EQ(url->has_credentials(), *row.user || *row.password) << "input: " << row.input;
    EXPECT_EQ(url->host, row.host) << "input: " << row.input;
    EXPECT_EQ(url->port, row.port) << "input: " << row.input;
    EXPECT_EQ(url->path, row.path) << "input: " << row.input;
    EXPECT_EQ(url->query, row.query) << "input: " << row.input;
    EXPECT_EQ(url->fragment, row.fragment) << "input: " << row.input;
  }
}

// Each input lacks a scheme, starts its scheme with a digit, lacks a host its scheme needs, or has
// a host or port that cannot be valid: a space even when percent-encoded, a port above 65535 or
// not numeric, an unclosed bracket, or a forbidden character.
TEST(Url, RefusesTextsThatAreNotAbsoluteUrls) {
  const char* const inputs[] = {"",
                                "   ",
                                "rozavudi.com",
                                "rozavudi.com/path",
                                "/path",
                                "//rozavudi.com/",
                                "1https://rozavudi.com/",
                                "https://",
                                "https:",
                                "http://",
                                "https://exa mple.com",
                                "https://exa%20mple.com",
                                "https://rozavudi.com:99999/",
                                "https://rozavudi.com:port/",
                                "https://[::1/",
                                "https://a<b.com/"};
  for (const char* input : inputs) EXPECT_FALSE(parse_absolute_url(input).has_value()) << "input: " << input;
}

// Other schemes parse without a host or credentials, with the scheme still lower-cased; the last
// row shows a bare host:port parsing with the host name as its scheme, so a successful parse alone
// does not show the text was a web address.
TEST(Url, SchemesWithoutAHostAreStillAbsoluteUrls) {
  struct Row {
    const char* input;
    const char* scheme;
  };
  const Row rows[] = {{"mailto:someone@rozavudi.com", "mailto"},
                      {"javascript:alert(1)", "javascript"},
                      {"JavaScript:alert(1)", "javascript"},
                      {"data:text/html,<b>hi</b>", "data"},
                      {"about:blank", "about"},
                      {"rozavudi.com:443", "rozavudi.com"}};
  for (const Row& row : rows) {
    const auto url = parse_absolute_url(row.input);
    ASSERT_TRUE(url.has_value()) << "input: " << row.input;
    EXPECT_EQ(url->scheme, row.scheme) << "input: " << row.input;
    EXPECT_EQ(url->host, "") << "input: " << row.input;
    EXPECT_FALSE(url->has_credentials()) << "input: " << row.input;
  }
}

// An empty reference keeps the base query but drops its fragment, and a fragment-only one keeps
// the query. The base's own scheme without slashes is read as relative, while another such scheme
// is parsed on its own. Network-path references, with slashes or two backslashes, take only the
// scheme from the base, and an empty or invalid host after // fails.
TEST(Url, ResolvesReferencesAgainstABase) {
  const auto base = parse_absolute_url("https://a.example/dir/file?x=1#f");
  ASSERT_TRUE(base.has_value());
  struct Row {
    const char* reference;
    const char* text;
  };
  const Row rows[] = {
      {"/abs", "https://a.example/abs"},
      {"rel", "https://a.example/dir/rel"},
      {"../up", "https://a.example/up"},
      {"./a/../b", "https://a.example/dir/b"},
      {"a b", "https://a.example/dir/a%20b"},
      {" /abs\n", "https://a.example/abs"},
      {"//other.example/x", "https://other.example/x"},
      {"//OTHER.example:443", "https://other.example/"},
      {"//bücher.example/p", "https://xn--bcher-kva.example/p"},
      {"\\\\evil.example/x", "https://evil.example/x"},
      {"?q", "https://a.example/dir/file?q"},
      {"#frag", "https://a.example/dir/file?x=1#frag"},
      {"", "https://a.example/dir/file?x=1"},
      {"https:other", "https://a.example/dir/other"},
      {"https:/root", "https://a.example/root"},
      {"https://b.example/", "https://b.example/"},
      {"HTTP://C.EXAMPLE", "http://c.example/"},
      {"http:c.example", "http://c.example/"},
      {"mailto:x@y.example", "mailto:x@y.example"},
      {"//", "(not a URL)"},
      {"//exa mple.com/", "(not a URL)"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(text_of(resolve_url(*base, row.reference)), row.text) << "reference: " << row.reference;

  // A network-path reference brings its own credentials, non-default port and query, with the host
  // lower-cased.
  const auto moved = resolve_url(*base, "//USER:pw@CDN.example:8443/f?a=b");
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->host, "cdn.example");
  EXPECT_EQ(moved->port, "8443");
  EXPECT_TRUE(moved->has_credentials());
  EXPECT_EQ(moved->query, "a=b");
}

// uselocale with a null locale only queries the calling thread's locale, so the checks around a
// punycode conversion show that no per-thread locale is left installed; the ASSERT first makes
// sure the thread started on the global locale, or the later comparison would prove nothing.
TEST(Url, LeavesTheThreadLocaleAsItWas) {
  ASSERT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
  EXPECT_EQ(text_of(parse_absolute_url("https://bücher.example/")), "https://xn--bcher-kva.example/");
  EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
}

}  // namespace
