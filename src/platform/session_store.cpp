#include "platform/session_store.hpp"

#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "desktop/path_locks.hpp"

namespace fs = std::filesystem;

Result<PlatformSession> read_platform_session(const JsonNode& node) {
  RecordReader r(node, "PlatformSession", {"username", "email", "provider", "avatarUrl"});
  PlatformSession session;
  r.required("username", session.username);
  r.optional("email", session.email);
  r.required("provider", session.provider);
  r.optional("avatarUrl", session.avatar_url);
  return r.finish(std::move(session));
}

Result<StoredSession> read_stored_session(const JsonNode& node) {
  RecordReader r(node, "StoredSession", {"token", "session"});
  StoredSession stored;
  r.required("token", stored.token);
  r.required("session", stored.session, read_platform_session);
  return r.finish(std::move(stored));
}

Json to_json(const PlatformSession& session) {
  return Json{{"username", session.username},
              {"email", json_or_null(session.email)},
              {"provider", session.provider},
              {"avatarUrl", json_or_null(session.avatar_url)}};
}

Json to_json(const StoredSession& stored) { return Json{{"token", stored.token}, {"session", to_json(stored.session)}}; }

Result<fs::path> session_file(const Host& app) {
  auto dir = app.app_config_dir();
  if (!dir) return fail("Could not resolve the app config directory: " + dir.error());
  return *dir / "session.json";
}

Result<std::optional<StoredSession>> read_session(const Host& app) {
  const fs::path path = TRY(session_file(app));
  auto bytes = read_file(path);
  if (!bytes) {
    if (bytes.error().failure == ReadFailure::missing) return std::optional<StoredSession>();
    return fail("Could not read the session: " + bytes.error().reason);
  }
  auto stored = read_record_text(*bytes, read_stored_session);
  if (!stored) return fail("The stored session is unreadable: " + stored.error());
  return std::optional<StoredSession>(std::move(*stored));
}

Result<void> write_session(Host& app, const StoredSession& stored) {
  const fs::path path = TRY(session_file(app));
  const PathLock held = lock_path(app, path);
  if (auto made = make_directories(path.parent_path()); !made)
    return fail("Could not create the session directory: " + made.error());
  const std::string bytes = to_json_text(to_json(stored));
  // Owner-only from its creation: the token is never readable by others, not even for a moment.
  auto replaced = replace_file(path, bytes, {.temp_extension = "json.tmp", .access = FileAccess::owner_only});
  if (!replaced) {
    if (replaced.error().step == ReplaceStep::write) return fail("Could not write the session: " + replaced.error().reason);
    return fail("Could not finalize the session: " + replaced.error().reason);
  }
  return {};
}

Result<Json> platform_session(const Host& app) {
  const auto stored = TRY(read_session(app));
  if (!stored) return Json(nullptr);
  return to_json(stored->session);
}

void end_session_with_token(Host& app, std::string_view token) {
  const auto path = session_file(app);
  if (!path) return;
  const PathLock held = lock_path(app, *path);
  const auto stored = read_session(app);
  if (!stored || !*stored || (*stored)->token != token) return;
  std::error_code ignored;
  fs::remove(*path, ignored);
}

Result<void> platform_sign_out(Host& app) {
  const auto path = session_file(app);
  if (!path) return {};  // no folder, so no file to remove
  const PathLock held = lock_path(app, *path);
  std::error_code error;
  fs::remove(*path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return fail("Could not clear the session: " + error.message());
  return {};
}
