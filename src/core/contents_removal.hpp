// Emptying a folder through its descriptor as `rm -r --one-file-system` would: a link is removed as
// a link, never followed, and a folder that is mounted below it (another file system, or a bind
// mount of a folder of the same one) is left with all it holds, so that a folder someone mounted
// inside one of ours is never taken for ours.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

// The mount that an open file or folder belongs to, as far as the system tells it.
struct MountPlace {
  dev_t device = 0;                    // the file system
  std::optional<std::uint64_t> mount;  // which mount of it, where the kernel says (statx, Linux 5.8)
  bool mount_root = false;             // the file or folder is itself mounted somewhere
};

// None when the system cannot say.
std::optional<MountPlace> mount_place(int fd);

// Whether `inner`, found inside the folder at `outer`, belongs to the same mount and is not itself
// mounted there. A bind mount keeps the device, so only the mount or the mount-root mark tells it.
bool on_same_mount(const MountPlace& outer, const MountPlace& inner);

// The names in a folder, without "." and "..". Read whole before anything is removed: which
// entries a listing still shows once entries go while it is read is left open.
std::vector<std::string> entry_names(int folder);

// Removes everything below the open folder that is on its mount, down to `depth` folders deep:
// what is mounted below it stays, and so do the folders that hold what stays. Failures are
// ignored; the caller learns what is left from the folder itself.
void remove_contents(int folder, int depth);

}  // namespace core
