// Saving a finished file under a name that is free in its folder, as browsers do: a file that
// already has the name is never replaced, and the new one becomes "name (1).ext", "name (2).ext"...
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace core {

// `name` itself for 0, else with " (number)" before its extension: "game (1).deb".
std::string numbered_name(std::string_view name, unsigned number);

// Renames `from` into `folder` under the first of `name`, "name (1)", ... that is free, and gives
// the path it now has. Taking a name never replaces what holds it, not even something that
// appears there in the meantime. The error is the system's text.
Result<std::filesystem::path> rename_to_free_name(const std::filesystem::path& from,
                                                  const std::filesystem::path& folder, std::string_view name);

}  // namespace core
