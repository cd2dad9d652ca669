// Downloading a self-update package into a private temporary folder, with a report per piece,
// while hashing it the way minisign prehashes a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/http/client.hpp"
#include "core/result.hpp"
#include "desktop/plugins/updater/minisign.hpp"

namespace desktop {

// A folder only its owner can enter (mkdtemp), in the system's temporary folder; removed with
// everything in it when its owner goes.
class PrivateFolder {
 public:
  // In `parent`, or in the system's temporary folder when `parent` is empty.
  static core::Result<PrivateFolder> create(const std::filesystem::path& parent = {});
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Each callback may be left empty. They run on the download's own threads, in this order:
// `started` once the answer's head has arrived, `chunk` per piece written, `finished` once the
// whole package is on disk.
struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)> chunk;
  std::function<void()> finished;
};

struct DownloadedPackage {
  PrivateFolder folder;        // the package goes with it
  std::filesystem::path file;  // inside `folder`
  Blake2bDigest prehash{};
  std::uint64_t size = 0;
};

struct DownloadOptions {
  // No limit on the whole download while bytes keep coming; a minute without a byte stops it.
  core::http::StallLimits limits;
  std::filesystem::path temp_parent;  // where the private folder is made; empty: the system's
};

// Follows up to 10 redirects; any answer but 2xx fails with the status text. On failure nothing
// is left on disk.
core::Result<DownloadedPackage> download_package(const std::string& url, const DownloadObserver& observer,
                                                 const DownloadOptions& options = {});

}  // namespace desktop
