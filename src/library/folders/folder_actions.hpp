// Opening folders in the file manager, and the uninstall answer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/target_system.hpp"
#include "desktop/host.hpp"

namespace library {

// Opens the folder with the desktop's default handler, without waiting for it; the handler's
// messages go where the launcher's own go. Only a failure to start it is reported.
core::Result<void> open_in_file_manager(const std::filesystem::path& path);

// The `open_install_folder` command: the product's folder, or the install root itself for none.
core::Result<void> open_install_folder(const desktop::Host& app, const std::optional<std::string>& product_id,
                                       core::TargetSystem system = core::build_target_system);

// The `uninstall_product` command. Nothing is ever removed: no system has an uninstall
// algorithm here, so a managed product gets a refusal of its own.
core::Result<void> uninstall_product(std::string_view product_id);

}  // namespace library
