// Downloading a self-update package into a private temporary folder, with a report per piece,
// while hashing it the way minisign prehashes a file. The folder, "rozavudi-launcher-update-XXXXXX"
// (mode 0700), is locked while it is in use (core/locked_temporary), so that what a killed
// launcher left can be told from another launcher's download and removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/http/client.hpp"
#include "core/locked_temporary.hpp"
#include "core/result.hpp"
#include "desktop/plugins/updater/minisign.hpp"

namespace desktop {

// Each callback may be left empty. They run on the download's own threads, in this order:
// `started` once the answer's head has arrived, `chunk` per piece written, `finished` once the
// whole package is on disk.
struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)> chunk;
  std::function<void()> finished;
};

struct DownloadedPackage {
  core::LockedTemporary folder;  // the package goes with it
  std::filesystem::path file;    // inside `folder`
  Blake2bDigest prehash{};
  std::uint64_t size = 0;
};

struct DownloadOptions {
  // No limit on the whole download while bytes keep coming; a minute without a byte stops it.
  core::http::StallLimits limits;
  std::filesystem::path temp_parent;  // where the private folder is made; empty: the system's
                                      // temporary folder
};

// The self-update's download folders in `parent`, the system's temporary folder when it is empty.
core::TemporaryItems update_download_folders(const std::filesystem::path& parent = {});

// Follows up to 10 redirects; any answer but 2xx fails with the status text. On failure nothing
// is left on disk. Removes the leftovers of killed downloads first. The folder counts among
// `in_use` until the package is dropped.
core::Result<DownloadedPackage> download_package(const std::string& url, const DownloadObserver& observer,
                                                 core::TemporariesInUse& in_use, const DownloadOptions& options = {});

// Removes, in `parent` (the system's temporary folder when empty), the download folders that
// launchers killed during a self-update left: of our naming, of this user, unlocked, holding
// something. Failures are ignored.
inline void remove_update_download_leftovers(const std::filesystem::path& parent = {}) {
  update_download_folders(parent).remove_leftovers();
}

}  // namespace desktop
