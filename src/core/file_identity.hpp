// Telling whether a name still leads to the file that was opened through it, and file locks that a
// signal does not cut short. Every removal, rename and lock of an entry that the launcher shares a
// folder with others for (temporary items, its lock file and socket) goes through these, so that
// it acts only on the very file it judged, whatever took the name since.
#pragma once

#include <sys/stat.h>

namespace core {

// The same file: one device, one inode.
bool same_file(const struct stat& one, const struct stat& other);

// Whether `name` in the folder `dir` (AT_FDCWD: `name` is a path) leads, without following a link,
// to the file open as `fd`.
bool still_named(int dir, const char* name, int fd);

// flock(2), asked again when a signal interrupts it; 0, or -1 with errno set.
int lock_file(int fd, int operation);

}  // namespace core
