// The self-updater: checks the self-update manifest, downloads the package for this system,
// verifies its minisign signature and installs it over the launcher's own executable. Used by
// the updater plugin (the page's update bar) and by the headless self-update run.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/app_context.hpp"
#include "desktop/host.hpp"
#include "desktop/plugins/updater/minisign.hpp"
#include "desktop/plugins/updater/package_download.hpp"
#include "desktop/plugins/updater/update_manifest.hpp"
#include "desktop/plugins/updater/update_version.hpp"

namespace desktop {

// What the updater plugin registers as managed state when the application starts.
struct UpdaterConfig {
  UpdaterSettings settings;
  std::string current_version;  // the launcher's own, from the application context
  // Resolved once at start, before a replacement could make the link read "(deleted)".
  std::optional<std::filesystem::path> own_executable;
};

struct Update {
  UpdateVersion version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  UpdatePackage package;  // this system's
};

inline constexpr std::chrono::seconds manifest_time_limit{30};
inline constexpr std::size_t manifest_cap = 1024 * 1024;

class Updater {
 public:
  // Fails when the configured key, the own version or the address list is unusable.
  static core::Result<Updater> create(UpdaterConfig config, core::TargetSystem system = core::build_target_system);

  // Asks each update address in turn until one answers; the last failure when none does. No
  // update unless the manifest's version is strictly newer than the launcher's.
  core::Result<std::optional<Update>> check() const;

  // The package's folder, and then the copy that install() writes beside the executable, count
  // among `in_use` (the run time's) while they exist.
  core::Result<DownloadedPackage> download(const Update& update, const DownloadObserver& observer,
                                           core::TemporariesInUse& in_use) const;

  // Verifies the package's signature with the configured key, then replaces the launcher's own
  // executable with it. Nothing is installed when any check fails.
  core::Result<void> install(const Update& update, const DownloadedPackage& package,
                             core::TemporariesInUse& in_use) const;

 private:
  Updater(UpdaterConfig config, MinisignPublicKey key, UpdateVersion current, core::TargetSystem system)
      : config_(std::move(config)), key_(key), current_(std::move(current)), system_(system) {}
  core::Result<std::optional<Update>> check_address(const std::string& address) const;

  UpdaterConfig config_;
  MinisignPublicKey key_;
  UpdateVersion current_;
  core::TargetSystem system_;
};

// The updater configured from the application context by the updater plugin.
core::Result<Updater> configured_updater(Host& app);

// The check's answer for the page: { version, currentVersion, date, body }.
core::Json update_to_json(const Update& update);

}  // namespace desktop
