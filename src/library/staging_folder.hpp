// The folders that game downloads are staged in: one per download, made in the temporary folder
// as "rozavudi-launcher-downloads-XXXXXX" (mode 0700), and locked (flock) from its making until it
// is removed. A launcher that is killed during a download leaves its folder behind unlocked; the
// clean-up, run at start and before each staged download, removes such folders and leaves every
// locked one alone, whichever launcher holds it.
#pragma once

#include <filesystem>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace library {

class StagingFolder {
 public:
  // In `parent`, or in the system's temporary folder when it is empty. The error is the system's
  // text.
  static core::Result<StagingFolder> create(const std::filesystem::path& parent = {});

  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  // The folder, open: files are made relative to it, never through its path.
  int fd() const { return folder_.get(); }

  // Removes what it holds and the folder, then lets go of the lock; failures are ignored.
  void remove();

 private:
  StagingFolder(std::filesystem::path path, core::UniqueFd folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  std::filesystem::path path_;
  core::UniqueFd folder_;  // holds the lock
};

// Removes, in `parent` (the system's temporary folder when empty), the staging folders that killed
// downloads left: folders of exactly our naming, of this user, that no one holds locked and that
// hold something. A folder that holds nothing may have just been made by a launcher that is about
// to lock it, and stays. Nothing is opened through a link. Failures are ignored: a leftover costs
// only space until the next start.
void remove_staging_leftovers(const std::filesystem::path& parent = {});

}  // namespace library
