#include "core/locked_temporary.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/contents_removal.hpp"
#include "core/file_identity.hpp"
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

// The file system keeps no locks, or none on this item: NFS refuses an exclusive lock on what is
// not open for writing (EBADF: a folder cannot be), others refuse every lock.
bool lock_refused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EBADF; }

int unlink_flags(TemporaryKind kind) { return kind == TemporaryKind::folder ? AT_REMOVEDIR : 0; }

// Whether the item open as `item` is an entry of the folder at `parent` itself, not something
// mounted on one of its names: what is mounted there is someone's own, whatever its name.
bool on_parents_mount(const MountPlace& parent, int item) {
  const auto place = mount_place(item);
  return place && on_same_mount(parent, *place);
}

void remove_if_leftover(int parent, const MountPlace& parent_place, const std::string& name, TemporaryKind kind) {
  // Only a regular file is ever opened: opening a device or a pipe can have effects of its own.
  struct stat seen {};
  if (::fstatat(parent, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (kind == TemporaryKind::file ? !S_ISREG(seen.st_mode) : !S_ISDIR(seen.st_mode)) return;
  // A file is probed through a descriptor open for writing, as its maker locks it: NFS grants an
  // exclusive lock on nothing else (EBADF). A folder cannot be opened so; there a folder's lock
  // is refused to maker and clean-up alike, and a folder left there is never swept.
  const int flags = kind == TemporaryKind::folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                                                  : O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const UniqueFd item(::openat(parent, name.c_str(), flags));
  if (!item) return;
  struct stat opened {};
  if (::fstat(item.get(), &opened) != 0 || opened.st_uid != ::geteuid()) return;
  if (kind == TemporaryKind::file && (!S_ISREG(opened.st_mode) || opened.st_nlink != 1)) return;
  if (!on_parents_mount(parent_place, item.get())) return;
  // In use right now, or on a file system that refuses locks, where its maker could not lock it
  // either: only what this lock holds is ever removed.
  if (lock_file(item.get(), LOCK_EX | LOCK_NB) != 0) return;
  if (kind == TemporaryKind::folder && entry_names(item.get()).empty()) return;
  // The name may have been given to something else since it was opened: only this item goes.
  if (!still_named(parent, name.c_str(), item.get())) return;
  if (kind == TemporaryKind::folder) remove_contents(item.get(), deepest_walk);
  ::unlinkat(parent, name.c_str(), unlink_flags(kind));
}

// Removes `item`, open as `fd`, at `path` when the path still leads to it; whether it is gone. A
// folder that gains an entry while it is emptied (its user still writes) is emptied again, a few
// times at most. What is mounted inside a folder stays, and the folder with it.
bool remove_named(const fs::path& path, int fd, TemporaryKind kind) {
  constexpr int most_rounds = 4;
  for (int round = 0; round < most_rounds; ++round) {
    if (!still_named(AT_FDCWD, path.c_str(), fd)) return false;
    if (kind == TemporaryKind::folder) remove_contents(fd, deepest_walk);
    if (::unlinkat(AT_FDCWD, path.c_str(), unlink_flags(kind)) == 0) return true;
    if (errno != ENOTEMPTY) return false;
  }
  return false;
}

}  // namespace

// An item from its making until it is removed or kept. Its LockedTemporary and TemporariesInUse
// share it; the mutex keeps the one from closing the descriptor while the other removes through it.
struct LockedTemporary::Held {
  Held(fs::path path, UniqueFd item, TemporaryKind kind) : path(std::move(path)), item(std::move(item)), kind(kind) {}

  std::mutex mutex;
  const fs::path path;
  UniqueFd item;  // holds the lock; closed only by the owner
  const TemporaryKind kind;
  bool done = false;  // removed or kept: no longer this process's to remove
};

std::string TemporaryNaming::name(std::string_view subject, std::string_view random) const {
  std::string made = before_subject ? *before_subject + std::string(subject) : std::string();
  return made + mark + std::string(random) + suffix;
}

bool TemporaryNaming::matches(std::string_view name) const {
  const std::size_t tail = mark.size() + random_length + suffix.size();
  const std::size_t lead = before_subject ? before_subject->size() + 1 : 0;  // a subject has a byte at least
  if (before_subject ? name.size() < lead + tail : name.size() != tail) return false;
  if (before_subject && !name.starts_with(*before_subject)) return false;
  const std::string_view ending = name.substr(name.size() - tail);
  if (!ending.starts_with(mark) || !ending.ends_with(suffix)) return false;
  return std::ranges::all_of(ending.substr(mark.size(), random_length), is_ascii_alnum);
}

fs::path TemporaryItems::where() const { return folder.empty() ? temporary_folder() : folder; }

Result<LockedTemporary> TemporaryItems::make(TemporariesInUse& in_use, std::string_view subject) const {
  // A subject is one name: never a path, never cut short by a zero byte.
  const bool named = naming.before_subject.has_value();
  if (named == subject.empty() || subject.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return fail(system_error_text(EINVAL));
  const fs::path parent_path = where();
  const UniqueFd parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return fail(system_error_text(errno));
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    const std::string name = naming.name(subject, TRY(random_letters()));
    UniqueFd item = make_item(parent.get(), name, kind, file_mode);
    if (!item && errno == EEXIST) continue;
    if (!item) return fail(system_error_text(errno));
    // Waits only while a clean-up looks at the new item (see the header).
    if (lock_file(item.get(), LOCK_EX) != 0 && !lock_refused(errno)) {
      const int error = errno;
      ::unlinkat(parent.get(), name.c_str(), unlink_flags(kind));
      return fail(system_error_text(error));
    }
    struct stat made {};
    if (::fstat(item.get(), &made) != 0) {
      const int error = errno;
      ::unlinkat(parent.get(), name.c_str(), unlink_flags(kind));
      return fail(system_error_text(error));
    }
    if (made.st_nlink == 0) continue;  // a clean-up took it before the lock: it is gone
    auto held = std::make_shared<LockedTemporary::Held>(parent_path / name, std::move(item), kind);
    LockedTemporary temporary(held);
    if (!in_use.add(held)) return fail(system_error_text(ECANCELED));  // removed with `temporary`
    return temporary;
  }
  return fail(system_error_text(EEXIST));
}

void TemporaryItems::remove_leftovers() const {
  const UniqueFd parent(::open(where().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  const auto parent_place = mount_place(parent.get());
  if (!parent_place) return;
  for (const std::string& name : entry_names(parent.get())) {
    if (naming.matches(name)) remove_if_leftover(parent.get(), *parent_place, name, kind);
  }
}

const fs::path& LockedTemporary::path() const { return held_->path; }

int LockedTemporary::fd() const { return held_->item.get(); }

void LockedTemporary::remove() {
  if (!held_) return;
  const std::lock_guard lock(held_->mutex);
  if (!held_->done && held_->item) remove_named(held_->path, held_->item.get(), held_->kind);
  held_->done = true;
  held_->item.reset();  // the lock goes last, once nothing is left to clean
}

void LockedTemporary::keep() {
  if (!held_) return;
  const std::lock_guard lock(held_->mutex);
  held_->done = true;
  held_->item.reset();
}

bool TemporariesInUse::add(const std::shared_ptr<LockedTemporary::Held>& held) {
  const std::lock_guard lock(mutex_);
  if (closed_) return false;
  std::erase_if(items_, [](const std::weak_ptr<LockedTemporary::Held>& item) { return item.expired(); });
  items_.push_back(held);
  return true;
}

void TemporariesInUse::remove_all() {
  std::vector<std::shared_ptr<LockedTemporary::Held>> live;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& item : items_)
      if (auto held = item.lock()) live.push_back(std::move(held));
    items_.clear();
  }
  for (const auto& held : live) {
    const std::lock_guard lock(held->mutex);
    if (held->done || !held->item) continue;
    // What is still there (a folder with something mounted inside, say) stays its owner's to
    // remove, once it lets go of it.
    held->done = remove_named(held->path, held->item.get(), held->kind);
  }
}

fs::path temporary_folder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : folder;
}

}  // namespace core
