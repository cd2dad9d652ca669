/*
 * Creates the file a download is written into, takes its bytes, closes it, and then either moves
 * it to its final name or removes it. A staged download gets a newly made staging folder and keeps
 * its asset name there, so its working and final paths are the same. Any other download is written
 * under a hidden random name in the target folder and renamed over the final name on commit. The
 * settled_ flag records whether commit or discard has already run; the destructor calls discard
 * when neither has.
 */
#include "library/download_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/state_file.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

// O_CREAT with O_EXCL fails with EEXIST when anything already exists at the name, a link included,
// so the file is always newly created here; O_CLOEXEC keeps the descriptor out of started
// children.
constexpr int create_flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

std::string random_suffix() {
  unsigned char bytes[6] = {};
  // If entropy is unavailable, the process id is the suffix, so every attempt in create() uses the
  // same name.
  if (::getentropy(bytes, sizeof bytes) != 0) return std::to_string(::getpid());
  constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  // Each of the six bytes picks one of the 36 characters: byte 200 gives 200 % 36 = 20, which is
  // 'u'.
  for (const unsigned char byte : bytes) suffix += letters[byte % 36];
  return suffix;
}

}  // namespace

core::Result<DownloadFile> DownloadFile::create(const DownloadTarget& target) {
  if (!target.folder) {
    remove_staging_leftovers(target.temporary);
    auto folder = StagingFolder::create(target.temporary);
    if (!folder) return core::fail("Could not create the download directory: " + folder.error());
    // The name is opened relative to the folder's descriptor, so it is created inside the folder
    // that was just made, whatever its path now names.
    const int fd = ::openat(folder->fd(), target.asset_name.c_str(), create_flags, 0666);
    if (fd < 0) return core::fail("Could not write the download: " + core::system_error_text(errno));
    fs::path file = folder->path() / target.asset_name;
    return DownloadFile(fd, file, file, std::move(*folder));
  }

  if (auto made = core::make_directories(*target.folder); !made)
    return core::fail("Could not create the download directory: " + made.error());
  const fs::path final_path = *target.folder / target.asset_name;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // For asset "game.zip" this gives a name such as ".game.zip.k3x9qa.part" beside "game.zip".
    fs::path working = *target.folder / ("." + target.asset_name + "." + random_suffix() + ".part");
    const int fd = ::open(working.c_str(), create_flags, 0666);
    if (fd >= 0) return DownloadFile(fd, std::move(working), final_path, std::nullopt);
    // Only a name collision is retried with a fresh suffix; any other error ends the attempt at
    // once.
    if (errno != EEXIST) return core::fail("Could not write the download: " + core::system_error_text(errno));
  }
  // All 16 names were taken, so the last collision's error text is reported.
  return core::fail("Could not write the download: " + core::system_error_text(EEXIST));
}

// The moved-from object is left with no descriptor and marked settled, so its destructor neither
// closes nor removes anything.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      working_(std::move(other.working_)),
      final_(std::move(other.final_)),
      staging_(std::move(other.staging_)),
      settled_(std::exchange(other.settled_, true)) {}

DownloadFile::~DownloadFile() {
  // discard() closes the descriptor itself, so the close below runs only when the file was
  // committed without finish().
  if (!settled_) discard();
  if (fd_ >= 0) ::close(fd_);
}

core::Result<void> DownloadFile::write(std::string_view piece) {
  while (!piece.empty()) {
    // Short writes are expected: the written prefix is dropped and the rest is written again;
    // EINTR repeats the same write.
    const ssize_t written = ::write(fd_, piece.data(), piece.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return core::fail("Could not write the download: " + core::system_error_text(errno));
    }
    piece.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

core::Result<void> DownloadFile::finish() {
  // A second finish, or a finish after discard, does nothing and succeeds.
  if (fd_ < 0) return {};
  // A close that fails may have lost written data (a full disk on a network file system).
  if (::close(std::exchange(fd_, -1)) != 0)
    return core::fail("Could not finish the download: " + core::system_error_text(errno));
  return {};
}

core::Result<void> DownloadFile::commit() {
  // A staged file has the same working and final path, so no rename happens; the descriptor is not
  // closed here.
  if (working_ != final_ && ::rename(working_.c_str(), final_.c_str()) != 0)
    return core::fail(core::system_error_text(errno));
  settled_ = true;
  return {};
}

void DownloadFile::discard() {
  // Set first so that the destructor does not discard again.
  settled_ = true;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (staging_) {
    // The file lies inside the staging folder, so removing the folder removes it as well.
    staging_->remove();
    return;
  }
  std::error_code ignored;
  fs::remove(working_, ignored);
}

}  // namespace library
