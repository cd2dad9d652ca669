// One launcher on a config folder whose file system gives no lock (NFS without its lock daemon,
// file systems that keep no locks): this program's flock refuses locks below the folder that a
// test names (support/refused_flock). Two starts both ran, each without its lock; now the first
// to take the folder's claim runs and the next start asks it for its window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "app/instance_claim.hpp"
#include "desktop/present_channel.hpp"
#include "support/refused_flock/refused_locks.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

LauncherFolders folders_in(const fs::path& home) {
  return {home / "config/com.example.launcher", home / "data/com.example.launcher"};
}

struct Start {
  int exit_code = -1;  // of the start, or 200 for one that runs
  std::string standard_error;
};

// The two ends of a pipe.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int ends[2];
    if (::pipe(ends) == 0) read_end = ends[0], write_end = ends[1];
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
};

// A start in a child of its own, which ends at once as a second start would. One that runs says
// so on `running`, keeps its claim until the test closes the write end of `hold`, and ends with
// 201 when a window was asked for meanwhile.
pid_t start_in_child(const fs::path& home, const RunModes& modes, const fs::path& error_file, const Pipe& running,
                     const Pipe& hold) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::close(hold.write_end);
  if (!std::freopen(error_file.c_str(), "w", stderr)) ::_exit(120);
  auto claim = claim_instance(modes, folders_in(home), std::nullopt);
  if (const auto* second = std::get_if<SecondStart>(&claim)) ::_exit(second->exit_code);
  auto& instance = std::get<InstanceClaim>(claim);
  const bool runs_by_claim = instance.claim && !instance.lock && instance.present_socket && !instance.notice;
  (void)!::write(running.write_end, runs_by_claim ? "c" : "x", 1);
  pollfd wait_for{hold.read_end, POLLIN, 0};
  (void)::poll(&wait_for, 1, 60000);
  const bool asked = desktop::take_present_requests(instance.present_socket.get());
  ::_exit(asked ? 201 : 200);
}

Start finish(pid_t child, const fs::path& error_file) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_bytes(error_file)};
}

TEST(ClaimWithoutLocks, TheFirstStartRunsAndTheNextAsksItForItsWindow) {
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    const TempDir home, logs;
    const RefusedLocks refused(home.path(), error);
    Pipe running, hold;
    const pid_t first = start_in_child(home.path(), {}, logs / "first.txt", running, hold);
    char state = 0;
    ASSERT_EQ(::read(running.read_end, &state, 1), 1);
    EXPECT_EQ(state, 'c') << "the first start runs, holding the folder's claim";

    const struct {
      RunModes modes;
      int exit_code;
      std::string said;
    } later[] = {
        {{}, 0, "Rozavudi is already running; its window was asked to come to the front.\n"},
        {{.smoke = true}, 101, "Rozavudi is already running; the smoke test cannot run beside it.\n"},
    };
    for (const auto& start : later) {
      const pid_t second = start_in_child(home.path(), start.modes, logs / "second.txt", running, hold);
      const Start ended = finish(second, logs / "second.txt");
      EXPECT_EQ(ended.exit_code, start.exit_code);
      EXPECT_EQ(ended.standard_error, start.said);
    }
    ::close(std::exchange(hold.write_end, -1));
    const Start ended = finish(first, logs / "first.txt");
    EXPECT_EQ(ended.exit_code, 201) << "the window was asked for";
    EXPECT_EQ(ended.standard_error, "");
  }
}

}  // namespace
