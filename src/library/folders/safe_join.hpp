// The one rule by which a relative executable path (from an install record, a placement or the
// page) is resolved inside the install root.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace library {

// The canonical path of a regular file inside the canonical root, or the sentence that says why
// not. Symbolic links are followed, so a link that leads out of the root is refused.
core::Result<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative);

}  // namespace library
