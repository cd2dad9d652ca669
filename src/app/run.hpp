// The launcher's start-up: the whole life of the process from the command line to the exit code.
#pragma once

// Returns only when the event loop has ended; the result is the process's exit code.
int run(int argc, char** argv);
