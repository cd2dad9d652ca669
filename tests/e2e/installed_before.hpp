// Games that an earlier run of the launcher installed into the default install folder of a home
// folder given to the launcher: their files and their records (version 1.9.0).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "support/temp_dir.hpp"

// A game's record: its product id, its executable under the install folder, and when it was
// installed (milliseconds since the epoch; the latest comes first in "Jump back in").
struct Installed {
  std::string product_id;
  std::string executable;
  long long installed_at = 1765000000000;
};

// Installs `games`, each with `game` as its executable, which may run.
inline void install_before_the_start(const std::filesystem::path& home, const std::vector<Installed>& games,
                                     const std::string& game) {
  const std::string identifier(build_config::identifier);
  core::Json records = core::Json::object();
  for (const Installed& installed : games) {
    const std::filesystem::path file = home / "data" / identifier / "products" / installed.executable;
    write_file_bytes(file, game);
    ::chmod(file.c_str(), 0755);
    records[installed.product_id] =
        core::Json{{"version", "1.9.0"}, {"executable", installed.executable}, {"installedAt", installed.installed_at}};
  }
  const std::filesystem::path installs = home / "config" / identifier / "installs.json";
  write_file_bytes(installs, core::to_json_text(records));
  ::chmod(installs.c_str(), 0600);
}

inline void install_before_the_start(const std::filesystem::path& home, const std::string& product_id,
                                     const std::string& executable, const std::string& game) {
  install_before_the_start(home, {{product_id, executable}}, game);
}
