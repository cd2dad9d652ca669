// Managed products, their folders under the install root, and the folder actions' refusals.
#include "library/folders/product_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>


#include "library/folders/folder_actions.hpp"
#include "support/fake_host.hpp"
#include "support/fake_opener.hpp"
#include "support/wait_until.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

// Ids are matched exactly, so a different case, a trailing space, a near name or an empty id is
// refused.
TEST(KnownProduct, IsTrueForTheFiveManagedProductsOnly) {
  for (const char* id : {"qhr", "tower-field", "boardroom-gambit", "revaz-avovuvod", "vadu-zodid-desktop"})
    EXPECT_TRUE(library::known_product(id)) << id;
  for (const char* id : {"vadu-zodid", "ballotwright", "QHR", "qhr ", "", "bg", "studio"})
    EXPECT_FALSE(library::known_product(id)) << id;
}

// The root holds tower-field's Windows and Linux folders, BoardroomGambit only, and a LongReign
// link that leads into another temporary folder. A product with no folder for the system, or a
// system name the table lacks ("macos", "Linux"), is not installed here. A missing folder is not
// installed yet, and an unknown id gets its own sentence.
TEST(ProductDir, FollowsTheFolderTableAndStaysInsideTheRoot) {
  const TempDir root;
  fs::create_directories(root / "Programs/Tower Field");
  fs::create_directories(root / "TowerField");
  fs::create_directories(root / "BoardroomGambit");
  const TempDir outside;
  fs::create_directories(outside / "LongReign");
  fs::create_directory_symlink(outside / "LongReign", root / "LongReign");

  struct Row {
    const char* id;
    const char* system;
    std::string outcome;  // the folder below the root, or the error
  };
  const Row rows[] = {
      {"tower-field", "windows", "Programs/Tower Field"},
      {"tower-field", "linux", "TowerField"},
      {"boardroom-gambit", "linux", "BoardroomGambit"},
      {"boardroom-gambit", "windows", "That game is not installed yet."},
      {"qhr", "linux", "This game is not installed by the launcher on this system."},
      {"revaz-avovuvod", "linux", "This game is not installed by the launcher on this system."},
      {"revaz-avovuvod", "windows", "This game is not installed by the launcher on this system."},
      {"tower-field", "macos", "This game is not installed by the launcher on this system."},
      {"tower-field", "Linux", "This game is not installed by the launcher on this system."},
      {"vadu-zodid-desktop", "linux", "That path is outside the install folder."},
      {"vadu-zodid", "linux", "Unknown product."},
      {"ballotwright", "windows", "Unknown product."},
  };
  // Found folders are compared below the canonical root, because product_dir answers resolved
  // paths. Errors are compared as their sentence.
  const fs::path canonical_root = fs::canonical(root.path());
  for (const Row& row : rows) {
    const auto dir = library::product_dir(root.path(), row.id, row.system);
    const std::string outcome = dir ? dir->lexically_relative(canonical_root).string() : dir.error();
    EXPECT_EQ(outcome, row.outcome) << row.id << " on " << row.system;
  }
  // A root that does not exist gets its own sentence.
  EXPECT_EQ(library::product_dir(root / "missing", "tower-field", "linux").error(),
            "The install folder does not exist yet.");
}

// A link in a parent component that leads out is refused, even though the last component is an
// ordinary folder. A root that is itself a link is resolved first, and its folders then count as
// inside it.
TEST(ProductDir, RefusesAFolderThatLeadsOutThroughALinkedParent) {
  const TempDir root;
  const TempDir outside;
  fs::create_directories(outside / "Programs/Tower Field");
  fs::create_directory_symlink(outside / "Programs", root / "Programs");
  EXPECT_EQ(library::product_dir(root.path(), "tower-field", "windows").error(),
            "That path is outside the install folder.");
  // A root reached through a link is resolved first and still holds its own folders.
  const TempDir links;
  fs::create_directories(outside / "TowerField");
  fs::create_directory_symlink(outside.path(), links / "games");
  EXPECT_EQ(library::product_dir(links / "games", "tower-field", "linux").value(),
            fs::canonical(outside / "TowerField"));
}

// location_for finds the root through the host, here its default data/products. For macOS every
// managed product answers not installed here, so that answer does not depend on the product.
TEST(LocationFor, UsesTheColumnOfTheTargetSystem) {
  auto host = make_fake_host();
  fs::create_directories(host->data_dir() / "products/TowerField");
  EXPECT_EQ(library::location_for(*host, "tower-field", TargetSystem::linux).value(),
            fs::canonical(host->data_dir() / "products/TowerField"));
  for (const char* id : {"qhr", "tower-field", "boardroom-gambit", "revaz-avovuvod", "vadu-zodid-desktop"})
    EXPECT_EQ(library::location_for(*host, id, TargetSystem::macos).error(),
              "This game is not installed by the launcher on this system.")
        << id;
  EXPECT_EQ(library::location_for(*host, "vadu-zodid", TargetSystem::linux).error(), "Unknown product.");
  EXPECT_EQ(library::location_for(*host, "boardroom-gambit", TargetSystem::linux).error(),
            "That game is not installed yet.");
}

// Each managed product gets the same refusal. Unknown ids, including the empty one and a path-like
// one, get "Unknown product." instead.
TEST(UninstallProduct, AlwaysRefuses) {
  for (const char* id : {"qhr", "tower-field", "boardroom-gambit", "revaz-avovuvod", "vadu-zodid-desktop"})
    EXPECT_EQ(library::uninstall_product(id).error(), "Uninstalling from the launcher is not available on this system.")
        << id;
  for (const char* id : {"vadu-zodid", "", "../x"})
    EXPECT_EQ(library::uninstall_product(id).error(), "Unknown product.");
}

// A missing products folder, or a file in its place, counts as nothing installed. The product rows
// check an unknown id, a product with no folder on Linux, and a macOS target.
TEST(OpenInstallFolder, RefusesWhatItCannotOpen) {
  auto host = make_fake_host();
  EXPECT_EQ(library::open_install_folder(*host, std::nullopt).error(), "Nothing is installed yet.");
  host->root().write("data/products", "a file, not a folder");
  EXPECT_EQ(library::open_install_folder(*host, std::nullopt).error(), "Nothing is installed yet.");
  EXPECT_EQ(library::open_install_folder(*host, "vadu-zodid").error(), "Unknown product.");
  EXPECT_EQ(library::open_install_folder(*host, "qhr").error(),
            "This game is not installed by the launcher on this system.");
  EXPECT_EQ(library::open_install_folder(*host, "tower-field", TargetSystem::macos).error(),
            "This game is not installed by the launcher on this system.");
}

// Runs the check in a fresh copy of this test program, so that changing the environment there
// cannot race this program's threads.
#define EXPECT_IN_OWN_PROCESS(check)                                         \
  do {                                                                       \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                          \
    EXPECT_EXIT(std::exit((check) ? 0 : 1), testing::ExitedWithCode(0), ""); \
  } while (false)

// The folder reaches the desktop's handler (a fake xdg-open alone in PATH) as one absolute
// argument; the launcher does not wait for it. Everything lives and dies inside the call, which
// runs in a copy of the test program.
bool opens_with_handler(const std::string& folder, bool from_inside) {
  // PATH is set to the fake opener's folder alone, so only its xdg-open can be found.
  const FakeOpener opener;
  ::setenv("PATH", opener.folder().c_str(), 1);
  // From inside, the folder name is relative and starts with a dash. The handler must still
  // receive one absolute path made against the current folder.
  if (from_inside && ::chdir(opener.folder().c_str()) != 0) return false;
  const fs::path expected = from_inside ? opener.folder() / folder : fs::path(folder);
  if (!library::open_in_file_manager(folder)) return false;
  // The opener is running once the call returns; its record is whole once it no longer runs.
  if (!wait_until([&] { return !opener.running(); })) return false;
  const auto calls = opener.calls();
  // Passes only on exactly one call carrying exactly one argument.
  if (calls == std::vector<std::vector<std::string>>{{expected.string()}}) return true;
  std::fprintf(stderr, "opened: %s\n", testing::PrintToString(calls).c_str());
  return false;
}

TEST(OpenInFileManager, HandsTheFolderToTheDesktopHandler) {
  EXPECT_IN_OWN_PROCESS(opens_with_handler("/srv/a folder", false));
  EXPECT_IN_OWN_PROCESS(opens_with_handler("-relative", true));
  // With no handler on PATH, the call fails with a sentence that starts "Could not open the
  // folder: ".
  EXPECT_IN_OWN_PROCESS(::setenv("PATH", "/nonexistent", 1) == 0 &&
                        library::open_in_file_manager("/tmp").error().starts_with("Could not open the folder: "));
}

}  // namespace
