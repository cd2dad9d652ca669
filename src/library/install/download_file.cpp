/*
 * Creates the file a game download is written into, in one of two places: a new staging folder
 * when the target names no folder, or a locked hidden part file beside its final name when it
 * does. Either way the bytes go through a descriptor of its own. finish closes that descriptor to
 * learn whether the data went out, commit gives a part file a free final name and keeps it, and
 * discard removes whatever was made. Callers write, then finish, then commit or discard.
 */
#include "library/install/download_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/free_name.hpp"
#include "core/state_file.hpp"
#include "core/text.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

// Joins the folder, as shown to the player, with the reason: "folder: reason", the shape every
// error here takes.
std::string in_folder(const fs::path& folder, std::string_view why) {
  return core::path_for_player(folder) + ": " + std::string(why);
}

std::unexpected<std::string> cannot_write(const fs::path& folder, std::string_view why) {
  return core::fail("Could not write the download: " + in_folder(folder, why));
}

}  // namespace

// Creation and leftover removal both build their naming from this one description, so the clean-up
// can only ever match names made here.
core::TemporaryItems part_files(const fs::path& folder) {
  // Made as the final file would be (0666 less the umask): the rename keeps what it has.
  return {.folder = folder,
          .naming = {.before_subject = ".", .mark = ".rozavudi-launcher-", .suffix = ".part"},
          .kind = core::TemporaryKind::file,
          .file_mode = 0666};
}

core::Result<DownloadFile> DownloadFile::create(const DownloadTarget& target, core::TemporariesInUse& in_use) {
  // O_EXCL with O_NOFOLLOW makes creation fail when anything, a link included, already has the
  // name, so bytes never go into a file prepared beforehand.
  constexpr int create_flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (!target.folder) {
    const core::TemporaryItems staging = staging_folders(target.temporary);
    staging.remove_leftovers();
    auto folder = StagingFolder::create(in_use, target.temporary);
    if (!folder)
      return core::fail("Could not create the download directory: " + in_folder(staging.where(), folder.error()));
    // Opened relative to the folder's descriptor, so the file lands in the folder just made and
    // locked even if its path is replaced meanwhile.
    core::UniqueFd writer(::openat(folder->fd(), target.asset_name.c_str(), create_flags, 0666));
    if (!writer) return cannot_write(folder->path(), core::system_error_text(errno));
    fs::path folder_path = folder->path();
    return DownloadFile(std::move(writer), folder_path / target.asset_name, folder_path, target.asset_name,
                        std::nullopt, std::move(*folder));
  }

  const fs::path& folder = *target.folder;
  if (auto made = core::make_directories(folder); !made)
    return core::fail("Could not create the download directory: " + in_folder(folder, made.error()));
  const core::TemporaryItems parts = part_files(folder);
  // Leftovers are removed before make(), so this download's own new part file is never among them.
  parts.remove_leftovers();
  auto part = parts.make(in_use, target.asset_name);
  if (!part) return cannot_write(folder, part.error());
  // Written through a duplicate, closed at the end to learn whether the data went out, while
  // `part` keeps the lock until the file has its final name.
  core::UniqueFd writer = core::duplicate(part->fd());
  if (!writer) return cannot_write(folder, core::system_error_text(errno));
  fs::path working = part->path();
  return DownloadFile(std::move(writer), std::move(working), folder, target.asset_name, std::move(*part), std::nullopt);
}

core::Result<void> DownloadFile::write(std::string_view piece) {
  if (!core::write_all(writer_.get(), piece)) return cannot_write(folder_, core::system_error_text(errno));
  return {};
}

core::Result<void> DownloadFile::finish() {
  if (!writer_) return {};
  // A close that fails may have lost written data (a full disk on a network file system).
  if (writer_.close() != 0)
    return core::fail("Could not finish the download: " + in_folder(folder_, core::system_error_text(errno)));
  return {};
}

core::Result<fs::path> DownloadFile::commit() {
  // A staged file has no part_: its path is given back unchanged and the file goes with its
  // staging folder.
  if (!part_) return working_;
  auto moved = core::rename_to_free_name(working_, folder_, asset_name_);
  if (!moved) return core::fail(in_folder(folder_, moved.error()));
  // keep() must come before reset(): dropping a part that is not kept removes the file, which by
  // now has its final name.
  part_->keep();
  part_.reset();
  working_ = *moved;
  return std::move(*moved);
}

void DownloadFile::discard() {
  // Closing errors are not checked here, since the file is going anyway.
  writer_.reset();
  if (staging_) staging_->remove();
  if (part_) part_->remove();
}

}  // namespace library
