#include "library/install/install_root_access.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/state_file.hpp"
#include "core/text.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/config_files.hpp"
#include "library/folders/install_root.hpp"
#include "library/folders/install_root_rules.hpp"
#include "library/folders/safe_join.hpp"
#include "library/folders/settings.hpp"
#include "library/install/install_records.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr const char* probe_name = ".rozavudi-write-test";

// Writes the probe file and removes it again. A link planted under the probe's name is not
// written through.
bool can_write_in(const fs::path& folder) {
  const fs::path probe = folder / probe_name;
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, "ok", 2) == 2;
  const bool closed = ::close(fd) == 0;
  ::unlink(probe.c_str());
  return written && closed;
}

}  // namespace

std::string get_install_root(const desktop::Host& app) { return core::path_to_text(install_root(app)); }

core::Result<std::string> set_install_root(desktop::Host& app, const std::optional<std::string>& path) {
  const auto file = config_file(app, "settings.json");
  std::optional<desktop::PathLock> held;
  if (file) held.emplace(desktop::lock_path(app, *file));
  Settings settings = read_settings(app);
  if (!path) {
    settings.install_root.reset();  // back to the default, even while games are installed
  } else {
    const std::string accepted = TRY(validate_install_root(*path));
    // The rules also accept the Windows drive form, which on this system would name a folder
    // relative to the launcher's working folder.
    if (!fs::path(accepted).is_absolute()) return core::fail("Use a full path, such as D:\\Games or /home/you/games.");
    if (!installed_products(app).empty())
      return core::fail("Uninstall your installed games first. They would not be found in a new folder.");
    if (auto made = core::make_directories(accepted); !made)
      return core::fail("Could not create that folder: " + made.error());
    std::error_code error;
    if (!fs::is_directory(accepted, error)) return core::fail("That is not a folder.");
    if (!can_write_in(accepted)) return core::fail("The launcher cannot write to that folder.");
    settings.install_root = accepted;
  }
  if (!file) return core::fail(file.error());
  TRY_VOID(write_json_file(*file, core::to_json_text(to_json(settings)), "settings"));
  return get_install_root(app);
}

bool is_installed(const desktop::Host& app, std::string_view executable) {
  return safe_join(install_root(app), executable).has_value();
}

}  // namespace library
