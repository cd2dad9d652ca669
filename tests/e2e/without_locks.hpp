// The real launcher with flock answered, below some folders, as a file system that keeps no locks
// answers it (tests/support/refused_flock): "EBADF" as NFS refuses an exclusive lock on what is
// not open for writing (a folder among them), "ENOLCK" or "EOPNOTSUPP" for every lock.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// `environment` with the stand-in loaded and the folders named.
inline std::map<std::string, std::string> without_locks(const std::string& error,
                                                        const std::vector<std::filesystem::path>& folders,
                                                        std::map<std::string, std::string> environment = {}) {
  std::string list;
  for (const std::filesystem::path& folder : folders)
    list += (list.empty() ? "" : ":") + std::filesystem::canonical(folder).string();
  environment["LD_PRELOAD"] = ROZAVUDI_REFUSED_FLOCK_PATH;
  environment["ROZAVUDI_REFUSED_FLOCK_FOLDERS"] = list;
  environment["ROZAVUDI_REFUSED_FLOCK_ERROR"] = error;
  // A build with AddressSanitizer wants its run-time loaded first; the stand-in replaces flock only.
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = given != nullptr ? given : "";
  environment["ASAN_OPTIONS"] = options + (options.empty() ? "" : ":") + "verify_asan_link_order=0";
  return environment;
}
