// Moving an entry to a new name without ever replacing what already holds that name, on every
// file system: renameat2(RENAME_NOREPLACE) where the system takes the flag, else a way that fails
// on a taken name just as well (NFS, CIFS and many FUSE file systems answer any flag with EINVAL).
#pragma once

namespace core {

// Renames `from` in the folder `from_dir` to `to` in `to_dir` (AT_FDCWD: the names are paths),
// neither following a link nor replacing anything at `to`. Gives 0, or the error number: EEXIST
// when `to` is taken, ENOENT when `from` is gone.
//
// Without the flag, a file, link, socket or fifo gets a second name and loses the first (never
// two names for long, and never none); a folder, which takes no second name, is moved onto an
// empty folder made for it at `to`, which only this call can have made there.
int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to);

}  // namespace core
