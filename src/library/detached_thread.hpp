// Threads that the play-time ledger cannot do without: a ledger that silently stopped counting
// would lose the player's time, so failing to start one ends the launcher.
#pragma once

#include <functional>
#include <string_view>

void start_detached_or_abort(std::move_only_function<void()> body, std::string_view what);
