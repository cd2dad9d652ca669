// What any local user can hold of a player's app config folder, held by another user in a child
// process for as long as the object lives: one of the folder's names in the kernel's abstract
// namespace of Unix sockets (`rozavudi-launcher/<what>/<device>:<inode>`, in hex, which follow from
// the folder and are listed in /proc/net/unix), bound and listened on or only bound, or an flock
// on the folder itself, which anyone who may open the folder can take.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "core/result.hpp"
#include "support/other_user.hpp"

class HeldByAnotherUser {
 public:
  enum class Hold {
    claim_bound,      // the claim's name, bound and never listened on
    claim_listening,  // the claim's name, listened on
    turn_bound,       // the turn's name, bound
    folder_lock,      // an exclusive flock on the folder
  };

  // Returns once the hold is taken; an error when the child could not take it. For the folder's
  // lock, the other user must be able to open the folder.
  static core::Result<HeldByAnotherUser> take(Hold hold, const std::filesystem::path& folder,
                                              uid_t user = another_user);

  HeldByAnotherUser(HeldByAnotherUser&& other) noexcept;
  HeldByAnotherUser& operator=(HeldByAnotherUser&&) = delete;
  ~HeldByAnotherUser();  // lets go and waits for the child

 private:
  HeldByAnotherUser(pid_t child, int release) : child_(child), release_(release) {}
  pid_t child_ = -1;
  int release_ = -1;  // the write end that the child waits on
};
