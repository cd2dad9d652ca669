// What a launcher killed during a package download leaves in the player's downloads folder, and
// during a self-update's download in the temporary folder, and what the next start does with it,
// while another launcher's package download in the same downloads folder goes on and the
// player's own files there stay; what a launcher that the player quits mid-download leaves (nothing);
// and downloads on folders whose file system keeps no locks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "digest.hpp"
#include "download_valve.hpp"
#include "driven_launcher.hpp"
#include "support/fake_opener.hpp"
#include "support/file_facts.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "support/x11_display.hpp"
#include "test_keyed_launcher.hpp"
#include "tower_field_install.hpp"
#include "without_locks.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;
using standin::Reply;

const std::string storage(build_config::object_storage_host);

// The entry of `folder` whose name starts with `prefix` and that holds at least `bytes`.
std::optional<fs::path> entry_holding(const fs::path& folder, const std::string& prefix, std::uintmax_t bytes,
                                      const std::string& inside = "") {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    if (size_of(inside.empty() ? entry.path() : entry.path() / inside) >= bytes) return entry.path();
  }
  return std::nullopt;
}

// Saving a package of `name` from `path` on the download host.
Json package_install(const std::string& path, const std::string& name, const std::string& bytes) {
  return Json{{"productId", "tower-field"},  {"version", "1.0.0"}, {"url", standin::Server::url(storage, path)},
              {"sha256", sha256_hex(bytes)}, {"fileName", name},   {"kind", "deb"}};
}

// Hidden files of the player's own in the downloads folder, some shaped as part files of other
// programs or of an earlier launcher: no sweep may take them.
const std::vector<std::string> players_files = {
    ".notes.backup.part",                                 // the player's backup of notes
    ".thesis.draft1.part",                                // a draft
    ".photos.tar.2024ab.part",                            // part of an archive
    ".own_1.0.0_amd64.deb.a1B2c3.part",                   // the shape of an earlier launcher's part files
    ".rozavudi.notes.abcdef.part",                        // our name, not our mark
    ".own_1.0.0_amd64.deb.rozavudi-launcher-a1B2c.part",  // our mark, five random letters
    "own_1.0.0_amd64.deb.rozavudi-launcher-a1B2c3.part",  // our mark, not hidden
    ".rozavudi-launcher-a1B2c3.part",                     // our mark, named after nothing
    "own_1.0.0_amd64.deb.Xy12Ab.part",                    // a browser's part file
};

// The player's files, each holding its own name, in `folder`.
void write_players_files(const fs::path& folder) {
  for (const std::string& name : players_files) write_file_bytes(folder / name, name);
}

// The player's files that are no longer as they were.
std::vector<std::string> players_files_touched(const fs::path& folder) {
  std::vector<std::string> touched;
  for (const std::string& name : players_files) {
    std::error_code error;
    if (!fs::is_regular_file(folder / name, error) || read_file_bytes(folder / name) != name) touched.push_back(name);
  }
  return touched;
}

std::vector<std::string> with_players_files(std::vector<std::string> names) {
  names.insert(names.end(), players_files.begin(), players_files.end());
  std::ranges::sort(names);
  return names;
}

TEST(PackageLeftovers, TheNextStartRemovesTheKilledDownloadsPartFileAndAnotherLaunchersDownloadGoesOn) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string package = standin::generated_bytes(0, 4 * DownloadValve::piece);
  const std::string own = "own_1.0.0_amd64.deb", others = "other_1.0.0_amd64.deb";
  DownloadValve own_route, other_route;
  server.route(storage, "/own/" + own, Reply{.body = own_route.body(package)});
  server.route(storage, "/other/" + others, Reply{.body = other_route.body(package)});
  // Two launchers on home folders of their own whose folder settings name one downloads folder,
  // and whose file manager only takes note.
  const TempDir downloads, home, other_home, temporary, other_temporary;
  const FakeOpener file_manager;
  const std::map<std::string, std::string> environment{{"PATH", file_manager.path_variable()}};
  const std::map<std::string, std::string> settings{
      {"config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n"}};
  const std::string own_part = "." + own + ".", other_part = "." + others + ".";
  write_players_files(downloads.path());

  // The other launcher's download is under way, held after its first piece.
  DrivenLauncher other(other_home.path(), other_temporary.path(), environment, settings);
  ASSERT_NO_FATAL_FAILURE(other.connect());
  ASSERT_NO_FATAL_FAILURE(other.start_install(package_install("/other/" + others, others, package)));
  std::optional<fs::path> other_file;
  ASSERT_TRUE(wait_until(
      [&] { return (other_file = entry_holding(downloads.path(), other_part, DownloadValve::piece)).has_value(); }));

  // A download held after its first piece, and the launcher killed: its part file stays behind.
  std::optional<fs::path> left_behind;
  {
    DrivenLauncher killed(home.path(), temporary.path(), environment, settings);
    ASSERT_NO_FATAL_FAILURE(killed.connect());
    ASSERT_NO_FATAL_FAILURE(killed.start_install(package_install("/own/" + own, own, package)));
    ASSERT_TRUE(wait_until(
        [&] { return (left_behind = entry_holding(downloads.path(), own_part, DownloadValve::piece)).has_value(); }));
    killed.process().kill();
  }
  EXPECT_EQ(size_of(*left_behind), DownloadValve::piece);
  // A download that hears nothing for a minute stops: the other one gets a piece now and then.
  other_route.let_through(1);
  ASSERT_TRUE(wait_until([&] { return size_of(*other_file) == 2 * DownloadValve::piece; }));

  // The next start removes the part file; the other launcher's stays, and so it does when the
  // restarted launcher cleans up again before a package download of its own.
  DrivenLauncher restarted(home.path(), temporary.path(), environment, settings);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(*left_behind); }))
      << "the killed download's part file is still there after the next start";
  ASSERT_NO_FATAL_FAILURE(restarted.connect());
  ASSERT_NO_FATAL_FAILURE(restarted.start_install(package_install("/own/" + own, own, package)));
  ASSERT_TRUE(wait_until([&] { return entry_holding(downloads.path(), own_part, DownloadValve::piece).has_value(); }));
  EXPECT_EQ(size_of(*other_file), 2 * DownloadValve::piece) << "the other launcher's download was taken";
  // The download's clean-up is over once its part file holds a piece.
  EXPECT_EQ(players_files_touched(downloads.path()), std::vector<std::string>{}) << "a sweep took the player's files";

  // Both downloads end well: the packages under their names, and no part file.
  other_route.open();
  own_route.open();
  EXPECT_EQ(other.outcome(), "opened");
  EXPECT_EQ(restarted.outcome(), "opened");
  EXPECT_TRUE(read_file_bytes(downloads / others) == package);
  EXPECT_TRUE(read_file_bytes(downloads / own) == package);
  EXPECT_EQ(names_in(downloads.path()), with_players_files({others, own}));
  EXPECT_EQ(players_files_touched(downloads.path()), std::vector<std::string>{});
}

TEST(UpdateDownloadLeftovers, TheNextStartRemovesTheFolderOfAKilledUpdateDownload) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string package = standin::generated_bytes(3, 4 * DownloadValve::piece);
  DownloadValve route;
  // The signature is never read: the launcher is killed before it would verify the package.
  server.route(update_host, manifest_path, Reply::json(200, update_manifest("0.9.1", "unchecked", package_url)));
  server.route(update_host, package_path, Reply{.body = route.body(package)});
  const TempDir home, temporary;
  const std::string ours = "rozavudi-launcher-update-";

  std::optional<fs::path> left_behind;
  {
    DrivenLauncher killed(home.path(), temporary.path());
    ASSERT_NO_FATAL_FAILURE(killed.connect());
    ASSERT_NO_FATAL_FAILURE(
        killed.start("window.__ROZAVUDI__.plugin('updater', 'download_and_install', {event: 'update-e2e'})"));
    ASSERT_TRUE(wait_until([&] {
      return (left_behind = entry_holding(temporary.path(), ours, DownloadValve::piece, "package")).has_value();
    }));
    killed.process().kill();
  }
  EXPECT_EQ(size_of(*left_behind / "package"), DownloadValve::piece);

  DrivenLauncher restarted(home.path(), temporary.path());
  EXPECT_TRUE(wait_until([&] { return !fs::exists(*left_behind); }))
      << "the killed update's download folder is still there after the next start";
}

TEST(QuitMidDownload, TheLauncherRemovesWhatItHasUnderWayBeforeItEnds) {
  // A package download into the downloads folder, an AppImage staged in the temporary folder and
  // the self-update's download, each held after its first piece, when the player closes the
  // window.
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string bytes = standin::generated_bytes(5, 4 * DownloadValve::piece);
  const std::string package = "own_1.0.0_amd64.deb";
  DownloadValve package_route, appimage_route, update_route;
  server.route(storage, "/own/" + package, Reply{.body = package_route.body(bytes)});
  server.route(storage, "/own/TowerField.AppImage", Reply{.body = appimage_route.body(bytes)});
  server.route(update_host, manifest_path, Reply::json(200, update_manifest("0.9.1", "unchecked", package_url)));
  server.route(update_host, package_path, Reply{.body = update_route.body(bytes)});
  const TempDir downloads, home, temporary;
  write_players_files(downloads.path());
  const FakeOpener file_manager;
  const std::map<std::string, std::string> environment{{"PATH", file_manager.path_variable()}};
  const std::map<std::string, std::string> settings{
      {"config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n"}};

  DrivenLauncher launcher(home.path(), temporary.path(), environment, settings);
  ASSERT_NO_FATAL_FAILURE(launcher.connect());
  ASSERT_NO_FATAL_FAILURE(launcher.start_install(package_install("/own/" + package, package, bytes)));
  ASSERT_NO_FATAL_FAILURE(launcher.start_install(tower_field_appimage_install("/own/TowerField.AppImage", bytes)));
  ASSERT_NO_FATAL_FAILURE(
      launcher.start("window.__ROZAVUDI__.plugin('updater', 'download_and_install', {event: 'update-e2e'})"));
  std::optional<fs::path> part_file, staging_folder, update_folder;
  ASSERT_TRUE(wait_until([&] {
    part_file = entry_holding(downloads.path(), "." + package + ".", DownloadValve::piece);
    staging_folder =
        entry_holding(temporary.path(), "rozavudi-launcher-downloads-", DownloadValve::piece, "TowerField.AppImage");
    update_folder = entry_holding(temporary.path(), "rozavudi-launcher-update-", DownloadValve::piece, "package");
    return part_file && staging_folder && update_folder;
  }));

  ASSERT_TRUE(close_window_titled("Rozavudi"));
  ASSERT_EQ(launcher.process().wait(std::chrono::seconds(30)), 0) << launcher.process().standard_error();
  EXPECT_EQ(names_in(downloads.path()), with_players_files({})) << "the part file outlived the launcher";
  EXPECT_EQ(names_in(temporary.path()), std::vector<std::string>{})
      << "the staging or the update's download folder outlived the launcher";
  EXPECT_EQ(players_files_touched(downloads.path()), std::vector<std::string>{});
}

TEST(FoldersWithoutLocks, DownloadsAndInstallsWhereTheFileSystemRefusesLocks) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  const std::string bytes = standin::generated_bytes(9, 2 * DownloadValve::piece);
  const std::string package = "own_1.0.0_amd64.deb";
  server.route(storage, "/own/" + package, Reply{.body = standin::Body::text(bytes)});
  server.route(storage, "/own/TowerField.AppImage", Reply{.body = standin::Body::text(bytes)});
  // NFS refuses an exclusive lock on what is not open for writing, a folder among them; other
  // file systems refuse every lock.
  for (const std::string error : {"EBADF", "ENOLCK", "EOPNOTSUPP"}) {
    const TempDir downloads, home, temporary;
    const FakeOpener file_manager;
    const std::map<std::string, std::string> settings{
        {"config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n"}};
    DrivenLauncher launcher(
        home.path(), temporary.path(),
        without_locks(error, {downloads.path(), temporary.path()}, {{"PATH", file_manager.path_variable()}}), settings);
    ASSERT_NO_FATAL_FAILURE(launcher.connect());
    ASSERT_NO_FATAL_FAILURE(launcher.start_install(tower_field_appimage_install("/own/TowerField.AppImage", bytes)));
    EXPECT_EQ(launcher.outcome(), "install") << error;
    EXPECT_TRUE(read_file_bytes(launcher.process().data_dir() / "products/TowerField/TowerField.AppImage") == bytes)
        << error;
    ASSERT_NO_FATAL_FAILURE(launcher.start_install(package_install("/own/" + package, package, bytes)));
    EXPECT_EQ(launcher.outcome(), "opened") << error;
    EXPECT_TRUE(read_file_bytes(downloads / package) == bytes) << error;
    EXPECT_EQ(names_in(downloads.path()), std::vector<std::string>{package}) << error;
    EXPECT_EQ(names_in(temporary.path()), std::vector<std::string>{}) << error;
  }
}

}  // namespace
