// Which folders the player may choose as the install root. The rules look at the text only, and
// are the same on every system: they know the Unix full path and the Windows drive form.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace library {

// The text trimmed of white space, or the sentence that says what is wrong with it.
core::Result<std::string> validate_install_root(std::string_view text);

}  // namespace library
