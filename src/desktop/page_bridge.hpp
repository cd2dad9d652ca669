// The native end of the page bridge: reads the calls that pages post, checks who may make them,
// and hands each to the command handler or to a plugin. The window system only says who called
// and carries the answer back (desktop/gtk/), so every rule here runs without a display.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/app_context.hpp"
#include "desktop/application.hpp"
#include "desktop/host.hpp"
#include "desktop/reply.hpp"

namespace desktop {

// One call as the bridge script posts it: {"kind":"command","command":C,"args":{...}} or
// {"kind":"plugin","plugin":P,"command":C,"args":{...}}.
struct PageMessage {
  enum class Kind { command, plugin };
  Kind kind = Kind::command;
  std::string plugin;  // plugin calls only
  std::string command;
  core::Json args;  // always an object; {} when the call gave none
};

// Reads one posted call, or fails with the rejection text the page receives.
core::Result<PageMessage> read_page_message(std::string_view text);

// The view that posted a call.
struct PageCaller {
  std::string window_label;
  std::string page_uri;     // the address the view shows
  bool app_window = false;  // made for the app's own pages, with the bridge
};

class PageBridge {
 public:
  PageBridge(std::vector<Capability> capabilities, std::vector<std::unique_ptr<Plugin>> plugins,
             CommandHandler commands);

  // Once the application exists, before any window is created.
  void setup_plugins(const AppHandle& app, const AppContext& context);

  // Answers `reply` now or later. Only pages of the app's own origin may call anything, whatever
  // their window; plugin calls also need the capability set's grant for the calling window.
  void handle(const AppHandle& app, const PageCaller& caller, std::string_view message, Reply reply);

 private:
  void dispatch_plugin_call(const AppHandle& app, const PageCaller& caller, PageMessage message, Reply reply);
  bool plugin_allowed(std::string_view window_label, std::string_view permission) const;

  std::vector<Capability> capabilities_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler commands_;
};

}  // namespace desktop
