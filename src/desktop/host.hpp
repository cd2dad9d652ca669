// All that command bodies and start-up code may ask of the desktop framework. The GTK
// application implements it; tests use a recording fake.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "desktop/runtime.hpp"
#include "desktop/state_registry.hpp"
#include "desktop/windows.hpp"

namespace desktop {

class Host {
 public:
  virtual ~Host() = default;

  // Per-user folders named after the application identifier.
  virtual core::Result<std::filesystem::path> app_config_dir() const = 0;
  virtual core::Result<std::filesystem::path> app_data_dir() const = 0;
  // The launcher's own version, from the application context.
  virtual std::string_view package_version() const = 0;

  // Events go only to views that show a page of the application's own origin. Any thread.
  virtual void emit(std::string_view event, const core::Json& payload) = 0;
  virtual void emit_to(std::string_view window_label, std::string_view event, const core::Json& payload) = 0;

  // Ends the event loop through its exit event, with this exit code. Any thread.
  virtual void request_exit(int code) = 0;

  virtual Runtime& runtime() = 0;
  virtual StateRegistry& state() = 0;
  virtual Windows& windows() = 0;  // main thread only
};

using AppHandle = std::shared_ptr<Host>;

}  // namespace desktop
