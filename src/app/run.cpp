#include "app/run.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/app_context.hpp"
#include "app/hooks.hpp"
#include "app/instance_claim.hpp"
#include "app/run_modes.hpp"
#include "build_config.hpp"
#include "commands/dispatcher.hpp"
#include "core/detached_thread.hpp"
#include "core/http/global_init.hpp"
#include "core/text.hpp"
#include "desktop/app_dirs.hpp"
#include "desktop/application.hpp"
#include "desktop/kept_descriptor.hpp"
#include "desktop/plugins/process/launch_command.hpp"
#include "desktop/plugins/process/process_plugin.hpp"
#include "desktop/refusal_window.hpp"

namespace app {

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

void start_smoke_timer() {
  if (auto started = core::start_detached_thread([] { enforce_smoke_timeout(); }); !started)
    fatal("failed to spawn thread: " + started.error());
}

// The context is large (the asset table among it), so it is built on a thread with an 8 MiB stack
// rather than on the main thread.
desktop::AppContext build_context_on_own_thread() {
  struct Job {
    std::optional<desktop::AppContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "gen-app-context");
        try {
          static_cast<Job*>(data)->context = build_app_context();
        } catch (...) {
          fatal("creating the generated application context failed");
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(started));
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

// Read once and removed, so that nothing this run starts (games among them) inherits it.
std::optional<std::string> take_environment_variable(std::string_view name) {
  const std::string variable(name);
  std::optional<std::string> value = core::env_text(variable.c_str());
  ::unsetenv(variable.c_str());
  return value;
}

// After a self-update the page asks for a restart: the same arguments run the new executable,
// which takes over this run's lock (or claim) of the config folder, so a start in between cannot
// take it.
void restart_launcher(const core::Result<desktop::LaunchCommand>& launch, const InstanceClaim& instance) {
  std::optional<desktop::KeptDescriptor> kept;
  if (instance.held_fd() >= 0)
    kept = desktop::KeptDescriptor{instance.held_fd(), std::string(desktop::folder_hold_variable)};
  const core::Result<void> relaunched = launch ? desktop::relaunch(*launch, kept) : core::fail(launch.error());
  std::fprintf(stderr, "could not restart the launcher: %s\n", relaunched.error().c_str());
  std::fflush(stderr);
}

}  // namespace

int run(int argc, char** argv) {
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  const RunModes modes = scan_run_modes(arguments);
  // Before any thread starts: the environment is not changed under a reader.
  const std::optional<std::string> handed_over = take_environment_variable(desktop::folder_hold_variable);
  if (modes.smoke) start_smoke_timer();
  // Before anything is built, so that a second start ends at once.
  const LauncherFolders folders{desktop::resolve_app_config_dir(build_config::identifier),
                                desktop::resolve_app_data_dir(build_config::identifier),
                                desktop::resolve_home_dir()};
  auto claim = claim_instance(modes, folders, handed_over);
  if (const auto* second = std::get_if<SecondStart>(&claim)) {
    if (second->window_sentence) desktop::show_refusal_window(*second->window_sentence);
    return second->exit_code;
  }
  InstanceClaim& instance = std::get<InstanceClaim>(claim);
  // Now, before a self-update can replace the file that /proc/self/exe names.
  const core::Result<desktop::LaunchCommand> launch = desktop::capture_launch_command(arguments);
  const auto restart = std::make_shared<desktop::RestartRequest>();
  if (auto ready = core::http::init_http(); !ready)
    fatal("error while building the Rozavudi launcher: " + ready.error());

  desktop::Builder builder;
  std::optional<std::filesystem::path> own_executable;
  if (launch) own_executable = launch->executable;
  for (auto& plugin : launcher_plugins(own_executable, restart)) builder.plugin(std::move(plugin));
  if (modes.smoke) builder.on_page_load(report_smoke_loaded());
  builder.setup(modes.headless_update ? desktop::SetupHook(setup_headless_update) : desktop::SetupHook(setup_launcher));
  builder.invoke_handler(commands::dispatch_command);
  if (instance.present_socket) builder.on_second_start(std::move(instance.present_socket), present_main_window);
  if (instance.claim) builder.watch_claim(instance.claim->fd());
  if (instance.notice) builder.notice(*instance.notice);

  desktop::AppContext context = build_context_on_own_thread();
  core::Result<desktop::Application> application = builder.build(std::move(context));
  if (!application) fatal("error while building the Rozavudi launcher: " + application.error());
  const int code = application->run(on_run_event);
  if (restart->asked()) restart_launcher(launch, instance);
  return code;
}

}  // namespace app
