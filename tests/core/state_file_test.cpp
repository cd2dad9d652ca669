/*
 * Tests the state-file helpers. temp_path_for derives a sibling temporary path. replace_file
 * writes the new content to that temporary path and renames it over the target, naming the step
 * that failed. read_file returns a whole file, or a prefix up to a byte cap, together with a
 * failure kind. make_directories creates a folder with its parents. ScopedUmask and inode_of let
 * tests see the permissions a file got, and whether the target was replaced rather than rewritten
 * in place.
 */
#include "core/state_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "support/file_facts.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;

namespace {

// lstat describes a final link itself. Equal inode numbers mean two names share one file.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_ino;
}

// Sets the process umask for one test and gives the old one back.
class ScopedUmask {
 public:
  // umask returns the previous mask. Keeping it lets the destructor restore it even when an ASSERT
  // ends the test early.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(StateFile, TempPathReplacesTheExtension) {
  struct Row {
    const char* target;
    const char* extension;
    const char* temp;
  };
  const Row rows[] = {
      {"/cfg/session.json", "json.tmp", "/cfg/session.json.tmp"},
      {"/cfg/installs.json", "json.tmp", "/cfg/installs.json.tmp"},
      {"/data/playtime.json", "tmp", "/data/playtime.tmp"},
      {"/cfg/archive.tar.gz", "tmp", "/cfg/archive.tar.tmp"},
      {"/cfg/settings", "json.tmp", "/cfg/settings.json.tmp"},
      {"relative.json", "tmp", "relative.tmp"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(temp_path_for(row.target, row.extension), fs::path(row.temp)) << "target: " << row.target;
}

// replace_file must create a fresh temporary file rather than open the leftover. Otherwise the new
// text would show through alias, and the 0644 mode could survive. The checks require mode 0600, an
// inode different from alias, alias unchanged, and the leftover name gone after the rename.
TEST(StateFile, OwnerOnlyReplaceIsPrivateEvenOverAWiderLeftover) {
  const TempDir dir;
  const fs::path target = dir / "session.json";
  const fs::path leftover = dir.write("session.json.tmp", "an earlier, longer attempt");
  ASSERT_EQ(::chmod(leftover.c_str(), 0644), 0);
  // A second name keeps the leftover's inode alive, so a write into it would show there.
  const fs::path alias = dir / "alias";
  ASSERT_EQ(::link(leftover.c_str(), alias.c_str()), 0);

  const auto replaced = replace_file(target, "{\"token\":\"t\"}", {.temp_extension = "json.tmp",
                                                                 .access = FileAccess::owner_only});
  ASSERT_TRUE(replaced.has_value()) << replaced.error().reason;
  EXPECT_EQ(dir.read("session.json"), "{\"token\":\"t\"}");
  EXPECT_EQ(mode_of(target), 0600);
  EXPECT_NE(inode_of(target), inode_of(alias)) << "the leftover file was reused";
  EXPECT_EQ(dir.read("alias"), "an earlier, longer attempt");
  EXPECT_FALSE(fs::exists(leftover));
}

// With umask 0 a default creation would give 0666, yet owner_only still yields 0600.
TEST(StateFile, OwnerOnlyReplaceIgnoresAPermissiveUmask) {
  const ScopedUmask umask_guard(0);
  const TempDir dir;
  const fs::path target = dir / "installs.json";
  ASSERT_TRUE(replace_file(target, "{}", {.access = FileAccess::owner_only}).has_value());
  EXPECT_EQ(mode_of(target), 0600);
}

TEST(StateFile, DefaultReplaceFollowsTheUmask) {
  struct Row {
    mode_t umask;
    mode_t mode;
  };
  // A default file gets 0666 minus the umask bits: 0666 with 022 cleared gives 0644, and with 077
  // cleared gives 0600.
  const Row rows[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
  for (const Row& row : rows) {
    const ScopedUmask umask_guard(row.umask);
    const TempDir dir;
    const fs::path target = dir / "playtime.json";
    ASSERT_TRUE(replace_file(target, "{}", {.temp_extension = "tmp"}).has_value());
    EXPECT_EQ(mode_of(target), row.mode) << "umask " << std::oct << row.umask;
    EXPECT_FALSE(fs::exists(dir / "playtime.tmp"));
  }
}

// The hard link keeps the old inode. If alias still holds the long text, the target was renamed
// over, not truncated and rewritten. Empty content is written like any other.
TEST(StateFile, RenameReplacesTheWholeTarget) {
  const TempDir dir;
  const fs::path target = dir.write("settings.json", "{\"installRoot\":\"/a/very/long/earlier/path\"}");
  const fs::path alias = dir / "alias";
  ASSERT_EQ(::link(target.c_str(), alias.c_str()), 0);
  ASSERT_TRUE(replace_file(target, "{}").has_value());
  EXPECT_EQ(dir.read("settings.json"), "{}");
  EXPECT_EQ(dir.read("alias"), "{\"installRoot\":\"/a/very/long/earlier/path\"}")
      << "the target was rewritten in place, not replaced";
  ASSERT_TRUE(replace_file(target, "").has_value());
  EXPECT_EQ(dir.read("settings.json"), "");
}

TEST(StateFile, FailedRenameLeavesTheOldTargetAndTheTemporaryFile) {
  const TempDir dir({"session.json/keep"});  // a folder with content cannot be replaced by a file
  const auto replaced = replace_file(dir / "session.json", "new", {.access = FileAccess::owner_only});
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().step, ReplaceStep::rename);
  EXPECT_EQ(replaced.error().reason, "Is a directory");
  // TempDir seeds each listed file with its own relative path as content. Both the old folder and
  // the temporary file, still private, remain after the rename fails.
  EXPECT_EQ(dir.read("session.json/keep"), "session.json/keep");
  EXPECT_EQ(dir.read("session.json.tmp"), "new");
  EXPECT_EQ(mode_of(dir / "session.json.tmp"), 0600);
}

TEST(StateFile, FailedWriteLeavesTheOldTarget) {
  // Here the temporary path is a folder, so the write step fails before the target is touched. A
  // missing parent folder also fails at the write step, since replace_file creates no folders.
  const TempDir dir({"session.json", "session.json.tmp/inside"});
  const auto replaced = replace_file(dir / "session.json", "new", {.access = FileAccess::owner_only});
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().step, ReplaceStep::write);
  EXPECT_EQ(replaced.error().reason, "Is a directory");
  EXPECT_EQ(dir.read("session.json"), "session.json");

  const auto no_folder = replace_file(dir / "missing" / "session.json", "new");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error().step, ReplaceStep::write);
  EXPECT_EQ(no_folder.error().reason, "No such file or directory");
}

// Both access modes are tried with a symlink at the temporary path. The link's destination must
// stay unchanged, and the target must end as a regular file with the new content.
TEST(StateFile, NeverWritesThroughALinkAtTheTemporaryPath) {
  for (const FileAccess access : {FileAccess::owner_only, FileAccess::default_permissions}) {
    const TempDir dir;
    const fs::path elsewhere = dir.write("elsewhere.txt", "untouched");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (dir / "session.json.tmp").c_str()), 0);
    const auto replaced = replace_file(dir / "session.json", "secret", {.access = access});
    ASSERT_TRUE(replaced.has_value()) << replaced.error().reason;
    EXPECT_EQ(dir.read("elsewhere.txt"), "untouched");
    EXPECT_EQ(dir.read("session.json"), "secret");
    EXPECT_FALSE(fs::is_symlink(dir / "session.json"));
  }
}

// Kinds of failure: missing for an absent file, open when a path component is not a folder, and
// read for a folder that opens but cannot be read.
TEST(StateFile, ReadsWholeFilesAndTellsMissingFromOtherFailures) {
  const TempDir dir({"folder/file"});
  const fs::path file = dir.write("data.json", std::string(200000, 'x'));
  const auto whole = read_file(file);
  ASSERT_TRUE(whole.has_value()) << whole.error().reason;
  EXPECT_EQ(whole->size(), 200000u);

  const auto missing = read_file(dir / "absent.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().failure, ReadFailure::missing);
  EXPECT_EQ(missing.error().reason, "No such file or directory");

  const auto folder = read_file(dir / "folder");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().failure, ReadFailure::read);
  EXPECT_EQ(folder.error().reason, "Is a directory");

  const auto through_file = read_file(dir / "folder" / "file" / "below");
  ASSERT_FALSE(through_file.has_value());
  EXPECT_EQ(through_file.error().failure, ReadFailure::open);
  EXPECT_EQ(through_file.error().reason, "Not a directory");
}

TEST(StateFile, CappedReadsStopAtTheCap) {
  const TempDir dir;
  struct Row {
    std::size_t size;
    std::size_t cap;
    std::size_t read;
  };
  // The result holds at most max_bytes bytes. For example, a 300000-byte file with cap 262145
  // gives 262145 bytes, and cap 0 gives none.
  const Row rows[] = {{262144, 262145, 262144}, {262145, 262145, 262145}, {300000, 262145, 262145},
                      {0, 262145, 0}, {10, 0, 0}};
  for (const Row& row : rows) {
    const fs::path file = dir.write("achievements.json", std::string(row.size, 'a'));
    const auto content = read_file(file, {.max_bytes = row.cap, .regular_file_only = true});
    ASSERT_TRUE(content.has_value()) << content.error().reason;
    EXPECT_EQ(content->size(), row.read) << "size " << row.size << ", cap " << row.cap;
  }
}

// With regular_file_only, a FIFO and a folder both fail at the open step. A symlink to a regular
// file is followed and read.
TEST(StateFile, RegularFileOnlyRefusesAFifoWithoutBlocking) {
  const TempDir dir({"folder/file"});
  const fs::path fifo = dir / "vadu-zodid.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer, a blocking open of this FIFO would never return.
  const auto read = read_file(fifo, {.max_bytes = 262145, .regular_file_only = true});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().failure, ReadFailure::open);

  const auto folder = read_file(dir / "folder", {.regular_file_only = true});
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().failure, ReadFailure::open);

  const auto missing = read_file(dir / "absent.json", {.regular_file_only = true});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().failure, ReadFailure::missing);

  const fs::path link = dir / "link.json";
  ASSERT_EQ(::symlink((dir / "folder" / "file").c_str(), link.c_str()), 0);
  const auto through_link = read_file(link, {.regular_file_only = true});
  ASSERT_TRUE(through_link.has_value()) << through_link.error().reason;
  EXPECT_EQ(*through_link, "folder/file");
}

// An existing folder counts as success. A file in the path fails with "Not a directory", and a
// path that is itself a file also fails.
TEST(StateFile, MakesFoldersWithTheirParents) {
  const TempDir dir({"a-file"});
  EXPECT_TRUE(make_directories(dir / "one" / "two" / "three").has_value());
  EXPECT_TRUE(fs::is_directory(dir / "one" / "two" / "three"));
  EXPECT_TRUE(make_directories(dir / "one" / "two").has_value()) << "an existing folder is fine";
  const auto blocked = make_directories(dir / "a-file" / "below");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error(), "Not a directory");
  const auto taken = make_directories(dir / "a-file");
  ASSERT_FALSE(taken.has_value());
  EXPECT_FALSE(taken.error().empty());
}

}  // namespace
