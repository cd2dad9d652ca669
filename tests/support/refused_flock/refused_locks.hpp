// For test programs linked with the flock stand-in (refused_flock.cpp): locks below a folder
// refused with an error for the life of a RefusedLocks. Set before the test starts threads or
// children, which then inherit it.
#pragma once

#include <stdlib.h>

#include <filesystem>

class RefusedLocks {
 public:
  RefusedLocks(const std::filesystem::path& folder, const char* error) {
    ::setenv("ROZAVUDI_REFUSED_FLOCK_FOLDERS", std::filesystem::canonical(folder).c_str(), 1);
    ::setenv("ROZAVUDI_REFUSED_FLOCK_ERROR", error, 1);
  }
  ~RefusedLocks() {
    ::unsetenv("ROZAVUDI_REFUSED_FLOCK_FOLDERS");
    ::unsetenv("ROZAVUDI_REFUSED_FLOCK_ERROR");
  }
  RefusedLocks(const RefusedLocks&) = delete;
  RefusedLocks& operator=(const RefusedLocks&) = delete;
};
