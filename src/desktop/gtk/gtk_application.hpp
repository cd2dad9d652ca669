// The GTK 3 + WebKitGTK 4.1 application behind desktop/application.hpp.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/gtk/asset_scheme.hpp"
#include "desktop/gtk/gobject_ptr.hpp"
#include "desktop/gtk/readable_watch.hpp"
#include "desktop/page_bridge.hpp"

namespace desktop {

struct WebWindow;

// Serves as both the Host and its Windows, since windows() hands back *this. Through
// enable_shared_from_this it can hand out shared_ptrs to itself, which needs it to be owned by a
// shared_ptr already.
class Application::Impl : public Host, public Windows, public std::enable_shared_from_this<Application::Impl> {
 public:
  Impl(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins, PageLoadHook page_load, SetupHook setup,
       CommandHandler handler, LaterStarts later_starts, std::string notice);
  ~Impl() override;

  core::Result<void> start_toolkit();
  int run(RunEventHook on_run_event);

  // Host
  core::Result<std::filesystem::path> app_config_dir() const override;
  core::Result<std::filesystem::path> app_data_dir() const override;
  // The view points into context_, so it stays valid only while this Impl lives.
  std::string_view package_version() const override { return context_.identity.version; }
  void emit(std::string_view event, const core::Json& payload) override;
  void emit_to(std::string_view window_label, std::string_view event, const core::Json& payload) override;
  void request_exit(int code) override;
  Runtime& runtime() override { return runtime_; }
  StateRegistry& state() override { return state_; }
  Windows& windows() override { return *this; }

  // Windows
  bool exists(std::string_view label) const override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  core::Result<void> create(const WindowSpec& spec) override;
  void on_destroyed(std::string_view label, std::move_only_function<void()> handler) override;

  // Called from the GTK signal handlers.
  void handle_script_message(WebWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  void handle_load_changed(WebWindow& window, WebKitLoadEvent event);
  void handle_window_destroyed(WebWindow& window);

 private:
  WebWindow* find_window(std::string_view label) const;
  void deliver(WebWindow& window, const std::string& event, const std::string& payload_text);

  // Members are destroyed in reverse order of this list: windows_ before scheme_ and web_context_,
  // and those before watches_ and the hooks. Moving a field changes that order.
  AppContext context_;
  PageBridge bridge_;
  PageLoadHook page_load_;
  SetupHook setup_;
  RunEventHook run_hook_;
  LaterStarts later_starts_;
  // Each ReadableWatch removes its GLib source when destroyed, so dropping an entry stops its
  // callbacks.
  std::vector<std::unique_ptr<ReadableWatch>> watches_;
  std::string notice_;  // shown in the window `main`

  Runtime runtime_;
  StateRegistry state_;
  GObjectPtr<WebKitWebContext> web_context_;
  AssetScheme scheme_;
  // std::less<> lets a string_view label, as find_window takes, be looked up without building a
  // std::string.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  bool exiting_ = false;
  int exit_code_ = 0;
};

}  // namespace desktop
