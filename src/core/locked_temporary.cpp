#include "core/locked_temporary.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "core/text.hpp"

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr std::size_t random_length = 6;
// Fresh names collide only by chance; an item is lost to a clean-up only in the instant between
// its making and its lock. Either happening this often means something else is wrong.
constexpr int most_attempts = 100;
// Far deeper than anything we nest in a temporary folder; bounds the walk through a leftover.
constexpr int deepest_walk = 16;

Result<std::string> random_letters() {
  unsigned char bytes[random_length] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) return fail(system_error_text(errno));
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text;
  for (const unsigned char byte : bytes) text += letters[byte % letters.size()];
  return text;
}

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
    const UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner) continue;
    remove_contents(inner.get(), depth - 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

bool same_item(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `name` in `parent` still leads to the open `item`, without following a link.
bool still_named(int parent, const char* name, int item) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(item, &opened) == 0 && ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_item(opened, named);
}

// A new item under `name`, open; none when the name is taken or the system refuses (errno).
UniqueFd make_item(int parent, const std::string& name, TemporaryKind kind, mode_t file_mode) {
  if (kind == TemporaryKind::file)
    return UniqueFd(::openat(parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode));
  if (::mkdirat(parent, name.c_str(), 0700) != 0) return UniqueFd();
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    const int error = errno;
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    errno = error;
  }
  return folder;
}

int lock_waiting(int fd) {
  int locked = -1;
  do locked = ::flock(fd, LOCK_EX);
  while (locked != 0 && errno == EINTR);
  return locked;
}

int unlink_flags(TemporaryKind kind) { return kind == TemporaryKind::folder ? AT_REMOVEDIR : 0; }

void remove_if_leftover(int parent, const std::string& name, TemporaryKind kind) {
  // Only a regular file is ever opened: opening a device or a pipe can have effects of its own.
  struct stat seen {};
  if (::fstatat(parent, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (kind == TemporaryKind::file ? !S_ISREG(seen.st_mode) : !S_ISDIR(seen.st_mode)) return;
  const int flags = kind == TemporaryKind::folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                                                  : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const UniqueFd item(::openat(parent, name.c_str(), flags));
  if (!item) return;
  struct stat opened {};
  if (::fstat(item.get(), &opened) != 0 || opened.st_uid != ::geteuid()) return;
  if (kind == TemporaryKind::file && (!S_ISREG(opened.st_mode) || opened.st_nlink != 1)) return;
  if (::flock(item.get(), LOCK_EX | LOCK_NB) != 0) return;  // in use right now
  if (kind == TemporaryKind::folder && entry_names(item.get()).empty()) return;
  // The name may have been given to something else since it was opened: only this item goes.
  if (!still_named(parent, name.c_str(), item.get())) return;
  if (kind == TemporaryKind::folder) remove_contents(item.get(), deepest_walk);
  ::unlinkat(parent, name.c_str(), unlink_flags(kind));
}

}  // namespace

bool TemporaryNaming::matches(std::string_view name) const {
  if (name.size() != prefix.size() + random_length + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  return std::ranges::all_of(name.substr(prefix.size(), random_length), is_ascii_alnum);
}

Result<LockedTemporary> LockedTemporary::create(const fs::path& folder, const TemporaryNaming& naming,
                                                TemporaryKind kind, mode_t file_mode) {
  const UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return fail(system_error_text(errno));
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    const std::string name = naming.prefix + TRY(random_letters()) + naming.suffix;
    UniqueFd item = make_item(parent.get(), name, kind, file_mode);
    if (!item && errno == EEXIST) continue;
    if (!item) return fail(system_error_text(errno));
    // Waits only while a clean-up looks at the new item (see the header).
    if (lock_waiting(item.get()) != 0) {
      const int error = errno;
      ::unlinkat(parent.get(), name.c_str(), unlink_flags(kind));
      return fail(system_error_text(error));
    }
    struct stat made {};
    if (::fstat(item.get(), &made) != 0) return fail(system_error_text(errno));
    if (made.st_nlink == 0) continue;  // a clean-up took it before the lock: it is gone
    return LockedTemporary(folder / name, std::move(item), kind);
  }
  return fail(system_error_text(EEXIST));
}

LockedTemporary::LockedTemporary(LockedTemporary&& other) noexcept
    : path_(std::move(other.path_)), item_(std::move(other.item_)), kind_(other.kind_) {}

void LockedTemporary::remove() {
  if (!item_) return;
  if (still_named(AT_FDCWD, path_.c_str(), item_.get())) {
    if (kind_ == TemporaryKind::folder) remove_contents(item_.get(), deepest_walk);
    ::unlinkat(AT_FDCWD, path_.c_str(), unlink_flags(kind_));
  }
  item_.reset();  // the lock goes last, once nothing is left to clean
}

void LockedTemporary::keep() { item_.reset(); }

void remove_unlocked_leftovers(const fs::path& folder, TemporaryKind kind,
                               const std::function<bool(std::string_view name)>& is_ours) {
  const UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  for (const std::string& name : entry_names(parent.get())) {
    if (is_ours(name)) remove_if_leftover(parent.get(), name, kind);
  }
}

void remove_unlocked_leftovers(const fs::path& folder, TemporaryKind kind, const TemporaryNaming& naming) {
  remove_unlocked_leftovers(folder, kind, [&](std::string_view name) { return naming.matches(name); });
}

fs::path temporary_folder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : folder;
}

}  // namespace core
