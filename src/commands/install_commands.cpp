// Commands of installing: the install pipeline, the install root and the install records.
#include "commands/command_table.hpp"

std::span<const CommandEntry> install_commands() { return {}; }
