#include "desktop/plugins/updater/executable_replace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace desktop {

namespace {

// mkostemp replaces these six characters with letters and digits.
constexpr std::string_view copy_suffix = "XXXXXX";

std::string copy_prefix(const fs::path& target) { return "." + target.filename().string() + ".update-"; }

bool is_copy_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + copy_suffix.size() || !name.starts_with(prefix)) return false;
  return std::ranges::all_of(name.substr(prefix.size()), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// A leftover: our own regular file, reached without following a link, that no writer holds.
// The lock taken here keeps a writer from starting on it meanwhile; the check that the name
// still leads to this very file comes last, right before the removal.
void remove_if_leftover(int folder, const char* name) {
  const core::UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // being written right now
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
  ::unlinkat(folder, name, 0);
}

// Makes the copy and locks it. A clean-up in another launcher may have removed the name between
// the two steps (it saw an unlocked file): then the copy has no name, and a new one is made.
core::Result<std::pair<core::UniqueFd, fs::path>> make_locked_copy(const fs::path& target) {
  const fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string name = (folder / (copy_prefix(target) + std::string(copy_suffix))).string();
    core::UniqueFd copy(::mkostemp(name.data(), O_CLOEXEC));
    if (!copy) return core::fail(core::system_error_text(errno));
    if (::flock(copy.get(), LOCK_EX) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      return core::fail(core::system_error_text(error));
    }
    struct stat info {};
    if (::fstat(copy.get(), &info) == 0 && info.st_nlink > 0) return std::pair(std::move(copy), fs::path(name));
  }
  return core::fail("the copy was removed while it was made");
}

std::unexpected<std::string> install_failed(const std::string& why) {
  return core::fail("Could not install the update: " + why + ".");
}

// Removes the half-made copy beside the launcher unless it has become the launcher.
class CopyGuard {
 public:
  explicit CopyGuard(fs::path path) : path_(std::move(path)) {}
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;
  ~CopyGuard() {
    if (!committed_) ::unlink(path_.c_str());
  }
  void commit() { committed_ = true; }

 private:
  fs::path path_;
  bool committed_ = false;
};

}  // namespace

core::Result<void> replace_executable(const fs::path& target, const fs::path& package,
                                      const Blake2bDigest& verified_prehash) {
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) != 0)
    return install_failed("the launcher's executable file " + core::path_to_text(target) + " cannot be found (" +
                          core::system_error_text(errno) + ")");
  const fs::path folder = target.parent_path();

  core::UniqueFd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!source) return install_failed("the downloaded package cannot be read (" + core::system_error_text(errno) + ")");

  remove_update_leftovers(target);
  auto made = make_locked_copy(target);
  if (!made)
    return install_failed("the launcher's folder " + core::path_to_text(folder) + " cannot be written (" +
                          made.error() + ")");
  auto [copy, copy_path] = std::move(*made);
  const std::string copy_name = copy_path.string();
  // The lock lives as long as any descriptor of the copy: this one holds it through the rename
  // (or the removal), after `copy` is closed to learn whether its writes reached the disk.
  const core::UniqueFd lock_holder(::dup(copy.get()));
  CopyGuard guard{copy_path};
  if (!lock_holder)
    return install_failed("writing beside the launcher failed (" + core::system_error_text(errno) + ")");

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
  if (::rename(copy_name.c_str(), target.c_str()) != 0)
    return install_failed("the launcher's executable file " + core::path_to_text(target) + " cannot be replaced (" +
                          core::system_error_text(errno) + ")");
  guard.commit();
  // Makes the rename durable; it has happened either way, so a failure here is not one.
  const core::UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd) ::fsync(folder_fd.get());
  return {};
}

void remove_update_leftovers(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string prefix = copy_prefix(target);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(
      ::opendir((folder.empty() ? fs::path(".") : folder).c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (is_copy_name(entry->d_name, prefix)) remove_if_leftover(::dirfd(listing.get()), entry->d_name);
  }
}

}  // namespace desktop
