#include "desktop/config_folder.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace desktop {

namespace {

// Others may neither list, open nor enter the folder; its owner keeps what it had, so a folder
// that its owner made read-only stays so.
constexpr mode_t others_bits = S_IRWXG | S_IRWXO;
constexpr mode_t new_folder_mode = S_IRWXU;

std::unexpected<std::string> cannot_make(const fs::path& folder, const std::string& reason) {
  return core::fail("Could not create the app config folder " + folder.string() + ": " + reason);
}

std::string text_of(int error) { return " (" + core::system_error_text(error) + ")."; }

// What a link leads to, as it is written.
std::string target_of(const fs::path& link) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof(target));
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string("nothing");
}

// The folders of `path` that do not exist yet, from the nearest existing folder down to `path`;
// an error naming what keeps them from being made when something above is not a folder or
// cannot be looked into.
core::Result<std::vector<fs::path>> missing_folders(const fs::path& path) {
  std::vector<fs::path> missing;
  bool hidden = false;  // something above could not be looked into
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) == 0) {
      if (hidden) return cannot_make(path, "this user may not look into " + at.string() + text_of(EACCES));
      if (!S_ISDIR(status.st_mode)) return cannot_make(path, at.string() + " is not a folder.");
      break;
    }
    const int error = errno;
    if (error == EACCES) {
      hidden = true;
    } else if (error == ENOENT) {
      struct stat link {};
      if (::lstat(at.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return cannot_make(path, at.string() + " is a link to " + target_of(at) + ", which does not exist.");
      missing.insert(missing.begin(), at);
    } else if (error != ENOTDIR) {  // a file above: found as one further up
      return cannot_make(path, "the system could not look at " + at.string() + text_of(error));
    }
    if (at == at.parent_path()) break;
  }
  return missing;
}

// Makes the folders that are missing, the config folder itself for its owner alone; the folders
// above it get the default mode that any program's folders get.
core::Result<void> make_folders(const fs::path& path) {
  const std::vector<fs::path> missing = TRY(missing_folders(path));
  for (const fs::path& folder : missing) {
    if (::mkdir(folder.c_str(), folder == missing.back() ? new_folder_mode : 0777) == 0 || errno == EEXIST) continue;
    const int error = errno;
    const std::string why = error == EACCES || error == EPERM
                                ? "this user may not make folders in " + folder.parent_path().string()
                                : "it cannot be made in " + folder.parent_path().string();
    return cannot_make(path, (folder == missing.back() ? "" : folder.string() + " does not exist, and ") + why +
                                 text_of(error));
  }
  return {};
}

// A folder of the user this start runs as that others may open is narrowed through the open
// descriptor, never by its path, which may lead elsewhere by now. A folder of another owner (a
// network file system whose owners do not map) is not this start's to change; where the system
// refuses the change (a read-only file system), the folder stays as it is.
void keep_others_out(ConfigFolder& folder) {
  if (folder.status.st_uid != ::geteuid() || (folder.status.st_mode & others_bits) == 0) return;
  const mode_t narrowed = folder.status.st_mode & 07777 & ~others_bits;
  if (::fchmod(folder.fd.get(), narrowed) == 0) folder.status.st_mode = (folder.status.st_mode & ~07777) | narrowed;
}

}  // namespace

core::Result<ConfigFolder> open_config_folder(const fs::path& path) {
  ConfigFolder folder{path, core::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), {}};
  if (!folder.fd || ::fstat(folder.fd.get(), &folder.status) != 0)
    return core::fail("Could not open the app config folder: " + core::system_error_sentence(errno));
  return folder;
}

core::Result<ConfigFolder> make_config_folder(const fs::path& path) {
  // "a/b/" names the folder "a/b", whose parent is "a".
  const fs::path folder_path = path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
  TRY_VOID(make_folders(folder_path));
  ConfigFolder folder = TRY(open_config_folder(path));
  keep_others_out(folder);
  return folder;
}

}  // namespace desktop
