#include "library/staging_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr std::string_view folder_prefix = "rozavudi-launcher-downloads-";
// mkdtemp replaces these six characters with letters and digits.
constexpr std::string_view folder_suffix = "XXXXXX";
// Far deeper than a download nests; bounds the walk through what a leftover holds.
constexpr int deepest_walk = 16;

bool is_staging_name(std::string_view name) {
  if (name.size() != folder_prefix.size() + folder_suffix.size() || !name.starts_with(folder_prefix)) return false;
  return std::ranges::all_of(name.substr(folder_prefix.size()), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The system's temporary folder ($TMPDIR, else /tmp).
fs::path temporary_folder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : folder;
}

fs::path parent_or_temporary(const fs::path& parent) { return parent.empty() ? temporary_folder() : parent; }

// The names in a folder, without "." and "..". Read whole before anything is removed: which
// entries a listing still shows once entries go while it is read is left open.
std::vector<std::string> entry_names(int folder) {
  const int listing_fd = ::dup(folder);  // fdopendir takes this one over
  if (listing_fd < 0) return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listing_fd), ::closedir);
  if (!listing) {
    ::close(listing_fd);
    return {};
  }
  ::rewinddir(listing.get());  // the duplicate shares the original's position
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Removes everything below `folder`; a link is removed as a link, never followed.
void remove_contents(int folder, int depth) {
  for (const std::string& name : entry_names(folder)) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      ::unlinkat(folder, name.c_str(), 0);
      continue;
    }
    if (depth == 0) continue;
    const core::UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) continue;
    remove_contents(inner.get(), depth - 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// A leftover: our own folder, reached without following a link, that no download holds and that
// holds something. The lock taken here keeps a download from starting in it meanwhile; the check
// that the name still leads to this very folder comes right before the removal.
void remove_if_leftover(int parent, const std::string& name) {
  const core::UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return;  // a link, or not a folder
  struct stat opened {};
  if (::fstat(folder.get(), &opened) != 0 || !S_ISDIR(opened.st_mode) || opened.st_uid != ::geteuid()) return;
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return;  // a download is using it
  // A download writes into its folder only once it holds the lock: an empty folder may be one
  // that was just made and is about to be locked.
  if (entry_names(folder.get()).empty()) return;
  struct stat named {};
  if (::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
  remove_contents(folder.get(), deepest_walk);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

// mkdtemp gives a folder that no one else can have made or entered: mode 0700, fresh name.
core::Result<StagingFolder> StagingFolder::create(const fs::path& parent) {
  std::string made = (parent_or_temporary(parent) / (std::string(folder_prefix) + std::string(folder_suffix))).string();
  if (!::mkdtemp(made.data())) return core::fail(core::system_error_text(errno));
  core::UniqueFd folder(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  int locked = -1;
  if (folder) {
    // Blocks only while a clean-up looks into the folder, which it finds empty and leaves.
    do locked = ::flock(folder.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
  }
  if (locked != 0) {
    const int error = errno;
    ::rmdir(made.c_str());
    return core::fail(core::system_error_text(error));
  }
  return StagingFolder(fs::path(std::move(made)), std::move(folder));
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : path_(std::move(other.path_)), folder_(std::move(other.folder_)) {}

void StagingFolder::remove() {
  if (!folder_) return;
  remove_contents(folder_.get(), deepest_walk);
  ::rmdir(path_.c_str());
  folder_.reset();  // the lock goes last, once nothing is left to clean
}

void remove_staging_leftovers(const fs::path& parent) {
  const core::UniqueFd folder(::open(parent_or_temporary(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  for (const std::string& name : entry_names(folder.get())) {
    if (is_staging_name(name)) remove_if_leftover(folder.get(), name);
  }
}

}  // namespace library
