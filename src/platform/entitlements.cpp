#include "platform/entitlements.hpp"

#include <chrono>

#include "core/http/client.hpp"
#include "core/json/record_reader.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace {

using namespace std::chrono_literals;

// Entitlement maps are small; a body beyond this is not one and is not held in memory.
constexpr std::size_t answer_cap = 8 * 1024 * 1024;

}  // namespace

Result<Entitlements> read_entitlements_response(const JsonNode& node) {
  RecordReader r(node, "EntitlementsResponse", {"entitlements"});
  Entitlements entitlements;
  r.required("entitlements", entitlements);
  return r.finish(std::move(entitlements));
}

Result<Entitlements> parse_entitlements(std::string_view bytes) {
  auto entitlements = read_record_text(bytes, read_entitlements_response);
  if (!entitlements) return fail("The platform returned invalid entitlements: " + entitlements.error());
  return entitlements;
}

Result<Entitlements> platform_entitlements(Host& app) {
  const auto stored = TRY(read_session(app));
  if (!stored) return fail("You are not signed in to the Rozavudi platform.");
  auto client = http::Client::create({.time_limit = 20s, .follow_redirects = true});
  if (!client) return fail("Could not build the platform client: " + client.error().text);
  const http::Request request{.address = platform_base() + "/account/launcher/entitlements",
                              .bearer_token = stored->token};
  auto fetched = client->fetch(request, answer_cap);
  if (!fetched) return fail("Could not reach the Rozavudi platform: " + fetched.error().text);
  const long status = fetched->head.status;
  if (status == 401) {
    // A sign-in that finished while this request was under way keeps its new session.
    end_session_with_token(app, stored->token);
    return fail("Your Rozavudi session expired. Sign in again.");
  }
  if (status >= 400 && status <= 599)
    return fail("The Rozavudi platform returned " + http::status_error_text(fetched->head));
  const auto body = std::move(*fetched).whole_body();
  if (!body) return fail("Could not read the platform response: " + body.error().text);
  return parse_entitlements(*body);
}

Json to_json(const Entitlements& entitlements) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  members.reserve(entitlements.size());
  for (const auto& [id, status] : entitlements) append_new_key(members, id, status);
  return object;
}
