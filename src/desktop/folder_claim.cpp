#include "desktop/folder_claim.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "desktop/kept_descriptor.hpp"

namespace desktop {

namespace {

// Starts only connect and go, but a holder that is held still (stopped, or busy) takes none of
// their connections meanwhile: as many as the system allows wait.
constexpr int pending_connections = SOMAXCONN;
constexpr int connections_per_call = 64;

struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The name starts with a zero byte, which puts it in the abstract namespace, and is not closed by
// one: its length is part of the address. `what` tells the claim from the turn.
AbstractAddress address_of(const char* what, const struct stat& folder) {
  AbstractAddress made;
  made.address.sun_family = AF_UNIX;
  char name[sizeof(made.address.sun_path)];
  const int written = std::snprintf(name, sizeof(name), "rozavudi-launcher/%s/%llx:%llx", what,
                                    static_cast<unsigned long long>(folder.st_dev),
                                    static_cast<unsigned long long>(folder.st_ino));
  std::memcpy(made.address.sun_path + 1, name, static_cast<std::size_t>(written));
  made.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
  return made;
}

AbstractAddress claim_name(const struct stat& folder) { return address_of("folder", folder); }
AbstractAddress turn_name(const struct stat& folder) { return address_of("turn", folder); }

core::UniqueFd stream_socket() { return core::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

bool bind_to(int socket, const AbstractAddress& name) {
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&name.address), name.length) == 0;
}

enum class Holder { none, ours, another_user, unknown };

// Connecting tells whether anyone listens on the name; the listener's credentials, which the
// kernel gives the connecting side, tell who. A queue too full to take the question hides them.
// A name that is bound but not listened on refuses the connection as a free one does: only a bind
// tells the two apart.
Holder holder_of(const AbstractAddress& name, const struct stat& folder) {
  const core::UniqueFd probe = stream_socket();
  if (!probe) return Holder::unknown;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&name.address), name.length) != 0)
    return errno == ECONNREFUSED ? Holder::none : Holder::unknown;
  ucred holder{};
  socklen_t size = sizeof(holder);
  if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) != 0) return Holder::unknown;
  return is_launchers(holder.uid, folder.st_uid) ? Holder::ours : Holder::another_user;
}

// Waiting for a name's holder: often at first, as a start listens right after it binds, then
// every 50 ms, until name_patience has passed.
class Patience {
 public:
  bool exhausted() const { return std::chrono::steady_clock::now() >= deadline_; }
  void pause() {
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(50));
  }

 private:
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + name_patience;
  std::chrono::milliseconds pause_{1};
};

}  // namespace

core::Result<std::optional<FolderClaim>> FolderClaim::take(const struct stat& folder) {
  const AbstractAddress name = claim_name(folder);
  for (Patience patience;; patience.pause()) {
    core::UniqueFd socket = stream_socket();
    if (!socket) return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
    if (bind_to(socket.get(), name)) {
      if (::listen(socket.get(), pending_connections) != 0)
        return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
      return std::optional(FolderClaim(std::move(socket)));
    }
    if (errno != EADDRINUSE)
      return core::fail("Could not make the launcher's claim: " + core::system_error_sentence(errno));
    switch (holder_of(name, folder)) {
      case Holder::ours:
        return std::optional<FolderClaim>();
      case Holder::another_user:
        return core::fail("Another user holds the launcher's claim on its folder.");
      case Holder::unknown:
        return core::fail("The holder of the launcher's claim on its folder cannot be asked.");
      case Holder::none:
        // Bound and not listening yet (or gone since the bind, which the next pass finds). A start
        // that is slower than this wait is still a start that holds the name: this one is a second
        // start beside it, never a launcher of its own.
        if (patience.exhausted()) return std::optional<FolderClaim>();
        break;
    }
  }
}

LauncherAnswer FolderClaim::ask(const struct stat& folder) {
  switch (holder_of(claim_name(folder), folder)) {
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
  const AbstractAddress wanted = claim_name(folder);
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

core::Result<FolderTurn> FolderTurn::take(const struct stat& folder) {
  const AbstractAddress name = turn_name(folder);
  for (Patience patience;; patience.pause()) {
    core::UniqueFd socket = stream_socket();
    if (!socket) return core::fail("Could not take a turn at the launcher's folder: " + core::system_error_sentence(errno));
    if (bind_to(socket.get(), name)) return FolderTurn(std::move(socket));
    if (errno != EADDRINUSE)
      return core::fail("Could not take a turn at the launcher's folder: " + core::system_error_sentence(errno));
    if (patience.exhausted())
      return core::fail("Another start has been changing the launcher's folder for too long.");
  }
}

}  // namespace desktop
