#include "library/folders/safe_join.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace library {

namespace {

// Components as the path is read: repeated separators collapse and a "." after the first
// component drops out; a leading "." stays, so that "./game" is refused like "../game".
bool has_dot_segments(std::string_view relative) {
  std::size_t start = 0;
  bool first = true;
  while (start <= relative.size()) {
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, slash - start);
    if (part == ".." || (first && part == ".")) return true;
    if (!part.empty()) first = false;
    start = slash + 1;
  }
  return false;
}

bool lies_within(const fs::path& root, const fs::path& candidate) {
  auto inner = candidate.begin();
  for (auto outer = root.begin(); outer != root.end(); ++outer, ++inner) {
    if (inner == candidate.end() || *inner != *outer) return false;
  }
  return true;
}

}  // namespace

core::Result<fs::path> safe_join(const fs::path& root, std::string_view relative) {
  if (relative.empty()) return core::fail("No executable is configured for this build.");
  if (relative.starts_with('/')) return core::fail("Executable paths must be relative to the install root.");
  if (has_dot_segments(relative)) return core::fail("Executable paths may not contain . or .. segments.");

  std::error_code error;
  const fs::path canonical_root = fs::canonical(root, error);
  if (error) return core::fail("The install directory does not exist yet.");
  // A NUL would cut the path short at the system call: such a name can name no file.
  if (relative.find('\0') != std::string_view::npos) return core::fail("That game is not installed yet.");
  const fs::path executable = fs::canonical(canonical_root / fs::path(std::string(relative)), error);
  if (error) return core::fail("That game is not installed yet.");
  if (!lies_within(canonical_root, executable)) return core::fail("Executable resolves outside the install root.");
  if (!fs::is_regular_file(executable, error)) return core::fail("The game executable is missing.");
  return executable;
}

}  // namespace library
