/*
 * Builds the platform's fixed addresses and checks addresses against host allow-lists. The fixed
 * documents always go through on_platform_host, and only platform_base can be moved elsewhere by
 * the environment. validate_url parses an address and applies the scheme, credential, host-present
 * and allow-list rules in that order, using host_allowed for the last.
 */
#include "platform/platform_address.hpp"

#include "core/text.hpp"

namespace platform {

namespace {

std::string on_platform_host(std::string_view path) {
  return "https://" + std::string(build_config::platform_host) + std::string(path);
}

}  // namespace

std::string platform_base() {
  std::string base = core::env_text("ROZAVUDI_PLATFORM_API").value_or(on_platform_host(""));
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string release_manifest_url() { return on_platform_host("/download/launcher/manifest.json"); }
std::string manifest_signature_url() { return release_manifest_url() + ".sig"; }
std::string home_feed_url() { return on_platform_host("/download/launcher/home.json"); }
std::string free_access_url() { return on_platform_host("/account/api/free-access"); }
std::string self_update_manifest_url() { return on_platform_host("/download/launcher/latest.json"); }

bool host_allowed(std::string_view host, std::span<const std::string_view> hosts) {
  for (std::string_view entry : hosts) {
    if (host == entry) return true;
    // A subdomain needs a dot right before the entry. With entry "example.com", "a.example.com"
    // passes, but "myexample.com" fails because the character before the suffix is 'y'.
    if (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

core::Result<core::Url> validate_url(std::string_view address, std::span<const std::string_view> hosts) {
  std::optional<core::Url> url = core::parse_absolute_url(address);
  if (!url) return core::fail("That address is not a valid URL.");
  if (url->scheme != "https") return core::fail("Only https addresses are allowed.");
  if (url->has_credentials()) return core::fail("Addresses with embedded credentials are not allowed.");
  if (url->host.empty()) return core::fail("That address has no host.");
  if (!host_allowed(url->host, hosts)) return core::fail(url->host + " is not a Rozavudi host.");
  // The parsed Url is returned, not the input text.
  return std::move(*url);
}

}  // namespace platform
