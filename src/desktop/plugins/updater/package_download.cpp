#include "desktop/plugins/updater/package_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/http/client.hpp"
#include "core/http/stream_to_worker.hpp"
#include "core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace desktop {

namespace {

const core::TemporaryNaming folder_naming{"rozavudi-launcher-update-", ""};

fs::path parent_or_temporary(const fs::path& parent) { return parent.empty() ? core::temporary_folder() : parent; }

}  // namespace

void remove_update_download_leftovers(const fs::path& parent) {
  core::remove_unlocked_leftovers(parent_or_temporary(parent), core::TemporaryKind::folder, folder_naming);
}

core::Result<DownloadedPackage> download_package(const std::string& url, const DownloadObserver& observer,
                                                 const DownloadOptions& options) {
  const fs::path parent = parent_or_temporary(options.temp_parent);
  remove_update_download_leftovers(parent);
  auto folder = core::LockedTemporary::create(parent, folder_naming, core::TemporaryKind::folder);
  if (!folder) return core::fail("Could not create a temporary folder: " + folder.error() + ".");
  const fs::path file = folder->path() / "package";
  core::UniqueFd fd(::openat(folder->fd(), "package", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return core::fail("Could not save the launcher update: " + core::system_error_text(errno) + ".");

  auto client = core::http::Client::create({.follow_redirects = true, .stall_limits = options.limits});
  if (!client) return core::fail("Could not download the launcher update: " + client.error().text);
  const core::http::Request request{.address = url, .headers = {{"accept", "application/octet-stream"}}};

  std::optional<core::http::ResponseHead> refused;  // an answer that is not the package
  std::optional<std::uint64_t> total;
  const auto on_head = [&](const core::http::ResponseHead& head) {
    if (head.status < 200 || head.status > 299) {
      refused = head;
      return false;
    }
    total = head.content_length;
    if (observer.started) observer.started(total);
    return true;
  };

  Blake2bHasher hasher;
  std::uint64_t size = 0;
  int write_error = 0;
  const auto consume = [&](std::string_view piece) {
    if (!core::write_all(fd.get(), piece)) {
      write_error = errno;
      return false;
    }
    hasher.update(piece);
    size += piece.size();
    if (observer.chunk) observer.chunk(piece.size(), total);
    return true;
  };

  const auto streamed = core::http::stream_to_worker(*client, request, on_head, consume);
  if (refused) return core::fail("Could not download the launcher update: " + core::http::status_error_text(*refused));
  if (write_error != 0)
    return core::fail("Could not save the launcher update: " + core::system_error_text(write_error) + ".");
  if (!streamed) return core::fail("Could not download the launcher update: " + streamed.error().text);
  if (fd.close() != 0) return core::fail("Could not save the launcher update: " + core::system_error_text(errno) + ".");
  if (observer.finished) observer.finished();
  return DownloadedPackage{std::move(*folder), file, hasher.finish(), size};
}

}  // namespace desktop
