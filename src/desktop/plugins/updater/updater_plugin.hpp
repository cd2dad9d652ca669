// The self-updater's plugin: the page's "check" and "download_and_install" calls.
#pragma once

#include <filesystem>
#include <optional>

#include "desktop/application.hpp"

namespace desktop {

class UpdaterPlugin : public Plugin {
 public:
  // `own_executable` is the launcher's file as resolved at start; nothing when it could not be.
  explicit UpdaterPlugin(std::optional<std::filesystem::path> own_executable)
      : own_executable_(std::move(own_executable)) {}

  std::string_view name() const override { return "updater"; }
  // Registers the updater's configuration (UpdaterConfig) as managed state, and removes what
  // killed updates left beside the executable, in the background.
  void setup(const AppHandle& app, const AppContext& context) override;
  // "check" answers null or { version, currentVersion, date, body }. "download_and_install"
  // { event } checks again, downloads, verifies and installs the update, reporting to the calling
  // window under `event`: { event: "Started", data: { contentLength } }, then { event: "Progress",
  // data: { chunkLength } } per piece, then { event: "Finished" }; it answers null once installed.
  bool handle(PluginCall& call) override;

 private:
  std::optional<std::filesystem::path> own_executable_;
};

// Progress event names come from the page: letters, digits and "-", "/", ":", "_", at most 128.
bool is_valid_event_name(std::string_view name);

}  // namespace desktop
