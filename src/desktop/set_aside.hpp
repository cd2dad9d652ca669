// Clearing a name that the launcher needs in its config folder (its lock file, its socket) of
// something else that stands there. Moved rather than removed: a folder or a file there may hold
// something of the player's, and a rename neither follows a link nor touches a folder's content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace desktop {

// Renames the entry `name` of the folder `dir` to the first free `<name>.moved-N`, never over
// anything that holds that name. Gives the new name, or none when the entry is already gone. The
// error is the system's text, or says that every name is taken.
core::Result<std::optional<std::string>> set_aside(int dir, std::string_view name);

}  // namespace desktop
