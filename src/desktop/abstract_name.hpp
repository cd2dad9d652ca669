// Names in the kernel's abstract namespace of Unix sockets that stand for an app config folder
// where the folder itself gives no lock: its claim (desktop/folder_claim) and its turn
// (desktop/folder_turn). One stream socket at a time can have a name bound, and the kernel lets go
// of it with the socket, so a name never outlives its holder. But every local user sees every
// name (within one network namespace) and can bind it first: the folder's device and inode, which
// the name is made of, are no secret. Who holds a name is therefore told by the user that the
// kernel gives for the socket, never by the name alone.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace desktop {

struct AbstractName {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The name of the folder whose status is `folder`; `what` tells the claim ("folder") from the turn
// ("turn").
AbstractName folder_name(const char* what, const struct stat& folder);

// A stream socket for a name, non-blocking and closed on exec; none when the system refuses one.
core::UniqueFd name_socket();

// Binds `socket` to `name`: false, with errno set, when it cannot (EADDRINUSE: another socket has it).
bool bind_name(int socket, const AbstractName& name);

// Who has a name bound that a start has found taken and not listened on, as the kernel tells it
// (sock_diag, which gives a socket's user since Linux 5.3): no one (let go of since), a launcher
// of the folder (a socket of the folder's owner or of this user, as desktop/launcher_answer judges
// it), or someone else. Connections accepted through a name carry it too; the name is a
// launcher's only when every socket that carries it is. An error where the kernel does not say.
enum class NameBinder { none, launcher, another_user };
core::Result<NameBinder> binder_of(const AbstractName& name, uid_t folder_owner);

}  // namespace desktop
