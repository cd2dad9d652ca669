/*
 * Describes staging folders by their name mark and kind. create makes one and keeps it as a locked
 * temporary inside StagingFolder.
 */
#include "library/install/staging_folder.hpp"

namespace fs = std::filesystem;

namespace library {

core::TemporaryItems staging_folders(const fs::path& parent) {
  return {.folder = parent, .naming = {.mark = "rozavudi-launcher-downloads-"}, .kind = core::TemporaryKind::folder};
}

core::Result<StagingFolder> StagingFolder::create(core::TemporariesInUse& in_use, const fs::path& parent) {
  return StagingFolder(TRY(staging_folders(parent).make(in_use)));
}

}  // namespace library
