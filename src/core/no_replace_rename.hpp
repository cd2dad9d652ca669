// Moving an entry to a new name without ever replacing what already holds that name, on every
// file system: renameat2(RENAME_NOREPLACE) where the system takes the flag, else a way that fails
// on a taken name just as well (NFS, CIFS and many FUSE file systems answer any flag with EINVAL).
#pragma once

namespace core {

// Renames `from` in the folder `from_dir` to `to` in `to_dir` (AT_FDCWD: the names are paths),
// neither following a link nor replacing anything at `to`. Gives 0, or the error number: EEXIST
// when `to` is taken, ENOENT when `from` is gone.
//
// Without the flag, the new name is first taken by a placeholder that only this call can have
// made there (an empty file, or an empty folder for a folder, made with O_EXCL or mkdir, which
// fail on a taken name), and the entry is then renamed over it. The entry moves in that one
// rename, whatever `from` names at that moment: it never has two names, and no name is removed
// that does not hold it. No hard link is made, so a file of another user moves as well where the
// system refuses to link it (fs.protected_hardlinks). Where the rename fails, the placeholder is
// removed again while it is still the one this call made.
int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to);

}  // namespace core
