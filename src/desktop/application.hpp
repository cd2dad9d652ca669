// Our desktop framework: an application builder with plugins and hooks, and an application that
// runs the event loop. The GTK/WebKit implementation lives in desktop/gtk/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "desktop/app_context.hpp"
#include "desktop/host.hpp"
#include "desktop/reply.hpp"

namespace desktop {

// One command call from a page of the app's own origin, not addressed to a plugin.
struct CommandCall {
  AppHandle app;
  std::string name;
  core::Json args;  // always an object
  std::string window_label;
  Reply reply;
};

// One call of a plugin command ("updater:check"), already allowed by the capability set.
struct PluginCall {
  AppHandle app;
  std::string command;
  core::Json args;
  std::string window_label;
  Reply reply;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called once the application exists, before any window is created.
  virtual void setup(const AppHandle&, const AppContext&) {}
  // Answers the call (now or later) and returns true, or returns false for an unknown command.
  virtual bool handle(PluginCall& call) = 0;
};

struct PageLoadEvent {
  // A load that fails ends as `failed`, and so does the error page that WebKit then shows in its
  // place: only `finished` means that the page itself has loaded.
  enum class Kind { started, finished, failed };
  std::string window_label;
  std::string url;
  Kind kind;
};

enum class RunEvent { ready, window_event, exit_requested, exit };

// Takes the call's reply when it handles the call; returns false for an unknown command name.
using CommandHandler = std::function<bool(CommandCall& call)>;
using SetupHook = std::function<void(const AppHandle&)>;
using PageLoadHook = std::function<void(const AppHandle&, const PageLoadEvent&)>;
using RunEventHook = std::function<void(const AppHandle&, RunEvent)>;
using SecondStartHook = std::function<void(const AppHandle&)>;

class Application;

// What the running launcher does for the starts that come after it.
struct LaterStarts {
  core::UniqueFd present_socket;  // bind_present_socket: where they ask for the window
  SecondStartHook on_present;     // runs on the main thread whenever one has asked
  int claim_socket = -1;          // a FolderClaim's, borrowed: the connections of starts that asked for it
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& on_page_load(PageLoadHook hook);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);
  // `present_socket` (bind_present_socket) is watched once the windows exist; the hook runs on the
  // main thread whenever a second start has asked for the window.
  Builder& on_second_start(core::UniqueFd present_socket, SecondStartHook hook);
  // The listening socket of the folder's claim (desktop/folder_claim.hpp), which must stay open
  // until the application has run: the connections that later starts leave on it are closed.
  Builder& watch_claim(int claim_socket);
  // One sentence that the window `main` shows above its page until the player closes it.
  Builder& notice(std::string text);
  // Fails with the framework's reason (no display, for instance).
  core::Result<Application> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  PageLoadHook page_load_;
  SetupHook setup_;
  CommandHandler handler_;
  LaterStarts later_starts_;
  std::string notice_;
};

class Application {
 public:
  class Impl;
  explicit Application(std::shared_ptr<Impl> impl);
  Application(Application&&) noexcept;
  ~Application();

  AppHandle handle() const;
  // Runs the event loop until the application exits; returns the exit code that was asked for.
  int run(RunEventHook on_run_event);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace desktop
