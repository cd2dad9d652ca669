/*
 * Tests installing a downloaded launcher package over the running executable, and cleaning up the
 * temporary copies that an install leaves behind. Each case builds a Layout: a temporary root with
 * the old executable in its bin folder and the package in a separate download folder.
 * replace_executable gets the package's blake2b hash as the value it checks the package against,
 * and must either fully replace the target or leave it, its mode and its folder as they were.
 * remove_update_leftovers and the updater plugin's setup remove only copies whose names carry the
 * update mark and that no process holds locked.
 */
#include "desktop/plugins/updater/executable_replace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "desktop/plugins/updater/updater_plugin.hpp"
#include "minisign_test_signer.hpp"
#include "support/fake_host.hpp"
#include "support/file_facts.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

const std::string old_launcher = "#!/bin/sh\necho old launcher\n";

// The launcher's folder with its executable, and a downloaded package elsewhere.
struct Layout {
  TempDir root;
  // Mutable because each test receives the Layout as const, and this member must stay modifiable
  // through it.
  mutable core::TemporariesInUse in_use;  // the run time's, in the launcher
  // Declared after root so that root already exists when this initializer runs; moving it above
  // root would build paths from an unconstructed TempDir.
  fs::path folder = root / "bin";
  fs::path target = folder / "rozavudi-launcher";
  fs::path package;

  // The old executable gets target_mode after it is written. The package is written to a different
  // folder than the target, so only the target's folder is checked for leftovers.
  explicit Layout(const std::string& package_bytes, mode_t target_mode = 0755) {
    root.write("bin/rozavudi-launcher", old_launcher);
    ::chmod(target.c_str(), target_mode);
    package = root.write("download/package", package_bytes);
  }
};

// Runs `work` as a user who may not write the test's folders; as root that means a child
// process that gives up root first, since root may write anywhere.
std::string as_unprivileged(const std::function<std::string()>& work) {
  // Without root, the current user already stands in for the unprivileged one.
  if (::geteuid() != 0) return work();
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  // Flushes stdio buffers before fork, so that output buffered before the fork is not written
  // again by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // Drops the group first, since after setuid the process could no longer change its group; the
    // verdict is work's result or the failure text.
    const std::string verdict = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? work() : "could not drop root";
    const ssize_t written = ::write(channel[1], verdict.data(), verdict.size());
    ::_exit(written == static_cast<ssize_t>(verdict.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string verdict;
  char buffer[512];
  // Reads until the child's end closes. If the child dies before writing, the verdict is empty and
  // the caller's comparison fails.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) verdict.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return verdict;
}

TEST(ReplaceExecutable, PutsTheVerifiedPackageInPlaceWithTheOldPermissions) {
  struct Row {
    mode_t old_mode;
    mode_t new_mode;
    std::size_t size;
  };
  // The mode follows the old file, with owner execute added and set-user-ID dropped: 0644 becomes
  // 0744 and 04755 becomes 0755. Sizes include an empty package and one a little over 3 MiB.
  const Row rows[] = {{0755, 0755, 100}, {0750, 0750, 3 * 1024 * 1024 + 17}, {0644, 0744, 0}, {04755, 0755, 10}};
  for (const Row& row : rows) {
    const std::string package_bytes = std::string(row.size, 'n');
    const Layout layout(package_bytes, row.old_mode);
    const auto replaced = replace_executable(layout.target, layout.package, blake2b(package_bytes), layout.in_use);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(read_file_bytes(layout.target), package_bytes) << row.size;
    EXPECT_EQ(mode_of(layout.target), row.new_mode) << std::oct << row.old_mode;
    EXPECT_EQ(names_in(layout.folder), std::vector<std::string>{"rozavudi-launcher"}) << "nothing else is left";
  }
}

TEST(ReplaceExecutable, LeavesTheOldExecutableWhenAStepFails) {
  const std::string package_bytes = "#!/bin/sh\necho new launcher\n";
  struct Row {
    const char* name;
    std::function<std::string(const Layout&)> attempt;
    std::function<std::string(const Layout&)> expected;
  };
  const Row rows[] = {
      {"package changed after verification",
       [&](const Layout& l) {
         // The hash of other bytes stands for a package that changed after it was checked, so the
         // hash no longer matches.
         return replace_executable(l.target, l.package, blake2b("what was verified"), l.in_use).error();
       },
       [](const Layout&) {
         return std::string("Could not install the update: the downloaded package changed after it was verified.");
       }},
      {"package gone",
       [&](const Layout& l) {
         fs::remove(l.package);
         return replace_executable(l.target, l.package, blake2b(package_bytes), l.in_use).error();
       },
       [](const Layout&) {
         return std::string(
             "Could not install the update: the downloaded package cannot be read (No such file or directory).");
       }},
      {"executable gone",
       [&](const Layout& l) {
         const fs::path missing = l.folder / "elsewhere";
         return replace_executable(missing, l.package, blake2b(package_bytes), l.in_use).error();
       },
       [](const Layout& l) {
         return "Could not install the update: the launcher's executable file " + (l.folder / "elsewhere").string() +
                " cannot be found (No such file or directory).";
       }},
      {"folder not writable",
       [&](const Layout& l) {
         ::chmod(l.root.path().c_str(), 0755);
         ::chmod(l.package.parent_path().c_str(), 0755);
         ::chmod(l.package.c_str(), 0644);
         ::chmod(l.folder.c_str(), 0555);
         // Others may read the root, the download folder and the package, but bin is 0555. The
         // unprivileged run can read the package and fails only at writing the folder.
         return as_unprivileged([&] {
           const auto replaced = replace_executable(l.target, l.package, blake2b(package_bytes), l.in_use);
           return replaced ? std::string("replaced") : replaced.error();
         });
       },
       [](const Layout& l) {
         return "Could not install the update: the launcher's folder " + l.folder.string() +
                " cannot be written (Permission denied).";
       }},
  };
  for (const Row& row : rows) {
    const Layout layout(package_bytes, 0755);
    EXPECT_EQ(row.attempt(layout), row.expected(layout)) << row.name;
    // After every failure the old contents, mode 0755 and the single name in bin must all still be
    // in place.
    EXPECT_EQ(read_file_bytes(layout.target), old_launcher) << row.name;
    EXPECT_EQ(mode_of(layout.target), 0755u) << row.name;
    EXPECT_EQ(names_in(layout.folder), std::vector<std::string>{"rozavudi-launcher"}) << row.name;
  }
}

TEST(UpdateLeftovers, RemovesOnlyUnlockedCopiesOfOurOwnNaming) {
  const Layout layout("package");
  const fs::path elsewhere = layout.root.write("elsewhere/file", "not ours");
  struct Row {
    std::string name;
    std::function<void(const fs::path&)> make;
    bool removed;
  };
  const auto file = [](const fs::path& path) { ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0600)); };
  // The mark is a dot, the target's file name, a dot, then this text. The rows show that exactly
  // six letters or digits must follow: five, seven, or a dash are kept.
  const std::string ours = ".rozavudi-launcher.rozavudi-launcher-update-";
  const Row rows[] = {
      {ours + "Ab3xY9", file, true},
      {ours + "000000", file, true},
      // Another launcher's, installed under another name in the same folder: the mark says so.
      {".rozavudi-beta.rozavudi-launcher-update-Ab3xY9", file, true},
      {ours + "Ab3xY", file, false},
      {ours + "Ab3xY9Z", file, false},
      {ours + "Ab3x-9", file, false},
      {ours.substr(1) + "Ab3xY9", file, false},
      {".rozavudi-launcher.Rozavudi-launcher-update-Ab3xY9", file, false},
      {".rozavudi-launcher-update-Ab3xY9", file, false},
      // Names without the mark may be anyone's in a folder the player shares with other
      // programs, the shape of an earlier launcher's copies among them.
      {".rozavudi-launcher.update-Ab3xY9", file, false},
      {".other-program.update-Ab3xY9", file, false},
      {".backup.update-2024ab", file, false},
      {ours + "Link01", [&](const fs::path& path) { fs::create_symlink(elsewhere, path); }, false},
      {ours + "Dir001", [](const fs::path& path) { fs::create_directory(path); }, false},
  };
  // Links and folders carry the mark too but are never removed, and the link's target outside bin
  // must stay unchanged.
  for (const Row& row : rows) row.make(layout.folder / row.name);
  // Another launcher writing its copy right now holds it locked.
  const fs::path being_written = layout.folder / (ours + "Held01");
  // An exclusive flock on a marked copy makes it look like one still being written, so the
  // clean-up keeps it.
  const int writer = ::open(being_written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  remove_update_leftovers(layout.target);
  for (const Row& row : rows)
    EXPECT_EQ(fs::exists(fs::symlink_status(layout.folder / row.name)), !row.removed) << row.name;
  EXPECT_TRUE(fs::exists(being_written));
  EXPECT_EQ(read_file_bytes(elsewhere), "not ours");
  EXPECT_EQ(read_file_bytes(layout.target), old_launcher);

  ::close(writer);  // the writer was killed: its copy is a leftover now
  remove_update_leftovers(layout.target);
  EXPECT_FALSE(fs::exists(being_written));
}

// A real update in another process, stopped in the middle of its copy (its package is a FIFO that
// the test feeds), then killed: while it runs, the clean-up leaves its copy alone; once it is
// killed, the copy is a leftover, and the next update removes it.
TEST(UpdateLeftovers, AKilledUpdatesCopyStaysWhileItRunsAndGoesAtTheNextUpdate) {
  // A 3 MiB package is fed through a FIFO, so the updater blocks partway through its copy once the
  // test stops writing.
  const std::string package_bytes(3 << 20, 'n');
  const Layout layout(package_bytes);
  const fs::path fifo = layout.root / "download/stalled";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::fflush(nullptr);
  const pid_t updater = ::fork();
  if (updater == 0) {
    (void)replace_executable(layout.target, fifo, blake2b(package_bytes), layout.in_use);
    ::_exit(0);
  }
  // Opening the FIFO for writing blocks until the forked updater opens it for reading.
  const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the updater to open it
  ASSERT_GE(feed, 0);
  const std::string first_piece(1 << 20, 'n');
  ASSERT_EQ(::write(feed, first_piece.data(), first_piece.size()), static_cast<ssize_t>(first_piece.size()));
  const auto copies = [&] {
    std::vector<std::string> names = names_in(layout.folder);
    std::erase(names, "rozavudi-launcher");
    return names;
  };
  // Waits until the one temporary copy holds exactly the first 1 MiB, so the updater is known to
  // be stalled mid-copy.
  ASSERT_TRUE(wait_until([&] {
    const auto names = copies();
    return names.size() == 1 && fs::file_size(layout.folder / names[0]) == first_piece.size();
  }));

  // Every descriptor that the updater holds on its copy stays out of what it might start.
  const std::vector<OpenDescriptor> held = descriptors_on(layout.folder / copies()[0], updater);
  EXPECT_EQ(held.size(), 2u) << "the locked copy and its writer";
  for (const OpenDescriptor& open : held) EXPECT_TRUE(open.close_on_exec) << "descriptor " << open.number;

  remove_update_leftovers(layout.target);
  // The updater still holds its copy locked, so the clean-up must keep it.
  EXPECT_EQ(copies().size(), 1u) << "the copy being written was removed";

  ::kill(updater, SIGKILL);
  int status = 0;
  ::waitpid(updater, &status, 0);
  ::close(feed);
  // After the kill its copy is still there and the old executable is untouched; nothing removes
  // the copy until the next clean-up.
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(read_file_bytes(layout.target), old_launcher);

  // A full install with the real package also clears the killed update's copy, leaving only the
  // executable.
  ASSERT_TRUE(replace_executable(layout.target, layout.package, blake2b(package_bytes), layout.in_use));
  EXPECT_EQ(names_in(layout.folder), std::vector<std::string>{"rozavudi-launcher"});
  EXPECT_EQ(read_file_bytes(layout.target), package_bytes);
}

TEST(UpdateLeftovers, AreRemovedAtStart) {
  const Layout layout("package");
  // The suffix is six letters and digits, so this name carries the full mark.
  const fs::path leftover =
      layout.root.write("bin/.rozavudi-launcher.rozavudi-launcher-update-k1LLed", std::string(4096, 'x'));
  const auto host = make_fake_host();
  UpdaterPlugin plugin{layout.target};
  plugin.setup(host, AppContext{});
  // Setup is not required to finish removing it before it returns, so the test polls for the
  // leftover to disappear.
  EXPECT_TRUE(wait_until([&] { return !fs::exists(leftover); }));
  EXPECT_EQ(read_file_bytes(layout.target), old_launcher);
}

}  // namespace
