// Whether this start becomes the launcher of its app config folder, and what a start that finds
// another launcher there does instead: it starts no second core on the same folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/run_modes.hpp"
#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/folder_claim.hpp"
#include "desktop/instance_lock.hpp"

namespace app {

// Where a start would keep its files, as the environment names them.
struct LauncherFolders {
  core::Result<std::filesystem::path> config;
  core::Result<std::filesystem::path> data;
  std::optional<std::filesystem::path> home;  // $HOME, whether or not it exists
};

struct InstanceClaim {
  // What keeps a second launcher off the folders for as long as this one runs: the lock file's
  // lock, or, where the folder gives no lock, the folder's claim.
  std::optional<desktop::InstanceLock> lock;
  std::optional<desktop::FolderClaim> claim;
  // Where later starts ask for the window; bound wherever the config folder exists, with or
  // without lock or claim, and closed when it could not be made.
  core::UniqueFd present_socket;
  // Neither lock nor claim could be had (no home folder, a config folder that cannot be made, a
  // claim that another user holds): the launcher runs all the same, and its window says so.
  std::optional<std::string> notice;

  // What a restart after a self-update keeps open for the next run; -1 when nothing is held.
  int held_fd() const;
};

// Another launcher holds the folder, or this start may not run one there; it ends with the code.
struct SecondStart {
  int exit_code;
  // For a windowed start that ends without anything on the screen (it may not run, or the
  // running launcher's window could not be asked for): the sentence it said on standard error,
  // for a window of its own, since a start from the desktop's menu shows no standard error.
  std::optional<std::string> window_sentence;
};

// A start that may not run a launcher on its folders: they are another user's, or its lock file
// stands in its way with no launcher to ask (EX_NOPERM of sysexits.h).
inline constexpr int may_not_run_here = 77;

// `handed_over` is the value of desktop::folder_hold_variable given to this start, if any.
// Beside a running launcher:
// - a windowed start asks it to bring its window to the front, says so in one line on standard
//   error and ends with 0;
// - --headless-update updates nothing: one "update-error " line, and 0 as after any failed run;
// - --smoke loads no page: one line on standard error and 101, as a start-up that failed.
// Where it may not run, it says why and what to do in one line on standard error and ends with
// may_not_run_here; --headless-update prints that line after "update-error " and ends with 0.
// A windowed start gives the line of either ending without a window as its window_sentence.
// Where neither lock nor claim can be had (no home folder, one that does not exist, a config
// folder that cannot be made, a claim that another user holds) it runs, and says so.
std::variant<InstanceClaim, SecondStart> claim_instance(const RunModes& modes, const LauncherFolders& folders,
                                                        const std::optional<std::string>& handed_over);

}  // namespace app
