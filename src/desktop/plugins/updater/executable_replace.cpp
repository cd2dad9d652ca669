#include "desktop/plugins/updater/executable_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace {


std::unexpected<std::string> install_failed(const std::string& why) {
  return fail("Could not install the update: " + why + ".");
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

Result<void> replace_executable(const fs::path& target, const fs::path& package,
                                const Blake2bDigest& verified_prehash) {
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) != 0)
    return install_failed("the launcher's executable file " + path_to_text(target) + " cannot be found (" +
                          system_error_text(errno) + ")");
  const fs::path folder = target.parent_path();

  UniqueFd source(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!source) return install_failed("the downloaded package cannot be read (" + system_error_text(errno) + ")");

  std::string copy_name = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  UniqueFd copy(::mkostemp(copy_name.data(), O_CLOEXEC));
  if (!copy)
    return install_failed("the launcher's folder " + path_to_text(folder) + " cannot be written (" +
                          system_error_text(errno) + ")");
  CopyGuard guard{fs::path(copy_name)};

  Blake2bHasher hasher;
  std::string buffer(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return install_failed("the downloaded package cannot be read (" + system_error_text(errno) + ")");
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    if (!write_all(copy.get(), std::string_view(buffer.data(), size)))
      return install_failed("writing beside the launcher failed (" + system_error_text(errno) + ")");
    hasher.update(std::string_view(buffer.data(), size));
  }
  // Only the bytes whose signature was checked may become the launcher.
  if (hasher.finish() != verified_prehash)
    return install_failed("the downloaded package changed after it was verified");

  const mode_t mode = (old_file.st_mode & 0777) | S_IXUSR;
  if (::fchmod(copy.get(), mode) != 0 || ::fsync(copy.get()) != 0 || copy.close() != 0)
    return install_failed("writing beside the launcher failed (" + system_error_text(errno) + ")");
  if (::rename(copy_name.c_str(), target.c_str()) != 0)
    return install_failed("the launcher's executable file " + path_to_text(target) + " cannot be replaced (" +
                          system_error_text(errno) + ")");
  guard.commit();
  // Makes the rename durable; it has happened either way, so a failure here is not one.
  const UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd) ::fsync(folder_fd.get());
  return {};
}
