#include "library/install/placement.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/locked_temporary.hpp"
#include "core/state_file.hpp"
#include "core/unique_fd.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/folder_actions.hpp"
#include "library/install/download_file.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

struct AppImageGame {
  std::string_view product_id;
  std::string_view relative;
};

constexpr AppImageGame appimage_games[] = {
    {"boardroom-gambit", "BoardroomGambit/BoardroomGambit.AppImage"},
    {"vadu-zodid-desktop", "LongReign/LongReign.AppImage"},
    {"tower-field", "TowerField/TowerField.AppImage"},
};

// A piece per call: a copy whose part file the exit took meanwhile stops at the next piece rather
// than writing the rest of a game into a file that no longer has a name.
constexpr std::size_t copy_piece = std::size_t{8} << 20;

std::unexpected<std::string> failed(std::string_view step, int error) {
  return core::fail(std::string(step) + core::system_error_text(error));
}

core::Result<void> copy_all(int from, int to) {
  for (;;) {
    const ssize_t sent = ::sendfile(to, from, nullptr, copy_piece);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return core::fail(core::system_error_text(errno));
    if (sent == 0) return {};
    struct stat written {};
    if (::fstat(to, &written) == 0 && written.st_nlink == 0) return core::fail(core::system_error_text(ECANCELED));
  }
}

// Across file systems the game is copied into a part file of ours beside its destination (a
// temporary item: removed on failure, by the exit, and as a leftover by the next start), which
// takes the destination's name only once it is whole and executable.
core::Result<void> copy_into_place(int staged, const fs::path& destination, core::TemporariesInUse& in_use) {
  const core::TemporaryItems parts = part_files(destination.parent_path());
  parts.remove_leftovers();
  auto part = parts.make(in_use, destination.filename().string());
  if (!part) return core::fail("Could not place the game: " + part.error());
  // Written through a duplicate, closed to learn whether the data went out, while `part` keeps
  // the lock until the file has its final name.
  core::UniqueFd copy = core::duplicate(part->fd());
  if (!copy) return failed("Could not place the game: ", errno);
  if (auto copied = copy_all(staged, copy.get()); !copied)
    return core::fail("Could not place the game: " + copied.error());
  if (::fchmod(copy.get(), 0755) != 0) return failed("Could not make the game executable: ", errno);
  if (copy.close() != 0) return failed("Could not place the game: ", errno);
  if (::rename(part->path().c_str(), destination.c_str()) != 0)
    return failed("Could not finish placing the game: ", errno);
  part->keep();
  return {};
}

core::Result<void> place(const fs::path& staged, const fs::path& destination, core::TemporariesInUse& in_use) {
  if (auto made = core::make_directories(destination.parent_path()); !made)
    return core::fail("Could not create the install folder: " + made.error());
  // The one name that earlier versions gave their part file, which a failure left behind: it goes
  // at the game's next placement, as it always did.
  ::unlink(core::temp_path_for(destination, "AppImage.part").c_str());
  const core::UniqueFd from(::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return failed("Could not place the game: ", errno);
  if (::fchmod(from.get(), 0755) != 0) return failed("Could not make the game executable: ", errno);
  // On one file system the staged file itself takes the destination's name, in one step.
  if (::rename(staged.c_str(), destination.c_str()) == 0) return {};
  if (errno != EXDEV) return failed("Could not finish placing the game: ", errno);
  return copy_into_place(from.get(), destination, in_use);
}

}  // namespace

std::optional<std::string_view> linux_appimage_relative(std::string_view product_id) {
  for (const AppImageGame& game : appimage_games)
    if (game.product_id == product_id) return game.relative;
  return std::nullopt;
}

core::Result<void> place_appimage(desktop::Host& app, const fs::path& staged, const fs::path& root,
                                  std::string_view product_id) {
  const auto relative = linux_appimage_relative(product_id);
  if (!relative) return core::fail("Automatic installation is not configured for this product.");
  const fs::path destination = root / *relative;
  core::TemporariesInUse& in_use = app.runtime().temporaries();
  // Two installs of one game place one after the other, each from its own staged file.
  const desktop::PathLock held = desktop::lock_path(app, destination);
  return app.runtime().blocking([&] { return place(staged, destination, in_use); }, "Could not place the game: ");
}

void remove_placement_leftovers(const fs::path& root) {
  for (const AppImageGame& game : appimage_games) part_files((root / game.relative).parent_path()).remove_leftovers();
}

core::Result<void> show_in_folder(const fs::path& file) {
  const fs::path folder = file.parent_path();
  if (folder.empty()) return core::fail("The download has no folder.");
  return open_in_file_manager(folder);
}

}  // namespace library
