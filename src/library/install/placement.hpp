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

// Makes the staged file mode 755 and renames it over its destination; across file systems, copies
// it first into a part file of ours beside the destination (".NAME.AppImage.rozavudi-launcher-
// XXXXXX.part", locked while it is written: core/locked_temporary), which is renamed over the
// destination once whole. Only that last rename replaces an earlier AppImage of the game, so a
// failed placement leaves it untouched, and the part file goes on failure and at exit. The file
// work runs on the blocking pool.
core::Result<void> place_appimage(desktop::Host& app, const std::filesystem::path& staged,
                                  const std::filesystem::path& root, std::string_view product_id);

// Removes, in the folders of the games above in the install root `root`, the part files that
// placements cut off with their launcher (killed, or the machine going down) left: only those of
// our naming that no one holds locked, as remove_package_leftovers does in a downloads folder.
// Nothing else in the install root is looked at. Failures are ignored.
void remove_placement_leftovers(const std::filesystem::path& root);

// Opens the folder that holds the file with the desktop's default handler; does not wait for it.
core::Result<void> show_in_folder(const std::filesystem::path& file);

}  // namespace library
