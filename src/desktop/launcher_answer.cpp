/*
 * An owner counts if it owns the folder or is this start's effective user.
 */
#include "desktop/launcher_answer.hpp"

#include <unistd.h>

namespace desktop {

bool is_launchers(uid_t owner, uid_t folder_owner) { return owner == folder_owner || owner == ::geteuid(); }

}  // namespace desktop
