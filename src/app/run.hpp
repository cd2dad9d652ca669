// The launcher's start-up: the whole life of the process from the command line to the exit code.
#pragma once

namespace app {

// Returns only when the event loop has ended; the result is the process's exit code.
int run(int argc, char** argv);

}  // namespace app
