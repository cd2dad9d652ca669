// The file a game download is written into, and the folders it goes to.
//
// A download never writes at a path that someone else could have prepared: a file saved to the
// downloads folder is written under a fresh hidden name beside its final one, marked as ours
// (".NAME.rozavudi-launcher-XXXXXX.part", locked while it is written: core/locked_temporary), and
// renamed only once its digest matched, to
// a name that nothing holds, so a failed download never destroys an earlier good copy and a
// finished one never replaces the player's file. A file that is staged (an AppImage on its way
// into the install root) goes into a new owner-only folder made and locked for this one download
// (StagingFolder), never into a fixed folder in the shared temporary directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/locked_temporary.hpp"
#include "core/result.hpp"
#include "core/unique_fd.hpp"
#include "library/install/staging_folder.hpp"

namespace library {

struct DownloadTarget {
  std::optional<std::filesystem::path> folder;  // none: a private staging folder, made when the file is
  std::string asset_name;                       // the file's name in it
  std::filesystem::path temporary;              // where staging folders go; empty: the system's
};

// A download's file from creation to its final place. Dropping it removes the file (a staged one
// with its folder) unless it was committed. The sentences name the folder the file is written in.
class DownloadFile {
 public:
  // Makes the folder (with every missing parent) and the file, exclusively and without following
  // a link: "Could not create the download directory: {}" or "Could not write the download: {}".
  // Before it, removes what killed downloads left: staging folders in the temporary folder, part
  // files in the downloads folder. The part file or staging folder counts among `in_use` until
  // it is committed or removed.
  static core::Result<DownloadFile> create(const DownloadTarget& target, core::TemporariesInUse& in_use);

  // "Could not write the download: {}".
  core::Result<void> write(std::string_view piece);
  // Closes the file: "Could not finish the download: {}".
  core::Result<void> finish();

  // Where the bytes are now.
  const std::filesystem::path& path() const { return working_; }

  // Renames the verified file into its folder under its name or, when a file already has that
  // name, the next free one ("name (1).ext"), and gives the path it took; from then on the file
  // stays. A staged file is placed from path() instead, and goes with its folder. The error names
  // the folder, then the system's text.
  core::Result<std::filesystem::path> commit();
  // Removes the file and a staging folder now; failures are ignored.
  void discard();

 private:
  DownloadFile(core::UniqueFd writer, std::filesystem::path working, std::filesystem::path folder,
               std::string asset_name, std::optional<core::LockedTemporary> part,
               std::optional<StagingFolder> staging_folder)
      : working_(std::move(working)),
        folder_(std::move(folder)),
        asset_name_(std::move(asset_name)),
        part_(std::move(part)),
        staging_(std::move(staging_folder)),
        writer_(std::move(writer)) {}

  std::filesystem::path working_;
  std::filesystem::path folder_;  // where the file is written
  std::string asset_name_;
  std::optional<core::LockedTemporary> part_;  // in the downloads folder; removed with this unless kept
  std::optional<StagingFolder> staging_;       // made for this download; removed with it
  core::UniqueFd writer_;                      // closed first, before the file goes
};

// The part files in `folder`, ".NAME.rozavudi-launcher-XXXXXX.part": packages on their way to a
// downloads folder, and AppImages on their way into a game's folder in the install root.
core::TemporaryItems part_files(const std::filesystem::path& folder);

// Removes, in a downloads folder, the part files that killed downloads left: hidden files of
// exactly that naming, of any package name, regular, of this user, with no other link and that
// no one holds locked. Nothing else there is touched: a name without our mark is the player's or
// another program's, whatever it looks like. Failures are ignored.
inline void remove_package_leftovers(const std::filesystem::path& folder) { part_files(folder).remove_leftovers(); }

}  // namespace library
