#include "library/play/activity.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "core/clock.hpp"
#include "core/detached_thread.hpp"
#include "core/state_file.hpp"
#include "library/play/launcher_window.hpp"

namespace library {

namespace {

std::shared_ptr<Activity> state_of(desktop::Host& app) { return app.state().get<Activity>(); }

Instant monotonic_now() { return std::chrono::steady_clock::now(); }

}  // namespace

std::shared_ptr<Activity> Activity::load(std::optional<std::filesystem::path> path) {
  Ledger ledger;
  if (path) {
    if (auto text = core::read_file(*path, {.regular_file_only = true})) {
      if (auto totals = parse_playtime_file(*text)) ledger = Ledger(std::move(*totals));
    }
  }
  return std::make_shared<Activity>(std::move(path), std::move(ledger));
}

bool write_playtime_file(const std::filesystem::path& path, const std::string& text) {
  return core::make_directories(path.parent_path()) && core::replace_file(path, text, {.temp_extension = "tmp"});
}

void Activity::leave_text_to_write(Ledger& ledger) {
  if (!ledger.dirty() || !path_) return;
  ledger.mark_saved();
  text_to_write_ = playtime_file_text(ledger.totals());
}

void Activity::write_left_text() {
  std::lock_guard turn(write_mutex_);
  const auto text = with_ledger([&](Ledger&) { return std::exchange(text_to_write_, std::nullopt); });
  if (!text) return;
  if (!writer_(*path_, *text)) with_ledger([](Ledger& ledger) { ledger.mark_unsaved(); });
}

void Activity::flush() {
  with_ledger([&](Ledger& ledger) {
    ledger.checkpoint(monotonic_now());
    leave_text_to_write(ledger);
  });
  // Also when this flush found nothing new: a session end may have left its text an instant
  // ago, and the exit flush must not end the process before it is written.
  write_left_text();
}

void Activity::start(const std::string& key) {
  with_ledger([&](Ledger& ledger) { ledger.start(key, monotonic_now(), core::unix_millis_now()); });
}

void Activity::finish(const std::string& key) {
  with_ledger([&](Ledger& ledger) {
    ledger.finish(key, monotonic_now());
    leave_text_to_write(ledger);
  });
  write_left_text();
}

Totals Activity::checkpointed_totals() {
  return with_ledger([](Ledger& ledger) {
    ledger.checkpoint(monotonic_now());
    return ledger.totals();
  });
}

namespace activity {

void setup(const desktop::AppHandle& app, std::chrono::milliseconds interval) {
  std::optional<std::filesystem::path> path;
  if (auto data = app->app_data_dir()) path = *data / "playtime.json";
  auto activity = Activity::load(std::move(path));
  app->state().manage<Activity>(activity);

  // The thread holds the ledger weakly: it must not keep the application's state alive, and
  // it stops once that state is gone (in the launcher, only with the process).
  auto started = core::start_detached_thread([weak = std::weak_ptr<Activity>(activity), interval] {
    for (;;) {
      std::this_thread::sleep_for(interval);
      const auto kept = weak.lock();
      if (!kept) return;
      kept->flush();
    }
  });
  // A ledger that silently stopped saving would lose the player's time: better to end here.
  if (!started) {
    std::fprintf(stderr, "failed to spawn the play-time flush thread: %s\n", started.error().c_str());
    std::abort();
  }
}

void flush(desktop::Host& app) {
  if (const auto activity = state_of(app)) activity->flush();
}

void start(desktop::Host& app, const std::string& key) {
  if (const auto activity = state_of(app)) activity->start(key);
}

void finish(desktop::Host& app, const std::string& key) {
  if (const auto activity = state_of(app)) activity->finish(key);
}

}  // namespace activity

core::Result<core::Json> playtime(desktop::Host& app, std::string_view window_label) {
  TRY_VOID(require_launcher_window(window_label));
  const auto activity = state_of(app);
  if (!activity) return core::Json::object();
  return to_json(activity->checkpointed_totals());
}

}  // namespace library
