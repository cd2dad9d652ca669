// Temporary files and folders that a process locks (flock) for as long as it uses them, and the
// clean-up of those that a killed process left: the game downloads' staging folders, the part
// files of packages saved to the download folder, the self-update's download folder and its copy
// beside the launcher all follow this one rule.
//
// Why a leftover can be told from an item in use, with no race between a maker and a clean-up in
// another process: the maker makes the item under a fresh name, locks it (waiting), and then
// checks that the item still has its name. The clean-up opens a candidate without following a
// link, locks it without waiting, checks that the name still leads to what it opened and removes
// it while it holds the lock. If the clean-up's lock came first, the maker's lock waits until the
// item is gone, finds it nameless and makes another; if the maker's came first, the clean-up
// cannot lock it and leaves it. A folder that holds nothing is never removed as well: it costs
// nothing, and a launcher of an earlier version locks its new folder without that last check.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace core {

enum class TemporaryKind { file, folder };

// Names of the form prefix + six random letters and digits + suffix.
struct TemporaryNaming {
  std::string prefix;
  std::string suffix;

  bool matches(std::string_view name) const;
};

class LockedTemporary {
 public:
  // Makes a new item in `folder`, named by `naming`, and locks it. A file is made with `file_mode`
  // (less the umask) and opened for reading and writing; a folder is made with mode 0700. Neither
  // is made through a link. The error is the system's text.
  static Result<LockedTemporary> create(const std::filesystem::path& folder, const TemporaryNaming& naming,
                                        TemporaryKind kind, mode_t file_mode = 0600);

  LockedTemporary(LockedTemporary&& other) noexcept;
  LockedTemporary& operator=(LockedTemporary&&) = delete;
  ~LockedTemporary() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  // The item, open: a folder for the *at calls, a file to write. Every duplicate of it holds the
  // lock as well, so a writer may close its own duplicate to learn whether its data went out.
  int fd() const { return item_.get(); }

  // Removes the item (a folder with all it holds, links removed as links, never followed), then
  // lets go of the lock. Failures are ignored: a leftover costs only space until the next clean-up.
  void remove();
  // The item has moved to its final place under another name: it stays, and the lock goes.
  void keep();

 private:
  LockedTemporary(std::filesystem::path path, UniqueFd item, TemporaryKind kind)
      : path_(std::move(path)), item_(std::move(item)), kind_(kind) {}

  std::filesystem::path path_;
  UniqueFd item_;  // holds the lock
  TemporaryKind kind_;
};

// Removes in `folder` the items of `kind` that processes killed while using them left: names that
// `is_ours` accepts, entries of this user reached without following a link, that no one holds
// locked; files only when regular and with no other link, folders only when they hold something.
// Nothing else in the folder is touched. Failures are ignored.
void remove_unlocked_leftovers(const std::filesystem::path& folder, TemporaryKind kind,
                               const std::function<bool(std::string_view name)>& is_ours);
void remove_unlocked_leftovers(const std::filesystem::path& folder, TemporaryKind kind, const TemporaryNaming& naming);

// The system's temporary folder: $TMPDIR, else /tmp.
std::filesystem::path temporary_folder();

}  // namespace core
