#include "core/http/address.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <optional>

#include "core/http/curl_handles.hpp"
#include "core/url.hpp"

namespace core::http {

namespace {

std::optional<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return std::nullopt;
  const CurlText text(raw);
  return std::string(text.get());
}

// libcurl keeps the host's case as written; the host checks and error texts want lower case.
bool lower_host(CURLU* url) {
  std::optional<std::string> host = get_part(url, CURLUPART_HOST, CURLU_PUNYCODE);
  if (!host) return false;
  for (char& c : *host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return curl_url_set(url, CURLUPART_HOST, host->c_str(), 0) == CURLUE_OK;
}

std::optional<std::string> url_text(CURLU* url, bool hide_query) {
  if (hide_query) {
    curl_url_set(url, CURLUPART_QUERY, nullptr, 0);
    curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0);
  }
  return get_part(url, CURLUPART_URL, CURLU_PUNYCODE);
}

// Read the way the rest of the launcher reads addresses (core/url.hpp), so that a request goes to
// the address the URL Standard names: a blank or a brace in a path is sent percent-encoded, and a
// percent-encoded dot segment is resolved, where curl alone would refuse the one and keep the other.
CurlUrl parse(std::string_view address) {
  const std::optional<Url> read = parse_absolute_url(address);
  if (!read) return nullptr;
  CurlUrl url(curl_url());
  if (!url) return url;
  if (curl_url_set(url.get(), CURLUPART_URL, read->text.c_str(), 0) != CURLUE_OK) return nullptr;
  if (!lower_host(url.get())) return nullptr;
  return url;
}

// 127.0.0.0/8, ::1 and localhost: the only places a credential may travel over plain http.
bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  std::string text(host);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return false;
  return (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace

HttpResult<CheckedAddress> check_address(std::string_view address, bool hide_query) {
  const Error unusable = make_error(ErrorKind::builder, "");
  const CurlUrl url = parse(address);
  if (!url) return std::unexpected(unusable);
  const std::optional<std::string> scheme = get_part(url.get(), CURLUPART_SCHEME);
  const std::optional<std::string> host = get_part(url.get(), CURLUPART_HOST);
  if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty())
    return std::unexpected(unusable);
  CheckedAddress checked{.plain_http = *scheme == "http", .loopback_host = is_loopback_host(*host)};
  std::optional<std::string> full = url_text(url.get(), false);
  std::optional<std::string> shown = url_text(url.get(), hide_query);
  if (!full || !shown) return std::unexpected(unusable);
  checked.address = std::move(*full);
  checked.shown = std::move(*shown);
  return checked;
}

std::string shown_address(std::string_view address, bool hide_query) {
  const CurlUrl url = parse(address);
  if (!url) return std::string(address);
  return url_text(url.get(), hide_query).value_or(std::string(address));
}

}  // namespace core::http
