/*
 * Reads the achievements file a game writes and converts achievement records to and from JSON.
 * local_achievements checks the calling window and derives the path from the product's activity
 * key. It then reads at most one byte past the size cap, parses the bytes as a Snapshot with
 * RecordReader, and checks them with snapshot_is_valid. Only a file that passes every step is
 * returned, with status "local". A missing file gives "unsupported" with an empty list.
 */
#include "library/play/achievements.hpp"

#include <set>

#include "core/json/record_reader.hpp"
#include "core/state_file.hpp"
#include "core/text.hpp"
#include "library/play/activity_key.hpp"
#include "library/play/launcher_window.hpp"

// This lets RecordReader read an Achievement field, and with it the achievement lists of
// Achievements and Snapshot, through read_achievement.
template <>
struct core::JsonValue<library::Achievement> {
  static core::Result<library::Achievement> read(const core::JsonNode& node) { return library::read_achievement(node); }
};

namespace library {

namespace {

constexpr std::size_t max_name_characters = 120;
constexpr std::size_t max_description_characters = 500;
constexpr std::size_t max_earned_at_bytes = 40;

// The name must be non-blank and at most 120 code points. The description may be empty but is
// capped at 500 code points. earnedAt, when present, must be non-blank and is capped at 40 bytes
// rather than code points.
bool entry_is_valid(const Achievement& entry) {
  if (!core::is_valid_product_id(entry.id)) return false;  // the same 1-64 letters, digits and hyphens
  if (core::is_blank(entry.name) || core::code_point_count(entry.name) > max_name_characters) return false;
  if (core::code_point_count(entry.description) > max_description_characters) return false;
  if (entry.earned_at && (core::is_blank(*entry.earned_at) || entry.earned_at->size() > max_earned_at_bytes))
    return false;
  return true;
}

}  // namespace

core::Result<Achievement> read_achievement(const core::JsonNode& node) {
  core::RecordReader reader(node, "Achievement", {"id", "name", "description", "earnedAt"});
  Achievement achievement;
  reader.required("id", achievement.id);
  reader.required("name", achievement.name);
  reader.required("description", achievement.description);
  // earnedAt may be absent, which leaves earned_at empty.
  reader.optional("earnedAt", achievement.earned_at);
  return reader.finish(std::move(achievement));
}

core::Result<Achievements> read_achievements(const core::JsonNode& node) {
  core::RecordReader reader(node, "Achievements", {"status", "achievements"});
  Achievements achievements;
  reader.required("status", achievements.status);
  reader.required("achievements", achievements.achievements);
  return reader.finish(std::move(achievements));
}

namespace {

core::Result<Snapshot> read_snapshot(const core::JsonNode& node) {
  core::RecordReader reader(node, "Snapshot", {"schema", "achievements"});
  Snapshot snapshot;
  reader.required("schema", snapshot.schema);
  reader.required("achievements", snapshot.achievements);
  return reader.finish(std::move(snapshot));
}

}  // namespace

// A missing earned_at is written as null, so every entry carries the earnedAt key.
core::Json to_json(const Achievement& achievement) {
  return core::Json{{"id", achievement.id},
                    {"name", achievement.name},
                    {"description", achievement.description},
                    {"earnedAt", core::json_or_null(achievement.earned_at)}};
}

core::Json to_json(const Achievements& achievements) {
  core::Json list = core::Json::array();
  for (const Achievement& achievement : achievements.achievements) list.push_back(to_json(achievement));
  return core::Json{{"status", achievements.status}, {"achievements", std::move(list)}};
}

namespace {

// Schema 1 and every entry within the limits a game must keep; nothing else is looked at.
bool snapshot_is_valid(const Snapshot& snapshot) {
  if (snapshot.schema != 1) return false;
  // The views point into the snapshot's own ids and stay valid while it lives. A repeated id
  // rejects the whole file, not just the second entry.
  std::set<std::string_view> seen;
  for (const Achievement& entry : snapshot.achievements) {
    if (!entry_is_valid(entry) || !seen.insert(entry.id).second) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> achievement_path(const desktop::Host& app, std::string_view product_id) {
  const std::string key = activity_key(product_id);
  // This one key never gets a local file, so local_achievements reports achievements as
  // unavailable for it.
  if (key == "qhr") return std::nullopt;
  // The key becomes a file name: anything but the id alphabet could leave the folder.
  if (!core::is_valid_product_id(key)) return std::nullopt;
  auto data = app.app_data_dir();
  if (!data) return std::nullopt;
  return *data / "achievements" / (key + ".json");
}

core::Result<Achievements> local_achievements(const desktop::Host& app, std::string_view product_id,
                                              std::string_view window_label) {
  TRY_VOID(require_launcher_window(window_label));
  const auto path = achievement_path(app, product_id);
  if (!path) return core::fail("Achievements are unavailable for this game.");

  // The game writes this file: a FIFO or a device put there must not stall the launcher window.
  auto bytes = core::read_file(*path, {.max_bytes = max_snapshot_bytes + 1, .regular_file_only = true});
  if (!bytes) {
    // A missing file means the game has never written achievements, which is not an error.
    if (bytes.error().failure == core::ReadFailure::missing) return Achievements{"unsupported", {}};
    if (bytes.error().failure == core::ReadFailure::read) return core::fail("Could not read achievements.");
    return core::fail("Could not read this game's achievements.");
  }
  if (bytes->size() > max_snapshot_bytes) return core::fail("The achievement file is too large.");

  // A half-written file fails here and is read again at the page's next poll.
  auto snapshot = core::read_record_text(*bytes, read_snapshot);
  // Parse errors, a wrong schema and invalid or duplicate entries all give the same message.
  if (!snapshot || !snapshot_is_valid(*snapshot)) return core::fail("Invalid achievement file.");
  return Achievements{"local", std::move(snapshot->achievements)};
}

}  // namespace library
