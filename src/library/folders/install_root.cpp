#include "library/folders/install_root.hpp"

#include "core/text.hpp"
#include "library/folders/install_root_rules.hpp"
#include "library/folders/settings.hpp"

namespace fs = std::filesystem;

namespace library {

fs::path install_root(const desktop::Host& app) {
  if (const auto from_environment = core::env_text("ROZAVUDI_INSTALL_ROOT")) {
    const std::string_view trimmed = core::trim_unicode(*from_environment);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  // A setting that breaks the rules (edited by hand, or saved by an older launcher) is passed
  // over silently and left in the file.
  if (const auto saved = read_settings(app).install_root) {
    if (auto accepted = validate_install_root(*saved); accepted && fs::path(*accepted).is_absolute())
      return fs::path(std::move(*accepted));
  }
  if (const auto data = app.app_data_dir()) return *data / "products";
  return fs::path("products");
}

}  // namespace library
