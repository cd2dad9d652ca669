/*
 * Adds up the sizes of the regular files under a folder with an explicit stack of folders still to
 * visit, opening each one by path and listing it. Only the starting folder may be reached through
 * a link; every folder below is opened without following one, and links found while listing are
 * skipped.
 */
#include "library/folders/folder_size.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace library {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Below the starting folder, O_NOFOLLOW: a folder swapped for a link after it was looked at is
// not entered.
DirHandle open_folder(const std::filesystem::path& folder, bool follow_link) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return nullptr;
  // On success the DIR owns the descriptor and closedir closes it; on failure the descriptor is
  // still ours to close.
  DirHandle dir(::fdopendir(fd));
  if (!dir) ::close(fd);
  return dir;
}

std::uint64_t saturating_add(std::uint64_t total, std::uint64_t size) {
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - total;
  // Clamps at the maximum instead of wrapping: a total of max - 10 plus a size of 20 gives max.
  return size > room ? std::numeric_limits<std::uint64_t>::max() : total + size;
}

}  // namespace

std::uint64_t dir_size(const std::filesystem::path& folder, std::size_t max_entries) {
  std::vector<std::filesystem::path> pending{folder};
  std::uint64_t total = 0;
  std::size_t entries = 0;
  bool starting = true;
  while (!pending.empty()) {
    const std::filesystem::path current = std::move(pending.back());
    pending.pop_back();
    // true only on the first pass, so only the folder given by the caller may be a link.
    const DirHandle dir = open_folder(current, /*follow_link=*/std::exchange(starting, false));
    if (!dir) continue;
    const int dir_fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      // Every listed name counts toward the limit, skipped links and folders included; on reaching
      // it the partial total is returned.
      if (++entries > max_entries) return total;
      struct stat info {};
      if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(info.st_mode)) continue;
      if (S_ISDIR(info.st_mode)) {
        pending.push_back(current / entry->d_name);
        continue;
      }
      // The file's length in bytes, which is not the number of blocks it occupies.
      total = saturating_add(total, static_cast<std::uint64_t>(info.st_size));
    }
  }
  return total;
}

}  // namespace library
