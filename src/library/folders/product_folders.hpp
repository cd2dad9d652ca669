// The downloadable products whose folders the launcher manages under the install root, and
// where each folder lies on each system.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/host.hpp"

namespace library {

bool known_product(std::string_view id);

// The canonical path of the product's folder, which must lie strictly inside the canonical root.
core::Result<std::filesystem::path> product_dir(const std::filesystem::path& root, std::string_view id,
                                                std::string_view system_name);

// The product's folder under the current install root.
core::Result<std::filesystem::path> location_for(const desktop::Host& app, std::string_view id,
                                                 core::TargetSystem system = core::build_target_system);

}  // namespace library
