#include "desktop/config_folder.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

core::Result<ConfigFolder> open_config_folder(const fs::path& path) {
  ConfigFolder folder{path, core::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!folder.fd || ::fstat(folder.fd.get(), &folder.status) != 0)
    return core::fail("Could not open the app config folder: " + core::system_error_sentence(errno));
  return folder;
}

core::Result<ConfigFolder> make_config_folder(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return core::fail("Could not create the app config folder: " + error.message() + ".");
  return open_config_folder(path);
}

}  // namespace desktop
