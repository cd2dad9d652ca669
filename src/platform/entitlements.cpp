/*
 * Fetches the signed-in player's entitlements from the platform and turns them into JSON.
 * platform_entitlements reads the stored session and requests the launcher entitlements path with
 * the session token as bearer. It maps the answer's status to failures, then hands the body to
 * parse_entitlements. That function reads one record whose only member is the "entitlements" map.
 * to_json writes the resulting map back out as a JSON object.
 */
#include "platform/entitlements.hpp"

#include <chrono>

#include "core/http/client.hpp"
#include "core/json/record_reader.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace platform {

namespace {

using namespace std::chrono_literals;

// Entitlement maps are small; a body beyond this is not one and is not held in memory.
constexpr std::size_t answer_cap = 8 * 1024 * 1024;

// The platform's answer `{"entitlements": {...}}`; every value must be a string.
core::Result<Entitlements> read_entitlements_response(const core::JsonNode& node) {
  core::RecordReader r(node, "EntitlementsResponse", {"entitlements"});
  Entitlements entitlements;
  r.required("entitlements", entitlements);
  return r.finish(std::move(entitlements));
}

}  // namespace

core::Result<Entitlements> parse_entitlements(std::string_view bytes) {
  auto entitlements = core::read_record_text(bytes, read_entitlements_response);
  if (!entitlements) return core::fail("The platform returned invalid entitlements: " + entitlements.error());
  return entitlements;
}

core::Result<Entitlements> platform_entitlements(desktop::Host& app) {
  const auto stored = TRY(read_session(app));
  // Unlike the release request, a missing session is a failure here, because the command has
  // nothing to report without one.
  if (!stored) return core::fail("You are not signed in to the Rozavudi platform.");
  auto client = core::http::Client::create({.time_limit = 20s, .follow_redirects = true});
  if (!client) return core::fail("Could not build the platform client: " + client.error().text);
  const core::http::Request request{.address = platform_base() + "/account/launcher/entitlements",
                                    .bearer_token = stored->token};
  auto fetched = client->fetch(request, answer_cap);
  if (!fetched) return core::fail("Could not reach the Rozavudi platform: " + fetched.error().text);
  const long status = fetched->head.status;
  // The session is ended only if it still holds the token this request sent.
  if (status == 401) {
    // A sign-in that finished while this request was under way keeps its new session.
    end_session_with_token(app, stored->token);
    return core::fail("Your Rozavudi session expired. Sign in again.");
  }
  // Only 4xx and 5xx fail here. Any other status goes on to reading and parsing the body, where a
  // non-record body fails as invalid entitlements.
  if (status >= 400 && status <= 599)
    return core::fail("The Rozavudi platform returned " + core::http::status_error_text(fetched->head));
  const auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail("Could not read the platform response: " + body.error().text);
  return parse_entitlements(*body);
}

core::Json to_json(const Entitlements& entitlements) {
  core::Json object = core::Json::object();
  auto& members = object.get_ref<core::Json::object_t&>();
  members.reserve(entitlements.size());
  // Keys from the std::map are unique and sorted, so each id is appended once, in ascending order.
  for (const auto& [id, status] : entitlements) core::append_new_key(members, id, status);
  return object;
}

}  // namespace platform
