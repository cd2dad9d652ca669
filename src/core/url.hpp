// Addresses read the way browsers read them (the WHATWG URL Standard), on libcurl's URL parser:
// scheme and host in lower case, international host names in their ASCII ("xn--") form, an
// empty path written as "/", the scheme's default port left out, and characters that cannot
// stand in an address percent-encoded. Policy checks and requests use the normalised form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Url {
  std::string scheme;    // lower case
  std::string user;      // as written (percent-encoded); empty when none
  std::string password;  // as written; empty when none
  std::string host;      // lower case, ASCII; an IPv6 address in brackets; empty when none
  std::string port;      // empty when none or the scheme's default
  std::string path;
  std::string query;     // without the "?"
  std::string fragment;  // without the "#"
  std::string text;      // the whole address, normalised

  bool has_credentials() const { return !user.empty() || !password.empty(); }
};

// Nothing for a text that is not an absolute URL ("", "rozavudi.com", "https://", a host with
// a blank). A URL of a scheme that has no host part ("mailto:", "javascript:", "data:") is an
// absolute URL: it comes back with its scheme and an empty host.
std::optional<Url> parse_absolute_url(std::string_view text);

// The address that `reference` names when read on the page at `base`: a path ("/x", "x",
// "../x"), a host-relative "//host/x", a query "?q" or a fragment "#f" takes what it lacks from
// the base; an absolute URL stands alone. Nothing when the result is not a valid URL.
std::optional<Url> resolve_url(const Url& base, std::string_view reference);

}  // namespace core
