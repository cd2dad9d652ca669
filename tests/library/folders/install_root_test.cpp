/*
 * Checks where install_root puts products. ROZAVUDI_INSTALL_ROOT comes first, then a valid
 * installRoot in settings.json, then products under the data folder, and finally a bare relative
 * "products" when the host's folders cannot be resolved. Cases that set the variable run in a
 * child process through EXPECT_IN_OWN_PROCESS, so setenv cannot race other threads.
 */
#include "library/folders/install_root.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include "support/fake_host.hpp"

using namespace library;

namespace {

namespace fs = std::filesystem;

// Runs `check` in a fresh copy of this test program that runs only the current test, so that it
// may set environment variables while no other thread exists. Passes when `check` is true.
#define EXPECT_IN_OWN_PROCESS(check)                                                  \
  do {                                                                                \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                   \
    EXPECT_EXIT(std::exit((check) ? 0 : 1), testing::ExitedWithCode(0), "");          \
  } while (false)

// Prints both paths when they differ, because the child's exit code alone would not show what went
// wrong.
bool reports(const fs::path& actual, const fs::path& expected) {
  if (actual == expected) return true;
  std::fprintf(stderr, "install root %s, expected %s\n", actual.c_str(), expected.c_str());
  return false;
}

TEST(InstallRoot, DefaultsToProductsInTheDataFolder) {
  auto host = make_fake_host();
  EXPECT_EQ(install_root(*host), host->data_dir() / "products");
  // install_root only names the default folder; it does not create it.
  EXPECT_FALSE(fs::exists(host->data_dir() / "products"));  // never made here
  host->dirs_unavailable = true;
  EXPECT_EQ(install_root(*host), fs::path("products"));
}

TEST(InstallRoot, TakesAValidSavedSettingAndPassesOverABadOne) {
  auto host = make_fake_host();
  host->root().write("config/settings.json", R"({"installRoot":"  /home/me/games "})");
  EXPECT_EQ(install_root(*host), fs::path("/home/me/games"));
  // A setting that fails validation is passed over for the default, and the settings file is left
  // untouched.
  const std::string bad = R"({"installRoot":"/usr/games"})";
  host->root().write("config/settings.json", bad);
  EXPECT_EQ(install_root(*host), host->data_dir() / "products");
  EXPECT_EQ(host->root().read("config/settings.json"), bad);
}

TEST(InstallRoot, TheEnvironmentWinsOverTheSetting) {
  auto host = make_fake_host();
  host->root().write("config/settings.json", R"({"installRoot":"/home/me/games"})");
  // The variable is trimmed but not held to the folder rules, so a relative path and /usr/games
  // are both taken. A blank value, or one with a 0xff byte, falls back to the saved setting.
  EXPECT_IN_OWN_PROCESS(setenv("ROZAVUDI_INSTALL_ROOT", "  relative/games\n", 1) == 0 &&
                        reports(install_root(*host), "relative/games"));
  EXPECT_IN_OWN_PROCESS(setenv("ROZAVUDI_INSTALL_ROOT", " \t ", 1) == 0 &&
                        reports(install_root(*host), "/home/me/games"));
  EXPECT_IN_OWN_PROCESS(setenv("ROZAVUDI_INSTALL_ROOT", "/usr/games", 1) == 0 &&
                        reports(install_root(*host), "/usr/games"));
  EXPECT_IN_OWN_PROCESS(setenv("ROZAVUDI_INSTALL_ROOT", "/bad\xff", 1) == 0 &&
                        reports(install_root(*host), "/home/me/games"));
}

}  // namespace
