// Commands of the platform account: the browser, the session, sign-in and entitlements.
#include "commands/command_table.hpp"

std::span<const CommandEntry> account_commands() { return {}; }
