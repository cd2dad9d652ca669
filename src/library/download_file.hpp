// The file a game download is written into, and the folders it goes to.
//
// A download never writes at a path that someone else could have prepared: a file saved to the
// downloads folder is written under a fresh hidden name beside its final one and renamed only
// once its digest matched (so a failed download never destroys an earlier good copy), and a
// file that is staged (an AppImage on its way into the install root) goes into a new owner-only
// folder made and locked for this one download (StagingFolder), never into a fixed folder in the
// shared temporary directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "library/staging_folder.hpp"

namespace library {

struct DownloadTarget {
  std::optional<std::filesystem::path> folder;  // none: a private staging folder, made when the file is
  std::string asset_name;                       // the file's name in it
  std::filesystem::path temporary;              // where staging folders go; empty: the system's
};

// A download's file from creation to its final place. Dropping it removes a staged file with its
// folder, and any other file unless it was committed.
class DownloadFile {
 public:
  // Makes the folder (with every missing parent) and the file, exclusively and without following
  // a link: "Could not create the download directory: {}" or "Could not write the download: {}".
  // Before staging, removes what killed downloads left in the temporary folder.
  static core::Result<DownloadFile> create(const DownloadTarget& target);

  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&& other) = delete;
  DownloadFile(const DownloadFile&) = delete;
  ~DownloadFile();

  // "Could not write the download: {}".
  core::Result<void> write(std::string_view piece);
  // Closes the file: "Could not finish the download: {}".
  core::Result<void> finish();

  // Where the bytes are now.
  const std::filesystem::path& path() const { return working_; }
  // Where they end up once committed.
  const std::filesystem::path& final_path() const { return final_; }

  // Renames the verified file to its final name, replacing a file of that name; from then on the
  // file stays. A staged file is placed from path() instead, and goes with its folder. The error
  // is the system's text.
  core::Result<void> commit();
  // Removes the file and a staging folder now; failures are ignored.
  void discard();

 private:
  DownloadFile(int fd, std::filesystem::path working, std::filesystem::path final_path,
               std::optional<StagingFolder> staging_folder)
      : fd_(fd), working_(std::move(working)), final_(std::move(final_path)), staging_(std::move(staging_folder)) {}

  int fd_ = -1;
  std::filesystem::path working_;
  std::filesystem::path final_;
  std::optional<StagingFolder> staging_;  // made for this download; removed with it
  bool settled_ = false;                  // committed or discarded
};

}  // namespace library
