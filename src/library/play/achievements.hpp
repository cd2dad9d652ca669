// Achievements: the local file a game writes (a Snapshot), and the record that both
// achievement commands answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

struct Achievement {
  std::string id;
  std::string name;
  std::string description;
  std::optional<std::string> earned_at;
};

struct Achievements {
  std::string status;  // "local", "unsupported", or the platform's own (with "expired", "pending")
  std::vector<Achievement> achievements;
};

// The local file as a game writes it.
struct Snapshot {
  std::uint32_t schema = 0;
  std::vector<Achievement> achievements;
};

inline constexpr std::size_t max_snapshot_bytes = 262'144;

core::Result<Achievement> read_achievement(const core::JsonNode& node);
core::Result<Achievements> read_achievements(const core::JsonNode& node);
core::Json to_json(const Achievement& achievement);
core::Json to_json(const Achievements& achievements);

// The product's local achievements file in the app data folder, named by its activity key; none
// for Rarod Aruruz (its achievements live on the platform), for a key that could name another
// path, and without an app data folder. Does not look at the disk.
std::optional<std::filesystem::path> achievement_path(const desktop::Host& app, std::string_view product_id);

// The `local_achievements` command, for the launcher window only.
core::Result<Achievements> local_achievements(const desktop::Host& app, std::string_view product_id,
                                              std::string_view window_label);

}  // namespace library
