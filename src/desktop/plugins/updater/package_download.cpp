/*
 * Streams a self-update package from an address into a file named "package" inside a new private
 * temporary folder, hashing, counting and reporting each piece as it is written. download_package
 * first removes leftovers of killed downloads, then makes the folder through the TemporaryItems
 * that update_download_folders describes, and opens the file inside it. It hands stream_to_worker
 * two callbacks: one judges the answer's head, the other writes, hashes and reports each piece.
 * Failures seen inside the callbacks are kept in captured locals and reported after streaming: a
 * refused status first, then a write error, then the transport's own error.
 */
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

core::TemporaryItems update_download_folders(const fs::path& parent) {
  return {.folder = parent, .naming = {.mark = "rozavudi-launcher-update-"}, .kind = core::TemporaryKind::folder};
}

core::Result<DownloadedPackage> download_package(const std::string& url, const DownloadObserver& observer,
                                                 core::TemporariesInUse& in_use, const DownloadOptions& options) {
  const core::TemporaryItems folders = update_download_folders(options.temp_parent);
  // Leftovers are removed before a new folder is made, so the folders of killed downloads do not
  // pile up in the parent.
  folders.remove_leftovers();
  auto folder = folders.make(in_use);
  if (!folder) return core::fail("Could not create a temporary folder: " + folder.error() + ".");
  const fs::path file = folder->path() / "package";
  // O_EXCL and O_NOFOLLOW make the open fail rather than reuse or follow anything already named
  // "package", and opening relative to the folder's descriptor keeps the file in the folder that
  // was just made.
  core::UniqueFd fd(::openat(folder->fd(), "package", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return core::fail("Could not save the launcher update: " + core::system_error_sentence(errno));

  auto client = core::http::Client::create({.follow_redirects = true, .stall_limits = options.limits});
  if (!client) return core::fail("Could not download the launcher update: " + client.error().text);
  const core::http::Request request{.address = url, .headers = {{"accept", "application/octet-stream"}}};

  std::optional<core::http::ResponseHead> refused;  // an answer that is not the package
  std::optional<std::uint64_t> total;
  // A head outside 200–299, such as a 404, is kept in `refused` and answered with false, and its
  // status text then becomes the error ahead of the transport's own.
  const auto on_head = [&](const core::http::ResponseHead& head) {
    if (head.status < 200 || head.status > 299) {
      refused = head;
      return false;
    }
    // `total` stays empty when the answer gives no length, and the same value goes to both
    // `started` and every `chunk` report.
    total = head.content_length;
    if (observer.started) observer.started(total);
    return true;
  };

  Blake2bHasher hasher;
  std::uint64_t size = 0;
  int write_error = 0;
  const auto consume = [&](std::string_view piece) {
    // errno is saved at once, before the hasher or the observer could change it, and the saved
    // error is reported in place of the transport's.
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
    return core::fail("Could not save the launcher update: " + core::system_error_sentence(write_error));
  if (!streamed) return core::fail("Could not download the launcher update: " + streamed.error().text);
  // close is checked because a write error can surface only there, and `finished` is reported only
  // after the file is closed.
  if (fd.close() != 0) return core::fail("Could not save the launcher update: " + core::system_error_sentence(errno));
  if (observer.finished) observer.finished();
  return DownloadedPackage{std::move(*folder), file, hasher.finish(), size};
}

}  // namespace desktop
