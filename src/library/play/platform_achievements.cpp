/*
 * Fetches the signed-in account's achievements for the launcher window. It checks the window,
 * reads the stored session, then asks the platform with the session token as bearer and maps the
 * HTTP status to a result; only an answer outside the handled statuses has its body read as an
 * achievement list.
 */
#include "library/play/platform_achievements.hpp"

#include <chrono>

#include "core/http/client.hpp"
#include "core/json/record_reader.hpp"
#include "library/play/launcher_window.hpp"
#include "platform/platform_address.hpp"
#include "platform/session_store.hpp"

namespace library {

namespace {

constexpr std::chrono::seconds time_limit{12};
// Far above any real list; a body beyond it is treated as unreadable rather than held in memory.
constexpr std::size_t max_answer_bytes = 8 * 1024 * 1024;

}  // namespace

core::Result<Achievements> qhr_achievements(const desktop::Host& app, std::string_view window_label) {
  TRY_VOID(require_launcher_window(window_label));
  const auto session = TRY(platform::read_session(app));
  if (!session) return core::fail("Sign in to sync achievements.");

  // Redirects are not followed, so a 3xx comes back as a status and is reported as pending below.
  auto client = core::http::Client::create({.time_limit = time_limit, .follow_redirects = false});
  if (!client) return core::fail(client.error().text);
  auto answer = client->fetch(
      {.address = platform::platform_base() + "/account/launcher/achievements", .bearer_token = session->token},
      max_answer_bytes);
  if (!answer) return core::fail("Could not reach the achievement service.");

  const long status = answer->head.status;
  // 404 and 401 are tested before the broad ranges; anything below 300 falls through to the body.
  if (status == 404) return Achievements{"pending", {}};
  if (status == 401) return Achievements{"expired", {}};  // the stored session is left as it is
  if (status >= 300 && status <= 399) return Achievements{"pending", {}};
  if (status >= 400 && status <= 599) return core::fail("Achievement sync is unavailable.");

  // A body cut off at max_answer_bytes is refused rather than parsed in part.
  if (!answer->body || answer->over_cap) return core::fail("Could not read achievements.");
  auto parsed = core::read_record_text(*answer->body, read_achievements);
  if (!parsed) return core::fail("Invalid achievement response.");
  return std::move(*parsed);
}

}  // namespace library
