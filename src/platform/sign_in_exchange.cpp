#include "platform/sign_in_exchange.hpp"

#include <chrono>

#include "core/http/client.hpp"
#include "core/json/record_reader.hpp"
#include "core/text.hpp"
#include "platform/platform_address.hpp"

namespace platform {

namespace {

using namespace std::chrono_literals;

// A sign-in code is short; anything longer is not one and never leaves the launcher.
constexpr std::size_t max_code_bytes = 2048;
// A session answer is a few hundred bytes; a body beyond this is not one and is not held.
constexpr std::size_t answer_cap = 1024 * 1024;

core::Result<std::string> exchange_code(std::string_view code) {
  auto client = core::http::Client::create({.time_limit = 20s, .follow_redirects = true});
  if (!client) return core::fail("Could not build the platform client: " + client.error().text);
  const core::http::Request request{
      .method = core::http::Method::post,
      .address = platform_base() + "/account/launcher/session",
      .json_body = core::to_json_text(core::Json{{"code", std::string(code)}}),
      // The code is as good as the session it buys: https only, redirects included.
      .carries_secret = true,
  };
  auto fetched = client->fetch(request, answer_cap);
  if (!fetched) return core::fail("Could not reach the Rozavudi platform: " + fetched.error().text);
  const long status = fetched->head.status;
  if (status == 400 || status == 401) return core::fail("Sign-in could not be completed. Try again.");
  if (status >= 400 && status <= 599)
    return core::fail("The Rozavudi platform returned " + core::http::status_error_text(fetched->head));
  auto body = std::move(*fetched).whole_body();
  if (!body) return core::fail("Could not read the platform response: " + body.error().text);
  return std::move(*body);
}

}  // namespace

core::Result<StoredSession> parse_session_response(std::string_view bytes) {
  auto response = core::read_record_text(
      bytes, [](const core::JsonNode& node) { return read_stored_session(node, "SessionResponse"); });
  if (!response) return core::fail("The platform returned an invalid session: " + response.error());
  if (core::is_blank(response->token) || core::is_blank(response->session.username))
    return core::fail("The platform returned an empty session.");
  return response;
}

core::Result<PlatformSession> platform_exchange(desktop::Host& app, std::string_view code) {
  if (core::is_blank(code) || code.size() > max_code_bytes) return core::fail("The sign-in code is invalid.");
  const std::string body = TRY(exchange_code(code));
  const StoredSession response = TRY(parse_session_response(body));
  TRY_VOID(write_session(app, response));
  return response.session;
}

}  // namespace platform
