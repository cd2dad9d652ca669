/*
 * Reads, writes and removes session.json in the app config directory, and converts between its
 * JSON and StoredSession and PlatformSession. Each function that changes the file takes
 * desktop::lock_path on the file's path first; read_session takes no lock of its own.
 * write_session replaces the file through a temporary file with owner-only access.
 * platform_session answers only the public part of the session, never the token.
 */
#include "platform/session_store.hpp"

#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "desktop/path_locks.hpp"

namespace fs = std::filesystem;

namespace platform {

core::Result<PlatformSession> read_platform_session(const core::JsonNode& node) {
  core::RecordReader r(node, "PlatformSession", {"username", "email", "provider", "avatarUrl"});
  PlatformSession session;
  r.required("username", session.username);
  r.optional("email", session.email);
  r.required("provider", session.provider);
  r.optional("avatarUrl", session.avatar_url);
  return r.finish(std::move(session));
}

core::Result<StoredSession> read_stored_session(const core::JsonNode& node, std::string_view record_name) {
  // record_name is passed through so that errors name the record as the caller knows it, the file
  // or the platform's answer.
  core::RecordReader r(node, record_name, {"token", "session"});
  StoredSession stored;
  r.required("token", stored.token);
  // The nested "session" object is read with the PlatformSession rules.
  r.required("session", stored.session, read_platform_session);
  return r.finish(std::move(stored));
}

core::Json to_json(const PlatformSession& session) {
  return core::Json{{"username", session.username},
                    {"email", core::json_or_null(session.email)},
                    {"provider", session.provider},
                    {"avatarUrl", core::json_or_null(session.avatar_url)}};
}

core::Json to_json(const StoredSession& stored) {
  return core::Json{{"token", stored.token}, {"session", to_json(stored.session)}};
}

namespace {

core::Result<fs::path> session_file(const desktop::Host& app) {
  auto dir = app.app_config_dir();
  if (!dir) return core::fail("Could not resolve the app config directory: " + dir.error());
  return *dir / "session.json";
}

}  // namespace

core::Result<std::optional<StoredSession>> read_session(const desktop::Host& app) {
  const fs::path path = TRY(session_file(app));
  auto bytes = core::read_file(path);
  if (!bytes) {
    // A missing file means nobody is signed in, so the answer is none; any other read failure is
    // an error.
    if (bytes.error().failure == core::ReadFailure::missing) return std::optional<StoredSession>();
    return core::fail("Could not read the session: " + bytes.error().reason);
  }
  auto stored = core::read_record_text(
      *bytes, [](const core::JsonNode& node) { return read_stored_session(node, "StoredSession"); });
  if (!stored) return core::fail("The stored session is unreadable: " + stored.error());
  return std::optional<StoredSession>(std::move(*stored));
}

core::Result<void> write_session(desktop::Host& app, const StoredSession& stored) {
  const fs::path path = TRY(session_file(app));
  // The lock lives until return, covering both the directory creation and the replacement.
  const desktop::PathLock held = desktop::lock_path(app, path);
  if (auto made = core::make_directories(path.parent_path()); !made)
    return core::fail("Could not create the session directory: " + made.error());
  const std::string bytes = core::to_json_text(to_json(stored));
  // Owner-only from its creation: the token is never readable by others, not even for a moment.
  auto replaced =
      core::replace_file(path, bytes, {.temp_extension = "json.tmp", .access = core::FileAccess::owner_only});
  if (!replaced) {
    // The failing step decides the message: the write itself, or the step that puts the finished
    // file in place.
    if (replaced.error().step == core::ReplaceStep::write)
      return core::fail("Could not write the session: " + replaced.error().reason);
    return core::fail("Could not finalize the session: " + replaced.error().reason);
  }
  return {};
}

core::Result<core::Json> platform_session(const desktop::Host& app) {
  const auto stored = TRY(read_session(app));
  // Nobody signed in answers JSON null, not an error.
  if (!stored) return core::Json(nullptr);
  return to_json(stored->session);
}

void end_session_with_token(desktop::Host& app, std::string_view token) {
  const auto path = session_file(app);
  // Any failure here, in resolving the path or in reading the file below, ends the call silently;
  // nothing is removed.
  if (!path) return;
  // The lock is taken before reading, so a write_session cannot slip in between the token check
  // and the removal.
  const desktop::PathLock held = desktop::lock_path(app, *path);
  const auto stored = read_session(app);
  // A session holding a different token belongs to a newer sign-in and is kept.
  if (!stored || !*stored || (*stored)->token != token) return;
  std::error_code ignored;
  // A failed removal is ignored.
  fs::remove(*path, ignored);
}

core::Result<void> platform_sign_out(desktop::Host& app) {
  const auto path = session_file(app);
  if (!path) return {};  // no folder, so no file to remove
  const desktop::PathLock held = desktop::lock_path(app, *path);
  std::error_code error;
  fs::remove(*path, error);
  // A file that is already gone counts as signed out.
  if (error && error != std::errc::no_such_file_or_directory)
    return core::fail("Could not clear the session: " + error.message());
  return {};
}

}  // namespace platform
