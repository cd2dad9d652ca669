// Local achievements files: where they are, what the launcher accepts, and how it reads them.
#include "library/play/achievements.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fake_host.hpp"

using namespace core;

namespace {

namespace fs = std::filesystem;

// repeat builds strings of multi-byte characters, which lets the rows tell limits counted in
// characters from limits counted in bytes.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The library's own serialiser quotes and escapes the text, so any id or name lands in the file as
// a valid JSON string.
std::string json_text(std::string_view text) { return to_json_text(Json(std::string(text))); }

// entry builds one achievement in object form with its keys in a fixed order. earned_at_json is
// inserted raw, so rows can pass null, a quoted string or a malformed value.
std::string entry(std::string_view id, std::string_view name = "First steps", std::string_view description = "",
                  std::string_view earned_at_json = "null") {
  return R"({"id":)" + json_text(id) + R"(,"name":)" + json_text(name) + R"(,"description":)" + json_text(description) +
         R"(,"earnedAt":)" + std::string(earned_at_json) + "}";
}

// schema is also inserted raw, so "\"1\"" yields a string and "4294967297" a number beyond 32
// bits.
std::string snapshot(std::initializer_list<std::string> entries, std::string_view schema = "1") {
  std::string list;
  for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
  return R"({"schema":)" + std::string(schema) + R"(,"achievements":[)" + list + "]}";
}

// Each test gets a fresh fake host. Files are written to achievements/<key>.json under its data
// folder, where achievement_path points.
class LocalAchievements : public ::testing::Test {
 protected:
  fs::path file_for(std::string_view key) const {
    return host_->data_dir() / "achievements" / (std::string(key) + ".json");
  }
  void write(std::string_view key, std::string_view content) const {
    host_->root().write("data/achievements/" + std::string(key) + ".json", content);
  }
  // window defaults to "main", the launcher window label. Any other label is refused.
  Result<library::Achievements> read(std::string_view product_id, std::string_view window = "main") const {
    return library::local_achievements(*host_, product_id, window);
  }

  std::shared_ptr<FakeHost> host_ = make_fake_host();
};

// The rows spell out the rules. Ids are 1 to 64 characters with no underscore or non-ASCII letter,
// and they are unique but case-sensitive. Names are 1 to 120 characters, not all blank, and
// surrounding blanks count toward the limit. Descriptions may be empty but may not exceed 500
// characters. earnedAt is absent, null or a non-blank string of at most 40 bytes, so 14 "€" (42
// bytes) fail. The schema must be the number 1, and duplicate keys are refused. The array form is
// accepted. One bad entry fails the whole file.
TEST_F(LocalAchievements, AppliesTheEntryRules) {
  struct Row {
    const char* name;
    std::string file;
    bool valid;
  };
  const Row rows[] = {
      {"no entries", snapshot({}), true},
      {"id of 64 characters", snapshot({entry(std::string(64, 'a'))}), true},
      {"id of 65 characters", snapshot({entry(std::string(65, 'a'))}), false},
      {"empty id", snapshot({entry("")}), false},
      {"id with an underscore", snapshot({entry("a_b")}), false},
      {"id with a non-ASCII letter", snapshot({entry("é")}), false},
      {"duplicate ids", snapshot({entry("win"), entry("win")}), false},
      {"ids differing in case", snapshot({entry("win"), entry("Win")}), true},
      {"name of 120 two-byte characters", snapshot({entry("a", repeat("é", 120))}), true},
      {"name of 121 characters", snapshot({entry("a", repeat("n", 121))}), false},
      {"name with blanks counted", snapshot({entry("a", " " + repeat("n", 119) + " ")}), false},
      {"blank name", snapshot({entry("a", " \t\u3000")}), false},
      {"empty name", snapshot({entry("a", "")}), false},
      {"description of 500 three-byte characters", snapshot({entry("a", "n", repeat("€", 500))}), true},
      {"description of 501 characters", snapshot({entry("a", "n", repeat("d", 501))}), false},
      {"earnedAt of 40 bytes", snapshot({entry("a", "n", "", json_text(repeat("2", 40)))}), true},
      {"earnedAt of 14 three-byte characters", snapshot({entry("a", "n", "", json_text(repeat("€", 14)))}), false},
      {"earnedAt of 41 bytes", snapshot({entry("a", "n", "", json_text(repeat("2", 41)))}), false},
      {"blank earnedAt", snapshot({entry("a", "n", "", R"("   ")")}), false},
      {"earnedAt missing", snapshot({R"({"id":"a","name":"n","description":""})"}), true},
      {"schema 2", snapshot({}, "2"), false},
      {"schema 0", snapshot({}, "0"), false},
      {"schema missing", R"({"achievements":[]})", false},
      {"schema beyond 32 bits", snapshot({}, "4294967297"), false},
      {"schema as text", snapshot({}, R"("1")"), false},
      {"duplicate schema", R"({"schema":1,"schema":1,"achievements":[]})", false},
      {"duplicate key in an entry", snapshot({R"({"id":"a","id":"a","name":"n","description":""})"}), false},
      {"description missing", snapshot({R"({"id":"a","name":"n"})"}), false},
      {"array form", R"([1,[["a","n","d",null]]])", true},
      {"not JSON", "{", false},
      {"empty file", "", false},
      {"a later bad entry spoils the file", snapshot({entry("a"), entry("b"), entry("c", "")}), false},
  };
  for (const Row& row : rows) {
    // The same file is rewritten for each row, so no earlier row affects a later one.
    write("tower-field", row.file);
    const auto read = this->read("tower-field");
    if (row.valid) {
      ASSERT_TRUE(read) << row.name << ": " << read.error();
      EXPECT_EQ(read->status, "local") << row.name;
    } else {
      ASSERT_FALSE(read) << row.name;
      EXPECT_EQ(read.error(), "Invalid achievement file.") << row.name;
    }
  }
}

// The size limit is 262,144 bytes, and it is checked before parsing. A valid snapshot padded to
// exactly that size passes, and one byte more is "too large". 262,145 '{' also get the size error
// rather than the invalid-file error.
TEST_F(LocalAchievements, AcceptsFilesUpToTheSizeLimitWhateverTheirContent) {
  const std::string valid = snapshot({entry("a")});
  struct Row {
    std::size_t size;
    std::string error;  // empty: accepted
  };
  const Row rows[] = {
      {262'144, ""},
      {262'145, "The achievement file is too large."},
      {1'000'000, "The achievement file is too large."},
  };
  for (const Row& row : rows) {
    // Trailing blanks pad the valid snapshot to the row's size. Every row's size must be at least
    // valid.size(), or the unsigned subtraction wraps.
    write("bg", valid + std::string(row.size - valid.size(), ' '));  // trailing white space is allowed
    const auto read = this->read("bg");
    EXPECT_EQ(read ? "" : read.error(), row.error) << row.size;
  }
  write("bg", std::string(262'145, '{'));
  EXPECT_EQ(read("bg").error(), "The achievement file is too large.");
}

// The answer keeps names and earnedAt exactly as written, keeps file order and drops unknown keys
// such as "icon".
TEST_F(LocalAchievements, AnswersTheEntriesAsReadWithoutUnknownKeys) {
  write("kw", snapshot({R"({"id":"first","name":" First ","description":"Win once.","earnedAt":"2024-05-01T10:00:00Z","icon":"x.png"})",
                        entry("second", "Second", "", "null")}));
  const auto read = this->read("kw");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(to_json(*read), Json::parse(R"({"status":"local","achievements":[
      {"id":"first","name":" First ","description":"Win once.","earnedAt":"2024-05-01T10:00:00Z"},
      {"id":"second","name":"Second","description":"","earnedAt":null}]})"));
}

// achievement_path maps a product to its activity key, and some products map to another product's
// key. Products with no key and ids with path characters get no path, and reading them answers
// "unavailable". The fixture's file_for gives the expected location of each mapped key.
TEST_F(LocalAchievements, FindsTheFileByActivityKey) {
  struct Row {
    const char* product;
    const char* file;  // the key whose file is read, or null for no file at all
  };
  const Row rows[] = {
      {"vadu-zodid-desktop", "vadu-zodid"}, {"vadu-zodid", "vadu-zodid"}, {"revaz-avovuvod", "ballotwright"},
      {"tower-field", "tower-field"},       {"qhr", nullptr},             {"../secrets", nullptr},
      {"a/b", nullptr},                     {"a.b", nullptr},             {"", nullptr},
  };
  for (const Row& row : rows) {
    const auto path = library::achievement_path(*host_, row.product);
    if (!row.file) {
      EXPECT_FALSE(path) << row.product;
      const auto read = this->read(row.product);
      ASSERT_FALSE(read) << row.product;
      EXPECT_EQ(read.error(), "Achievements are unavailable for this game.") << row.product;
      continue;
    }
    ASSERT_TRUE(path) << row.product;
    EXPECT_EQ(*path, file_for(row.file)) << row.product;
  }
  // The file is written under the mapped key, yet reading by product id still finds it.
  write("ballotwright", snapshot({entry("swing")}));
  EXPECT_EQ(read("revaz-avovuvod").value().achievements.at(0).id, "swing");

  // With no data folders available, even a product that has a key gets no path.
  host_->dirs_unavailable = true;
  EXPECT_FALSE(library::achievement_path(*host_, "tower-field"));
}

// A missing file is not an error: the answer has status "unsupported" and an empty list.
TEST_F(LocalAchievements, AMissingFileMeansUnsupported) {
  const auto read = this->read("tower-field");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(to_json(*read), Json::parse(R"({"status":"unsupported","achievements":[]})"));
}

TEST_F(LocalAchievements, OnlyARegularFileIsRead) {
  fs::create_directories(file_for("fifo").parent_path());
  // A FIFO with no writer would block a plain open for ever; the launcher window must not hang.
  ASSERT_EQ(::mkfifo(file_for("fifo").c_str(), 0600), 0);
  EXPECT_EQ(read("fifo").error(), "Could not read this game's achievements.");
  // A directory at the file's path gets the same generic read error as the FIFO.
  fs::create_directories(file_for("folder"));
  EXPECT_EQ(read("folder").error(), "Could not read this game's achievements.");
}

// A window label other than "main" is refused even though a valid file exists.
TEST_F(LocalAchievements, AnswersTheLauncherWindowOnly) {
  write("bg", snapshot({}));
  const auto refused = read("bg", "game-bg");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This command is only available in the launcher window.");
}

}  // namespace
