#include "desktop/plugins/updater/executable_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace desktop {

namespace {

// In the executable's folder, named after the executable; a file of the executable's mode only
// once it is whole.
core::TemporaryItems update_copies(const fs::path& target) {
  return {.folder = target.has_parent_path() ? target.parent_path() : fs::path("."),
          .naming = {.before_subject = ".", .mark = ".rozavudi-launcher-update-"},
          .kind = core::TemporaryKind::file};
}

std::unexpected<std::string> install_failed(const std::string& why) {
  return core::fail("Could not install the update: " + why + ".");
}

}  // namespace

core::Result<void> replace_executable(const fs::path& target, const fs::path& package,
                                      const Blake2bDigest& verified_prehash, core::TemporariesInUse& in_use) {
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) != 0)
    return install_failed("the launcher's executable file " + core::path_to_text(target) + " cannot be found (" +
                          core::system_error_text(errno) + ")");
  const fs::path folder = target.parent_path();

  core::UniqueFd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!source) return install_failed("the downloaded package cannot be read (" + core::system_error_text(errno) + ")");

  const core::TemporaryItems copies = update_copies(target);
  copies.remove_leftovers();
  // Locked from its making until it has become the launcher (or is removed, with this), so that
  // another launcher's clean-up leaves it alone.
  auto made = copies.make(in_use, target.filename().string());
  if (!made)
    return install_failed("the launcher's folder " + core::path_to_text(folder) + " cannot be written (" +
                          made.error() + ")");
  // Written through a duplicate, closed to learn whether the writes reached the disk while
  // `made` keeps the lock through the rename.
  core::UniqueFd copy = core::duplicate(made->fd());
  if (!copy) return install_failed("writing beside the launcher failed (" + core::system_error_text(errno) + ")");

  Blake2bHasher hasher;
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return install_failed("the downloaded package cannot be read (" + core::system_error_text(errno) + ")");
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    if (!core::write_all(copy.get(), std::string_view(buffer.data(), size)))
      return install_failed("writing beside the launcher failed (" + core::system_error_text(errno) + ")");
    hasher.update(std::string_view(buffer.data(), size));
  }
  // Only the bytes whose signature was checked may become the launcher.
  if (hasher.finish() != verified_prehash)
    return install_failed("the downloaded package changed after it was verified");

  const mode_t mode = (old_file.st_mode & 0777) | S_IXUSR;
  if (::fchmod(copy.get(), mode) != 0 || ::fsync(copy.get()) != 0 || copy.close() != 0)
    return install_failed("writing beside the launcher failed (" + core::system_error_text(errno) + ")");
  if (::rename(made->path().c_str(), target.c_str()) != 0)
    return install_failed("the launcher's executable file " + core::path_to_text(target) + " cannot be replaced (" +
                          core::system_error_text(errno) + ")");
  made->keep();
  // Makes the rename durable; it has happened either way, so a failure here is not one.
  const core::UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd) ::fsync(folder_fd.get());
  return {};
}

void remove_update_leftovers(const fs::path& target) { update_copies(target).remove_leftovers(); }

}  // namespace desktop
