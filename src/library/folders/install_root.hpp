// The one folder under which the launcher places and finds installed games.
#pragma once

#include <filesystem>

#include "desktop/host.hpp"

namespace library {

// ROZAVUDI_INSTALL_ROOT (trimmed, not checked: a test or a power user's choice), else the saved
// setting when it passes the install-root rules, else "products" in the app data folder, else the
// relative "products". Resolved afresh at every call; never created here.
std::filesystem::path install_root(const desktop::Host& app);

}  // namespace library
