// The parts of the install pipeline that need no network: names, kinds, redirects, the download
// file and placement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "install_support.hpp"
#include "library/install/download_file.hpp"
#include "library/install/game_download.hpp"
#include "library/install/install_pipeline.hpp"
#include "library/install/package_kinds.hpp"
#include "library/install/placement.hpp"
#include "support/fake_host.hpp"
#include "support/file_facts.hpp"

using namespace core;
using namespace library;

namespace {

namespace fs = std::filesystem;

// $HOME for one test, back as it was afterwards.
class HomeFolder {
 public:
  explicit HomeFolder(const fs::path& home) {
    if (const char* value = std::getenv("HOME")) previous_ = value;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeFolder() {
    if (previous_) ::setenv("HOME", previous_->c_str(), 1);
    else ::unsetenv("HOME");
  }
  HomeFolder(const HomeFolder&) = delete;
  HomeFolder& operator=(const HomeFolder&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Each row pairs a file name with the asset name expected back, and nullopt means the name is
// refused. Trailing slashes and "." are dropped before the last component is taken ("a//b///"
// gives "b"). A backslash is an ordinary character. A leading ".." is dropped, but a final ".."
// refuses the name. A 200-character component passes while 201 fails. The NUL row is built with an
// explicit length of 9 so the literal is not cut short at the NUL.
TEST(ReleaseAssetName, TakesTheLastComponent) {
  struct Row {
    std::string file_name;
    std::optional<std::string> asset;
  };
  const Row rows[] = {
      {"builds/mac/Game-1.2.dmg", "Game-1.2.dmg"},
      {"Game.deb", "Game.deb"},
      {"a//b///", "b"},
      {"a/b/.", "b"},
      {"./Game.deb", "Game.deb"},
      {"a\\b.deb", "a\\b.deb"},
      {"../Game.deb", "Game.deb"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"..", std::nullopt},
      {"dir/" + std::string(200, 'n'), std::string(200, 'n')},
      {std::string(201, 'n'), std::nullopt},
      {std::string("Game\0.deb", 9), std::nullopt},
  };
  // The streamed file name shows which row failed, since EXPECT_EQ alone prints only the two
  // optionals.
  for (const Row& row : rows) EXPECT_EQ(release_asset_name(row.file_name), row.asset) << "file name: " << row.file_name;
}

// Kinds match exactly: a change of case ("DMG"), a trailing space ("appimage ") or the empty
// string makes a kind unknown. Linux admits appimage and deb, and macOS admits dmg. nsis and inno
// are known kinds, yet both systems refuse them.
TEST(PackageKinds, EachSystemAdmitsItsOwn) {
  using library::admits_package_kind;
  for (const char* kind : {"nsis", "inno", "appimage", "dmg", "deb"}) EXPECT_TRUE(library::is_known_package_kind(kind));
  for (const char* kind : {"DMG", "rpm", "", "appimage "}) EXPECT_FALSE(library::is_known_package_kind(kind));
  EXPECT_TRUE(admits_package_kind(TargetSystem::linux, "appimage"));
  EXPECT_TRUE(admits_package_kind(TargetSystem::linux, "deb"));
  EXPECT_FALSE(admits_package_kind(TargetSystem::linux, "dmg"));
  EXPECT_TRUE(admits_package_kind(TargetSystem::macos, "dmg"));
  for (const char* kind : {"appimage", "deb", "nsis", "inno"}) EXPECT_FALSE(admits_package_kind(TargetSystem::macos, kind));
  for (const char* kind : {"nsis", "inno"}) EXPECT_FALSE(admits_package_kind(TargetSystem::linux, kind));
}

// Each row folds the result into one string, either the key or the error text. With no package the
// key is the system's default. An admitted package adds a "-<kind>" suffix. An unknown or refused
// package (deb on macOS) gives "Unknown package kind <kind>.", so the empty kind reads "Unknown
// package kind .".
TEST(PackageKinds, ThePlatformKeyFollowsTheSystemAndThePackage) {
  struct Row {
    TargetSystem system;
    std::optional<std::string> package;
    std::string outcome;
  };
  const Row rows[] = {
      {TargetSystem::linux, std::nullopt, "linux-x86_64"},
      {TargetSystem::linux, "deb", "linux-x86_64-deb"},
      {TargetSystem::linux, "rpm", "Unknown package kind rpm."},
      {TargetSystem::linux, "", "Unknown package kind ."},
      {TargetSystem::macos, std::nullopt, "macos-universal"},
      {TargetSystem::macos, "deb", "Unknown package kind deb."},
  };
  for (const Row& row : rows) {
    const auto key = library::account_platform_key(row.system, row.package);
    // value_or labels the row when the package is nullopt, since an empty optional has nothing to
    // stream.
    EXPECT_EQ(key ? *key : key.error(), row.outcome) << row.package.value_or("(none)");
  }
}

// A relative location resolves against the request address: a leading slash replaces the whole
// path, a bare name replaces only the last segment ("x?sig=1" takes the place of "linux-x86_64"),
// and "//host" keeps https. cdn.downloads.example passes against the single listed host while
// evil.example fails. Plain http, user and password inside the address, and an unparsable address
// each fail with their own message.
TEST(ResolveRedirect, ReadsTheLocationAgainstTheRequestAndChecksTheHost) {
  static constexpr std::array<std::string_view, 1> hosts = {"downloads.example"};
  const Url base = *parse_absolute_url("https://downloads.example/account/launcher/download/g/linux-x86_64");
  struct Row {
    std::string location;
    std::string outcome;
  };
  const Row rows[] = {
      {"/files/g", "https://downloads.example/files/g"},
      {"x?sig=1", "https://downloads.example/account/launcher/download/g/x?sig=1"},
      {"https://cdn.downloads.example/g", "https://cdn.downloads.example/g"},
      {"//downloads.example/g", "https://downloads.example/g"},
      {"https://evil.example/g", "evil.example is not a Rozavudi host."},
      {"http://downloads.example/g", "Only https addresses are allowed."},
      {"https://u:p@downloads.example/g", "Addresses with embedded credentials are not allowed."},
      {"https://[::1", "The download redirect was not a valid address."},
  };
  for (const Row& row : rows) {
    const auto resolved = library::resolve_redirect(base, row.location, hosts);
    EXPECT_EQ(resolved ? resolved->text : resolved.error(), row.outcome) << "location: " << row.location;
  }
}

// The part file is hidden and sits in the target's own folder, named after the target with a
// marked random suffix. It stays locked until commit. Because "Game.deb" already exists, commit
// picks the numbered name "Game (1).deb" instead of overwriting, and returns that path.
TEST(DownloadFile, WritesBesideTheTargetLockedAndOnCommitKeepsWhatHasTheName) {
  core::TemporariesInUse in_use;
  const TempDir dir({"Game.deb"});
  auto file = DownloadFile::create({dir.path(), "Game.deb"}, in_use);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->path().parent_path(), dir.path());
  EXPECT_TRUE(file->path().filename().string().starts_with(".Game.deb.rozavudi-launcher-")) << file->path();
  EXPECT_TRUE(file->path().filename().string().ends_with(".part")) << file->path();
  // The lock's descriptor and the writer's: neither reaches a program that the launcher starts.
  const std::vector<OpenDescriptor> open = descriptors_on(file->path());
  // Exactly two descriptors refer to the part file. Both must be close-on-exec so a program
  // started later cannot inherit the lock or the writer.
  EXPECT_EQ(open.size(), 2u);
  for (const OpenDescriptor& descriptor : open) EXPECT_TRUE(descriptor.close_on_exec) << descriptor.number;
  ASSERT_TRUE(file->write("new "));
  ASSERT_TRUE(file->write("bytes"));
  ASSERT_TRUE(file->finish());
  // Locked from its making until it has its final name, the write's end included.
  EXPECT_FALSE(lockable(file->path()));
  EXPECT_EQ(dir.read("Game.deb"), "Game.deb");
  const auto committed = file->commit();
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_EQ(*committed, dir / "Game (1).deb");
  EXPECT_EQ(dir.read("Game (1).deb"), "new bytes");
  EXPECT_EQ(dir.read("Game.deb"), "Game.deb") << "the file that had the name is the player's";
  // Only the two finished files remain; the part file's name is gone once commit has run.
  EXPECT_EQ(tree_of(dir.path()), (std::vector<std::string>{"Game (1).deb", "Game.deb"}));
}

// Creating a download first removes marked part files left in its folder. The rows show a name
// goes only when it is hidden, has a name before the mark, has exactly six characters after it
// ("k1LLe" survives) and ends exactly in ".part". The running download's file carries the mark
// too, so its survival below depends on it still being open, not on its name.
TEST(DownloadFile, APackageDownloadFirstRemovesThePartFilesThatKilledDownloadsLeft) {
  core::TemporariesInUse in_use;
  const TempDir dir;
  auto running = DownloadFile::create({dir.path(), "Other.deb"}, in_use);
  ASSERT_TRUE(running) << running.error();
  // Writing data lets the survivor check compare contents, not just whether the file exists.
  ASSERT_TRUE(running->write("a quarter"));
  struct Row {
    std::string name;
    bool removed;
  };
  const Row rows[] = {
      {".Game.deb.rozavudi-launcher-k1LLed.part", true},
      {".long-reign_0.7.2_amd64.deb.rozavudi-launcher-a1b2c3.part", true},
      {".a.rozavudi-launcher-000000.part", true},
      // Without our mark a name is the player's or another program's, however it looks: the
      // shape of an earlier launcher's part files among them.
      {".Game.deb.k1LLed.part", false},
      {".notes.backup.part", false},
      {".thesis.draft1.part", false},
      {".photos.tar.2024ab.part", false},
      {"Game.deb.rozavudi-launcher-k1LLed.part", false},  // not hidden
      {".rozavudi-launcher-k1LLed.part", false},          // named after nothing
      {".Game.deb.rozavudi-launcher-k1LLe.part", false},
      {".Game.deb.rozavudi-launcher-k1LLed.partial", false},
      {".Game.deb.rozavudi-k1LLed.part", false},
      {"Game.deb", false},
      {"Game.deb.part", false},
  };
  // Every candidate gets the same contents, so only its name decides whether the sweep removes it.
  for (const Row& row : rows) dir.write(row.name, "left");

  auto next = DownloadFile::create({dir.path(), "Game.deb"}, in_use);
  ASSERT_TRUE(next) << next.error();

  for (const Row& row : rows) EXPECT_EQ(fs::exists(dir / row.name), !row.removed) << row.name;
  EXPECT_EQ(read_file_bytes(running->path()), "a quarter") << "a download under way is no leftover";
  EXPECT_TRUE(fs::exists(next->path()));
}

// remove_all on the shared TemporariesInUse is the exit path. It deletes the files of every
// registered download: the part file beside its target and the staged file with its folder.
// Afterwards write and finish on the live objects still succeed, but commit fails, so nothing
// turns up in the downloads folder.
TEST(DownloadFile, TheExitTakesTheFileOfADownloadUnderWay) {
  core::TemporariesInUse in_use;
  const TempDir downloads, temporary;
  auto part = DownloadFile::create({downloads.path(), "Game.deb"}, in_use);
  // A nullopt target folder selects staging: the file goes into a new folder under the given
  // temporary directory.
  auto staged = DownloadFile::create({std::nullopt, "Game.AppImage", temporary.path()}, in_use);
  ASSERT_TRUE(part && staged);
  ASSERT_TRUE(part->write("a quarter"));
  ASSERT_TRUE(staged->write("a quarter"));

  in_use.remove_all();
  EXPECT_EQ(tree_of(downloads.path()), std::vector<std::string>{});
  EXPECT_EQ(tree_of(temporary.path()), std::vector<std::string>{});
  // The download may go on writing until the process ends; nothing of it lands.
  EXPECT_TRUE(part->write("more"));
  EXPECT_TRUE(part->finish());
  EXPECT_FALSE(part->commit());
  EXPECT_EQ(tree_of(downloads.path()), std::vector<std::string>{});
}

// Messages have the form "<step>: <folder>: <system error text>". A folder under HOME is written
// as "~/...", and any other folder in full.
TEST(DownloadFile, ItsSentencesNameTheFolderFromTheHomeFolder) {
  core::TemporariesInUse in_use;
  const TempDir home;
  const HomeFolder in_home(home.path());

  // A regular file named Downloads blocks directory creation. The size check only requires some
  // error text after the prefix, whatever its wording.
  home.write("Downloads", "a file where the folder should be");
  const auto blocked = DownloadFile::create({home / "Downloads", "Game.deb"}, in_use);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Could not create the download directory: ~/Downloads: ")) << blocked.error();
  EXPECT_GT(blocked.error().size(), std::string("Could not create the download directory: ~/Downloads: ").size());

  // A write that the system refuses: past the largest file this process may write.
  fs::remove(home / "Downloads");
  auto file = DownloadFile::create({home / "Downloads", "Game.deb"}, in_use);
  ASSERT_TRUE(file) << file.error();
  // The soft file-size limit drops to 4 bytes and the hard limit is kept, so the 20-byte write is
  // refused as "File too large". SIGXFSZ is ignored first, because its default action ends the
  // process. Both settings are restored before any assertion, so a failing check cannot leave them
  // in place for later tests.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{4, limit.rlim_max};
  const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = file->write("more than four bytes");
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Could not write the download: ~/Downloads: File too large");

  // Outside the home folder, the folder is named in full.
  const TempDir temporary;
  // temporary/missing does not exist and is not created here, which produces the full-path form
  // with ENOENT's text.
  const auto unstaged = DownloadFile::create({std::nullopt, "Game.AppImage", temporary / "missing"}, in_use);
  ASSERT_FALSE(unstaged);
  EXPECT_EQ(unstaged.error(), "Could not create the download directory: " + (temporary / "missing").string() +
                                  ": No such file or directory");
}

// Destroying a DownloadFile without a commit removes its part file. The earlier Game.deb keeps its
// contents.
TEST(DownloadFile, DroppingItLeavesNothing) {
  core::TemporariesInUse in_use;
  const TempDir dir({"Game.deb"});
  {
    auto file = DownloadFile::create({dir.path(), "Game.deb"}, in_use);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("partial"));
  }
  EXPECT_EQ(tree_of(dir.path()), std::vector<std::string>{"Game.deb"});
  EXPECT_EQ(dir.read("Game.deb"), "Game.deb");
}

// Missing parent folders are created ("new/folder"). A path through a regular file ("file/sub")
// fails with the directory message. discard removes the part file, so only the made folder is left
// to check.
TEST(DownloadFile, MakesTheFolderAndReportsWhatItCannotMake) {
  core::TemporariesInUse in_use;
  const TempDir dir({"file"});
  auto made = DownloadFile::create({dir / "new/folder", "G.deb"}, in_use);
  ASSERT_TRUE(made) << made.error();
  made->discard();
  EXPECT_TRUE(fs::is_directory(dir / "new/folder"));
  const auto blocked = DownloadFile::create({dir / "file/sub", "G.deb"}, in_use);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Could not create the download directory: ")) << blocked.error();
}

// Staging makes a fresh folder with mode 0700 under the temporary directory and keeps the
// requested file name inside it. commit returns the staged path unmoved. Each download gets its
// own folder. The second create's cleanup must spare the first download's folder while it is open,
// and discard later removes that folder along with its file.
TEST(DownloadFile, StagesInAFreshLockedFolderRemovedWithIt) {
  core::TemporariesInUse in_use;
  const TempDir temporary;
  auto file = DownloadFile::create({std::nullopt, "Game.AppImage", temporary.path()}, in_use);
  ASSERT_TRUE(file) << file.error();
  const fs::path folder = file->path().parent_path();
  EXPECT_EQ(folder.parent_path(), temporary.path());
  EXPECT_TRUE(folder.filename().string().starts_with("rozavudi-launcher-downloads-")) << folder;
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(file->path().filename(), "Game.AppImage");
  EXPECT_EQ(file->commit(), file->path()) << "a staged file is placed from where it is";
  ASSERT_TRUE(file->write("part of a game"));
  // The next download cleans up before it stages: a download in progress is no leftover.
  auto second = DownloadFile::create({std::nullopt, "Game.AppImage", temporary.path()}, in_use);
  ASSERT_TRUE(second);
  EXPECT_NE(second->path().parent_path(), folder);  // one folder per download
  EXPECT_EQ(read_file_bytes(file->path()), "part of a game");
  file->discard();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(second->path()));
}

// The staged file is copied to the product's fixed path under the root, with the folder created
// and mode 0755. In the second round, a leftover ".part" that is a symlink is replaced rather than
// followed. The link's target still reads "untouched", and no .part file remains afterwards.
TEST(PlaceAppImage, PutsTheGameAtItsPathExecutable) {
  auto host = make_fake_host();
  const TempDir staging;
  const TempDir root;
  const fs::path staged = staging.write("LongReign.AppImage", "version one");
  ASSERT_TRUE(place_appimage(*host, staged, root.path(), "vadu-zodid-desktop"));
  EXPECT_EQ(root.read("LongReign/LongReign.AppImage"), "version one");
  EXPECT_EQ(mode_of(root / "LongReign/LongReign.AppImage"), 0755u);
  EXPECT_EQ(tree_of(root.path()), (std::vector<std::string>{"LongReign", "LongReign/LongReign.AppImage"}));

  // A part file left by an earlier failure, even a link, is replaced, not written through.
  const fs::path victim = staging.write("victim", "untouched");
  fs::create_symlink(victim, root / "LongReign/LongReign.AppImage.part");
  const fs::path newer = staging.write("new.AppImage", "version two");
  ASSERT_TRUE(place_appimage(*host, newer, root.path(), "vadu-zodid-desktop"));
  EXPECT_EQ(root.read("LongReign/LongReign.AppImage"), "version two");
  EXPECT_EQ(read_file_bytes(victim), "untouched");
  EXPECT_EQ(tree_of(root.path()), (std::vector<std::string>{"LongReign", "LongReign/LongReign.AppImage"}));
}

// Each failure names its step and leaves the earlier game's contents as they were. A missing
// source gives "Could not place the game". A file where the game folder belongs gives "Could not
// create the install folder". A non-empty directory at the executable's path fails at the last
// step. A product with no known path is refused outright.
TEST(PlaceAppImage, AFailedPlacementLeavesTheEarlierGameAlone) {
  auto host = make_fake_host();
  const TempDir staging;
  const TempDir root({"BoardroomGambit/BoardroomGambit.AppImage"});
  const auto missing = place_appimage(*host, staging / "missing", root.path(), "boardroom-gambit");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Could not place the game: ")) << missing.error();
  EXPECT_EQ(root.read("BoardroomGambit/BoardroomGambit.AppImage"), "BoardroomGambit/BoardroomGambit.AppImage");

  const TempDir blocked_root({"TowerField"});  // a file where the game's folder belongs
  const auto no_folder = place_appimage(*host, staging.write("t", "x"), blocked_root.path(), "tower-field");
  ASSERT_FALSE(no_folder);
  EXPECT_TRUE(no_folder.error().starts_with("Could not create the install folder: ")) << no_folder.error();

  const TempDir folder_root;
  fs::create_directories(folder_root / "TowerField/TowerField.AppImage/inside");  // a folder in the game's place
  const auto no_rename = place_appimage(*host, staging.write("t2", "x"), folder_root.path(), "tower-field");
  ASSERT_FALSE(no_rename);
  EXPECT_TRUE(no_rename.error().starts_with("Could not finish placing the game: ")) << no_rename.error();

  EXPECT_EQ(place_appimage(*host, staging.write("q", "x"), root.path(), "qhr").error(),
            "Automatic installation is not configured for this product.");
}

// Lookup is by exact product id, so "Tower-field" differs from "tower-field" by its capital and
// finds nothing.
TEST(LinuxAppImageRelative, KnowsThreeGames) {
  EXPECT_EQ(library::linux_appimage_relative("boardroom-gambit"), "BoardroomGambit/BoardroomGambit.AppImage");
  EXPECT_EQ(library::linux_appimage_relative("vadu-zodid-desktop"), "LongReign/LongReign.AppImage");
  EXPECT_EQ(library::linux_appimage_relative("tower-field"), "TowerField/TowerField.AppImage");
  EXPECT_EQ(library::linux_appimage_relative("Tower-field"), std::nullopt);
  EXPECT_EQ(library::linux_appimage_relative("qhr"), std::nullopt);
}

// A bare file name has an empty parent path, and show_in_folder reports that as an error.
TEST(ShowInFolder, NeedsAFolder) { EXPECT_EQ(show_in_folder("Game.deb").error(), "The download has no folder."); }

}  // namespace
