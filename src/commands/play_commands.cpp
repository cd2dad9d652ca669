// Commands of playing: product folders, launches, play time, browser-game windows and achievements.
#include "commands/command_table.hpp"

std::span<const CommandEntry> play_commands() { return {}; }
