/*
 * Gathers what the page shows about an installed product: its folder, the size of its contents,
 * when it was last played and the room left on its disk, with to_json giving the page's field
 * names. The folder is resolved and the played times read first; the size and the free space are
 * then measured in one call on the blocking pool.
 */
#include "library/install/install_details.hpp"

#include "core/text.hpp"
#include "library/folders/folder_size.hpp"
#include "library/folders/free_space.hpp"
#include "library/folders/product_folders.hpp"
#include "library/play/played.hpp"

namespace library {

namespace {

// Carries both measurements out of the single blocking call.
struct Measured {
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> free_space_bytes;
};

}  // namespace

core::Json to_json(const InstallDetails& details) {
  return core::Json{{"location", core::path_to_text(details.location)},
                    {"sizeBytes", details.size_bytes},
                    {"lastPlayedAt", core::json_or_null(details.last_played_at)},
                    {"freeSpaceBytes", core::json_or_null(details.free_space_bytes)}};
}

core::Result<InstallDetails> install_details(desktop::Host& app, std::string_view product_id,
                                             core::TargetSystem system) {
  // When the folder cannot be found, nothing is measured and its error is returned.
  const std::filesystem::path folder = TRY(location_for(app, product_id, system));
  const PlayedTimes played = read_played(app);
  const auto found = played.find(std::string(product_id));

  // The folder is captured by value because the closure runs on the blocking pool, not on this
  // worker.
  auto measured = app.runtime().blocking([folder] {
    return Measured{dir_size(folder, install_details_max_entries), free_space(folder)};
  });
  // Only the blocking call itself failing ends up here; a free space that cannot be told stays
  // none and becomes null in JSON.
  if (!measured) return core::fail("Could not measure the install: " + measured.error());

  return InstallDetails{folder, measured->size_bytes,
                        found == played.end() ? std::nullopt : std::optional(found->second),
                        measured->free_space_bytes};
}

}  // namespace library
