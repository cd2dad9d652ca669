#include "desktop/abstract_name.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>

#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "desktop/launcher_answer.hpp"

namespace desktop {

namespace {

constexpr const char* unsaid = "The system does not say who holds the launcher's names.";

std::string_view bytes_of(const AbstractName& name) {
  return {name.address.sun_path, name.length - offsetof(sockaddr_un, sun_path)};
}

// Asks for every Unix socket of this network namespace, with its name and its user.
bool ask_for_sockets(int netlink) {
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_UNIX;
  message.request.udiag_states = ~0u;
  message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(netlink, &message, sizeof(message), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) ==
         static_cast<ssize_t>(sizeof(message));
}

// What one answer says of a socket: whether it carries the name, and whose it is.
struct Seen {
  bool carries_name = false;
  bool has_user = false;
  uid_t user = 0;
};

Seen read_socket(const nlmsghdr* header, std::string_view wanted) {
  Seen seen;
  if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) return seen;
  const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
  // Each socket type has names of its own: a datagram socket of the same name holds no claim.
  if (socket->udiag_family != AF_UNIX || socket->udiag_type != SOCK_STREAM) return seen;
  int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
  for (auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, left);
       attribute = RTA_NEXT(attribute, left)) {
    const auto* data = static_cast<const char*>(RTA_DATA(attribute));
    const std::size_t size = RTA_PAYLOAD(attribute);
    if (attribute->rta_type == UNIX_DIAG_NAME) {
      seen.carries_name = std::string_view(data, size) == wanted;
    } else if (attribute->rta_type == UNIX_DIAG_UID && size == sizeof(std::uint32_t)) {
      std::uint32_t user;
      std::memcpy(&user, data, sizeof(user));
      seen.has_user = true;
      seen.user = static_cast<uid_t>(user);
    }
  }
  return seen;
}

}  // namespace

AbstractName folder_name(const char* what, const struct stat& folder) {
  AbstractName made;
  made.address.sun_family = AF_UNIX;
  // The name starts with a zero byte, which puts it in the abstract namespace, and is not closed
  // by one: its length is part of the address.
  char name[sizeof(made.address.sun_path)];
  const int written = std::snprintf(name, sizeof(name), "rozavudi-launcher/%s/%llx:%llx", what,
                                    static_cast<unsigned long long>(folder.st_dev),
                                    static_cast<unsigned long long>(folder.st_ino));
  std::memcpy(made.address.sun_path + 1, name, static_cast<std::size_t>(written));
  made.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
  return made;
}

core::UniqueFd name_socket() { return core::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

bool bind_name(int socket, const AbstractName& name) {
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&name.address), name.length) == 0;
}

core::Result<NameBinder> binder_of(const AbstractName& name, uid_t folder_owner) {
  const core::UniqueFd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!netlink || !ask_for_sockets(netlink.get())) return core::fail(unsaid);
  const std::string_view wanted = bytes_of(name);
  NameBinder binder = NameBinder::none;
  // Large enough for one part of the kernel's answer, which it splits into parts of a page or so.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    iovec piece{buffer.data(), buffer.size()};
    sockaddr_nl sender{};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof(sender);
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    ssize_t received;
    do received = ::recvmsg(netlink.get(), &message, 0);
    while (received < 0 && errno == EINTR);
    if (received <= 0 || (message.msg_flags & MSG_TRUNC) != 0 || sender.nl_pid != 0) return core::fail(unsaid);
    int left = static_cast<int>(received);
    for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE) return binder;
      if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return core::fail(unsaid);
      const Seen seen = read_socket(header, wanted);
      if (!seen.carries_name) continue;
      // A kernel older than 5.3 names the socket but not its user.
      if (!seen.has_user) return core::fail(unsaid);
      if (!is_launchers(seen.user, folder_owner)) binder = NameBinder::another_user;
      else if (binder == NameBinder::none) binder = NameBinder::launcher;
    }
  }
}

}  // namespace desktop
