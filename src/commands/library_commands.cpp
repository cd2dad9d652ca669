// Commands of the game library.
#include "commands/command_table.hpp"

std::span<const CommandEntry> library_commands() { return {}; }
