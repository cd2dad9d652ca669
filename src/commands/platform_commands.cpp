// Commands of the platform account and catalog.
#include "commands/command_table.hpp"

std::span<const CommandEntry> platform_commands() { return {}; }
