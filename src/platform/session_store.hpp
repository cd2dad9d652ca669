// The signed-in player, remembered in session.json (owner-only) in the app config folder. The
// token never leaves the native side: commands answer the public part only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

namespace platform {

struct PlatformSession {
  std::string username;
  std::optional<std::string> email;
  std::string provider;
  std::optional<std::string> avatar_url;
};

// The player's bearer token and public details: the content of session.json, and the platform's
// answer to the session exchange, which is stored as it came.
struct StoredSession {
  std::string token;
  PlatformSession session;
};

core::Result<PlatformSession> read_platform_session(const core::JsonNode& node);
// `record_name` is what a value of another kind is reported as expected: "StoredSession" for the
// file, "SessionResponse" for the platform's answer.
core::Result<StoredSession> read_stored_session(const core::JsonNode& node, std::string_view record_name);
core::Json to_json(const PlatformSession& session);
core::Json to_json(const StoredSession& stored);

// None when there is no session.json; a file that cannot be read or parsed is an error.
core::Result<std::optional<StoredSession>> read_session(const desktop::Host& app);
// Every change of session.json holds the file's lock (lock_path), so that two sign-ins finishing
// together never share the temporary file, and the later rename's session stays.
core::Result<void> write_session(desktop::Host& app, const StoredSession& stored);
// Signs out only while session.json still holds `token`: a sign-in that finished after the
// platform refused that token keeps its new session.
void end_session_with_token(desktop::Host& app, std::string_view token);

// The commands: who is signed in (null when nobody), and signing out.
core::Result<core::Json> platform_session(const desktop::Host& app);
core::Result<void> platform_sign_out(desktop::Host& app);

}  // namespace platform
