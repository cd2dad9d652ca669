/*
 * Asks the platform for a one-time launch code and checks the answer it gets back. request_handoff
 * reads the stored session, POSTs the client id with the session's bearer token, and passes the
 * body to parse_handoff_code. Every failure, from a missing session to a bad status, an oversized
 * body or an unusable code, still returns an outcome marked as requested. The log lines carry only
 * the client id, the status and whether a code arrived.
 */
#include "library/launch/handoff.hpp"

#include <chrono>

#include "core/e2e_log.hpp"
#include "core/http/client.hpp"
#include "core/json/json_tree.hpp"
#include "core/text.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace library {

namespace {

// A slow or unreachable platform delays a game's start by at most this.
constexpr std::chrono::seconds time_limit{5};
// Far beyond any answer holding a 512-byte code.
constexpr std::size_t max_answer_bytes = 64 * 1024;

}  // namespace

// Accepts only a JSON object whose "code" is a string. The limit applies to the byte length after
// Unicode trimming, so "  abc " gives "abc", while a 513-byte trimmed code or an all-space code
// gives none.
std::optional<std::string> parse_handoff_code(std::string_view bytes) {
  const auto answer = core::parse_json(bytes);
  if (!answer || !answer->is_object()) return std::nullopt;
  const auto code = answer->find("code");
  if (code == answer->end() || !code->is_string()) return std::nullopt;
  const std::string_view trimmed = core::trim_unicode(code->get_ref<const std::string&>());
  if (trimmed.empty() || trimmed.size() > max_handoff_code_bytes) return std::nullopt;
  return std::string(trimmed);
}

HandoffOutcome request_handoff(const desktop::Host& app, std::string_view client_id) {
  // requested stays true in every early return, so game_environment still sets the launcher
  // variables when no code comes back.
  const HandoffOutcome without_code{.requested = true};
  const auto session = platform::read_session(app);
  // A missing session and a present but empty one both end here.
  if (!session || !*session) return without_code;

  // With redirects off, a redirect comes back as a 3xx answer and is turned away by the status
  // check below.
  auto client = core::http::Client::create({.time_limit = time_limit, .follow_redirects = false});
  if (!client) return without_code;
  const core::Json body{{"clientId", std::string(client_id)}};
  auto answer = client->fetch({.method = core::http::Method::post,
                               .address = platform::platform_base() + "/account/launcher/handoff",
                               .json_body = core::to_json_text(body),
                               .bearer_token = (*session)->token},
                              max_answer_bytes);
  if (!answer) return without_code;

  const long status = answer->head.status;
  core::e2e_log("handoff client=" + std::string(client_id) + " status=" + std::to_string(status));
  if (status < 200 || status > 299) return without_code;
  // A body cut off at max_answer_bytes is refused rather than parsed as partial JSON.
  if (!answer->body || answer->over_cap) return without_code;

  auto code = parse_handoff_code(*answer->body);
  core::e2e_log("handoff client=" + std::string(client_id) + " code_received=" + (code ? "true" : "false"));
  return HandoffOutcome{.requested = true, .code = std::move(code)};
}

}  // namespace library
