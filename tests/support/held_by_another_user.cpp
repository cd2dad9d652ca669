/*
 * Forks a child that becomes another user, takes one hold on a folder, and keeps it until the
 * parent lets go. Two close-on-exec pipes link them: on the first the child writes one byte, 0 for
 * success or a reason code, and on the second it blocks reading until the parent's write end
 * closes. take returns only after that byte arrives, wrapping the child's pid and the release
 * write end; the destructor closes that end and reaps the child.
 */
#include "support/held_by_another_user.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using Hold = HeldByAnotherUser::Hold;

// 0 once held; the child's reason otherwise. `status` is the folder's, which the other user may not
// be able to look at: only the lock needs the folder opened.
int take_hold(Hold hold, const std::filesystem::path& folder, const struct stat& status) {
  if (hold == Hold::folder_lock) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);  // kept until the child ends
    // Returns 11 when the folder cannot be opened or its exclusive lock is already held elsewhere.
    return dir >= 0 && ::flock(dir, LOCK_EX | LOCK_NB) == 0 ? 0 : 11;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const char* what = hold == Hold::turn_bound ? "turn" : "folder";
  // The name is written from the second byte, leaving sun_path[0] zero, which places it in the
  // abstract namespace; the folder's device and inode in hex tie the name to the folder alone.
  const int written = std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1, "rozavudi-launcher/%s/%llx:%llx",
                                    what, static_cast<unsigned long long>(status.st_dev),
                                    static_cast<unsigned long long>(status.st_ino));
  // The length covers only the leading zero byte and the written name, since abstract names carry
  // no terminator and any extra bytes would become part of the name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) return 12;
  // Only claim_listening goes on to listen; the socket descriptor is left open so the name stays
  // bound until the child exits.
  if (hold == Hold::claim_listening && ::listen(socket, SOMAXCONN) != 0) return 13;
  return 0;
}

}  // namespace

core::Result<HeldByAnotherUser> HeldByAnotherUser::take(Hold hold, const std::filesystem::path& folder, uid_t user) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return core::fail("no folder " + folder.string());
  int taken[2], release[2];
  if (::pipe2(taken, O_CLOEXEC) != 0) return core::fail("no pipe");
  if (::pipe2(release, O_CLOEXEC) != 0) return core::fail("no pipe");
  // Flushing before fork stops buffered stdio output from being written once by each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return core::fail("no child");
  if (child == 0) {
    // Only its own ends: a hold taken later must not keep this one's release open.
    const auto [low, high] = std::minmax(taken[1], release[0]);
    ::close_range(3, static_cast<unsigned>(low) - 1, 0);
    ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
    ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
    ::_exit(run_as_user(user, [&] {
      // The reason code fits in one char: 0, 11, 12 or 13.
      const char result = static_cast<char>(take_hold(hold, folder, status));
      (void)!::write(taken[1], &result, 1);
      char byte;
      (void)!::read(release[0], &byte, 1);  // ends when the test lets go
      return 0;
    }));
  }
  ::close(release[0]);
  ::close(taken[1]);
  char result = -1;
  // If the child ends without writing, read sees end of file, so reported is false.
  const bool reported = ::read(taken[0], &result, 1) == 1;
  ::close(taken[0]);
  // Built before the check so that on failure its destructor still closes the release end and
  // reaps the child.
  HeldByAnotherUser held(child, release[1]);
  if (!reported || result != 0)
    return core::fail("the other user could not take the hold (" + std::to_string(result) + ")");
  return held;
}

HeldByAnotherUser::HeldByAnotherUser(HeldByAnotherUser&& other) noexcept
    : child_(std::exchange(other.child_, -1)), release_(std::exchange(other.release_, -1)) {}

HeldByAnotherUser::~HeldByAnotherUser() {
  // Closing the release end first ends the child's blocking read, so the waitpid that follows
  // returns.
  if (release_ >= 0) ::close(release_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}
