// The play-time ledger as application state: one Activity behind one mutex, loaded from
// playtime.json at set-up, written back by a flush thread, at every session end and at exit.
// Every operation takes the lock once and never holds another lock with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"
#include "library/ledger.hpp"

namespace activity {

inline constexpr std::chrono::milliseconds flush_interval{5'000};

class Activity {
 public:
  // Without a path (no app data folder) the ledger lives in memory for this run only.
  explicit Activity(std::optional<std::filesystem::path> path, Ledger ledger = {})
      : path_(std::move(path)), ledger_(std::move(ledger)) {}

  // Reads playtime.json; a missing, unreadable or malformed file gives an empty ledger.
  static std::shared_ptr<Activity> load(std::optional<std::filesystem::path> path);

  const std::optional<std::filesystem::path>& path() const { return path_; }

  // Runs `work` on the ledger under the lock.
  template <class F>
  auto with_ledger(F&& work) {
    std::lock_guard lock(mutex_);
    return work(ledger_);
  }

  // Writes the ledger when it is dirty; on any failure it stays dirty so that the next flush
  // tries again. Called with the lock held, from within with_ledger.
  void save(Ledger& ledger) const;

  // Each takes the lock once.
  void flush();
  void start(const std::string& key);
  void finish(const std::string& key);
  Totals checkpointed_totals();

 private:
  const std::optional<std::filesystem::path> path_;
  std::mutex mutex_;
  Ledger ledger_;
};

// Loads the ledger, registers it as managed state and starts the flush thread, which ends by
// itself once the state is gone. The interval is fixed in the launcher; tests shorten it.
void setup(const AppHandle& app, std::chrono::milliseconds interval = flush_interval);
// Credits running sessions and saves: every flush interval, and once at exit.
void flush(Host& app);
// One session of an (already mapped) activity key begins or ends. The end saves at once.
void start(Host& app, const std::string& key);
void finish(Host& app, const std::string& key);

// The `playtime` command: every key's record after a checkpoint, for the launcher window only.
Result<Json> playtime(Host& app, std::string_view window_label);

}  // namespace activity
