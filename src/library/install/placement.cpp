#include "library/install/placement.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/state_file.hpp"
#include "core/unique_fd.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/folder_actions.hpp"

namespace fs = std::filesystem;

namespace library {

std::optional<std::string_view> linux_appimage_relative(std::string_view product_id) {
  if (product_id == "boardroom-gambit") return "BoardroomGambit/BoardroomGambit.AppImage";
  if (product_id == "vadu-zodid-desktop") return "LongReign/LongReign.AppImage";
  if (product_id == "tower-field") return "TowerField/TowerField.AppImage";
  return std::nullopt;
}

namespace {

// Copies into a file created here, never through a link or a file someone else holds open.
core::Result<void> copy_into_new_file(const fs::path& from, const fs::path& to) {
  core::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return core::fail(core::system_error_text(errno));
  core::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return core::fail(core::system_error_text(errno));
  while (true) {
    const ssize_t sent = ::sendfile(out.get(), in.get(), nullptr, 1 << 30);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return core::fail(core::system_error_text(errno));
    }
    if (sent == 0) break;
  }
  if (out.close() != 0) return core::fail(core::system_error_text(errno));
  return {};
}

// Moving is the copy's cheap form when staging and the install root share a file system.
core::Result<void> move_or_copy(const fs::path& from, const fs::path& to) {
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) return core::fail(core::system_error_text(errno));
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return core::fail(core::system_error_text(errno));
  return copy_into_new_file(from, to);
}

core::Result<void> place(const fs::path& staged, const fs::path& destination) {
  if (auto made = core::make_directories(destination.parent_path()); !made)
    return core::fail("Could not create the install folder: " + made.error());
  const fs::path part = core::temp_path_for(destination, "AppImage.part");
  if (auto moved = move_or_copy(staged, part); !moved) return core::fail("Could not place the game: " + moved.error());
  if (::chmod(part.c_str(), 0755) != 0)
    return core::fail("Could not make the game executable: " + core::system_error_text(errno));
  if (::rename(part.c_str(), destination.c_str()) != 0)
    return core::fail("Could not finish placing the game: " + core::system_error_text(errno));
  return {};
}

}  // namespace

core::Result<void> place_appimage(desktop::Host& app, const fs::path& staged, const fs::path& root,
                                  std::string_view product_id) {
  const auto relative = linux_appimage_relative(product_id);
  if (!relative) return core::fail("Automatic installation is not configured for this product.");
  const fs::path destination = root / *relative;
  // Two installs of one game place one after the other, each from its own staged file.
  const desktop::PathLock held = desktop::lock_path(app, destination);
  return app.runtime().blocking([&] { return place(staged, destination); }, "Could not place the game: ");
}

core::Result<void> show_in_folder(const fs::path& file) {
  const fs::path folder = file.parent_path();
  if (folder.empty()) return core::fail("The download has no folder.");
  return open_in_file_manager(folder);
}

}  // namespace library
