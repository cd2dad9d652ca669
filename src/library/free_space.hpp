// Free space on the disk that holds an install folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace manage {

// The available column of `df -Pk` output (the last non-blank line, fourth field, 1024-byte
// blocks) in bytes; none when it is missing, not a plain number, or too large.
std::optional<std::uint64_t> parse_df_available(std::string_view text);

}  // namespace manage

namespace shell {

// Bytes available to the launcher's user on the file system holding `path`, asked of the file
// system itself (df's columns shift when a device name holds a blank); none when it cannot say.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

}  // namespace shell
