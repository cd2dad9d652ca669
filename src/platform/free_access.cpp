/*
 * Asks the site whether free access is on and reduces the answer to a fixed two-member reply.
 * free_access_status fetches free_access_url() without a token and without following redirects. A
 * non-2xx status gives {"on": false}, or a failure for 5xx when the caller asks for one. A 2xx
 * body is parsed as a JSON tree and handed to free_access_reply, which keeps only a short string
 * endsAt and a strict boolean on.
 */
#include "platform/free_access.hpp"

#include <chrono>

#include "core/http/client.hpp"
#include "platform/platform_address.hpp"

namespace platform {

namespace {

// The answer is two members; anything near this size is not the platform's answer.
constexpr std::size_t answer_cap = 1024 * 1024;
// An endsAt of 40 bytes is kept; one of 41 bytes becomes null.
constexpr std::size_t ends_at_limit = 40;  // bytes

// Of two equal keys the later counts.
const core::JsonNode* member(const core::JsonNode& object, std::string_view key) {
  if (object.type != core::JsonType::object) return nullptr;
  // Walks the members from the end, so {"on": false, "on": true} reads as on.
  for (auto it = object.members.rbegin(); it != object.members.rend(); ++it)
    if (it->key == key) return &it->value;
  return nullptr;
}

}  // namespace

core::Json free_access_reply(const core::JsonNode& answer) {
  core::Json reply = core::Json::object();
  const core::JsonNode* ends_at = member(answer, "endsAt");
  const bool ends_at_kept =
      ends_at && ends_at->type == core::JsonType::string && ends_at->string.size() <= ends_at_limit;
  reply["endsAt"] = ends_at_kept ? core::Json(ends_at->string) : core::Json(nullptr);
  const core::JsonNode* on = member(answer, "on");
  // Only the JSON boolean true counts: the string "true" or the number 1 reads as off.
  reply["on"] = on && on->type == core::JsonType::boolean && on->boolean;
  return reply;
}

core::Result<core::Json> free_access_status(ServerErrors server_errors) {
  auto client = core::http::Client::create({.time_limit = std::chrono::seconds(8), .follow_redirects = false});
  if (!client) return core::fail("Could not build the client: " + client.error().text);
  auto fetched = client->fetch({.address = free_access_url()}, answer_cap);
  if (!fetched) return core::fail("Could not reach the site: " + fetched.error().text);
  const core::http::ResponseHead& head = fetched->head;
  if (server_errors == ServerErrors::fail && head.status >= 500 && head.status <= 599)
    return core::fail("The site returned " + core::http::status_error_text(head));
  // Runs after the 5xx test, so with ServerErrors::fail a 503 fails, while a 404 or 302 still
  // gives {"on": false}.
  if (head.status < 200 || head.status > 299) return core::Json{{"on", false}};
  const auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail("The free access answer was malformed: " + body.error().text);
  const auto answer = core::parse_json_tree(*body);
  if (!answer) return core::fail("The free access answer was malformed: " + core::http::decode_error(head).text);
  return free_access_reply(*answer);
}

}  // namespace platform
