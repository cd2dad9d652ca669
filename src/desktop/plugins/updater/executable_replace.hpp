// Installing a verified self-update package on Linux: it replaces the launcher's own executable
// file in one atomic step, so that the file is always either the old launcher or the new one.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "desktop/plugins/updater/minisign.hpp"

// Copies `package` into a new file beside `target`, checking on the way that its BLAKE2b-512
// hash is still `verified_prehash` (the hash whose signature was checked), makes it executable
// with the old file's permissions, and renames it over `target`. On any failure the old file is
// untouched and the copy is removed; the sentence says which step failed.
Result<void> replace_executable(const std::filesystem::path& target, const std::filesystem::path& package,
                                const Blake2bDigest& verified_prehash);
