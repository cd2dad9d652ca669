// The install pipeline: checks the request, downloads and verifies the file, places it by its
// package kind and names the action.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/host.hpp"
#include "library/install/game_download.hpp"

namespace library {

struct InstallResult {
  std::string version;
  std::string executable;  // relative to the install root; empty for a file left in Downloads
  std::string action;      // "install", "update", "reinstall" or "opened"
};

core::Json to_json(const InstallResult& result);

struct InstallArtifact {
  std::string product_id;
  std::string version;
  std::string sha256;     // expected, hexadecimal
  std::string file_name;  // its last component names the file
  std::string kind;       // package kind
};

// The last component of a release file's name, "/" separating components; none when nothing
// names a file (empty, a root, "." or a last ".." component), or when it is over 200 bytes or
// holds a NUL.
std::optional<std::string> release_asset_name(std::string_view file_name);

core::Result<InstallResult> install_artifact(desktop::Host& app, const std::filesystem::path& root,
                                             const DownloadSource& source, const InstallArtifact& artifact,
                                             const std::optional<std::string>& installed_version,
                                             core::TargetSystem system = core::build_target_system);

}  // namespace library
