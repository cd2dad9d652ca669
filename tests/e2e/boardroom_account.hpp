// A player who signed in on an earlier run of the launcher and owns Boardroom Gambit, an
// account-gated game: the stored session, and the platform's side as the stand-in serves it
// (entitlements, the account's releases of the game, a home feed with a story of the game).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "support/standin/standin_server.hpp"

inline const std::string boardroom_host(build_config::platform_host);
inline const std::string boardroom_full_path = "/account/api/downloads/boardroom-gambit";
inline const std::string boardroom_preview_path = "/account/api/downloads/boardroom-gambit/preview";

// The session file that a sign-in with Discord as `username` left behind.
inline void sign_in_before_the_start(const std::filesystem::path& home, const std::string& token,
                                     const std::string& username = "mara") {
  const std::filesystem::path config = home / "config" / std::string(build_config::identifier);
  std::filesystem::create_directories(config);
  std::ofstream(config / "session.json") << core::to_json_text(
      core::Json{{"token", token}, {"session", {{"username", username}, {"provider", "discord"}}}});
  ::chmod((config / "session.json").c_str(), 0600);
}

inline bool sent_by(const standin::RecordedRequest& request, const std::string& token) {
  return request.header("authorization") == "Bearer " + token;
}

// The entitlements request answers that the player owns Boardroom Gambit.
inline void serve_boardroom_ownership(standin::Server& platform, const std::string& token) {
  platform.route(boardroom_host, "/account/launcher/entitlements", [=](const standin::RecordedRequest& request) {
    if (!sent_by(request, token)) return standin::Reply::text(401, "who?");
    return standin::Reply::json(200, R"({"entitlements":{"boardroom-gambit":"owned"}})");
  });
}

// The account's release `version` of Boardroom Gambit: one AppImage for Linux.
inline std::string boardroom_release(const std::string& version) {
  return core::to_json_text(core::Json{{"version", version},
                                       {"files",
                                        {{{"platform", "linux-x86_64"},
                                          {"name", "BoardroomGambit-" + version + ".AppImage"},
                                          {"sha256", std::string(64, 'b')},
                                          {"installer", "appimage"},
                                          {"size", 88080384}}}}});
}

inline const std::string boardroom_story = "Boardroom Gambit all day";

// A home feed of one story, current whatever the date: Boardroom Gambit's install, or its store
// page for a player who cannot install it.
inline void serve_boardroom_story(standin::Server& platform) {
  const core::Json story{
      {"id", "bg-all-day"},
      {"kind", "release"},
      {"game", "bg"},
      {"headline", boardroom_story},
      {"line", "Every market open, every day."},
      {"art", "bundled"},
      {"action",
       {{"type", "install"},
        {"target", "bg"},
        {"label", "Install"},
        {"fallback", {{"type", "store"}, {"target", "/store/boardroom-gambit"}, {"label", "Get Boardroom Gambit"}}}}},
      {"starts", "2000-01-01T00:00:00Z"},
      {"ends", "2100-01-01T00:00:00Z"},
      {"priority", 1}};
  platform.route(boardroom_host, "/download/launcher/home.json",
                 standin::Reply::json(
                     200, core::to_json_text(core::Json{{"version", 1}, {"slides", core::Json::array({story})}})));
}
