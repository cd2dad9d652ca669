// Runs the built launcher executable as a child process for end-to-end tests: its own XDG
// folders and temporary folder, extra environment, standard output and error captured to files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

// The executable under test (build/rozavudi-launcher), given to the test programs by CMake.
std::filesystem::path launcher_executable();

struct LauncherOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to (or replacing) the inherited one
  std::optional<std::filesystem::path> executable;  // a copy to run instead of the built one
  bool inspector = false;                           // start WebKit's remote inspector
  // A home folder to run in, kept after the process ends, so that a second run finds what the
  // first one left (session, web storage, installs); empty: a fresh folder removed with the process.
  std::filesystem::path home;
  // Leads a session of its own, so that its WebKit child processes can be told apart by session id.
  bool own_session = false;
  // Files written under the home folder (relative path, content) before the launcher starts.
  std::map<std::string, std::string> files;
  // A command that runs the launcher in its stead (setpriv with its options, say): the launcher
  // and its arguments follow it.
  std::vector<std::string> run_through;
  // Runs the launcher as this user, with a temporary folder and a copy of the display's
  // authority of its own; the home folder is the test's to give to the user.
  std::optional<uid_t> user;
};

class LauncherProcess {
 public:
  explicit LauncherProcess(LauncherOptions options = {});
  ~LauncherProcess();  // kills the process if it still runs
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  // The exit code, or nothing if it did not end in time (-signal for a signal).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill();
  // Sends a signal to the launcher while it runs.
  void send_signal(int number) const;

  std::string standard_output() const;
  std::string standard_error() const;
  int inspector_port() const { return inspector_port_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path config_dir() const;  // the launcher's app config folder
  std::filesystem::path data_dir() const;    // the launcher's app data folder

 private:
  TempDir own_;  // the fresh home folder, and where standard output and error go
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int inspector_port_ = 0;
  std::optional<int> exit_code_;
};
