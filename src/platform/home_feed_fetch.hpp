// The home-feed command: fetches the platform's home.json and hands on only what passes the
// feed's rules.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "platform/home_feed.hpp"

namespace platform {

// https, no credentials, the platform host or a subdomain of it: guards the build-time address.
bool feed_url_allowed(std::string_view address);

// The body of `fetch_home_feed`. Redirects are not followed: the feed comes from its own address
// or not at all.
core::Result<HomeFeed> fetch_home_feed();

}  // namespace platform
