// How a second start asks the launcher that holds the config folder's lock to bring its window to
// the front: one fixed datagram on a socket in that folder. The running launcher acts only on that
// exact message from a process of its own user (or root); no byte of it steers anything else, and
// nothing is answered. The launcher binds the socket once it holds the folder (its lock or its
// claim), or where it runs without either; a socket file that it finds there and that no process
// has bound any more was left by a run that has ended and is replaced, never trusted, a socket that
// a process still has bound is never removed, and anything else there is moved aside. Both sides
// reach the socket through a descriptor of the folder, so a folder path longer than a socket
// address can hold works as well.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/config_folder.hpp"
#include "desktop/launcher_answer.hpp"

namespace desktop {

inline constexpr std::string_view present_request = "present\n";
// How long a second start waits for the holder's socket: the holder makes it just after it has
// taken the lock, and a start in between must not give up at once.
inline constexpr std::chrono::milliseconds present_patience{2000};

std::filesystem::path present_socket_path(const std::filesystem::path& config_dir);

struct PresentSocket {
  core::UniqueFd fd;
  // Where the holder moved what stood in the socket's place, for the player to find it.
  std::optional<std::filesystem::path> set_aside;
};

// The launcher's socket, bound in the config folder: non-blocking, closed on exec, receiving the
// sender's credentials with every datagram. A socket left in its place by a run that has ended is
// replaced, and one that a process still has bound is an error; anything else there (a folder, a
// link, a file) is moved to the first free `launcher.sock.moved-N`.
core::Result<PresentSocket> bind_present_socket(const ConfigFolder& folder);

// Sends the request to the launcher of the open config folder without waiting for it to be read,
// only to a socket of the folder's owner or of this user that is really in that folder (a link in
// its place is never followed). While there is no such socket yet, or only a leftover that nobody
// reads, tries again until `patience` has passed. A queue too full to take the request counts as
// asked: other starts are asking that launcher already. Where something else stands in the
// socket's place, the error says what (a folder, a file, a link, a socket of another user, and
// whether it is mounted there).
core::Result<void> ask_to_present(const ConfigFolder& folder, std::chrono::milliseconds patience = present_patience);

// Whether a launcher answers on the socket of the config folder open as `dir`, whose owner is
// `folder_owner`, without sending it anything: a socket that no process has bound any more (a
// leftover of a run that ended) and anything that is no socket are silent; a socket of a user who
// is neither the folder's owner nor this one that is bound, or one that refuses the question, is
// unknown.
LauncherAnswer ask_present_socket(int dir, uid_t folder_owner);

// Reads what waits on `socket` without blocking (at most a bounded number of datagrams, so a
// flood cannot hold up the caller's loop; the rest wait for the next call). True when one of them
// was the request, sent by a process of this user or of root. Descriptors passed along are closed.
bool take_present_requests(int socket);

}  // namespace desktop
