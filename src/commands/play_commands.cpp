// Commands of playing: product folders, launches, play time, browser-game windows and achievements.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "library/achievements.hpp"
#include "library/activity.hpp"
#include "library/platform_achievements.hpp"
#include "library/web_game.hpp"

namespace {

Result<Json> playtime(const CommandCall& call) { return activity::playtime(*call.app, call.window_label); }

Result<Json> open_web_game(const CommandCall& call) {
  const Arguments args(call.name, call.args);
  const std::string product_id = TRY(args.text("productId"));
  const std::string url = TRY(args.text("url"));
  const std::string title = TRY(args.text("title"));
  TRY_VOID(::open_web_game(call.app, product_id, url, title));
  return Json(nullptr);
}

Result<Json> local_achievements(const CommandCall& call) {
  const std::string product_id = TRY(Arguments(call.name, call.args).text("productId"));
  return to_json(TRY(activity::local_achievements(*call.app, product_id, call.window_label)));
}

Result<Json> qhr_achievements(const CommandCall& call) {
  return to_json(TRY(activity::qhr_achievements(*call.app, call.window_label)));
}

constexpr CommandEntry entries[] = {
    {"playtime", CommandMode::sync, playtime},
    {"open_web_game", CommandMode::sync, open_web_game},
    {"local_achievements", CommandMode::sync, local_achievements},
    {"qhr_achievements", CommandMode::async, qhr_achievements},
};

}  // namespace

std::span<const CommandEntry> play_commands() { return entries; }
