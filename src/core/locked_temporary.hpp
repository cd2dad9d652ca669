// Temporary files and folders that a process locks (flock) for as long as it uses them, the
// clean-up of those that a killed process left, and the removal at exit of those that the
// process still has in use: the game downloads' staging folders, the part files of packages saved
// to the download folder, the self-update's download folder and its copy beside the launcher all
// follow this one rule.
//
// Every naming has a mark of its user's (the launcher's all hold "rozavudi-launcher-") right
// before the six random letters, and a clean-up takes only names of its sort's exact shape, so
// that nothing a person or another program named is ever taken, however much it looks like a
// temporary file.
//
// Why a leftover can be told from an item in use, with no race between a maker and a clean-up in
// another process: the maker makes the item under a fresh name, locks it (waiting), and then
// checks that the item still has its name. The clean-up opens a candidate without following a
// link, locks it without waiting, checks that the name still leads to what it opened and removes
// it while it holds the lock. If the clean-up's lock came first, the maker's lock waits until the
// item is gone, finds it nameless and makes another; if the maker's came first, the clean-up
// cannot lock it and leaves it. A folder that holds nothing is never removed as well: it costs
// nothing, and a launcher of an earlier version locks its new folder without that last check.
//
// Where the file system refuses the lock (NFS refuses an exclusive lock on a folder, which cannot
// be opened for writing; some file systems keep no locks at all), the item is made and used
// unlocked: a clean-up on that file system cannot lock it either, and so never removes it. A file
// is locked through a descriptor open for writing, by its maker and by the clean-up's probe alike,
// so that on NFS files are locked and swept as anywhere else; only folders are not.
//
// No removal ever goes beyond the mount of the item: a folder mounted inside one of ours (another
// file system, or a bind mount of someone's folder) is left with all it holds, as
// `rm --one-file-system` leaves it, and the folders that hold it stay as well (core/contents_removal).
//
// The exit removes what is still in use (TemporariesInUse) by name, after the same check that
// the name still leads to the item; a folder is emptied through its descriptor, which is sound
// because no user ever moves a folder item, while a file item may be renamed to its final place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace core {

enum class TemporaryKind { file, folder };

// How the items of one sort are named: for a sort named after what its items hold (a package's
// part file, ".NAME.rozavudi-launcher-XXXXXX.part"), `before_subject` and that name first; then
// `mark`, six random letters and digits, and `suffix`.
struct TemporaryNaming {
  std::optional<std::string> before_subject;  // none: the items are not named after anything
  std::string mark;                           // ours, and ends right before the random letters
  std::string suffix;

  // The name of an item that holds `subject` (ignored for a sort not named after anything).
  std::string name(std::string_view subject, std::string_view random) const;
  // Whether `name` has this naming; for a sort named after what its items hold, with any
  // subject of at least one byte.
  bool matches(std::string_view name) const;
};

class TemporariesInUse;
class LockedTemporary;

// One sort of temporary item: its folder, naming and kind in one value, which both makes the
// items and removes their leftovers, so that the maker and the clean-up of a sort never disagree.
struct TemporaryItems {
  std::filesystem::path folder;  // empty: the system's temporary folder
  TemporaryNaming naming;
  TemporaryKind kind = TemporaryKind::file;
  mode_t file_mode = 0600;  // a file's, less the umask; a folder is made with mode 0700

  // `folder`, or the system's temporary folder when it is empty.
  std::filesystem::path where() const;

  // Makes a new item, named after `subject` for a sort named so, and locks it; it counts among
  // `in_use` until it is removed or kept. A file is opened for reading and writing. Neither is
  // made through a link. The error is the system's text ("Operation canceled" once `in_use` has
  // removed what it held at exit).
  Result<LockedTemporary> make(TemporariesInUse& in_use, std::string_view subject = {}) const;

  // Removes the items of this sort that processes killed while using them left: names of this
  // naming, entries of this user reached without following a link, that no one holds locked and
  // that are not mounted there; files only when regular and with no other link, folders only when
  // they hold something.
  // Nothing else in the folder is touched. Failures are ignored: a leftover costs only space.
  void remove_leftovers() const;
};

class LockedTemporary {
 public:
  LockedTemporary(LockedTemporary&& other) noexcept = default;
  LockedTemporary& operator=(LockedTemporary&&) = delete;
  ~LockedTemporary() { remove(); }

  const std::filesystem::path& path() const;
  // The item, open: a folder for the *at calls, a file to write. Every duplicate of it holds the
  // lock as well, so a writer may close its own duplicate to learn whether its data went out.
  // It stays open until this is removed, kept or dropped, even once the exit took the item.
  int fd() const;

  // Removes the item (a folder with all it holds but what is mounted inside it, links removed as
  // links, never followed), then lets go of the lock. Failures are ignored: a leftover costs only
  // space until the next clean-up.
  void remove();
  // The item has moved to its final place under another name: it stays, and the lock goes.
  void keep();

 private:
  friend struct TemporaryItems;
  friend class TemporariesInUse;
  struct Held;
  explicit LockedTemporary(std::shared_ptr<Held> held) : held_(std::move(held)) {}

  std::shared_ptr<Held> held_;  // shared with TemporariesInUse, which may remove it at exit
};

// The temporary items that one run has in use, owned by its run time: its exit removes them
// before the process ends, since the workers that use them are cut off then, and whatever they
// had made would stay until a later start. Safe from any thread.
class TemporariesInUse {
 public:
  TemporariesInUse() = default;
  TemporariesInUse(const TemporariesInUse&) = delete;
  TemporariesInUse& operator=(const TemporariesInUse&) = delete;

  // Removes every item in use that still has its name, as LockedTemporary::remove does, while
  // their users may still be writing: their descriptors stay open, so that no number a user
  // holds is ever given to another file. An item that is still there afterwards (something is
  // mounted inside it, say) stays its owner's to remove. From now on no new item is made.
  void remove_all();

 private:
  friend struct TemporaryItems;
  // False once remove_all() has run: the item must not be made.
  bool add(const std::shared_ptr<LockedTemporary::Held>& held);

  std::mutex mutex_;
  std::vector<std::weak_ptr<LockedTemporary::Held>> items_;  // an item's owner keeps it alive
  bool closed_ = false;
};

// The system's temporary folder: $TMPDIR, else /tmp.
std::filesystem::path temporary_folder();

}  // namespace core
