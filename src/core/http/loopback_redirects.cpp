#include "core/http/loopback_redirects.hpp"

#include "core/url.hpp"

namespace core::http {

namespace {

// Scheme, host and port, as read in the normal form (a default port is left out on both sides).
std::optional<std::string> origin_of(std::string_view address) {
  const std::optional<Url> url = parse_absolute_url(address);
  if (!url || url->host.empty()) return std::nullopt;
  return url->scheme + "://" + url->host + (url->port.empty() ? "" : ":" + url->port);
}

std::string current_address(CURL* handle) {
  const char* address = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address);
  return address ? address : "";
}

}  // namespace

LoopbackOriginGuard::LoopbackOriginGuard(CURL* handle, const CheckedAddress& start)
    : handle_(handle), origin_(origin_of(start.address).value_or("")) {}

bool LoopbackOriginGuard::attach() {
  return curl_easy_setopt(handle_, CURLOPT_PREREQFUNCTION, &LoopbackOriginGuard::before_request) == CURLE_OK &&
         curl_easy_setopt(handle_, CURLOPT_PREREQDATA, this) == CURLE_OK;
}

bool LoopbackOriginGuard::allows_redirect(std::string_view location) {
  const std::optional<Url> from = parse_absolute_url(current_address(handle_));
  const std::optional<Url> target = from ? resolve_url(*from, location) : std::nullopt;
  // A Location we cannot read is one libcurl cannot follow either, or one that the check before
  // the request judges.
  return !target || allows(target->text);
}

int LoopbackOriginGuard::before_request(void* self, char*, char*, int, int) {
  auto* guard = static_cast<LoopbackOriginGuard*>(self);
  return guard->allows(current_address(guard->handle_)) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

bool LoopbackOriginGuard::allows(const std::string& address) {
  const std::optional<std::string> origin = origin_of(address);
  if (origin && (origin->starts_with("https://") || (!origin_.empty() && *origin == origin_))) return true;
  refused_ = address;
  return false;
}

}  // namespace core::http
