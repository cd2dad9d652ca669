// The app config folder, open. Every step of a start that judges, makes or moves the entries the
// launcher keeps there (its lock file, its socket) goes through this one descriptor, so a folder
// renamed or replaced meanwhile never mixes with the one judged; the folder's status tells whose
// files it holds (its owner) and names its claim and its lock file's mark (device and inode).
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace desktop {

struct ConfigFolder {
  std::filesystem::path path;
  core::UniqueFd fd;  // read-only: the folder itself can be locked through it
  struct stat status {};
};

// Opens the folder that exists at `path`.
core::Result<ConfigFolder> open_config_folder(const std::filesystem::path& path);

// Makes the folder (and those above it) where missing, then opens it. The folder holds the
// player's session: it is made for its owner alone (0700), and an existing one of the user this
// start runs as that others may open is narrowed to what its owner has; the folders above it keep
// the default mode, and a folder of another owner stays as it is. A folder that cannot be made is
// named in the error, with the folder that keeps it from being made and why.
core::Result<ConfigFolder> make_config_folder(const std::filesystem::path& path);

}  // namespace desktop
