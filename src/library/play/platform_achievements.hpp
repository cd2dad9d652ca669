// Rarod Aruruz's achievements, which belong to the signed-in platform account.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "desktop/host.hpp"
#include "library/play/achievements.hpp"

namespace library {

// The `qhr_achievements` command, for the launcher window only: the platform's answer passed on
// unchanged, or "expired" / "pending" with an empty list for the statuses that mean so.
core::Result<Achievements> qhr_achievements(const desktop::Host& app, std::string_view window_label);

}  // namespace library
