// Commands of releases and the catalog: the release manifest, account releases, patch notes, the store and the home feed.
#include "commands/command_table.hpp"

std::span<const CommandEntry> catalog_commands() { return {}; }
