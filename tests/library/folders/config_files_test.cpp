// The launcher's JSON files in its config folder: where one is, and how one is replaced whole.
#include "library/folders/config_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// config_file joins the name onto the host's config folder. When the host cannot resolve its
// folders, it answers with the error sentence instead.
TEST(ConfigFile, NamesAFileInTheConfigFolder) {
  auto host = make_fake_host();
  EXPECT_EQ(library::config_file(*host, "played.json").value(), host->config_dir() / "played.json");
  host->dirs_unavailable = true;
  EXPECT_EQ(library::config_file(*host, "played.json").error(),
            "Could not resolve the app config directory: no home directory is set");
}

// Missing parent folders are created, a second write replaces the first content whole, and no
// .json.tmp sibling is left after a write that succeeds.
TEST(WriteJsonFile, ReplacesTheFileThroughItsTemporaryName) {
  const TempDir dir;
  const fs::path target = dir / "deep/er/played.json";
  ASSERT_TRUE(library::write_json_file(target, "{\"a\":1}", "last-played times"));
  EXPECT_EQ(read_file_bytes(target), "{\"a\":1}");
  ASSERT_TRUE(library::write_json_file(target, "{}", "last-played times"));
  EXPECT_EQ(read_file_bytes(target), "{}");
  EXPECT_FALSE(fs::exists(dir / "deep/er/played.json.tmp"));
}

// Each failing step (making the folder, renaming into place, writing) must name that step and what
// the file holds. The check is repeated for two kinds of file.
TEST(WriteJsonFile, SaysWhichStepFailedForWhatTheFileHolds) {
  struct Row {
    const char* name;
    const char* what;
  };
  const Row rows[] = {{"settings.json", "settings"}, {"played.json", "last-played times"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir dir({"file"});
    const std::string what = row.what;
    // A parent that is a file cannot become a folder.
    const auto no_folder = library::write_json_file(dir / "file" / row.name, "{}", row.what);
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().starts_with("Could not create the " + what + " folder: ")) << no_folder.error();

    // A folder in the target's place cannot be renamed over.
    fs::create_directories(dir / row.name / "inside");
    const auto no_rename = library::write_json_file(dir / row.name, "{}", row.what);
    ASSERT_FALSE(no_rename);
    EXPECT_TRUE(no_rename.error().starts_with("Could not save " + what + ": ")) << no_rename.error();
    // After a failed rename, the temporary file written beside the target stays behind, named from
    // the target's stem plus ".json.tmp".
    EXPECT_TRUE(fs::exists(dir.path() / (fs::path(row.name).stem().string() + ".json.tmp")))
        << "left for the next write to replace";

    if (::geteuid() != 0) {  // root writes anywhere
      // Mode 0500 lets the folder be read and entered but not written, so the temporary file
      // cannot be created in it.
      fs::create_directories(dir / "locked");
      ::chmod((dir / "locked").c_str(), 0500);
      const auto no_write = library::write_json_file(dir / "locked" / row.name, "{}", row.what);
      ASSERT_FALSE(no_write);
      EXPECT_TRUE(no_write.error().starts_with("Could not write " + what + ": ")) << no_write.error();
    }
  }
}

}  // namespace
