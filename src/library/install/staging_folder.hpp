// The folders that game downloads are staged in: one per download, made in the temporary folder
// as "rozavudi-launcher-downloads-XXXXXX" (mode 0700), and locked (flock) from its making until it
// is removed (core/locked_temporary). A launcher that is killed during a download leaves its
// folder behind unlocked; the clean-up, run at start and before each staged download, removes such
// folders and leaves every locked one alone, whichever launcher holds it.
#pragma once

#include <filesystem>

#include "core/locked_temporary.hpp"
#include "core/result.hpp"

namespace library {

// The staging folders in `parent`, the system's temporary folder when it is empty.
core::TemporaryItems staging_folders(const std::filesystem::path& parent = {});

class StagingFolder {
 public:
  // In `parent`, or in the system's temporary folder when it is empty; counted among `in_use`
  // until it is removed. The error is the system's text.
  static core::Result<StagingFolder> create(core::TemporariesInUse& in_use, const std::filesystem::path& parent = {});

  const std::filesystem::path& path() const { return folder_.path(); }
  // The folder, open: files are made relative to it, never through its path.
  int fd() const { return folder_.fd(); }

  // Removes what it holds and the folder, then lets go of the lock; failures are ignored.
  void remove() { folder_.remove(); }

 private:
  explicit StagingFolder(core::LockedTemporary folder) : folder_(std::move(folder)) {}

  core::LockedTemporary folder_;  // removed with this
};

// Removes, in `parent` (the system's temporary folder when empty), the staging folders that killed
// downloads left: folders of exactly our naming, of this user, that no one holds locked and that
// hold something. Nothing is opened through a link. Failures are ignored: a leftover costs only
// space until the next start.
inline void remove_staging_leftovers(const std::filesystem::path& parent = {}) {
  staging_folders(parent).remove_leftovers();
}

}  // namespace library
