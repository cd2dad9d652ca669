// The play-time ledger in memory: total play time per activity key, credited from a monotonic
// clock while sessions run. Every instant comes from the caller, so the timing rules can be
// driven by a test clock; the Activity state supplies the real clocks and the lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace library {

using Instant = std::chrono::steady_clock::time_point;

struct Playtime {
  std::uint64_t milliseconds = 0;    // only grows; saturates at the largest value
  std::uint64_t last_played_at = 0;  // wall clock of the latest session start, Unix milliseconds
  bool running = false;
};

// One activity key with sessions running now. Never written anywhere.
struct Running {
  std::size_t count = 0;
  Instant since;  // credited up to here
};

using Totals = std::unordered_map<std::string, Playtime>;

// However long the gap between two checkpoints (a suspended machine, a stalled thread), one
// checkpoint credits a running key at most this much.
inline constexpr std::chrono::milliseconds max_credit{10'000};

class Ledger {
 public:
  Ledger() = default;
  explicit Ledger(Totals totals) : totals_(std::move(totals)) {}

  // Credits every running key with the time since its last credit (at most max_credit) and
  // marks the ledger dirty; with nothing running it changes nothing.
  void checkpoint(Instant now);
  // One more session of the key; a key already running keeps its credit point.
  void start(const std::string& key, Instant now, std::uint64_t wall_millis);
  // Credits everything up to now, then ends one session of the key (if it has one).
  void finish(const std::string& key, Instant now);

  const Totals& totals() const { return totals_; }
  const std::unordered_map<std::string, Running>& active() const { return active_; }
  bool dirty() const { return dirty_; }
  void mark_saved() { dirty_ = false; }
  void mark_unsaved() { dirty_ = true; }

 private:
  Playtime& entry(const std::string& key);

  Totals totals_;
  std::unordered_map<std::string, Running> active_;
  bool dirty_ = false;
};

core::Json to_json(const Playtime& playtime);
core::Json to_json(const Totals& totals);

// playtime.json: one object of activity key -> {milliseconds, lastPlayedAt, running}. Reading is
// all or nothing, and every loaded entry starts as not running: no session survives a restart.
std::string playtime_file_text(const Totals& totals);
core::Result<Totals> parse_playtime_file(std::string_view text);

}  // namespace library
