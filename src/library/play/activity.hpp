// The play-time ledger as application state: one Activity behind one mutex, loaded from
// playtime.json at set-up, written back by a flush thread, at every session end and at exit.
// The file is written outside the ledger's lock, so that the `playtime` command on the main thread
// never waits for a disk: a save leaves the file's text behind under the ledger's lock, and the
// writers take turns under a lock of their own, each writing the newest text left at its turn.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"
#include "library/play/ledger.hpp"

namespace library {

inline constexpr std::chrono::milliseconds flush_interval{5'000};

// Puts the text of playtime.json on disk; true when it is there whole.
using PlaytimeWriter = std::function<bool(const std::filesystem::path& path, const std::string& text)>;
// The launcher's writer: makes the folder, then replaces the file through "playtime.tmp".
bool write_playtime_file(const std::filesystem::path& path, const std::string& text);

class Activity {
 public:
  // Without a path (no app data folder) the ledger lives in memory for this run only.
  explicit Activity(std::optional<std::filesystem::path> path, Ledger ledger = {},
                    PlaytimeWriter writer = write_playtime_file)
      : path_(std::move(path)), writer_(std::move(writer)), ledger_(std::move(ledger)) {}

  // Reads playtime.json; a missing, unreadable or malformed file gives an empty ledger.
  static std::shared_ptr<Activity> load(std::optional<std::filesystem::path> path);

  const std::optional<std::filesystem::path>& path() const { return path_; }

  // Runs `work` on the ledger under the lock.
  template <class F>
  auto with_ledger(F&& work) {
    std::lock_guard lock(mutex_);
    return work(ledger_);
  }

  // Each changes the ledger under its lock; flush and finish then write the file. When flush
  // returns, every change made before it is on disk (or its write failed and is due again).
  void flush();
  void start(const std::string& key);
  void finish(const std::string& key);
  Totals checkpointed_totals();

 private:
  // Under the ledger's lock: when the ledger is dirty, leaves its file text to be written and
  // counts the ledger as saved.
  void leave_text_to_write(Ledger& ledger);
  // Writes the newest text left, if a writer before did not take it already; the disk therefore
  // never goes back to an older ledger. A failed write marks the ledger dirty again, so that the
  // next flush tries again.
  void write_left_text();

  const std::optional<std::filesystem::path> path_;
  const PlaytimeWriter writer_;
  std::mutex write_mutex_;  // taken before mutex_, never while holding it
  std::mutex mutex_;
  Ledger ledger_;
  std::optional<std::string> text_to_write_;  // under mutex_
};

// The ledger's four operations keep the names the product's design gives them, in a namespace of
// their own so that they read as what they are at every call: activity::start, activity::finish.
namespace activity {

// Loads the ledger, registers it as managed state and starts the flush thread, which ends by
// itself once the state is gone. The interval is fixed in the launcher; tests shorten it.
void setup(const desktop::AppHandle& app, std::chrono::milliseconds interval = flush_interval);
// Credits running sessions and saves: every flush interval, and once at exit.
void flush(desktop::Host& app);
// One session of an (already mapped) activity key begins or ends. The end saves at once.
void start(desktop::Host& app, const std::string& key);
void finish(desktop::Host& app, const std::string& key);

}  // namespace activity

// The `playtime` command: every key's record after a checkpoint, for the launcher window only.
core::Result<core::Json> playtime(desktop::Host& app, std::string_view window_label);

}  // namespace library
