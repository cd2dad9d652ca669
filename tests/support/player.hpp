// Acts on the real launcher window and looks at it as a player does: finds things by what the
// screen shows (a button's name, a field's label, a heading, a text, optionally inside one region),
// clicks and types with real pointer and key events through the X server, resizes the window,
// reads the screen and waits for it to show a state. The page is reached only through WebKit's
// remote inspector, to find where things are and to read them; nothing in the product helps.
//
//   LauncherProcess launcher({.inspector = true});
//   auto player = Player::attach(launcher);
//   ASSERT_TRUE(player->click(button("Continue without signing in")));
//   ASSERT_TRUE(player->wait_for(heading("Library")));
//   EXPECT_TRUE(player->shows("3 games, 0 installed", main_area()));
//
// Every action and wait returns false on failure, after recording a test failure that says what
// the player could not do, with a screenshot and the page's text saved in the test's output folder
// (test-output/<suite>.<test>/ under the working folder, or under $ROZAVUDI_TEST_OUTPUT).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"
#include "support/x11_display.hpp"

// Where on the screen to look.
struct Region {
  enum class Kind { page, sidebar, status_bar, main_area, toast, dialog, card, row };
  Kind kind = Kind::page;
  std::string title;  // a card's title, or the text a row holds
  std::string description() const;
};

Region whole_page();
Region sidebar();     // the navigation column (the page's top-level header)
Region status_bar();  // the bar along the bottom (the page's top-level footer)
Region main_area();   // where the current screen is shown
Region toast_area();  // the short message that comes and goes
Region dialog();
// The smallest card, panel, list item or table row whose title (a heading or bold text) reads `title`.
Region card(std::string title);
// The smallest table row whose text holds `text` (a row without a title of its own).
Region row(std::string text);

// Something on the screen, named as a player would name it.
struct Target {
  enum class Kind { button, field, heading, text };
  Kind kind = Kind::text;
  std::string name;
  Region region;

  // The same thing, looked for only inside `where`.
  Target in(Region where) const;
  std::string description() const;
};

// A button or link, by its accessible name or its visible text (a count beside the label ignored).
Target button(std::string name);
// A text field, by its label or its placeholder.
Target field(std::string label);
Target heading(std::string text);
// The innermost element whose visible text holds `text`.
Target text(std::string text);

class Player {
 public:
  // Generous by design: CI may run on two cores beside other windows.
  static constexpr std::chrono::milliseconds patience{std::chrono::seconds(30)};

  // Connects to the launcher's main page once it has rendered and places its window at the
  // screen's top-left corner. Records a test failure and gives null when that is not possible.
  static std::unique_ptr<Player> attach(LauncherProcess& launcher);
  ~Player();  // a test that failed leaves a screenshot, unless one was taken already
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Acting. A click scrolls the target into view and needs it shown, enabled and topmost at its
  // centre; then a real pointer click goes there, and the page must receive it.
  [[nodiscard]] bool click(const Target& target);
  // Clicks where the target is shown even while it is disabled, as an impatient player does, and
  // waits until the page has had the pointer's release (a disabled control gets no click).
  [[nodiscard]] bool click_even_if_disabled(const Target& target);
  // Double-clicks the target, as players do on things they mean to start: the first click needs
  // what click() needs, the second follows `gap` later at the same point, on whatever is there by
  // then; waits until the page has had both releases.
  [[nodiscard]] bool double_click(const Target& target,
                                  std::chrono::milliseconds gap = std::chrono::milliseconds(250));
  // Clicks where the target is, as an eager player does, once after each of `delays`, each counted
  // from the click before (the first from now), on whatever is there by then: the target needs
  // what click() needs now; waits until the page has had every release.
  [[nodiscard]] bool click_repeatedly(const Target& target, const std::vector<std::chrono::milliseconds>& delays);
  // One click of a quick player's run: on what, how far from its centre (in the page's pixels),
  // and how long after the click before it (the first: after now).
  struct RunClick {
    Target target;
    std::chrono::milliseconds after{0};
    int right = 0;
    int down = 0;
  };
  // Clicks as a quick hand does, each where its target is as the run begins, on whatever is there
  // by then: every target needs what click() needs, all of them shown at once; the X server spaces
  // the clicks; waits until the page has had every release.
  [[nodiscard]] bool click_run(const std::vector<RunClick>& clicks);
  // Presses a key (by its keysym name: "Return", "space") with the keyboard in the window, for
  // whatever the page has focused.
  [[nodiscard]] bool press_key(const std::string& keysym_name);
  // Clicks the field and types printable ASCII at the end of what it holds.
  [[nodiscard]] bool type(const Target& field, std::string_view text);
  // Clicks the field, selects everything in it and deletes it.
  [[nodiscard]] bool clear(const Target& field);
  // Resizes the window and waits until the page has the new size (860x600 and 1180x760 matter).
  [[nodiscard]] bool resize(int width, int height);
  // Scrolls until the target is in view, as a player turns the wheel to it.
  [[nodiscard]] bool scroll_to(const Target& target);
  // Switches to another window and back to the launcher's, as a player does with the keyboard,
  // and waits until the page has been told that its window has the focus again.
  [[nodiscard]] bool leave_and_come_back();
  // Closes the window as its close button does and waits for the launcher to end with code 0:
  // the launcher's own way out, which lets it finish writing what it keeps.
  [[nodiscard]] bool quit();

  // Looking, now, without waiting; failing only where a target names several things.
  std::string read(const Region& where = whole_page());  // the visible text
  bool shows(std::string_view text, const Region& where = whole_page());
  // The visible text of each cell of a table row (a card that is one), in order; empty otherwise.
  std::vector<std::string> cells_of(const Region& row);
  bool sees(const Target& target);  // shown (maybe scrolled away), once or more
  // Shown whole, without scrolling: inside the window and not scrolled out of its area. Several
  // matches are a recorded failure, as for label_of.
  bool in_view(const Target& target);
  // The target's label, state, hint or value. Nothing when it is not shown; when several things
  // match, a recorded failure (as a click would refuse them) and nothing.
  std::optional<std::string> label_of(const Target& target);
  std::optional<bool> is_enabled(const Target& target);
  // Whether the target has the page's keyboard focus.
  std::optional<bool> has_focus(const Target& target);
  // Whether press number `press` (0 the first) of the latest click or run landed on the target (a
  // button) as it was when the press came: a run whose clicks land on whatever came under the
  // pointer checks what they met.
  bool pressed_on(std::size_t press, const Target& target);
  // How many lines the target's text takes as drawn now.
  std::optional<int> lines_of(const Target& target);
  // The hint shown while the pointer rests on the target (its title), if it has one.
  std::optional<std::string> tooltip_of(const Target& target);
  std::optional<std::string> value_of(const Target& field);
  std::vector<std::string> toasts_seen();  // every toast text shown since attach, in order
  // What breaks the layout as shown now, one sentence a fault (support/layout_faults.hpp): sideways
  // scrolling, boxes and text outside their parent, words cut, placeholders cut, discs that vanish.
  // A page that cannot be measured records a failure and gives nothing.
  std::vector<std::string> layout_faults();

  // Waiting for a state, up to `patience`.
  [[nodiscard]] bool wait_for(const Target& target);
  [[nodiscard]] bool wait_until_gone(const Target& target);
  [[nodiscard]] bool wait_for_text(std::string_view text, const Region& where = whole_page());
  // A toast holding `text` shown since the player's last action (click, typing).
  [[nodiscard]] bool wait_for_toast(std::string_view text);
  // The first toast shown since the player's last action; empty after a recorded failure.
  std::string wait_for_next_toast();
  // Any other state (a request that reached the stand-in, a file written), polled.
  [[nodiscard]] bool wait_until(const std::function<bool()>& condition, std::string_view what);

  // Saves a screenshot and the page's text into the test's output folder; says where.
  std::string capture(std::string_view why);

 private:
  Player(LauncherProcess& launcher, std::unique_ptr<X11Display> display, std::unique_ptr<InspectorSession> page);
  core::Result<core::Json> call(const std::string& function, const core::Json& argument = nullptr);
  std::optional<core::Json> state_of(const Target& target);  // the one match's state, else see label_of
  bool failed(const std::string& what);
  bool poll(std::string_view what, const std::function<core::Result<bool>()>& check);
  bool send_click(const Target& target, bool even_if_disabled);  // no wait for the page to receive it
  core::Result<ScreenPoint> screen_point_of(const core::Json& probe);
  // Where on the screen to click the target, once it can be clicked; nothing after a recorded failure.
  std::optional<ScreenPoint> aim_at(const Target& target, bool even_if_disabled);
  bool take_keyboard(const Target& field);  // clicks the field and waits for its focus

  LauncherProcess& launcher_;
  std::unique_ptr<X11Display> display_;
  std::unique_ptr<InspectorSession> page_;
  X11Display::Window window_ = 0;
  std::size_t toast_mark_ = 0;  // how many toasts had been shown at the last action
  int captures_ = 0;
};
