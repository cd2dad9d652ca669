// Free space on the disk that holds an install folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace library {

// Bytes available to the launcher's user on the file system holding `path`, asked of the file
// system itself (df's columns shift when a device name holds a blank); none when it cannot say.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

}  // namespace library
