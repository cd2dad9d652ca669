/*
 * Asks the file system directly how many bytes it has free for an unprivileged user.
 */
#include "library/folders/free_space.hpp"

#include <sys/statvfs.h>

#include <limits>

namespace library {

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const auto blocks = static_cast<std::uint64_t>(info.f_bavail);
  const auto block_size = static_cast<std::uint64_t>(info.f_frsize);
  // A product too large for 64 bits gives none; a block size of zero gives 0.
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) return std::nullopt;
  return blocks * block_size;
}

}  // namespace library
