#include "desktop/folder_turn.hpp"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "core/file_identity.hpp"
#include "desktop/abstract_name.hpp"
#include "desktop/start_patience.hpp"

namespace desktop {

void TurnWaitLine::say(const std::filesystem::path& folder) {
  if (std::exchange(said_, true)) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(start_patience).count();
  std::fprintf(stderr, "Waiting up to %lld seconds for another start of the launcher to finish setting up %s.\n",
               static_cast<long long>(seconds), folder.c_str());
  std::fflush(stderr);
}

core::Result<FolderTurn> FolderTurn::take(const ConfigFolder& folder, TurnWaitLine& waiting) {
  const int dir = folder.fd.get();
  Patience patience;
  for (;; patience.pause()) {
    if (core::lock_file(dir, LOCK_EX | LOCK_NB) == 0) return FolderTurn(dir);
    if (errno != EWOULDBLOCK) break;  // the folder gives no lock: its name is the turn
    // Whoever holds it (the lock does not say), it is let go of within start_patience or never
    // waited for again: a folder that others may open can be locked by anyone.
    if (patience.exhausted())
      return core::fail("Another start or another program has kept the launcher's folder locked for too long.");
    if (patience.past_a_moment()) waiting.say(folder.path);
  }
  const AbstractName name = folder_name("turn", folder.status);
  for (;; patience.pause()) {
    core::UniqueFd socket = name_socket();
    if (!socket) return core::fail("Could not take a turn at the launcher's folder: " + core::system_error_sentence(errno));
    if (bind_name(socket.get(), name)) return FolderTurn(std::move(socket));
    if (errno != EADDRINUSE)
      return core::fail("Could not take a turn at the launcher's folder: " + core::system_error_sentence(errno));
    const auto binder = binder_of(name, folder.status.st_uid);
    if (!binder) return core::fail("Something holds the launcher's turn at its folder, and the system does not say whose.");
    if (*binder == NameBinder::none) continue;  // let go of since the bind
    if (*binder == NameBinder::another_user) return core::fail("Another user holds the launcher's turn at its folder.");
    if (patience.exhausted()) return core::fail("Another start has been changing the launcher's folder for too long.");
    if (patience.past_a_moment()) waiting.say(folder.path);
  }
}

FolderTurn::FolderTurn(FolderTurn&& other) noexcept
    : locked_dir_(std::exchange(other.locked_dir_, -1)), named_(std::move(other.named_)) {}

FolderTurn::~FolderTurn() {
  if (locked_dir_ >= 0) ::flock(locked_dir_, LOCK_UN);
}

}  // namespace desktop
