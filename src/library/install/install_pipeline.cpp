/*
 * Runs one install from request to result. It checks the product id, the package kind, the
 * expected digest and the asset name, then downloads either into a private staging folder
 * (AppImage) or into the desktop's downloads folder (any other package). It then compares digests.
 * A mismatch discards the file before anything is placed. On a match, an AppImage is placed into
 * the install root and its staged copy removed, while a package is given a free name in Downloads
 * and shown.
 */
#include "library/install/install_pipeline.hpp"

#include <algorithm>

#include "core/e2e_log.hpp"
#include "core/text.hpp"
#include "desktop/downloads_dir.hpp"
#include "desktop/path_locks.hpp"
#include "library/folders/safe_join.hpp"
#include "library/install/package_kinds.hpp"
#include "library/install/placement.hpp"
#include "library/install/versions.hpp"

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr std::size_t max_asset_name = 200;

bool is_hex_digit(char c) { return core::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Blanks around the digest are trimmed and either case is accepted; case is evened out only at the
// comparison in install_artifact. A 64-digit upper-case digest with a trailing newline passes.
std::optional<std::string_view> expected_digest(std::string_view sha256) {
  const std::string_view trimmed = core::trim_unicode(sha256);
  if (trimmed.size() != 64 || !std::ranges::all_of(trimmed, is_hex_digit)) return std::nullopt;
  return trimmed;
}

void log_finished(std::string_view product_id, std::string_view kind, bool ok) {
  core::e2e_log("installer finished product=" + std::string(product_id) + " kind=" + std::string(kind) +
                " ok=" + (ok ? "true" : "false"));
}

// A disk image or package stays in the downloads folder, which is shown. A file of the same name
// there is the player's and stays too: the new one takes the next free name beside it.
core::Result<InstallResult> finish_package(desktop::Host& app, DownloadedGame downloaded,
                                           const InstallArtifact& artifact) {
  // The rename runs on the blocking pool, like every other file step here.
  auto committed = app.runtime().blocking([&] { return downloaded.file.commit(); });
  if (!committed) return core::fail("Could not finish the download: " + committed.error());
  const auto shown = show_in_folder(*committed);
  // The outcome is logged before TRY_VOID returns, so a failed show is logged with ok=false too.
  log_finished(artifact.product_id, artifact.kind, shown.has_value());
  TRY_VOID(shown);
  return InstallResult{artifact.version, "", "opened"};
}

core::Result<InstallResult> finish_appimage(desktop::Host& app, DownloadedGame downloaded, const fs::path& root,
                                            const InstallArtifact& artifact, std::string_view relative,
                                            std::string action) {
  // The AppImage is placed from its staged path, then the staging folder is discarded whether
  // placing worked or not.
  const auto placed = place_appimage(app, downloaded.file.path(), root, artifact.product_id);
  log_finished(artifact.product_id, artifact.kind, placed.has_value());
  static_cast<void>(app.runtime().blocking([&] { downloaded.file.discard(); }));
  TRY_VOID(placed);
  // The executable's relative path is checked against the root only after placing, and its absence
  // fails the install.
  if (!safe_join(root, relative)) return core::fail("The installer finished but the game executable was not found.");
  return InstallResult{artifact.version, std::string(relative), std::move(action)};
}

}  // namespace

core::Json to_json(const InstallResult& result) {
  return core::Json{{"version", result.version}, {"executable", result.executable}, {"action", result.action}};
}

// Walks the "/"-separated parts, skipping empty ones and ".". The test start <= size also visits
// the empty part after a trailing slash. For "a/./b/", the parts are "a", ".", "b" and "", so the
// result is "b". For "/" or "", no part counts and the result is none.
std::optional<std::string> release_asset_name(std::string_view file_name) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start <= file_name.size()) {
    const std::size_t slash = std::min(file_name.find('/', start), file_name.size());
    const std::string_view part = file_name.substr(start, slash - start);
    if (!part.empty() && part != ".") last = part;
    start = slash + 1;
  }
  // ".." is refused only as the last part: "../x" gives "x".
  if (!last || *last == ".." || last->size() > max_asset_name) return std::nullopt;
  // A NUL would end the name early at the system call: the file would get another name.
  if (last->find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(*last);
}

core::Result<InstallResult> install_artifact(desktop::Host& app, const fs::path& root, const DownloadSource& source,
                                             const InstallArtifact& artifact,
                                             const std::optional<std::string>& installed_version,
                                             core::TargetSystem system) {
  const std::string& kind = artifact.kind;
  if (!core::is_valid_product_id(artifact.product_id)) return core::fail("Invalid product id.");
  if (!is_known_package_kind(kind))
    return core::fail("Automatic installation does not support the " + kind + " package format yet.");
  if (!admits_package_kind(system, kind)) {
    return core::fail("Automatic installation of the " + kind +
                      " package is not available on this system. Download the installer from the game's release page.");
  }
  const auto expected = expected_digest(artifact.sha256);
  if (!expected) return core::fail("The signed release manifest has no checksum for this download.");
  const auto asset = release_asset_name(artifact.file_name);
  if (!asset) return core::fail("The release asset name is invalid.");

  // Rejected before any download starts, after the shared checks.
  if (kind == "nsis" || kind == "inno") return core::fail("Windows installers can only run on Windows.");
  std::optional<std::string_view> relative;
  DownloadTarget target{std::nullopt, *asset};
  // The lock lives until this function returns, covering the download, the digest check and the
  // commit into Downloads.
  std::optional<desktop::PathLock> saving;
  if (kind == "appimage") {
    relative = linux_appimage_relative(artifact.product_id);
    if (!relative) return core::fail("Automatic installation is not configured for this product.");
  } else {
    // A package is left for the player: in the folder the desktop keeps downloads in, where it
    // lasts, never in a temporary folder that the machine or our own clean-up may empty.
    target.folder = desktop::downloads_dir();
    // The same file in Downloads is never written by two downloads at once.
    saving.emplace(desktop::lock_path(app, *target.folder / *asset));
  }

  DownloadedGame downloaded = TRY(download_to_file(app, artifact.product_id, source, target));
  // The downloaded digest is already lower-case hexadecimal, so only the expected one is lowered.
  if (core::to_lower_ascii(*expected) != downloaded.sha256) {
    static_cast<void>(app.runtime().blocking([&] { downloaded.file.discard(); }));
    core::e2e_log("checksum MISMATCH product=" + artifact.product_id);
    return core::fail("Download did not match the signed release manifest.");
  }
  core::e2e_log("checksum ok product=" + artifact.product_id + " kind=" + kind +
                " sha256=" + downloaded.sha256.substr(0, 12));
  std::string action = install_action(installed_version, artifact.version);

  if (kind == "appimage") return finish_appimage(app, std::move(downloaded), root, artifact, *relative, std::move(action));
  return finish_package(app, std::move(downloaded), artifact);
}

}  // namespace library
