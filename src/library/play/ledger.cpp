/*
 * Credits play time per activity key from instants the caller supplies. start opens or joins a
 * session, checkpoint credits every running key up to now, and finish credits first, then closes
 * one session. entry links the running sessions to the totals, creating a zeroed Playtime on a
 * key's first use. The totals convert to and from the playtime file's JSON object.
 */
#include "library/play/ledger.hpp"

#include <limits>

#include "core/json/record_reader.hpp"

namespace library {

namespace {

// Clamps instead of wrapping: with total = max - 5 and credit 10, room is 5, so the result is the
// largest value.
std::uint64_t saturating_add(std::uint64_t total, std::uint64_t credit) {
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - total;
  return credit > room ? std::numeric_limits<std::uint64_t>::max() : total + credit;
}

// A clock that did not move forward gives nothing; a 2.5 s gap credits 2500 ms, a 25 s gap only
// 10000 ms.
std::uint64_t credit_for(Instant since, Instant now) {
  if (since >= now) return 0;
  const auto elapsed = now - since;
  if (elapsed > max_credit) return static_cast<std::uint64_t>(max_credit.count());
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// `running` is written for the page's benefit but never read back: in the object form it is an
// unknown key, and the array form holds the two counted fields only.
core::Result<Playtime> read_playtime_entry(const core::JsonNode& node) {
  core::RecordReader reader(node, "Playtime", {"milliseconds", "lastPlayedAt"});
  Playtime playtime;
  reader.required("milliseconds", playtime.milliseconds);
  reader.required("lastPlayedAt", playtime.last_played_at);
  return reader.finish(playtime);
}

}  // namespace

Playtime& Ledger::entry(const std::string& key) { return totals_[key]; }

void Ledger::checkpoint(Instant now) {
  if (active_.empty()) return;
  for (auto& [key, running] : active_) {
    Playtime& playtime = entry(key);
    playtime.milliseconds = saturating_add(playtime.milliseconds, credit_for(running.since, now));
    // Moving the credit point to now keeps the next checkpoint from crediting the same interval
    // again.
    running.since = now;
  }
  dirty_ = true;
}

void Ledger::start(const std::string& key, Instant now, std::uint64_t wall_millis) {
  // try_emplace leaves an existing entry alone, so a second start only raises the count while
  // since stays put; a new key goes from count 0 to 1.
  auto [found, inserted] = active_.try_emplace(key, Running{0, now});
  ++found->second.count;
  Playtime& playtime = entry(key);
  playtime.last_played_at = wall_millis;
  playtime.running = true;
  dirty_ = true;
}

void Ledger::finish(const std::string& key, Instant now) {
  // The checkpoint comes first so the ending session gets its time before its entry goes; even an
  // unknown key still credits the others.
  checkpoint(now);
  const auto found = active_.find(key);
  if (found == active_.end()) return;
  // With two sessions of one key, the first finish only drops the count to 1 and the key stays
  // running.
  if (--found->second.count > 0) return;
  active_.erase(found);
  // running turns false only once the last session of the key has ended.
  entry(key).running = false;
}

core::Json to_json(const Playtime& playtime) {
  return core::Json{{"milliseconds", playtime.milliseconds},
                    {"lastPlayedAt", playtime.last_played_at},
                    {"running", playtime.running}};
}

core::Json to_json(const Totals& totals) {
  core::Json object = core::Json::object();
  for (const auto& [key, playtime] : totals) object[key] = to_json(playtime);
  return object;
}

std::string playtime_file_text(const Totals& totals) { return core::to_json_text(to_json(totals)); }

core::Result<Totals> parse_playtime_file(std::string_view text) {
  return core::read_record_text(text, core::map_of<std::unordered_map>(read_playtime_entry));
}

}  // namespace library
