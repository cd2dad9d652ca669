/*
 * Spawns the launcher as a child with posix_spawn. Its environment is copied from the test's own,
 * with HOME, the XDG folders and TMPDIR pointed into a folder per process, plus an optional
 * inspector port, another user through setpriv, or a new session. Standard input reads /dev/null,
 * and output and error go to files that standard_output and standard_error read back later. wait
 * polls waitpid and caches the exit code; kill, send_signal and the destructor check that cache,
 * so a child already reaped is not signalled again.
 */
#include "support/launcher_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "build_config.hpp"
#include "support/inspector.hpp"

extern char** environ;

std::filesystem::path launcher_executable() { return ROZAVUDI_LAUNCHER_PATH; }

LauncherProcess::LauncherProcess(LauncherOptions options)
    : home_(options.home.empty() ? own_.path() : options.home) {
  std::map<std::string, std::string> environment;
  // The inherited environment goes into a map, so the assignments below replace keys rather than
  // add duplicates. An entry without '=' is skipped, and for a repeated key the later entry wins.
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  environment["HOME"] = home_.string();
  environment["XDG_CONFIG_HOME"] = (home_ / "config").string();
  environment["XDG_DATA_HOME"] = (home_ / "data").string();
  environment["XDG_CACHE_HOME"] = (home_ / "cache").string();
  // A temporary folder of its own: what one launcher stages or cleans up there never meets
  // another test's launcher.
  environment["TMPDIR"] = (own_ / "tmp").string();
  // TMPDIR points here, so the folder must exist before the child starts.
  std::filesystem::create_directories(own_ / "tmp");
  // Software rendering under Xvfb; a test-machine setting, not the product's.
  environment["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
  if (options.inspector) {
    // inspector_port_ stays 0 unless the inspector is asked for.
    inspector_port_ = free_loopback_port();
    environment["WEBKIT_INSPECTOR_HTTP_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port_);
  }
  if (options.user) {
    // The mode set below is 0711: the other user may pass through the folder to tmp and xauthority
    // but may not list it or write to it.
    const uid_t user = *options.user;
    // Where its standard streams go, the parent opens; the rest is the user's to write.
    std::filesystem::permissions(own_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
    (void)!::chown((own_ / "tmp").c_str(), user, user);
    // The display authority is copied and the copy given to the user, and XAUTHORITY then names
    // the copy. Without XAUTHORITY in the environment nothing is copied.
    if (const auto authority = environment.find("XAUTHORITY"); authority != environment.end()) {
      std::filesystem::copy_file(authority->second, own_ / "xauthority");
      (void)!::chown((own_ / "xauthority").c_str(), user, user);
      authority->second = (own_ / "xauthority").string();
    }
    // This replaces any run_through the caller gave, and the user's id also serves as its group
    // id. Example: user 65534 gives setpriv --reuid=65534 --regid=65534 --clear-groups -- followed
    // by the launcher.
    options.run_through = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                           "--clear-groups", "--"};
  }
  // The caller's entries are applied last, so they override HOME, TMPDIR and the rest set above.
  for (const auto& [key, value] : options.environment) environment[key] = value;
  // These files land under home_, which is either the caller's folder or own_.
  for (const auto& [relative, content] : options.files) write_file_bytes(home_ / relative, content);

  // envp points into these strings, so env_texts must stay unchanged and alive until posix_spawn
  // returns.
  std::vector<std::string> env_texts;
  for (const auto& [key, value] : environment) env_texts.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  const std::string launcher = options.executable ? options.executable->string() : launcher_executable().string();
  std::vector<std::string> args = options.run_through;
  args.push_back(launcher);
  // The program is the first argument: setpriv, or whatever run_through starts with, when it is
  // given, otherwise the launcher itself. It is taken before the launcher's own arguments are
  // appended.
  const std::string program = args.front();
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = (own_.path() / "stdout.txt").string();
  const std::string err = (own_.path() / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.own_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn does no PATH search, so program must be a path.
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // When the constructor throws, no destructor runs for this object, though own_, already built,
  // is still destroyed.
  if (spawned != 0) throw std::runtime_error("could not start the launcher");
}

LauncherProcess::~LauncherProcess() { kill(); }

std::optional<int> LauncherProcess::wait(std::chrono::milliseconds timeout) {
  // Once the child is reaped, the cached code is the only answer; a second waitpid would find no
  // child.
  if (exit_code_) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Example: exit(3) gives 3, and death by SIGKILL gives -9.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return exit_code_;
    }
    // With a zero timeout waitpid is tried once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void LauncherProcess::kill() {
  // Nothing is done for a child already reaped or never spawned. After SIGKILL it waits up to ten
  // seconds to reap the child and leaves exit_code_ empty if that runs out.
  if (exit_code_ || pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait(std::chrono::seconds(10));
}

void LauncherProcess::send_signal(int number) const {
  if (!exit_code_ && pid_ > 0) ::kill(pid_, number);
}

std::string LauncherProcess::standard_output() const { return own_.read("stdout.txt"); }
std::string LauncherProcess::standard_error() const { return own_.read("stderr.txt"); }

std::filesystem::path LauncherProcess::config_dir() const {
  // The constructor pointed XDG_CONFIG_HOME at home_/config, and the identifier names the app's
  // folder inside it.
  return home_ / "config" / std::string(build_config::identifier);
}

std::filesystem::path LauncherProcess::data_dir() const {
  return home_ / "data" / std::string(build_config::identifier);
}
