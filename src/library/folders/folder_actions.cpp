/*
 * Carries out the folder commands: opening a product's folder or the install root in the desktop's
 * file manager, and answering uninstall requests, which always fail.
 */
#include "library/folders/folder_actions.hpp"

#include <system_error>

#include "core/process.hpp"
#include "library/folders/install_root.hpp"
#include "library/folders/product_folders.hpp"

namespace fs = std::filesystem;

namespace library {

core::Result<void> open_in_file_manager(const fs::path& path) {
  // An absolute path cannot be read as an option by the handler, whatever the folder is called.
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // When no absolute form can be made, the path is passed on as given.
  if (error) absolute = path;
  if (auto started = core::open_with_default_handler(absolute.string(), /*null_streams=*/false); !started)
    return core::fail("Could not open the folder: " + started.error());
  return {};
}

core::Result<void> open_install_folder(const desktop::Host& app, const std::optional<std::string>& product_id,
                                       core::TargetSystem system) {
  if (!product_id) {
    const fs::path root = install_root(app);
    std::error_code error;
    // A missing root, or one that cannot be checked, counts as nothing installed rather than as an
    // error.
    if (!fs::is_directory(root, error)) return core::fail("Nothing is installed yet.");
    return open_in_file_manager(root);
  }
  // Errors from location_for, such as an unknown or uninstalled product, are passed on as they
  // are.
  return open_in_file_manager(TRY(location_for(app, *product_id, system)));
}

core::Result<void> uninstall_product(std::string_view product_id) {
  // Both branches fail; only the message tells a managed product from an unknown one.
  if (known_product(product_id)) return core::fail("Uninstalling from the launcher is not available on this system.");
  return core::fail("Unknown product.");
}

}  // namespace library
