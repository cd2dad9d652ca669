// Putting a verified download where it belongs: an AppImage into the install root at its game's
// fixed path, made executable; a package left in Downloads and its folder shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

// The AppImage path of the three games that ship one, relative to the install root.
std::optional<std::string_view> linux_appimage_relative(std::string_view product_id);

// Moves (or, across file systems, copies) the staged file to "<path>.AppImage.part" beside its
// destination, makes it mode 755 and renames it over the destination, so that a failed placement
// leaves an earlier AppImage of the game untouched. The file work runs on the blocking pool.
core::Result<void> place_appimage(desktop::Host& app, const std::filesystem::path& staged,
                                  const std::filesystem::path& root, std::string_view product_id);

// Opens the folder that holds the file with the desktop's default handler; does not wait for it.
core::Result<void> show_in_folder(const std::filesystem::path& file);

}  // namespace library
