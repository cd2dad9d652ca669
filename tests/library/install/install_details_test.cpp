// Folder size, free space, last-played times and the install details built from them.
#include "library/install/install_details.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "library/folders/folder_size.hpp"
#include "library/folders/free_space.hpp"
#include "library/play/played.hpp"
#include "support/fake_host.hpp"

using namespace core;
using namespace library;

namespace {

namespace fs = std::filesystem;

// Fills a file of the given size with one repeated byte, so every size below is an exact byte
// count.
void write_bytes(const TempDir& dir, std::string_view relative, std::size_t size) {
  dir.write(relative, std::string(size, 'x'));
}

// Only the three regular files count: 1000 + 200 + 30 = 1230. The file link, the folder link, the
// loop back into the tree and the dangling link add nothing, and the empty folder adds zero.
TEST(DirSize, AddsFilesWithoutFollowingLinks) {
  const TempDir tree;
  write_bytes(tree, "game.AppImage", 1000);
  write_bytes(tree, "data/level1.pak", 200);
  write_bytes(tree, "data/deep/a/b/c/d/e/save.dat", 30);
  fs::create_directories(tree / "empty");
  const TempDir elsewhere;
  write_bytes(elsewhere, "huge.bin", 1'000'000);
  fs::create_symlink(elsewhere / "huge.bin", tree / "data/huge-link");
  fs::create_directory_symlink(elsewhere.path(), tree / "data/folder-link");
  fs::create_directory_symlink(tree.path(), tree / "data/deep/cycle");  // a loop never traps the walk
  fs::create_symlink(tree / "missing", tree / "dangling");
  EXPECT_EQ(library::dir_size(tree.path(), 1000), 1230u);
  // A missing start folder or a regular file yields 0 rather than an error, while a start folder
  // that is itself a link is followed and measured.
  EXPECT_EQ(library::dir_size(tree / "missing", 1000), 0u);
  EXPECT_EQ(library::dir_size(tree / "data/folder-link", 1000), 1'000'000u) << "the starting folder may be a link";
  EXPECT_EQ(library::dir_size(tree / "game.AppImage", 1000), 0u) << "a file is no folder to list";
}

TEST(DirSize, StopsAfterTheEntryBound) {
  const TempDir tree;
  for (int i = 0; i < 11; ++i) write_bytes(tree, "f" + std::to_string(i), 3);
  struct Row {
    std::size_t max;
    std::uint64_t total;
  };
  // Every entry holds 3 bytes, so whichever entries come first the partial total is known.
  const Row rows[] = {{0, 0}, {1, 3}, {10, 30}, {11, 33}, {12, 33}, {200'000, 33}};
  // The bound caps entries visited, not bytes: a bound of 10 stops after ten 3-byte files (30),
  // and any bound of 11 or more reaches all 33.
  for (const Row& row : rows) EXPECT_EQ(library::dir_size(tree.path(), row.max), row.total) << row.max;

  // Folders and links count as entries too.
  const TempDir mixed;
  // The tree holds three entries: sub, link and sub/a. The totals show both top-level entries are
  // visited before sub/a, so a bound of 2 gives 0 and a bound of 3 adds its 5 bytes; the link adds
  // nothing.
  write_bytes(mixed, "sub/a", 5);
  fs::create_symlink("sub/a", mixed / "link");
  EXPECT_EQ(library::dir_size(mixed.path(), 2), 0u);
  EXPECT_EQ(library::dir_size(mixed.path(), 3), 5u);
}

TEST(DirSize, WalksDeepTreesWithoutRecursion) {
  const TempDir tree;
  fs::path deep = tree.path();
  // The 300 nested folders plus the file make 301 entries, within the bound of 1000, so the 7
  // bytes at the bottom must be reached.
  for (int i = 0; i < 300; ++i) deep /= "d";
  fs::create_directories(deep);
  write_bytes(tree, (deep / "bottom").lexically_relative(tree.path()).string(), 7);
  EXPECT_EQ(library::dir_size(tree.path(), 1000), 7u);
}

// Root reads every folder, so the walk runs in a child process that gives root up; the parent
// keeps it to clean up.
std::optional<std::uint64_t> size_as_unprivileged_user(const fs::path& folder) {
  // The pipe carries the child's total back to the parent as raw bytes; each side closes the end
  // it does not use.
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Only a root run drops its ids, group before user, since the group could no longer be changed
    // once the user id is given up; a failed drop ends the child with status 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
    const std::uint64_t total = library::dir_size(folder, 1000);
    ::_exit(::write(fds[1], &total, sizeof total) == sizeof total ? 0 : 1);
  }
  ::close(fds[1]);
  std::uint64_t total = 0;
  // A failed fork skips the read and the wait; a failed fork, a short read or any nonzero exit
  // gives an empty result.
  const bool read_all = child > 0 && ::read(fds[0], &total, sizeof total) == sizeof total;
  ::close(fds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return total;
}

TEST(DirSize, SkipsFoldersThatCannotBeListed) {
  const TempDir tree;
  write_bytes(tree, "open/a", 10);
  write_bytes(tree, "closed/b", 1000);
  write_bytes(tree, "closed/inner/c", 1000);
  write_bytes(tree, "d", 5);
  // Permissions are reset to ordinary values first so only the closed folder differs; its mode 0
  // hides b and inner/c, leaving 10 + 5 = 15, and measuring the closed folder itself gives 0.
  for (const auto& entry : fs::recursive_directory_iterator(tree.path()))
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
  ::chmod(tree.path().c_str(), 0755);
  ::chmod((tree / "closed").c_str(), 0);
  EXPECT_EQ(size_as_unprivileged_user(tree.path()), 15u);
  EXPECT_EQ(size_as_unprivileged_user(tree / "closed"), 0u);
}

// The free space must be a positive number for an existing folder and absent for a missing one.
TEST(FreeSpace, AsksTheFileSystem) {
  const TempDir dir;
  const auto free = library::free_space(dir.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(library::free_space(dir / "missing"));
}

TEST(Played, RecordsManagedProductsAndReadsLeniently) {
  auto host = make_fake_host();
  EXPECT_TRUE(library::read_played(*host).empty());

  library::record_played(*host, "vadu-zodid");  // not a managed product: nothing is written
  EXPECT_FALSE(fs::exists(host->config_dir() / "played.json"));

  // A negative value makes the whole file invalid, so it reads as empty and the next record
  // replaces it rather than merging into it.
  host->root().write("config/played.json", R"({"qhr":-5})");
  EXPECT_TRUE(library::read_played(*host).empty());
  library::record_played(*host, "tower-field");
  const auto times = library::read_played(*host);
  ASSERT_EQ(times.size(), 1u) << "an invalid file is replaced by one holding only the new entry";
  // The recorded time must exceed this fixed bound, so it is a real clock reading and not zero;
  // the temporary file used while writing is gone afterwards.
  EXPECT_GT(times.at("tower-field"), 1'600'000'000'000u);
  EXPECT_FALSE(fs::exists(host->config_dir() / "played.json.tmp"));

  // A repeated key keeps its last value here, 6; a non-object, a fraction, a string, cut-off text
  // or a null makes the whole file read as empty.
  host->root().write("config/played.json", R"({"qhr":5,"qhr":6,"tower-field":7})");
  EXPECT_EQ(library::read_played(*host), (library::PlayedTimes{{"qhr", 6}, {"tower-field", 7}}));
  for (const char* text : {"[]", R"({"qhr":1.5})", R"({"qhr":"5"})", "{", R"({"qhr":null})"}) {
    host->root().write("config/played.json", text);
    EXPECT_TRUE(library::read_played(*host).empty()) << text;
  }
}

TEST(Played, LaunchesFinishingTogetherKeepEveryTime) {
  auto host = make_fake_host();
  const std::vector<std::string> products = {"qhr", "tower-field", "boardroom-gambit", "revaz-avovuvod",
                                             "vadu-zodid-desktop"};
  // Twenty rounds of five threads recording at once, each round starting with no file; all five
  // entries must survive, so no write may drop another thread's entry.
  for (int round = 0; round < 20; ++round) {
    fs::remove(host->config_dir() / "played.json");
    std::vector<std::thread> launches;
    for (const std::string& id : products) launches.emplace_back([&host, id] { library::record_played(*host, id); });
    for (std::thread& launch : launches) launch.join();
    ASSERT_EQ(library::read_played(*host).size(), products.size()) << "round " << round;
  }
}

TEST(InstallDetails, MeasuresTheProductFolder) {
  auto host = make_fake_host();
  // The product folder holds 4096 + 10 = 4106 bytes; the link to /usr/bin adds nothing, and the
  // reported location is the canonical path of that folder.
  write_bytes(host->root(), "data/products/TowerField/TowerField.AppImage", 4096);
  write_bytes(host->root(), "data/products/TowerField/saves/one", 10);
  fs::create_symlink("/usr/bin", host->data_dir() / "products/TowerField/bin-link");
  host->root().write("config/played.json", R"({"tower-field":1700000000000})");

  const auto details = library::install_details(*host, "tower-field", TargetSystem::linux);
  ASSERT_TRUE(details) << details.error();
  EXPECT_EQ(details->location, fs::canonical(host->data_dir() / "products/TowerField"));
  EXPECT_EQ(details->size_bytes, 4106u);
  EXPECT_EQ(details->last_played_at, 1'700'000'000'000u);
  ASSERT_TRUE(details->free_space_bytes);

  const Json json = library::to_json(*details);
  // The JSON must begin with the location key, then carry size, last-played time and free space as
  // unsigned numbers.
  EXPECT_EQ(json.dump().find(R"({"location":")"), 0u) << json.dump();
  EXPECT_EQ(json["sizeBytes"], 4106);
  EXPECT_EQ(json["lastPlayedAt"], 1'700'000'000'000u);
  EXPECT_TRUE(json["freeSpaceBytes"].is_number_unsigned());

  // Without the played file, the last-played time serializes as null instead of being left out.
  fs::remove(host->config_dir() / "played.json");
  EXPECT_EQ(
      library::to_json(library::install_details(*host, "tower-field", TargetSystem::linux).value())["lastPlayedAt"],
      nullptr);
}

TEST(InstallDetails, RefusesWhatHasNoFolder) {
  auto host = make_fake_host();
  struct Row {
    const char* id;
    TargetSystem system;
    const char* error;
  };
  // Each row fails with no products folder present: a product the launcher does not install on
  // macOS, one it does not install at all, a missing install folder, and an unknown id.
  const Row rows[] = {
      {"tower-field", TargetSystem::macos, "This game is not installed by the launcher on this system."},
      {"qhr", TargetSystem::linux, "This game is not installed by the launcher on this system."},
      {"tower-field", TargetSystem::linux, "The install folder does not exist yet."},
      {"vadu-zodid", TargetSystem::linux, "Unknown product."},
  };
  for (const Row& row : rows)
    EXPECT_EQ(library::install_details(*host, row.id, row.system).error(), row.error) << row.id;
  // Once the products folder exists, only the product's own folder is missing, which gives a
  // different message.
  fs::create_directories(host->data_dir() / "products");
  EXPECT_EQ(library::install_details(*host, "tower-field", TargetSystem::linux).error(),
            "That game is not installed yet.");
}

}  // namespace
