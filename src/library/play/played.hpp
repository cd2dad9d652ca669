// played.json in the app config folder: when each managed product was last launched.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "desktop/host.hpp"

namespace library {

// Product id to Unix milliseconds.
using PlayedTimes = std::map<std::string, std::uint64_t>;

// Empty when the file is missing, unreadable or not an object of non-negative integers.
PlayedTimes read_played(const desktop::Host& app);

// Stores `now` as the product's last launch, for managed products only. Every failure is
// ignored: a launch succeeds whether or not its time could be written. Launches that finish
// together take turns, so neither time is lost.
void record_played(desktop::Host& app, std::string_view product_id);

}  // namespace library
