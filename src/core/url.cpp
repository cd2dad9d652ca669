#include "core/url.hpp"

#include <curl/curl.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include "core/text.hpp"

namespace core {

namespace {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using CurlText = std::unique_ptr<char, decltype(&curl_free)>;

constexpr unsigned parse_flags = CURLU_NON_SUPPORT_SCHEME;

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_special_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> special{"ftp", "file", "http", "https", "ws", "wss"};
  return std::find(special.begin(), special.end(), scheme) != special.end();
}

// The scheme in lower case when the text starts with one followed by ":".
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < text.size() && (is_ascii_alnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) ++i;
  if (i >= text.size() || text[i] != ':') return std::nullopt;
  return to_lower_ascii(text.substr(0, i));
}

// Browsers drop C0 controls and blanks around an address and tabs and line breaks within it.
std::string clean_input(std::string_view text) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

enum class Component { authority, path, query, fragment };

// The standard's percent-encode sets for the path, query and fragment. Before the path (scheme,
// user information, host) only what curl cannot read goes encoded: curl decodes a host again and
// judges it itself.
bool needs_encoding(unsigned char c, Component component, bool special) {
  if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') return true;
  switch (component) {
    case Component::authority: return c == '`' || c == '{' || c == '}';
    case Component::path: return c == '`' || c == '{' || c == '}' || c == '^';
    case Component::query: return special && c == '\'';
    case Component::fragment: return c == '`';
  }
  return false;
}

bool is_dot(std::string_view text) { return text == "." || text == "%2e" || text == "%2E"; }

// A path segment that browsers read as "." ("%2e") or ".." (two dots, each "." or "%2e", in any
// case), written plainly, so that curl removes it as it removes a plain one; any other segment
// stays as written.
std::string_view plain_dot_segment(std::string_view segment) {
  if (is_dot(segment)) return ".";
  for (const std::size_t first : {std::size_t{1}, std::size_t{3}}) {
    if (segment.size() > first && is_dot(segment.substr(0, first)) && is_dot(segment.substr(first))) return "..";
  }
  return segment;
}

std::string with_plain_dot_segments(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    out += plain_dot_segment(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

// Where the path of an address or reference begins: after the authority, after a scheme whose
// path starts with "/", or at once in a reference; npos for an opaque path ("mailto:x").
std::size_t path_start(std::string_view head, bool authority_follows, std::size_t authority_start) {
  if (authority_follows) return std::min(head.find('/', authority_start), head.size());
  if (const auto scheme = scheme_of(head)) {
    const std::size_t after = scheme->size() + 1;
    return after < head.size() && head[after] == '/' ? after : std::string_view::npos;
  }
  return 0;
}

void append_encoded(std::string& out, std::string_view part, Component component, bool special) {
  constexpr char hex[] = "0123456789ABCDEF";
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (!needs_encoding(byte, component, special)) {
      out += c;
      continue;
    }
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
  }
}

// Rewrites an absolute URL or a relative reference into a form curl reads as browsers do:
// backslashes count as slashes in special URLs, only the last "@" of the authority ends the
// user information, percent-encoded dot segments count as dot segments, and the characters that
// browsers percent-encode are encoded (the host's own are decoded again by curl before the IDN
// conversion).
std::string prepare(std::string_view text, bool special) {
  std::string_view fragment, query;
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    fragment = text.substr(hash);
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    query = text.substr(question);
    text = text.substr(0, question);
  }
  std::string head(text);
  if (special) std::replace(head.begin(), head.end(), '\\', '/');

  const std::size_t slashes = head.find("//");
  const std::size_t colon = head.find(':');
  const bool authority_follows =
      slashes != std::string::npos && (slashes == 0 || (colon != std::string::npos && slashes == colon + 1));
  if (authority_follows) {
    const std::size_t start = slashes + 2;
    const std::size_t end = std::min(head.find('/', start), head.size());
    const std::size_t last_at = head.rfind('@', end == 0 ? 0 : end - 1);
    if (last_at != std::string::npos && last_at >= start) {
      std::string user_info;
      for (std::size_t i = start; i < last_at; ++i) {
        if (head[i] == '@') user_info += "%40";
        else user_info += head[i];
      }
      head = head.substr(0, start) + user_info + head.substr(last_at);
    }
  }

  const std::size_t path = path_start(head, authority_follows, authority_follows ? slashes + 2 : 0);
  std::string out;
  out.reserve(head.size() + query.size() + fragment.size());
  append_encoded(out, std::string_view(head).substr(0, std::min(path, head.size())), Component::authority, special);
  if (path != std::string::npos) append_encoded(out, with_plain_dot_segments(head.substr(path)), Component::path, special);
  append_encoded(out, query, Component::query, special);
  append_encoded(out, fragment, Component::fragment, special);
  return out;
}

// In special URLs other than file: browsers read any number of slashes after the scheme as "//".
std::string with_two_slashes(std::string_view text, std::string_view scheme) {
  std::string_view rest = text.substr(scheme.size() + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  return std::string(scheme) + "://" + std::string(rest);
}

std::optional<std::string> get_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &raw, flags);
  CurlText owned(raw, &curl_free);
  if (code != CURLUE_OK || !owned) return std::nullopt;
  return std::string(owned.get());
}

// curl converts an international host name with libidn2, which reads it in the character set
// of the locale: GTK takes the locale from the environment, tests run in "C". Reading as UTF-8
// is switched on for the calling thread only, and only for the call.
class Utf8Ctype {
 public:
  Utf8Ctype() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)), &freelocale) {
    if (locale_) previous_ = uselocale(locale_.get());
  }
  ~Utf8Ctype() {
    if (locale_) uselocale(previous_);
  }
  Utf8Ctype(const Utf8Ctype&) = delete;
  Utf8Ctype& operator=(const Utf8Ctype&) = delete;

 private:
  std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Brings the address in `handle` to its normal form and reads its parts.
std::optional<Url> normalised(CURLU* handle) {
  Url url;
  url.scheme = get_part(handle, CURLUPART_SCHEME).value_or("");
  if (url.scheme.empty()) return std::nullopt;

  if (const auto raw_host = get_part(handle, CURLUPART_HOST)) {
    std::optional<std::string> host = raw_host;
    if (!is_ascii(*raw_host)) {
      const Utf8Ctype utf8;
      host = get_part(handle, CURLUPART_HOST, CURLU_PUNYCODE);
    }
    if (!host) return std::nullopt;  // not a valid international name
    url.host = to_lower_ascii(*host);
    if (url.host != *raw_host && curl_url_set(handle, CURLUPART_HOST, url.host.c_str(), 0) != CURLUE_OK)
      return std::nullopt;
  }
  if ((url.scheme == "http" || url.scheme == "https") && url.host.empty()) return std::nullopt;

  url.user = get_part(handle, CURLUPART_USER).value_or("");
  url.password = get_part(handle, CURLUPART_PASSWORD).value_or("");
  if (!url.has_credentials()) {  // "https://@host" and "https://:@host" carry none
    curl_url_set(handle, CURLUPART_USER, nullptr, 0);
    curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
  }
  url.port = get_part(handle, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT).value_or("");
  url.path = get_part(handle, CURLUPART_PATH).value_or("");
  url.query = get_part(handle, CURLUPART_QUERY).value_or("");
  url.fragment = get_part(handle, CURLUPART_FRAGMENT).value_or("");
  const auto text = get_part(handle, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!text) return std::nullopt;
  url.text = *text;
  return url;
}

std::optional<Url> parse_prepared(const std::string& text) {
  const CurlUrl handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), parse_flags) != CURLUE_OK)
    return std::nullopt;
  return normalised(handle.get());
}

std::string without_fragment(const Url& url) {
  const std::size_t hash = url.text.find('#');
  return hash == std::string::npos ? url.text : url.text.substr(0, hash);
}

}  // namespace

std::optional<Url> parse_absolute_url(std::string_view input) {
  const std::string text = clean_input(input);
  const auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  const bool special = is_special_scheme(*scheme);
  const std::string prepared =
      prepare(special && *scheme != "file" ? with_two_slashes(text, *scheme) : text, special);
  if (auto url = parse_prepared(prepared)) return url;
  if (special) return std::nullopt;
  // curl knows no URLs without a host part ("mailto:x", "javascript:x", "data:x"); they are
  // absolute URLs all the same, of a scheme that every policy here refuses.
  Url opaque;
  opaque.scheme = *scheme;
  opaque.path = prepared.substr(scheme->size() + 1);
  opaque.text = *scheme + ":" + opaque.path;
  return opaque;
}

std::optional<Url> resolve_url(const Url& base, std::string_view input) {
  std::string reference = clean_input(input);
  const bool special = is_special_scheme(base.scheme);
  if (const auto scheme = scheme_of(reference)) {
    // "https:x" on an https page is relative in browsers; any other scheme starts afresh.
    const std::string_view rest = std::string_view(reference).substr(scheme->size() + 1);
    const bool authority = rest.starts_with("//") || rest.starts_with("\\\\") || rest.starts_with("/\\") ||
                           rest.starts_with("\\/");
    if (!special || *scheme != base.scheme || *scheme == "file" || authority) return parse_absolute_url(reference);
    reference = std::string(rest);
  }
  reference = prepare(reference, special);
  // curl drops the base's query for a reference that is empty or only a fragment.
  if (reference.empty() || reference.front() == '#') return parse_absolute_url(without_fragment(base) + reference);

  const CurlUrl handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), parse_flags) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), parse_flags) != CURLUE_OK) return std::nullopt;
  return normalised(handle.get());
}

}  // namespace core
