/*
 * Checks library::validate_install_root against a table of typed folder texts. Each text is
 * answered with either the accepted, trimmed text or the sentence of the first rule it breaks. The
 * rows follow the rules in order: empty, too long, characters a folder cannot use, not a full
 * path, dot parts, a whole drive, a system folder.
 */
#include "library/folders/install_root_rules.hpp"

#include <gtest/gtest.h>

namespace {

// Sentences shared by several rows.
constexpr const char* system_folder = "That is a system folder. Pick one of your own.";
constexpr const char* full_path = "Use a full path, such as D:\\Games or /home/you/games.";
constexpr const char* dot_parts = "The folder path may not contain . or .. parts.";
constexpr const char* whole_drive = "Pick a folder, not a whole drive.";

TEST(ValidateInstallRoot, AnswersEachRuleInOrder) {
  struct Row {
    std::string text;
    std::string outcome;  // the accepted text, or the sentence
  };
  // Length is counted in characters: "/" plus 239 letters (240) passes, one more letter fails, and
  // 238 letters plus a two-byte é still pass. System folders match on a whole leading part
  // regardless of case, so /USR/local/games is refused while /usrlocal and /variable/games pass.
  // Surrounding white space, the ideographic space included, is trimmed first.
  const Row rows[] = {
      {"", "Enter a folder."},
      {" \t\n\u3000", "Enter a folder."},
      {"/" + std::string(239, 'a'), "/" + std::string(239, 'a')},
      {"/" + std::string(240, 'a'), "That path is too long."},
      {"/" + std::string(238, 'a') + "\u00e9", "/" + std::string(238, 'a') + "\u00e9"},  // characters, not bytes
      {std::string("/games\0x", 8), "That path has characters a folder cannot use."},
      {"/ga\nmes", "That path has characters a folder cannot use."},
      {"/ga\rmes", "That path has characters a folder cannot use."},
      {"/ga\"mes", "That path has characters a folder cannot use."},
      {"games", full_path},
      {"~/Games", full_path},
      {"D:", full_path},
      {"1:\\Games", full_path},
      {"/home/me/../games", dot_parts},
      {"C:\\Games\\.\\x", dot_parts},
      {"/home/.", dot_parts},
      {"/home//games", "/home//games"},
      {"/", whole_drive},
      {"///", whole_drive},
      {"D:\\", whole_drive},
      {"d:/", whole_drive},
      {"/var", system_folder},
      {"/usr", system_folder},
      {"/USR/local/games", system_folder},
      {"/Library/Games", system_folder},
      {"/applications/x", system_folder},
      {"/Volumes/Disk/Games", system_folder},
      {"/lib64/x", system_folder},
      {"C:\\Windows\\Games", system_folder},
      {"c:/Program Files (x86)", system_folder},
      {"E:\\ProgramData", system_folder},
      {"/variable/games", "/variable/games"},
      {"/usrlocal", "/usrlocal"},
      {"D:\\Windows2", "D:\\Windows2"},
      {"D:\\Games\\Windows", "D:\\Games\\Windows"},
      {"  /home/me/games \n", "/home/me/games"},
      {"C:\\Games", "C:\\Games"},
  };
  for (const Row& row : rows) {
    const auto answer = library::validate_install_root(row.text);
    // The value if accepted, or the error if refused, is compared as one string, and the text is
    // printed on a mismatch.
    EXPECT_EQ(answer ? *answer : answer.error(), row.outcome) << "text: " << row.text;
  }
}

}  // namespace
