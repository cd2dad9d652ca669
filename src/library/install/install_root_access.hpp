// The install root as the player meets it: which folder it is, choosing another, and whether an
// executable path resolves inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

// The install root as text (bytes that are not UTF-8 shown as U+FFFD). Never fails.
std::string get_install_root(const desktop::Host& app);

// Saves a new install root (checked, created and tried for writing first), or with no path goes
// back to the default. Answers the install root as now resolved.
core::Result<std::string> set_install_root(desktop::Host& app, const std::optional<std::string>& path);

bool is_installed(const desktop::Host& app, std::string_view executable);

}  // namespace library
