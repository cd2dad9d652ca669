// The launcher's state files: replaced whole through a temporary file beside the target and a
// rename, so that a reader sees the old or the new file and never half of one; read whole or up
// to a cap.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace core {

// The target's path with its extension replaced: ("session.json", "json.tmp") gives
// "session.json.tmp", ("playtime.json", "tmp") gives "playtime.tmp".
std::filesystem::path temp_path_for(const std::filesystem::path& target, std::string_view extension);

enum class FileAccess {
  default_permissions,  // 0666 less the process's umask
  owner_only,           // 0600 from the moment the file exists, before any byte is in it
};

struct ReplaceOptions {
  std::string_view temp_extension = "json.tmp";
  FileAccess access = FileAccess::default_permissions;
};

// Which step of a replace failed; each caller words its own sentence for each.
enum class ReplaceStep {
  write,   // making, writing or syncing the temporary file; the target is untouched
  rename,  // moving it over the target; the target is untouched and the temporary file stays
};

struct ReplaceFailure {
  ReplaceStep step = ReplaceStep::write;
  std::string reason;  // the system's text, e.g. "Permission denied"
};

// Writes `bytes` to the temporary file, syncs it, renames it over `target` and syncs the
// folder. A file, folder entry or symbolic link already at the temporary path is removed first
// and never written through.
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                                 ReplaceOptions options = {});

enum class ReadFailure {
  missing,  // nothing at the path
  open,     // something there that could not be opened (or, when asked, is not a regular file)
  read,     // opened, but reading failed
};

struct ReadError {
  ReadFailure failure = ReadFailure::open;
  std::string reason;  // the system's text, e.g. "No such file or directory"
};

struct ReadOptions {
  // Reads at most this many bytes; a caller that must refuse large files asks for one byte
  // more than it accepts.
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  // Opens without blocking and refuses anything but a regular file, so that a FIFO or a device
  // at the path cannot stall the caller.
  bool regular_file_only = false;
};

std::expected<std::string, ReadError> read_file(const std::filesystem::path& path, ReadOptions options = {});

// Creates a folder with every missing parent; an existing folder is fine. The error is the
// system's text alone.
Result<void> make_directories(const std::filesystem::path& folder);

}  // namespace core
