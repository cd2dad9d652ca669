/*
 * Writes state files by whole replacement and reads them back with an optional cap. replace_file
 * keeps a fixed order: remove any stale temporary, create it exclusively, write, fsync, close,
 * rename it over the target, then fsync the folder. It reports which of two steps failed through
 * ReplaceFailure, while read_file sorts its failures into missing, open and read.
 */
#include "core/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace core {

namespace {

// Takes the error number as an argument, so errno is read before any later call can change it.
std::unexpected<ReplaceFailure> replace_failed(ReplaceStep step, int error) {
  return std::unexpected(ReplaceFailure{step, system_error_text(error)});
}

// Makes the rename itself durable; a failure here cannot undo the replace, so it is not one.
void sync_folder(const fs::path& folder) {
  // A read-only descriptor of the folder is enough for fsync; if the open fails, the sync is
  // skipped.
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

// replace_extension adds the dot and appends when the target has no extension: ("state", "tmp")
// gives "state.tmp".
fs::path temp_path_for(const fs::path& target, std::string_view extension) {
  fs::path temp = target;
  temp.replace_extension(fs::path(std::string(extension)));
  return temp;
}

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, std::string_view bytes,
                                                 ReplaceOptions options) {
  const fs::path temp = temp_path_for(target, options.temp_extension);
  // A leftover temporary file may have wider permissions or be a link planted elsewhere:
  // remove it and create a fresh file that no one else can have opened.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return replace_failed(ReplaceStep::write, errno);
  const mode_t mode = options.access == FileAccess::owner_only ? 0600 : 0666;
  // O_EXCL fails if anything appears at the path again after the unlink, and together with
  // O_NOFOLLOW it never writes through a link.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return replace_failed(ReplaceStep::write, errno);
  // The umask can only narrow 0600; make it exactly owner read and write.
  if (options.access == FileAccess::owner_only) ::fchmod(fd.get(), 0600);
  if (!write_all(fd.get(), bytes)) return replace_failed(ReplaceStep::write, errno);
  // Syncing before the rename puts the data on disk before the target's name points to it; without
  // it, a crash could leave the target naming an empty or partial file.
  if (::fsync(fd.get()) != 0) return replace_failed(ReplaceStep::write, errno);
  // The result of close is checked because some file systems report a write error only at close.
  if (fd.close() != 0) return replace_failed(ReplaceStep::write, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return replace_failed(ReplaceStep::rename, errno);
  const fs::path folder = target.parent_path();
  // An empty parent means the target is a bare name in the current folder.
  sync_folder(folder.empty() ? fs::path(".") : folder);
  return {};
}

std::expected<std::string, ReadError> read_file(const fs::path& path, ReadOptions options) {
  int flags = O_RDONLY | O_CLOEXEC;
  // Without O_NONBLOCK, opening a FIFO that has no writer would block; with it, the open returns
  // and fstat below refuses the FIFO.
  if (options.regular_file_only) flags |= O_NONBLOCK;
  const UniqueFd fd(::open(path.c_str(), flags));
  if (!fd) {
    const int error = errno;
    // Only ENOENT counts as missing; a permission error or anything else is an open failure.
    const ReadFailure failure = error == ENOENT ? ReadFailure::missing : ReadFailure::open;
    return std::unexpected(ReadError{failure, system_error_text(error)});
  }
  if (options.regular_file_only) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(ReadError{ReadFailure::open, system_error_text(errno)});
    if (!S_ISREG(info.st_mode)) return std::unexpected(ReadError{ReadFailure::open, "Not a regular file"});
  }
  std::string content;
  char buffer[64 * 1024];
  // Each read asks only for what remains under the cap. With max_bytes 1025 for a limit of 1024, a
  // 2000-byte file yields 1025 bytes, which tells the caller it is too large; the default cap
  // reads to end of file.
  while (content.size() < options.max_bytes) {
    const std::size_t wanted = std::min(sizeof buffer, options.max_bytes - content.size());
    const ssize_t got = ::read(fd.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadError{ReadFailure::read, system_error_text(errno)});
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

Result<void> make_directories(const fs::path& folder) {
  std::error_code error;
  // The error_code overload reports instead of throwing, and an existing folder is no error.
  fs::create_directories(folder, error);
  if (error) return fail(error.message());
  return {};
}

}  // namespace core
