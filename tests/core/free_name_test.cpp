// Saving under a free name: what is already in the folder stays as it was, and files that race
// for one name all end up under names of their own.
#include "core/free_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

// numbered_name puts " (n)" before the text from the last dot onward, so
// "long-reign_0.7.2_amd64.deb" with 1 becomes "long-reign_0.7.2_amd64 (1).deb". Number 0 leaves
// the name unchanged, a name with no dot takes the number at its end, and a leading dot does not
// count as the start of an extension.
TEST(FreeName, NumbersGoBeforeTheExtension) {
  struct Row {
    const char* name;
    unsigned number;
    const char* numbered;
  };
  const Row rows[] = {
      {"long-reign_0.7.2_amd64.deb", 0, "long-reign_0.7.2_amd64.deb"},
      {"long-reign_0.7.2_amd64.deb", 1, "long-reign_0.7.2_amd64 (1).deb"},
      {"Game.dmg", 12, "Game (12).dmg"},
      {"Game", 2, "Game (2)"},
      {".deb", 1, ".deb (1)"},  // a hidden name, not an extension
  };
  for (const Row& row : rows) EXPECT_EQ(numbered_name(row.name, row.number), row.numbered) << row.name;
}

// Each row fills "Game.deb" (and maybe its first number) with something, then moves a part file
// there; the new file must take the first free name and nothing that was already there may change.
// A dangling symlink and a folder both count as holding the name.
TEST(FreeName, WhatHoldsTheNameStaysAndTheFileLandsBesideIt) {
  struct Row {
    const char* name;
    std::function<void(const TempDir&)> before;
    const char* lands_as;
  };
  const Row rows[] = {
      {"free", [](const TempDir&) {}, "Game.deb"},
      {"a file", [](const TempDir& dir) { dir.write("Game.deb", "kept"); }, "Game (1).deb"},
      {"a file and its first number",
       [](const TempDir& dir) {
         dir.write("Game.deb", "kept");
         dir.write("Game (1).deb", "kept");
       },
       "Game (2).deb"},
      {"a link that leads nowhere", [](const TempDir& dir) { fs::create_symlink(dir / "nowhere", dir / "Game.deb"); },
       "Game (1).deb"},
      {"a folder", [](const TempDir& dir) { dir.write("Game.deb/kept", "kept"); }, "Game (1).deb"},
  };
  for (const Row& row : rows) {
    const TempDir dir;
    row.before(dir);
    // The expected listing is what was present before, plus the name the file lands as; the part
    // file is absent from it because the rename must consume it.
    std::vector<std::string> expected = names_in(dir.path());
    expected.push_back(row.lands_as);
    std::ranges::sort(expected);
    // The part file is written only after the listing is taken, so it does not appear among the
    // expected names.
    const fs::path part = dir.write(".Game.deb.a1b2c3.part", "new package");

    const auto moved = rename_to_free_name(part, dir.path(), "Game.deb");

    ASSERT_TRUE(moved) << row.name << ": " << moved.error();
    EXPECT_EQ(*moved, dir / row.lands_as) << row.name;
    EXPECT_EQ(dir.read(row.lands_as), "new package") << row.name;
    EXPECT_EQ(names_in(dir.path()), expected) << row.name;
    // Every entry that was there before and is a regular file keeps its "kept" content; the
    // landing name is skipped because it now holds the new package.
    for (const char* kept : {"Game.deb", "Game (1).deb", "Game.deb/kept"}) {
      if (std::string(kept) != row.lands_as && fs::is_regular_file(dir / kept)) {
        EXPECT_EQ(dir.read(kept), "kept") << row.name << ": " << kept;
      }
    }
  }
}

// Four threads each save 50 files to "Game.deb". Every content is a distinct "saver-file" string
// such as "2-17", so 200 distinct contents can only be found if no rename overwrote another file.
TEST(FreeName, FilesRacingForOneNameEachGetTheirOwn) {
  // A name taken between the look and the rename must not be replaced: with a look first and a
  // plain rename after, some files here would vanish under others.
  const TempDir dir;
  // Four savers times 50 files gives the 200 that both checks below expect.
  constexpr int savers = 4, files_each = 50;
  std::vector<std::thread> threads;
  for (int saver = 0; saver < savers; ++saver) {
    threads.emplace_back([&, saver] {
      for (int file = 0; file < files_each; ++file) {
        const std::string content = std::to_string(saver) + "-" + std::to_string(file);
        const fs::path part = dir.write(".Game.deb." + content + ".part", content);
        const auto moved = rename_to_free_name(part, dir.path(), "Game.deb");
        EXPECT_TRUE(moved) << moved.error();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> contents;
  // Each surviving name is read back, so a file that was replaced by another would make the set
  // smaller than 200.
  for (const std::string& name : names_in(dir.path())) contents.insert(dir.read(name));
  EXPECT_EQ(contents.size(), std::size_t{savers * files_each}) << "every saved file is there, whole";
  // Exactly 200 names means every part file was renamed away and nothing else was left behind in
  // the folder.
  EXPECT_EQ(names_in(dir.path()).size(), std::size_t{savers * files_each}) << "and no part file is left";
}

}  // namespace
