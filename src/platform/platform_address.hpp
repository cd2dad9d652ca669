// Where the platform lives and which addresses the launcher accepts.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "build_config.hpp"
#include "core/result.hpp"
#include "core/url.hpp"

namespace platform {

// Pages opened in the browser and browser-game windows: the platform host and Rarod Aruruz's web
// host, or a subdomain of either.
inline constexpr std::array<std::string_view, 2> WEB_HOSTS = {build_config::platform_host,
                                                              build_config::game_web_host};
// Game downloads and the redirect target of an account download.
inline constexpr std::array<std::string_view, 4> DOWNLOAD_HOSTS = {
    build_config::code_host, build_config::code_content_host, build_config::platform_host,
    build_config::object_storage_host};

// The account API's base address: ROZAVUDI_PLATFORM_API when set (not checked: a test server or a
// staging platform), else "https://" + the platform host; trailing slashes removed. Read afresh.
std::string platform_base();

// The fixed documents, always on the platform host whatever ROZAVUDI_PLATFORM_API says.
std::string release_manifest_url();
std::string manifest_signature_url();
std::string home_feed_url();
std::string free_access_url();
std::string self_update_manifest_url();

// The host equals an entry or is a subdomain of one (exact, case-sensitive comparison).
bool host_allowed(std::string_view host, std::span<const std::string_view> hosts);

// https only, no embedded credentials, a host from the list; gives the normalised address.
core::Result<core::Url> validate_url(std::string_view address, std::span<const std::string_view> hosts);

}  // namespace platform
