// What the launcher can tell about an installed product's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/host.hpp"

namespace library {

struct InstallDetails {
  std::filesystem::path location;  // canonical
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> last_played_at;
  std::optional<std::uint64_t> free_space_bytes;
};

core::Json to_json(const InstallDetails& details);

// The `install_details` command. The folder walk and the free-space question run on the blocking
// pool, never on the async worker that runs the command.
core::Result<InstallDetails> install_details(desktop::Host& app, std::string_view product_id,
                                             core::TargetSystem system = core::build_target_system);

}  // namespace library
