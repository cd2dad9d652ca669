#include "library/install/staging_folder.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

const core::TemporaryNaming staging_naming{"rozavudi-launcher-downloads-", ""};

fs::path parent_or_temporary(const fs::path& parent) { return parent.empty() ? core::temporary_folder() : parent; }

}  // namespace

core::Result<StagingFolder> StagingFolder::create(const fs::path& parent) {
  return StagingFolder(
      TRY(core::LockedTemporary::create(parent_or_temporary(parent), staging_naming, core::TemporaryKind::folder)));
}

void remove_staging_leftovers(const fs::path& parent) {
  core::remove_unlocked_leftovers(parent_or_temporary(parent), core::TemporaryKind::folder, staging_naming);
}

}  // namespace library
