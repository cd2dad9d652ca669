#include "library/folders/install_root_rules.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/text.hpp"

namespace library {

namespace {

constexpr std::size_t max_characters = 240;

constexpr std::array<std::string_view, 18> unix_system_roots = {
    "/bin", "/boot", "/dev", "/etc",  "/lib",    "/lib64",   "/proc",   "/root",        "/run",
    "/sbin", "/sys", "/usr", "/var",  "/System", "/Library", "/Applications", "/private", "/Volumes"};

// Count only as the first folder after a drive.
constexpr std::array<std::string_view, 4> windows_system_folders = {"windows", "programdata", "program files",
                                                                    "program files (x86)"};

constexpr const char* system_folder = "That is a system folder. Pick one of your own.";

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool in_drive_form(std::string_view text) {
  return text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && (text[2] == '/' || text[2] == '\\');
}

std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    if (slash > start) out.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

}  // namespace

core::Result<std::string> validate_install_root(std::string_view text) {
  const std::string_view trimmed = core::trim_unicode(text);
  if (trimmed.empty()) return core::fail("Enter a folder.");
  if (core::code_point_count(trimmed) > max_characters) return core::fail("That path is too long.");
  if (trimmed.find_first_of(std::string_view("\0\n\r\"", 4)) != std::string_view::npos)
    return core::fail("That path has characters a folder cannot use.");

  std::string normalised(trimmed);
  std::ranges::replace(normalised, '\\', '/');
  const bool drive = in_drive_form(trimmed);
  if (!drive && !normalised.starts_with('/'))
    return core::fail("Use a full path, such as D:\\Games or /home/you/games.");

  std::vector<std::string_view> parts = pieces(normalised);
  if (drive && !parts.empty()) parts.erase(parts.begin());  // the drive itself, such as "C:"
  if (std::ranges::any_of(parts, [](std::string_view part) { return part == "." || part == ".."; }))
    return core::fail("The folder path may not contain . or .. parts.");
  if (parts.empty()) return core::fail("Pick a folder, not a whole drive.");

  // ASCII lower-casing gives the same answers here as full Unicode lower-casing: every name
  // compared is ASCII, and no character outside ASCII lower-cases to a letter that could complete
  // one of them (the Kelvin sign gives "k", which none contains; U+0130 gives "i" followed by a
  // combining dot, which no name allows after its "i").
  const std::string lowered = core::to_lower_ascii(normalised);
  for (const std::string_view root : unix_system_roots) {
    const std::string root_lowered = core::to_lower_ascii(root);
    if (lowered == root_lowered || lowered.starts_with(root_lowered + "/")) return core::fail(system_folder);
  }
  if (drive) {
    const std::size_t after = lowered.find(":/") + 2;
    const std::string_view first = std::string_view(lowered).substr(after, lowered.find('/', after) - after);
    if (std::ranges::find(windows_system_folders, first) != windows_system_folders.end())
      return core::fail(system_folder);
  }
  return std::string(trimmed);
}

}  // namespace library
