/*
 * Fetches the home feed from its build-time address and hands the body to parse_feed. The address
 * must pass feed_url_allowed first. The request follows no redirects and is capped one byte above
 * max_feed_bytes. Any non-2xx status, oversized answer or read error fails before parsing.
 */
#include "platform/home_feed_fetch.hpp"

#include <chrono>
#include <string>

#include "build_config.hpp"
#include "core/http/client.hpp"
#include "core/url.hpp"
#include "platform/platform_address.hpp"

namespace platform {

bool feed_url_allowed(std::string_view address) {
  const auto url = core::parse_absolute_url(address);
  if (!url || url->scheme != "https" || url->has_credentials()) return false;
  const std::string_view platform = build_config::platform_host;
  return url->host == platform || url->host.ends_with("." + std::string(platform));
}

core::Result<HomeFeed> fetch_home_feed() {
  const std::string address = home_feed_url();
  if (!feed_url_allowed(address)) return core::fail("The home feed address is not allowed.");
  auto client = core::http::Client::create({.time_limit = std::chrono::seconds(8), .follow_redirects = false});
  if (!client) return core::fail("Could not build the feed client: " + client.error().text);
  // One byte past the limit is enough to know the document is too large.
  auto fetched = client->fetch({.address = address}, max_feed_bytes + 1);
  if (!fetched) return core::fail("Could not reach the home feed: " + fetched.error().text);
  const long status = fetched->head.status;
  if (status < 200 || status > 299)
    return core::fail("The home feed returned " + std::to_string(status) + " " +
                      std::string(core::http::reason_phrase(status)));
  // Checked before the body, so an answer past the cap is reported as too large rather than as a
  // read error.
  if (fetched->over_cap) return core::fail("The home feed is too large.");
  if (!fetched->body) return core::fail("Could not read the home feed: " + fetched->body.error().text);
  return parse_feed(*fetched->body);
}

}  // namespace platform
