// A signed-in player in the smallest window (860x600) scrolls a screen, changes screens, opens a
// game page from a scrolled library and goes back: the main area scrolls by itself, and every
// screen that opens shows its heading and its main button without the player scrolling back up;
// the game page's way back returns to the library where the player left it.
#include <gtest/gtest.h>

#include "boardroom_account.hpp"
#include "support/launcher_process.hpp"
#include "signed_in_start.hpp"
#include "support/player.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using standin::Reply;

const std::string token = "tok-scroll-journey";

TEST(ScreenScrollJourney, EveryScreenOpensAtItsTopAndTheWayBackReturnsToTheLibraryWhereItWas) {
  standin::Server platform;
  ASSERT_TRUE(platform.started()) << platform.start_error();
  serve_boardroom_ownership(platform, token);
  platform.route(boardroom_host, boardroom_full_path, Reply::json(200, boardroom_release("1.9.0")));
  serve_boardroom_story(platform);
  const TempDir home;
  SignedInStart start(home.path(), token, {.smallest_window = true});
  Player* player = start.player();
  ASSERT_TRUE(player);

  // The store, scrolled to its end; then Home opens with its featured story in view.
  ASSERT_TRUE(player->click(button("Store").in(sidebar())));
  ASSERT_TRUE(player->wait_for(heading("Support the studio")));
  ASSERT_TRUE(player->scroll_to(heading("Support the studio")));
  ASSERT_FALSE(player->in_view(heading("Store"))) << "the store did not scroll";
  ASSERT_TRUE(player->click(button("Home").in(sidebar())));
  const Region story = card(boardroom_story);
  ASSERT_TRUE(player->wait_for(button("Install").in(story)));
  EXPECT_TRUE(player->in_view(heading(boardroom_story)));
  EXPECT_TRUE(player->in_view(button("Install").in(story)));

  // The library, scrolled to its last card; its game page opens at its top.
  ASSERT_TRUE(player->click(button("Library").in(sidebar())));
  ASSERT_TRUE(player->wait_for(heading("Library")));
  EXPECT_TRUE(player->in_view(heading("Library")));
  ASSERT_TRUE(player->scroll_to(button("Details for Long Reign")));
  ASSERT_FALSE(player->in_view(heading("Library"))) << "the library did not scroll";
  ASSERT_TRUE(player->click(button("Details for Long Reign")));
  ASSERT_TRUE(player->wait_for(heading("Long Reign")));
  EXPECT_TRUE(player->in_view(heading("Long Reign")));
  EXPECT_TRUE(player->in_view(button("Play in browser").in(main_area())));

  // Its way back returns to the library as the player left it.
  ASSERT_TRUE(player->click(button("Library").in(main_area())));
  ASSERT_TRUE(player->wait_for(button("Details for Long Reign")));
  EXPECT_TRUE(player->in_view(button("Details for Long Reign")));
  EXPECT_FALSE(player->in_view(heading("Library")));

  // Account and Downloads open with their headings in view.
  ASSERT_TRUE(player->click(button("mara").in(sidebar())));
  ASSERT_TRUE(player->wait_for(heading("Account")));
  EXPECT_TRUE(player->in_view(heading("Account")));
  EXPECT_TRUE(player->in_view(button("Refresh purchases").in(main_area())));
  ASSERT_TRUE(player->scroll_to(heading("Purchases")));
  ASSERT_TRUE(player->click(button("Downloads").in(sidebar())));
  ASSERT_TRUE(player->wait_for(heading("Downloads")));
  EXPECT_TRUE(player->in_view(heading("Downloads")));
  EXPECT_TRUE(player->in_view(text("Nothing downloading").in(main_area())));
}

}  // namespace
