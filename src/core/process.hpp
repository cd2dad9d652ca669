// Starting child processes: always with an explicit argument vector (never a shell), descriptors
// other than the standard three closed, and signal handling reset to the defaults.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace core {

struct ProcessSpec {
  std::filesystem::path program;   // a path, or a bare name looked up in PATH
  std::vector<std::string> arguments;  // after the program name
  // The child's whole environment as NAME=value entries; nullopt inherits the launcher's.
  std::optional<std::vector<std::string>> environment;
  std::optional<std::filesystem::path> working_directory;
  bool null_streams = true;  // standard input, output and error on the null device; else inherited
};

// Starts the process without waiting for it. The error is the system's reason.
Result<pid_t> start_process(const ProcessSpec& spec);

// Waits for one of our own children; gives its exit status, or the system's reason.
Result<int> wait_for_process(pid_t pid);

struct ProcessOutput {
  int exit_status = 0;  // 0 for success
  std::string standard_output;
};
// Runs the process to its end, collecting its standard output (standard error goes to the null
// device). Fails only when it cannot be started or waited for.
Result<ProcessOutput> run_and_capture(const ProcessSpec& spec);

// Opens an address or a folder with the desktop's default handler (xdg-open), without waiting.
Result<void> open_with_default_handler(const std::string& target, bool null_streams = true);

// The launcher's environment as NAME=value entries.
std::vector<std::string> current_environment();

}  // namespace core
