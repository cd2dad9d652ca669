// The games the launcher installed itself, remembered in installs.json (owner-only) in the app
// config folder. A record counts only while its executable still resolves inside the current
// install root; a record whose executable is gone is ignored, never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"
#include "desktop/host.hpp"

namespace library {

struct InstalledProduct {
  std::string version;     // as the pipeline got it
  std::string executable;  // relative to the install root
  std::uint64_t installed_at = 0;  // Unix milliseconds; 0 when the record has none
};

// Product id to record.
using InstallState = std::map<std::string, InstalledProduct>;

core::Json to_json(const InstalledProduct& record);
core::Json to_json(const InstallState& state);

// Nothing installed whenever the file is missing, unreadable or holds one bad record.
InstallState read_install_state(const desktop::Host& app);
// Adds or replaces the product's record, stamped now. Holds the file's lock from reading to
// writing, so records that two installs add at once both stay.
core::Result<void> record_install(desktop::Host& app, std::string_view product_id, std::string_view version,
                                  std::string_view executable);

// The records whose executables resolve inside the current install root. Also the command.
InstallState installed_products(const desktop::Host& app);
// The recorded version of the product, when its executable still resolves.
std::optional<std::string> detect_installed_version(const desktop::Host& app, std::string_view product_id);

}  // namespace library
