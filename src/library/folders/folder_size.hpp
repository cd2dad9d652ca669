// The size on disk of an install folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace library {

// Total bytes of the files under `folder`, walking at most `max_entries` entries (a larger tree
// gives a partial total). Symbolic links are neither followed nor counted, so link cycles cannot
// trap the walk; pending folders live on a heap stack, so deep trees cannot exhaust the call
// stack; what cannot be listed or read is skipped. Never fails.
std::uint64_t dir_size(const std::filesystem::path& folder, std::size_t max_entries);

inline constexpr std::size_t install_details_max_entries = 200'000;

}  // namespace library
