/*
 * Maps each managed product id to its folder on each system and resolves that folder under the
 * install root. The folder is returned only after it passes three checks: the table entry is a
 * plain relative path, both paths can be canonicalised, and the resolved folder lies inside the
 * root.
 */
#include "library/folders/product_folders.hpp"

#include <array>
#include <system_error>

#include "library/folders/install_root.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

struct ProductFolders {
  std::string_view id;
  std::optional<std::string_view> linux;
  std::optional<std::string_view> windows;
};

// An empty entry means the launcher manages no folder for that product on that system.
constexpr std::array<ProductFolders, 5> folders = {{
    {"qhr", std::nullopt, "QHRClient"},
    {"tower-field", "TowerField", "Programs/Tower Field"},
    {"boardroom-gambit", "BoardroomGambit", "Programs/Boardroom Gambit"},
    {"revaz-avovuvod", std::nullopt, std::nullopt},
    {"vadu-zodid-desktop", "LongReign", "LongReign"},
}};

const ProductFolders* find(std::string_view id) {
  for (const ProductFolders& entry : folders)
    if (entry.id == id) return &entry;
  return nullptr;
}

// "Programs/Tower Field" passes; an empty path, a rooted path, or one with an empty, "." or ".."
// part fails.
bool is_plain_relative(const fs::path& folder) {
  if (folder.empty() || folder.has_root_path()) return false;
  for (const fs::path& part : folder)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

// Every component of the root must match in order and the candidate must have at least one more:
// "/a/b" is not inside "/a/b", but "/a/b/c" is.
bool lies_strictly_within(const fs::path& root, const fs::path& candidate) {
  auto inner = candidate.begin();
  for (auto outer = root.begin(); outer != root.end(); ++outer, ++inner) {
    if (inner == candidate.end() || *inner != *outer) return false;
  }
  return inner != candidate.end();
}

}  // namespace

bool known_product(std::string_view id) { return find(id) != nullptr; }

namespace {

// The folder table's entry, relative to the install root, for the system name ("linux" or
// "windows"); none for any other name and for products without a folder there.
std::optional<std::string_view> product_folder(std::string_view id, std::string_view system_name) {
  const ProductFolders* entry = find(id);
  if (!entry) return std::nullopt;
  if (system_name == "linux") return entry->linux;
  if (system_name == "windows") return entry->windows;
  return std::nullopt;
}

}  // namespace

core::Result<fs::path> product_dir(const fs::path& root, std::string_view id, std::string_view system_name) {
  if (!known_product(id)) return core::fail("Unknown product.");
  const auto folder = product_folder(id, system_name);
  if (!folder) return core::fail("This game is not installed by the launcher on this system.");
  const fs::path relative(*folder);
  if (!is_plain_relative(relative)) return core::fail("The product folder is not a plain relative path.");

  std::error_code error;
  // canonical resolves links in both paths, so a folder that is a link leading out of the root
  // fails the check below.
  const fs::path canonical_root = fs::canonical(root, error);
  if (error) return core::fail("The install folder does not exist yet.");
  const fs::path canonical_folder = fs::canonical(canonical_root / relative, error);
  // canonical fails when the folder does not exist, so a missing folder reads as not installed.
  if (error) return core::fail("That game is not installed yet.");
  if (!lies_strictly_within(canonical_root, canonical_folder))
    return core::fail("That path is outside the install folder.");
  return canonical_folder;
}

namespace {

// The table's column for a target system: "linux" here; macOS asks for a column the table does
// not have, so no managed product has a folder there.
std::string_view folder_system_name(core::TargetSystem system) {
  // Every system other than linux maps to "macos", which product_folder does not recognise, so
  // those systems always get the "not installed by the launcher on this system" error.
  return system == core::TargetSystem::linux ? "linux" : "macos";
}

}  // namespace

core::Result<fs::path> location_for(const desktop::Host& app, std::string_view id, core::TargetSystem system) {
  if (!known_product(id)) return core::fail("Unknown product.");
  return product_dir(install_root(app), id, folder_system_name(system));
}

}  // namespace library
