// Browser-game windows through the recording window layer of the fake host.
#include "library/launch/web_game.hpp"

#include <gtest/gtest.h>

#include "library/play/activity.hpp"
#include "support/fake_host.hpp"

using namespace core;
using namespace desktop;
using namespace library;

namespace {

namespace fs = std::filesystem;

// An hour-long flush interval keeps the ledger's flush thread idle during these tests, so any
// playtime file on disk comes from a session end.
constexpr auto no_flush = std::chrono::hours(1);
const std::string game_url = "https://play.rarodaruruz.com/qhr/";

// open_web_game records its sessions in the activity ledger, so every test sets the ledger up
// before opening a window.
std::shared_ptr<FakeHost> host_with_ledger() {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  return host;
}

// The answer is read as the "main" window, the only label the playtime command accepts, and one
// product key is picked out of it.
Json playtime_of(FakeHost& host, const std::string& key) { return library::playtime(host, "main").value()[key]; }

// Each bad id is paired with something that is not an address, yet the error names the id, so the
// id is checked first. An underscore, a non-ASCII letter, a slash, an empty id and 65 characters
// are all refused. The last line shows that 64 characters are accepted.
TEST(WebGame, RefusesBadProductIdsBeforeLookingAtTheAddress) {
  auto host = host_with_ledger();
  for (const std::string& id : {std::string(65, 'a'), std::string(), std::string("a_b"), std::string("é"),
                                std::string("../x")}) {
    const auto refused = open_web_game(host, id, "not an address", "Title");
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(refused.error(), "Invalid product id.") << id;
  }
  EXPECT_TRUE(open_web_game(host, std::string(64, 'a'), game_url, "Title")) << "64 characters pass";
}

// "game-qhr" already exists, so an open that passed the address checks would bring it forward.
// Because the bad addresses are refused first, created stays at one and shown stays empty.
TEST(WebGame, ChecksTheAddressEvenWhenTheWindowIsOpen) {
  auto host = host_with_ledger();
  ASSERT_TRUE(open_web_game(host, "qhr", game_url, "Rarod Aruruz"));
  struct Row {
    const char* url;
    const char* message;
  };
  const Row rows[] = {
      {"http://play.rarodaruruz.com/", "Only https addresses are allowed."},
      {"https://evil.example/", "evil.example is not a Rozavudi host."},
      {"https://user:pw@rarodaruruz.com/", "Addresses with embedded credentials are not allowed."},
      {"rozavudi://localhost/index.html", "Only https addresses are allowed."},
      {"javascript:alert(1)", "Only https addresses are allowed."},
      {"", "That address is not a valid URL."},
  };
  for (const Row& row : rows) {
    const auto refused = open_web_game(host, "qhr", row.url, "Rarod Aruruz");
    ASSERT_FALSE(refused) << row.url;
    EXPECT_EQ(refused.error(), row.message) << row.url;
  }
  EXPECT_EQ(host->fake_windows().created.size(), 1u);
  EXPECT_TRUE(host->fake_windows().shown.empty());
}

TEST(WebGame, OpensAnExternalWindowWithTheGameSettings) {
  auto host = host_with_ledger();
  // The host is given in upper case and without a path.
  ASSERT_TRUE(open_web_game(host, "qhr", "https://PLAY.rarodaruruz.com", "Rarod Aruruz"));
  ASSERT_EQ(host->fake_windows().created.size(), 1u);
  const WindowSpec& spec = host->fake_windows().created[0];
  EXPECT_EQ(spec.label, "game-qhr");
  // The address arrives lower-cased and with a trailing slash. The window label is "game-"
  // followed by the product id.
  EXPECT_EQ(spec.url, "https://play.rarodaruruz.com/");  // as normalised by the URL policy
  EXPECT_TRUE(spec.external);
  EXPECT_EQ(spec.title, "Rarod Aruruz");
  EXPECT_EQ(spec.width, 1280);
  EXPECT_EQ(spec.height, 800);
  EXPECT_EQ(spec.min_width, 900);
  EXPECT_EQ(spec.min_height, 600);
  EXPECT_TRUE(spec.center);
  // A successful open also starts a ledger session under the product id.
  EXPECT_EQ(playtime_of(*host, "qhr")["running"], true);
}

// web_game_title keeps the first 120 characters, not bytes, and leaves blanks as they are. If
// those 120 characters are all blank, or the title is empty, it falls back to "Rozavudi", even
// when text follows later. Example: 121 "é" make 242 bytes, and the kept 120 characters are the
// first 240 bytes.
TEST(WebGame, TitlesKeepTheirFirst120CharactersAsGiven) {
  struct Row {
    std::string title;
    std::string shown;
  };
  const std::string long_title = std::string(120, 'x') + std::string(80, 'y');
  std::string wide;  // 121 two-byte characters: counted as characters, not bytes
  for (int i = 0; i < 121; ++i) wide += "é";
  const Row rows[] = {
      {long_title, std::string(120, 'x')},
      {" \t \t", "Rozavudi"},
      {"", "Rozavudi"},
      {"  Long Reign  ", "  Long Reign  "},
      {wide, wide.substr(0, 240)},
      {std::string(120, ' ') + "late name", "Rozavudi"},
  };
  for (const Row& row : rows) EXPECT_EQ(web_game_title(row.title), row.shown) << '"' << row.title << '"';
}

// A second open for the same product shows and focuses the existing window. It ignores the new
// address and title and starts no second session.
TEST(WebGame, ASecondOpenBringsTheWindowForwardWithoutASecondSession) {
  auto host = host_with_ledger();
  ASSERT_TRUE(open_web_game(host, "qhr", game_url, "First"));
  ASSERT_TRUE(open_web_game(host, "qhr", "https://rozavudi.com/other", "Second"));
  FakeWindows& windows = host->fake_windows();
  EXPECT_EQ(windows.created.size(), 1u);
  EXPECT_EQ(windows.shown, std::vector<std::string>{"game-qhr"});
  EXPECT_EQ(windows.focused, std::vector<std::string>{"game-qhr"});

  // One session only: a single destruction ends it.
  windows.destroy("game-qhr");
  EXPECT_EQ(playtime_of(*host, "qhr")["running"], false);
}

TEST(WebGame, DestroyingTheWindowEndsTheSessionAndSaves) {
  auto host = host_with_ledger();
  ASSERT_TRUE(open_web_game(host, "qhr", game_url, "Rarod Aruruz"));
  // Opening alone writes nothing. The save happens when the window is destroyed.
  EXPECT_FALSE(fs::exists(host->data_dir() / "playtime.json"));
  host->fake_windows().destroy("game-qhr");
  const Json saved = Json::parse(read_file_bytes(host->data_dir() / "playtime.json"));
  EXPECT_EQ(saved["qhr"]["running"], false);

  // A later open starts a new window and a new session.
  ASSERT_TRUE(open_web_game(host, "qhr", game_url, "Rarod Aruruz"));
  EXPECT_EQ(host->fake_windows().created.size(), 2u);
  EXPECT_EQ(playtime_of(*host, "qhr")["running"], true);
}

// The ledger counts sessions per key. The browser game's session joins the one already running
// under "vadu-zodid", which brings the count to 2, so destroying its window leaves the key
// running.
TEST(WebGame, ABrowserGameSharesItsKeyWithTheDesktopApp) {
  auto host = host_with_ledger();
  library::activity::start(*host, "vadu-zodid");  // the desktop app vadu-zodid-desktop is running
  ASSERT_TRUE(open_web_game(host, "vadu-zodid", "https://rozavudi.com/play/vadu-zodid", "Long Reign"));
  const auto active =
      host->state().get<library::Activity>()->with_ledger([](library::Ledger& ledger) { return ledger.active(); });
  EXPECT_EQ(active.at("vadu-zodid").count, 2u);
  host->fake_windows().destroy("game-vadu-zodid");
  EXPECT_EQ(playtime_of(*host, "vadu-zodid")["running"], true) << "the desktop app still runs";
}

// A window layer failure is wrapped in the launcher's own message, and no session starts, so the
// playtime answer stays an empty object.
TEST(WebGame, AWindowThatCannotBeBuiltStartsNoSession) {
  auto host = host_with_ledger();
  host->fake_windows().fail_create = "no display";
  const auto refused = open_web_game(host, "qhr", game_url, "Rarod Aruruz");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Could not open the game window: no display");
  EXPECT_EQ(library::playtime(*host, "main").value(), Json::object());
}

}  // namespace
