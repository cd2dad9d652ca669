#include "core/no_replace_rename.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace core {

namespace {

bool flag_not_taken(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

int move_folder_onto_own_empty_folder(int from_dir, const char* from, int to_dir, const char* to) {
  // mkdir fails on any taken name, as link does, so the folder made here is ours alone; rename
  // replaces only an empty folder, which this one is.
  if (::mkdirat(to_dir, to, 0700) != 0) return errno;
  if (::renameat(from_dir, from, to_dir, to) == 0) return 0;
  const int error = errno;
  ::unlinkat(to_dir, to, AT_REMOVEDIR);
  return error;
}

}  // namespace

int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (!flag_not_taken(errno)) return errno;
  struct stat entry {};
  if (::fstatat(from_dir, from, &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(entry.st_mode)) return move_folder_onto_own_empty_folder(from_dir, from, to_dir, to);
  // linkat without AT_SYMLINK_FOLLOW links a link itself, never what it leads to.
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return errno;
  ::unlinkat(from_dir, from, 0);
  return 0;
}

}  // namespace core
