#include "desktop/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "core/file_identity.hpp"
#include "desktop/folder_turn.hpp"
#include "desktop/kept_descriptor.hpp"
#include "desktop/present_channel.hpp"
#include "desktop/running_launcher.hpp"
#include "desktop/set_aside.hpp"

namespace desktop {

namespace {

// Each pass ends with the lock, a holder found, or the entry in the lock file's place changed
// (made, moved aside, replaced under this start); only an entry that keeps changing uses them up.
constexpr int passes = 16;

// Without waiting: a start that finds the lock taken is a second start.
int lock_now(int fd) { return core::lock_file(fd, LOCK_EX | LOCK_NB); }

const char* lock_name() { return InstanceLock::file_name.data(); }

// Whose files the folder holds is told by the folder's owner, not by the user that this start runs
// as: on a network file system whose owners do not map (NFSv4 without an id mapping, sshfs without
// one, CIFS mounted without uid=) every file shows an owner that is not the effective user, and a
// start as root with the player's home (sudo -E) is not the player.
bool is_folder_owners(const struct stat& status, const ConfigFolder& folder) {
  return S_ISREG(status.st_mode) && status.st_uid == folder.status.st_uid;
}

// The holder writes into its lock file which folder it took the lock through. A file with a second
// name elsewhere (a copy made with cp -al, or by a backup or sync tool that links files) is one
// file under both names: only the mark tells which of the folders it belongs to. All names of a
// file are on one file system, so the folder's inode number names it there; the device number
// is left out, as a network file system gets a new one when it is mounted again.
std::string mark_of(const ConfigFolder& folder) { return "folder " + std::to_string(folder.status.st_ino) + "\n"; }

// A file that cannot take the mark works as a lock all the same, until something links it.
void write_mark(int fd, const ConfigFolder& folder) {
  const std::string mark = mark_of(folder);
  if (::pwrite(fd, mark.data(), mark.size(), 0) == static_cast<ssize_t>(mark.size()))
    (void)!::ftruncate(fd, static_cast<off_t>(mark.size()));
}

bool has_mark_of(int fd, const ConfigFolder& folder) {
  const std::string mark = mark_of(folder);
  char bytes[64];
  const ssize_t read = ::pread(fd, bytes, sizeof(bytes), 0);
  return read >= 0 && std::string_view(bytes, static_cast<std::size_t>(read)) == mark;
}

// Whether a launcher holds the file open on `fd`, without waiting. A shared lock is asked for: a
// launcher's exclusive lock refuses it, but two starts that probe at once never take each other for
// a launcher, and a file opened only for reading takes it on every file system (NFS among them).
// The probe's own lock ends when `fd` is closed. A file system without locks holds nothing; the
// lock that the start then asks for fails and says so.
bool is_held(int fd) { return core::lock_file(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

// An open that failed because of what the entry is or allows, not for want of descriptors or memory.
bool refused(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case ENXIO:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

// What stands in the lock file's place: nothing, the lock file (`usable`, held open for reading
// and writing, or only for reading on a read-only file system), something that a launcher holds
// (a second start), or something else (`odd`).
struct Entry {
  enum Kind { missing, usable, held, odd } kind;
  core::UniqueFd fd;
};

// A link would put the lock on a file elsewhere, and opening a fifo or a device could block or
// act: only a regular file is ever opened, never through a link, and it is judged again through
// the open descriptor. Only the folder's own lock file that opens for reading and writing is
// usable, or, on a file system mounted read-only, the one that opens for reading: a lock needs no
// write, and nothing there can be made or moved aside anyway. Any other regular file is probed,
// and is a second start while a launcher holds it: it may be the running launcher's own lock file
// looking foreign (its owner shown otherwise, made read-only). What cannot be opened even for
// reading cannot be probed, and is odd: whether a launcher holds it is asked of the folder's
// launcher before it is moved (repair).
//
// A file with a second name is this folder's only when its mark names this folder, and that is
// decided before the probe, which cannot tell whose launcher holds such a file: the other
// profile's launcher, through its own name (this folder's start must then move the file aside and
// run), or this folder's own, when the folder was copied with its files linked while its launcher
// ran (moving the file aside would then start a second launcher on the folder). Without this
// folder's mark the file is odd: moved aside unless this folder's own launcher answers (its file
// may have been replaced by a link behind its back), and the other name keeps the other profile's
// lock; with it, the file is judged as any other. So the folder that the file came from keeps
// using it however often a backup links it, and the copy takes a file of its own once.
core::Result<Entry> examine(const ConfigFolder& folder) {
  struct stat seen {};
  if (::fstatat(folder.fd.get(), lock_name(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Entry{Entry::missing, {}};
    return core::fail("Could not look at the launcher's lock file: " + core::system_error_sentence(errno));
  }
  if (!S_ISREG(seen.st_mode)) return Entry{Entry::odd, {}};
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  const bool wanted = is_folder_owners(seen, folder);
  core::UniqueFd fd;
  if (wanted) fd = core::UniqueFd(::openat(folder.fd.get(), lock_name(), O_RDWR | flags));
  const bool writable = bool(fd);
  const bool read_only_file_system = wanted && !fd && errno == EROFS;
  if (!fd && (!wanted || refused(errno) || read_only_file_system))
    fd = core::UniqueFd(::openat(folder.fd.get(), lock_name(), O_RDONLY | flags));
  if (!fd) {
    if (errno == ENOENT) return Entry{Entry::missing, {}};
    if (refused(errno)) return Entry{Entry::odd, {}};
    return core::fail("Could not open the launcher's lock file: " + core::system_error_sentence(errno));
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return core::fail("Could not open the launcher's lock file: " + core::system_error_sentence(errno));
  if (!S_ISREG(opened.st_mode)) return Entry{Entry::odd, {}};
  if (opened.st_nlink > 1 && !has_mark_of(fd.get(), folder)) return Entry{Entry::odd, {}};
  if ((writable || read_only_file_system) && is_folder_owners(opened, folder))
    return Entry{Entry::usable, std::move(fd)};
  return Entry{is_held(fd.get()) ? Entry::held : Entry::odd, {}};
}

// Making and repairing are one start's at a time, under the folder's turn (desktop/folder_turn),
// and the entry is judged again in it; only those changes take it, so a start that finds a good
// lock file never waits for it.
//
// A start that finds no entry makes the file. Of two starts that make it at once one succeeds;
// the other gets `missing` back and opens the winner's file on its next pass, never running
// without the lock for having lost. A start as another user than the folder's owner (root with
// the player's home) gives the file to the owner, as every later start judges it; where that
// cannot be done the file stays this user's.
core::Result<Entry> create_lock_file(const ConfigFolder& folder, TurnWaitLine& waiting) {
  const FolderTurn turn = TRY(FolderTurn::take(folder, waiting));
  core::UniqueFd fd(
      ::openat(folder.fd.get(), lock_name(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!fd) {
    if (errno == EEXIST) return Entry{Entry::missing, {}};
    return core::fail("Could not create the launcher's lock file: " + core::system_error_sentence(errno));
  }
  if (folder.status.st_uid != ::geteuid()) (void)!::fchown(fd.get(), folder.status.st_uid, static_cast<gid_t>(-1));
  return Entry{Entry::usable, std::move(fd)};
}

// What a repair did: nothing (the entry is gone, or has become a good lock file or a held one in
// the meantime), moved the entry aside, or left it where it is because a launcher answered,
// because something that may be one could not be asked, or because the system would not move it.
struct Repair {
  enum Kind { nothing, moved, launcher_runs, undecided, stays } kind;
  std::string detail;  // moved: the new name; stays: the system's reason
  uid_t owner = 0;     // undecided: whose the entry is
};

// Moves what stands in the lock file's place aside, unless a launcher runs on the folder: what
// cannot be probed (a file that cannot be opened, one linked with another folder's mark, anything
// else in its place) may still be the lock that a running launcher holds, made unreadable, given
// away or replaced behind its back. Its socket decides; moving the entry aside would start a
// second launcher beside it.
core::Result<Repair> repair(const ConfigFolder& folder, TurnWaitLine& waiting) {
  const FolderTurn turn = TRY(FolderTurn::take(folder, waiting));
  const Entry entry = TRY(examine(folder));
  if (entry.kind != Entry::odd) return Repair{Repair::nothing};
  switch (ask_running_launcher(folder.fd.get(), folder.status)) {
    case LauncherAnswer::answered:
      return Repair{Repair::launcher_runs};
    case LauncherAnswer::unknown: {
      struct stat seen {};
      if (::fstatat(folder.fd.get(), lock_name(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return Repair{Repair::nothing};
      return Repair{Repair::undecided, {}, seen.st_uid};
    }
    case LauncherAnswer::silent:
      break;
  }
  auto moved = set_aside(folder.fd.get(), InstanceLock::file_name);
  if (!moved) return Repair{Repair::stays, moved.error()};
  if (!*moved) return Repair{Repair::nothing};
  return Repair{Repair::moved, **moved};
}

// Whether another launcher answers on the folder although this start holds the lock file: one
// that runs where the folder gave it no lock, or one whose lock file was removed behind its back.
// A launcher that is just ending lets go of its lock before its socket: it is given the time a
// second start gives a launcher to make its socket.
bool another_launcher_answers(const ConfigFolder& folder) {
  const auto deadline = std::chrono::steady_clock::now() + present_patience;
  while (ask_running_launcher(folder.fd.get(), folder.status) == LauncherAnswer::answered) {
    if (std::chrono::steady_clock::now() >= deadline) return true;
    // Each question waits in the claim's queue until its holder takes it: seldom enough that a
    // holder held still by a debugger does not have its queue filled by one start.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Started with standard input closed, the file would land on descriptor 0, which the restart's
// hand-over refuses (standard streams are never the lock).
core::Result<core::UniqueFd> off_standard_streams(core::UniqueFd fd) {
  if (fd.get() >= 3) return fd;
  core::UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  if (!moved) return core::fail("Could not open the launcher's lock file: " + core::system_error_sentence(errno));
  return moved;
}

// The lock file's descriptor, locked; none when a launcher holds the folder or `attempt` names an
// entry that this start may not touch. An error means that the folder gives this start no lock.
core::Result<core::UniqueFd> take_lock(const ConfigFolder& folder, LockAttempt& attempt) {
  TurnWaitLine waiting;
  for (int pass = 0; pass < passes; ++pass) {
    Entry entry = TRY(examine(folder));
    if (entry.kind == Entry::missing) entry = TRY(create_lock_file(folder, waiting));
    if (entry.kind == Entry::missing) continue;
    if (entry.kind == Entry::held) return core::UniqueFd();
    if (entry.kind == Entry::odd) {
      const Repair repaired = TRY(repair(folder, waiting));
      switch (repaired.kind) {
        case Repair::launcher_runs:
          return core::UniqueFd();
        case Repair::undecided:
          attempt.undecided = LockAttempt::Undecided{folder.path / InstanceLock::file_name, repaired.owner};
          return core::UniqueFd();
        case Repair::stays:
          attempt.stays = LockAttempt::Stays{folder.path / InstanceLock::file_name, repaired.detail};
          return core::fail("What stands in place of the launcher's lock file cannot be moved aside: " +
                            repaired.detail);
        case Repair::moved:
          attempt.set_aside.push_back(folder.path / repaired.detail);
          continue;
        case Repair::nothing:
          continue;
      }
    }
    core::UniqueFd fd = TRY(off_standard_streams(std::move(entry.fd)));
    if (lock_now(fd.get()) != 0) {
      if (errno == EWOULDBLOCK) return core::UniqueFd();
      return core::fail("Could not lock the launcher's lock file: " + core::system_error_sentence(errno));
    }
    // A lock counts only on the file that the name still names: one moved away after it was
    // opened locks nothing that a later start would look at.
    if (!core::still_named(folder.fd.get(), lock_name(), fd.get())) continue;
    if (another_launcher_answers(folder)) return core::UniqueFd();
    write_mark(fd.get(), folder);
    return fd;
  }
  return core::fail("The launcher's lock file kept changing while it was being taken.");
}

}  // namespace

LockAttempt InstanceLock::try_acquire(const ConfigFolder& folder) {
  LockAttempt attempt;
  auto taken = take_lock(folder, attempt);
  if (!taken) attempt.no_lock = taken.error();
  else if (*taken) attempt.lock = InstanceLock(std::move(*taken), folder.path);
  return attempt;
}

std::optional<InstanceLock> InstanceLock::adopt(const ConfigFolder& folder, std::string_view fd_text) {
  const std::optional<int> fd = parse_kept_descriptor(fd_text);
  if (!fd) return std::nullopt;
  struct stat named {};
  struct stat held {};
  if (::fstatat(folder.fd.get(), lock_name(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
    return std::nullopt;
  if (::fstat(*fd, &held) != 0 || !core::same_file(named, held)) return std::nullopt;
  core::UniqueFd owned(*fd);
  // On the description that the earlier run locked this is a no-op; on any other description of
  // the file it fails while that run's lock, or anyone else's, still holds.
  if (lock_now(owned.get()) != 0) return std::nullopt;
  if (::fcntl(owned.get(), F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
  // A run of an earlier version may have taken the lock without marking the file: a backup that
  // links it later must still find it this folder's own.
  write_mark(owned.get(), folder);
  return InstanceLock(std::move(owned), folder.path);
}

bool InstanceLock::is_held_in(const ConfigFolder& folder) {
  const core::UniqueFd file(
      ::openat(folder.fd.get(), lock_name(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  return file && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && is_held(file.get());
}

}  // namespace desktop
