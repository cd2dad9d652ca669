#include "desktop/present_channel.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "core/contents_removal.hpp"
#include "desktop/set_aside.hpp"

namespace fs = std::filesystem;

namespace desktop {

namespace {

constexpr const char* socket_file_name = "launcher.sock";
constexpr int datagrams_per_call = 64;
constexpr auto retry_pause = std::chrono::milliseconds(10);


// A socket address holds a path of about a hundred bytes, fewer than a deep config folder's may
// be. The folder (or the socket itself) is reached instead through its descriptor under
// /proc/self/fd, whose path is short whatever the folder's own.
sockaddr_un address_through(int fd, const char* name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name)
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", fd, name);
  else
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d", fd);
  return address;
}

// What stands in the socket's place instead of the launcher's own, for the player to find it.
std::string not_the_launchers_socket(int entry, const struct stat& status) {
  std::string what = "Something";
  if (S_ISDIR(status.st_mode)) what = "A folder";
  else if (S_ISREG(status.st_mode)) what = "A file";
  else if (S_ISLNK(status.st_mode)) what = "A link";
  else if (S_ISFIFO(status.st_mode)) what = "A named pipe";
  else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) what = "A device";
  else if (S_ISSOCK(status.st_mode)) what = "A socket of another user";
  if (const auto place = core::mount_place(entry); place && place->mount_root) what += " mounted there";
  return what + " stands in place of the launcher's socket, so the running launcher's window cannot be reached.";
}

// One try at the request. `worth_waiting` when the holder may still be about to make its socket:
// nothing there yet, a socket that nobody reads (a leftover of a run that ended, which the holder
// replaces), or something else in its place that the holder will replace as well.
struct Try {
  core::Result<void> sent;
  bool worth_waiting;
};

Try send_request(int dir, uid_t folder_owner) {
  // Opened without following a link and checked through that same descriptor, and the request
  // goes to what the descriptor holds, so a link in the socket's place (to another profile's
  // launcher, say) is never where the request lands.
  const core::UniqueFd entry(::openat(dir, socket_file_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) {
    const int error = errno;
    return {core::fail(core::system_error_sentence(error)), error == ENOENT};
  }
  struct stat status {};
  if (::fstat(entry.get(), &status) != 0) return {core::fail(core::system_error_sentence(errno)), false};
  if (!S_ISSOCK(status.st_mode) || !is_launchers(status.st_uid, folder_owner))
    return {core::fail(not_the_launchers_socket(entry.get(), status)), true};
  const sockaddr_un address = address_through(entry.get(), nullptr);
  const core::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return {core::fail("Could not make a socket: " + core::system_error_sentence(errno)), false};
  // Never waits: a launcher that does not read its requests leaves them queued.
  const ssize_t sent = ::sendto(socket.get(), present_request.data(), present_request.size(),
                                MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                                sizeof(address));
  if (sent == static_cast<ssize_t>(present_request.size())) return {{}, false};
  const int error = errno;
  // A full queue holds the requests of other starts that came at the same time: the launcher is
  // being asked already, and reads them all as one.
  if (error == EAGAIN || error == EWOULDBLOCK) return {{}, false};
  return {core::fail(core::system_error_sentence(error)), error == ECONNREFUSED};
}

// Descriptors that a sender attached must not stay open in the launcher.
void close_passed_descriptors(msghdr& message) {
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      ::close(fd);
    }
  }
}

std::optional<uid_t> sender_uid(msghdr& message) {
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_CREDENTIALS ||
        header->cmsg_len != CMSG_LEN(sizeof(ucred)))
      continue;
    ucred credentials;
    std::memcpy(&credentials, CMSG_DATA(header), sizeof(credentials));
    return credentials.uid;
  }
  return std::nullopt;
}

// Connects to the socket open as `entry` (O_PATH): 0, or the error. Connecting sends nothing, and
// only a socket that a process still has bound takes it; a leftover refuses it (ECONNREFUSED).
int connect_to(int entry) {
  const sockaddr_un address = address_through(entry, nullptr);
  const core::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return errno;
  return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
}

// Only the launcher that holds the folder (its lock or its claim) comes here, or one that runs
// without either, which has found no launcher answering on the folder; a socket in its place was
// left by a run that has ended and is replaced: it holds nothing, and a name linked to another
// folder's socket loses only this folder's name. A socket that a process still has bound is a
// launcher's, which only a start that holds neither lock nor claim can meet (one that came up
// meanwhile): it is never removed. Anything else is moved aside, as the lock file's odd entries are:
// a link is never followed, nor a folder emptied.
core::Result<std::optional<std::string>> clear_place(int dir) {
  struct stat status {};
  if (::fstatat(dir, socket_file_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return core::fail("Could not replace the launcher's old socket: " + core::system_error_sentence(errno));
  }
  if (S_ISSOCK(status.st_mode)) {
    const core::UniqueFd entry(::openat(dir, socket_file_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry && connect_to(entry.get()) == 0) return core::fail("Another launcher answers on the launcher's socket.");
    if (::unlinkat(dir, socket_file_name, 0) != 0 && errno != ENOENT)
      return core::fail("Could not replace the launcher's old socket: " + core::system_error_sentence(errno));
    return std::optional<std::string>();
  }
  auto moved = set_aside(dir, socket_file_name);
  if (!moved) return core::fail("Could not move aside what stands in place of the launcher's socket: " + moved.error());
  return moved;
}

}  // namespace

fs::path present_socket_path(const fs::path& config_dir) { return config_dir / socket_file_name; }

core::Result<PresentSocket> bind_present_socket(const ConfigFolder& folder) {
  const int dir = folder.fd.get();
  PresentSocket bound;
  bound.fd = core::UniqueFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!bound.fd) return core::fail("Could not make the launcher's socket: " + core::system_error_sentence(errno));
  const int on = 1;
  if (::setsockopt(bound.fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
    return core::fail("Could not make the launcher's socket: " + core::system_error_sentence(errno));
  if (const auto moved = TRY(clear_place(dir))) bound.set_aside = folder.path / *moved;
  const sockaddr_un address = address_through(dir, socket_file_name);
  if (::bind(bound.fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return core::fail("Could not bind the launcher's socket: " + core::system_error_sentence(errno));
  return bound;
}

LauncherAnswer ask_present_socket(int dir, uid_t folder_owner) {
  const core::UniqueFd entry(::openat(dir, socket_file_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return errno == ENOENT ? LauncherAnswer::silent : LauncherAnswer::unknown;
  struct stat status {};
  if (::fstat(entry.get(), &status) != 0) return LauncherAnswer::unknown;
  // Nothing but a socket can answer; the launcher that runs moves anything else aside.
  if (!S_ISSOCK(status.st_mode)) return LauncherAnswer::silent;
  if (const int refused = connect_to(entry.get()); refused != 0)
    return refused == ECONNREFUSED ? LauncherAnswer::silent : LauncherAnswer::unknown;
  return is_launchers(status.st_uid, folder_owner) ? LauncherAnswer::answered : LauncherAnswer::unknown;
}

core::Result<void> ask_to_present(const ConfigFolder& folder, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    Try attempt = send_request(folder.fd.get(), folder.status.st_uid);
    if (!attempt.worth_waiting || std::chrono::steady_clock::now() >= deadline) return std::move(attempt.sent);
    std::this_thread::sleep_for(retry_pause);
  }
}

bool take_present_requests(int socket) {
  bool asked = false;
  for (int i = 0; i < datagrams_per_call; ++i) {
    // One byte more than the request, so that a longer datagram shows as truncated.
    char bytes[present_request.size() + 1];
    iovec piece{bytes, sizeof(bytes)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (received < 0) {
      if (errno == EINTR) continue;
      break;  // drained (EAGAIN), or nothing more to read
    }
    close_passed_descriptors(message);
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) continue;
    if (std::string_view(bytes, static_cast<std::size_t>(received)) != present_request) continue;
    // Root may do anything to this process already; a start as root with the player's home is a
    // second start like the player's own.
    const std::optional<uid_t> sender = sender_uid(message);
    if (!sender || (*sender != ::geteuid() && *sender != 0)) continue;
    asked = true;
  }
  return asked;
}

}  // namespace desktop
