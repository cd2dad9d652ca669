// Installing a verified self-update package on Linux: it replaces the launcher's own executable
// file in one atomic step, so that the file is always either the old launcher or the new one.
#pragma once

#include <filesystem>

#include "core/locked_temporary.hpp"
#include "core/result.hpp"
#include "desktop/plugins/updater/minisign.hpp"

namespace desktop {

// Copies `package` into a new file beside `target` (".<name>.rozavudi-launcher-update-XXXXXX"),
// checking on the way that its BLAKE2b-512 hash is still `verified_prehash` (the hash whose
// signature was checked), makes it executable with the old file's permissions, and renames it
// over `target`. On any failure the old file is untouched and the copy is removed; the sentence
// says which step failed. The copy is locked (flock) from its creation until it has become the
// launcher, so that another launcher's clean-up leaves it alone, and counts among `in_use` until
// then. Removes earlier leftovers first.
core::Result<void> replace_executable(const std::filesystem::path& target, const std::filesystem::path& package,
                                      const Blake2bDigest& verified_prehash, core::TemporariesInUse& in_use);

// Removes the copies that updates killed while replacing an executable left in `target`'s folder:
// regular files of this user with no other link, named exactly as replace_executable names them
// (after any executable's name: the mark says they are ours, in a folder the player may share
// with other programs), that no one holds locked (core/locked_temporary). A copy that another
// launcher is writing right now is locked and stays; links are never followed, and anything else
// is left alone. Failures are ignored: a leftover costs only space.
void remove_update_leftovers(const std::filesystem::path& target);

}  // namespace desktop
