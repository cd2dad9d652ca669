#include "core/no_replace_rename.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_identity.hpp"
#include "core/unique_fd.hpp"

namespace core {

namespace {

bool flag_not_taken(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

int move_folder_onto_own_empty_folder(int from_dir, const char* from, int to_dir, const char* to) {
  // mkdir fails on any taken name, so the folder made here is ours alone; rename replaces only an
  // empty folder, which this one is, and rmdir removes only an empty one.
  if (::mkdirat(to_dir, to, 0700) != 0) return errno;
  if (::renameat(from_dir, from, to_dir, to) == 0) return 0;
  const int error = errno;
  ::unlinkat(to_dir, to, AT_REMOVEDIR);
  return error;
}

int move_onto_own_empty_file(int from_dir, const char* from, int to_dir, const char* to) {
  const UniqueFd placeholder(::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!placeholder) return errno;
  if (::renameat(from_dir, from, to_dir, to) == 0) return 0;
  const int error = errno;
  // Only while the name still holds the placeholder: something renamed over it meanwhile stays.
  if (still_named(to_dir, to, placeholder.get())) ::unlinkat(to_dir, to, 0);
  return error;
}

}  // namespace

int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (!flag_not_taken(errno)) return errno;
  struct stat entry {};
  if (::fstatat(from_dir, from, &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // A folder cannot be renamed over a file, nor anything else over a folder.
  if (S_ISDIR(entry.st_mode)) return move_folder_onto_own_empty_folder(from_dir, from, to_dir, to);
  return move_onto_own_empty_file(from_dir, from, to_dir, to);
}

}  // namespace core
