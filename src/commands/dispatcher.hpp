// The one entry through which pages reach the native core.
#pragma once

#include "desktop/application.hpp"

namespace commands {

// True when the name is one of the launcher's commands: the call is answered (sync) or its body
// started (async). False for any other name, without answering.
bool dispatch_command(desktop::CommandCall& call);

}  // namespace commands
