/*
 * Checks safe_join, which joins a relative executable path onto an install root. It answers either
 * the canonical file or the sentence of the rule broken: empty, absolute, dot segments, missing
 * root, missing file, resolving outside the root, or not a regular file. A root reached through a
 * link is answered by its canonical path.
 */
#include "library/folders/safe_join.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

using namespace library;

namespace {

namespace fs = std::filesystem;

TEST(SafeJoin, AcceptsOnlyRegularFilesInsideTheRoot) {
  const TempDir outside({"secret.txt"});
  const TempDir top({"root/Game/game.AppImage", "root/a/b", "root2/other"});
  const fs::path root = top / "root";
  fs::create_symlink(outside / "secret.txt", root / "escape");
  // Resolving must compare whole path components, not a string prefix, or this link into root2
  // would pass as inside root.
  fs::create_symlink(top / "root2/other", root / "sibling");  // /root2 starts like /root
  fs::create_symlink("Game/game.AppImage", root / "inside-link");
  fs::create_directories(root / "folder");

  struct Row {
    std::string relative;
    std::string outcome;  // the path below the canonical root, or the sentence
  };
  // Doubled slashes are accepted and come back normalized. A link inside the root answers its
  // target. A path with an embedded NUL is treated as not installed. Folders, even a game's own
  // folder, count as a missing executable.
  const Row rows[] = {
      {"Game/game.AppImage", "Game/game.AppImage"},
      {"Game//game.AppImage", "Game/game.AppImage"},
      {"a/./b", "a/b"},
      {"inside-link", "Game/game.AppImage"},
      {"", "No executable is configured for this build."},
      {"/etc/passwd", "Executable paths must be relative to the install root."},
      {"./Game/game.AppImage", "Executable paths may not contain . or .. segments."},
      {".", "Executable paths may not contain . or .. segments."},
      {"../root/Game/game.AppImage", "Executable paths may not contain . or .. segments."},
      {"Game/../Game/game.AppImage", "Executable paths may not contain . or .. segments."},
      {"Game/..", "Executable paths may not contain . or .. segments."},
      {"Game/missing", "That game is not installed yet."},
      {std::string("Game/game.AppImage\0x", 20), "That game is not installed yet."},
      {"escape", "Executable resolves outside the install root."},
      {"sibling", "Executable resolves outside the install root."},
      {"folder", "The game executable is missing."},
      {"Game", "The game executable is missing."},
  };
  // The root is made canonical once, because answers are resolved paths and the temporary folder
  // may itself lie behind a link.
  const fs::path canonical_root = fs::canonical(root);
  for (const Row& row : rows) {
    const auto joined = safe_join(root, row.relative);
    const std::string outcome = joined ? joined->lexically_relative(canonical_root).string() : joined.error();
    EXPECT_EQ(outcome, row.outcome) << "relative: " << row.relative;
  }
}

TEST(SafeJoin, ARootThatDoesNotExistComesFirst) {
  const TempDir top;
  // With a missing root, a path that is otherwise valid gets the missing install directory
  // sentence.
  EXPECT_EQ(safe_join(top / "missing", "Game/game.AppImage").error(), "The install directory does not exist yet.");
  // The path's own faults are found before the root is looked at.
  EXPECT_EQ(safe_join(top / "missing", "../x").error(), "Executable paths may not contain . or .. segments.");
}

TEST(SafeJoin, AnswersTheCanonicalPathThroughALinkedRoot) {
  const TempDir top({"real/Game/game.AppImage"});
  fs::create_symlink(top / "real", top / "linked");
  // The answer follows the root's link to the real folder rather than keeping the linked spelling.
  const auto joined = safe_join(top / "linked", "Game/game.AppImage");
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_EQ(*joined, fs::canonical(top / "real/Game/game.AppImage"));
}

}  // namespace
