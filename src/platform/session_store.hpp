// The signed-in player, remembered in session.json (owner-only) in the app config folder. The
// token never leaves the native side: commands answer the public part only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

struct PlatformSession {
  std::string username;
  std::optional<std::string> email;
  std::string provider;
  std::optional<std::string> avatar_url;
};

struct StoredSession {
  std::string token;
  PlatformSession session;
};

Result<PlatformSession> read_platform_session(const JsonNode& node);
Result<StoredSession> read_stored_session(const JsonNode& node);
Json to_json(const PlatformSession& session);
Json to_json(const StoredSession& stored);

Result<std::filesystem::path> session_file(const Host& app);
// None when there is no session.json; a file that cannot be read or parsed is an error.
Result<std::optional<StoredSession>> read_session(const Host& app);
// Every change of session.json holds the file's lock (lock_path), so that two sign-ins finishing
// together never share the temporary file, and the later rename's session stays.
Result<void> write_session(Host& app, const StoredSession& stored);
// Signs out only while session.json still holds `token`: a sign-in that finished after the
// platform refused that token keeps its new session.
void end_session_with_token(Host& app, std::string_view token);

// The commands: who is signed in (null when nobody), and signing out.
Result<Json> platform_session(const Host& app);
Result<void> platform_sign_out(Host& app);
