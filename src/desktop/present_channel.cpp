#include "desktop/present_channel.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

namespace desktop {

namespace {

constexpr std::string_view socket_file_name = "launcher.sock";
constexpr int datagrams_per_call = 64;

std::optional<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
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

}  // namespace

fs::path present_socket_path(const fs::path& config_dir) { return config_dir / socket_file_name; }

core::Result<core::UniqueFd> bind_present_socket(const fs::path& config_dir) {
  const fs::path path = present_socket_path(config_dir);
  const auto address = socket_address(path);
  if (!address) return core::fail("The app config folder's path is too long for the launcher's socket.");
  core::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return core::fail("Could not make the launcher's socket: " + core::system_error_text(errno) + ".");
  const int on = 1;
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0)
    return core::fail("Could not make the launcher's socket: " + core::system_error_text(errno) + ".");
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return core::fail("Could not replace the launcher's old socket: " + core::system_error_text(errno) + ".");
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0)
    return core::fail("Could not bind the launcher's socket: " + core::system_error_text(errno) + ".");
  return socket;
}

core::Result<void> ask_to_present(const fs::path& config_dir) {
  const auto address = socket_address(present_socket_path(config_dir));
  if (!address) return core::fail("The app config folder's path is too long for the launcher's socket.");
  core::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return core::fail("Could not make a socket: " + core::system_error_text(errno) + ".");
  // Never waits: a launcher that does not read its requests leaves them queued, and a full
  // queue is reported rather than waited on.
  const ssize_t sent = ::sendto(socket.get(), present_request.data(), present_request.size(),
                                MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&*address),
                                sizeof(*address));
  if (sent != static_cast<ssize_t>(present_request.size())) return core::fail(core::system_error_text(errno) + ".");
  return {};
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
    if (sender_uid(message) != ::geteuid()) continue;
    asked = true;
  }
  return asked;
}

}  // namespace desktop
