#include "desktop/folder_claim.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "desktop/abstract_name.hpp"
#include "desktop/kept_descriptor.hpp"
#include "desktop/start_patience.hpp"

namespace desktop {

namespace {

// Starts only connect and go, but a holder that is held still (stopped, or busy) takes none of
// their connections meanwhile: as many as the system allows wait.
constexpr int pending_connections = SOMAXCONN;
constexpr int connections_per_call = 64;

constexpr const char* another_users_claim = "Another user holds the launcher's claim on its folder.";

enum class Holder { none, ours, another_user, unknown };

// Connecting tells whether anyone listens on the name; the listener's credentials, which the
// kernel gives the connecting side, tell who. A queue too full to take the question hides them.
// A name that is bound but not listened on refuses the connection as a free one does: only a bind
// tells the two apart.
Holder listener_of(const AbstractName& name, const struct stat& folder) {
  const core::UniqueFd probe = name_socket();
  if (!probe) return Holder::unknown;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&name.address), name.length) != 0)
    return errno == ECONNREFUSED ? Holder::none : Holder::unknown;
  ucred holder{};
  socklen_t size = sizeof(holder);
  if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) != 0) return Holder::unknown;
  return is_launchers(holder.uid, folder.st_uid) ? Holder::ours : Holder::another_user;
}

AbstractName claim_name(const struct stat& folder) { return folder_name("folder", folder); }

}  // namespace

core::Result<std::optional<FolderClaim>> FolderClaim::take(const struct stat& folder) {
  const AbstractName name = claim_name(folder);
  for (Patience patience;; patience.pause()) {
    core::UniqueFd socket = name_socket();
    if (!socket) return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
    if (bind_name(socket.get(), name)) {
      if (::listen(socket.get(), pending_connections) != 0)
        return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
      return std::optional(FolderClaim(std::move(socket)));
    }
    if (errno != EADDRINUSE)
      return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
    switch (listener_of(name, folder)) {
      case Holder::ours:
        return std::optional<FolderClaim>();
      case Holder::another_user:
        return core::fail(another_users_claim);
      case Holder::unknown:
        return core::fail("The holder of the launcher's claim on its folder cannot be asked.");
      case Holder::none:
        break;
    }
    // Bound and not listened on, or let go of since the bind: the kernel says by whom.
    const auto binder = binder_of(name, folder.st_uid);
    if (!binder) return core::fail("Something holds the launcher's claim on its folder, and the system does not say whose.");
    if (*binder == NameBinder::another_user) return core::fail(another_users_claim);
    // A start of a launcher between its bind and its listen. One that is slower than this wait is
    // still a start that holds the name: this one is a second start beside it, never a launcher
    // of its own.
    if (*binder == NameBinder::launcher && patience.exhausted()) return std::optional<FolderClaim>();
  }
}

LauncherAnswer FolderClaim::ask(const struct stat& folder) {
  switch (listener_of(claim_name(folder), folder)) {
    case Holder::ours:
      return LauncherAnswer::answered;
    case Holder::unknown:
      return LauncherAnswer::unknown;
    case Holder::none:
    case Holder::another_user:  // never a launcher of this folder: no launcher takes another's folders
      break;
  }
  return LauncherAnswer::silent;
}

std::optional<FolderClaim> FolderClaim::adopt(const struct stat& folder, std::string_view fd_text) {
  const std::optional<int> kept = parse_kept_descriptor(fd_text);
  if (!kept) return std::nullopt;
  const int fd = *kept;
  int listening = 0;
  socklen_t size = sizeof(listening);
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return std::nullopt;
  const AbstractName wanted = claim_name(folder);
  sockaddr_un bound{};
  socklen_t length = sizeof(bound);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || length != wanted.length ||
      std::memcmp(&bound, &wanted.address, length) != 0)
    return std::nullopt;
  // A name is bound to one socket only: this process holds the claim.
  core::UniqueFd owned(fd);
  const int flags = ::fcntl(owned.get(), F_GETFL);
  if (flags < 0 || ::fcntl(owned.get(), F_SETFL, flags | O_NONBLOCK) != 0) return std::nullopt;
  if (::fcntl(owned.get(), F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
  return FolderClaim(std::move(owned));
}

void take_connections(int claim_socket) {
  for (int i = 0; i < connections_per_call; ++i) {
    const int connection = ::accept4(claim_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (EAGAIN), or nothing more to take now
    }
    ::close(connection);
  }
}

}  // namespace desktop
