/*
 * Plays the launcher as a user would: real X11 clicks and keys through X11Display, while the
 * page's helper script, reached through call, tells where targets are and whether the input
 * arrived. Targets and regions are plain descriptions, turned into JSON for that script and into
 * English for messages. Every wait goes through poll, which retries a check until patience runs
 * out and then records a failure through failed; failed also saves a screenshot and the page's
 * text into the test's output folder. toast_mark_ holds the toast count from before the last
 * action, so toast waits see only newer toasts.
 */
#include "support/player.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/json_member.hpp"
#include "support/layout_faults.hpp"
#include "support/player_page_script.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace core;

namespace {

using Clock = std::chrono::steady_clock;

// The main window's title, as the launcher sets it.
constexpr std::string_view window_title = "Rozavudi";
// Pause between two tries of any waiting check, and between attempts to open the display.
constexpr auto poll_interval = 100ms;

Json to_json(const Region& region) {
  // Indexed by the enum's value, so its order must follow Region::Kind's, as description's switch
  // does.
  static constexpr const char* kinds[] = {"page", "sidebar", "status bar", "main area", "toast", "dialog", "card", "row"};
  return Json{{"kind", kinds[static_cast<int>(region.kind)]}, {"title", region.title}};
}

Json to_json(const Target& target) {
  // Indexed by Target::Kind's value; description below keeps an array of its own in the same
  // order.
  static constexpr const char* kinds[] = {"button", "field", "heading", "text"};
  return Json{{"kind", kinds[static_cast<int>(target.kind)]}, {"name", target.name}, {"region", to_json(target.region)}};
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// test-output/<suite>.<test>/ under $ROZAVUDI_TEST_OUTPUT, else under the working folder.
fs::path test_output_folder() {
  // Outside a running test there is no test info, hence the fallback name. Parameterised names
  // hold '/', replaced so that the name stays one folder: Prefix/Suite.Case/0 becomes
  // Prefix_Suite.Case_0.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
  for (char& c : name)
    if (c == '/') c = '_';
  const char* base = std::getenv("ROZAVUDI_TEST_OUTPUT");
  // An unset variable and an empty one both fall back to the working folder.
  return (base && *base ? fs::path(base) : fs::current_path() / "test-output") / name;
}

}  // namespace

std::string Region::description() const {
  switch (kind) {
    // The whole page has no description, so messages about it name no place.
    case Kind::page: return "";
    case Kind::sidebar: return "in the sidebar";
    case Kind::status_bar: return "in the status bar";
    case Kind::main_area: return "in the main area";
    case Kind::toast: return "in the toast";
    case Kind::dialog: return "in the dialog";
    case Kind::card: return "in the card titled " + in_quotes(title);
    case Kind::row: return "in the row holding " + in_quotes(title);
  }
  // Reached only by a value outside the enum.
  return "";
}

Region whole_page() { return {}; }
Region sidebar() { return {Region::Kind::sidebar, ""}; }
Region status_bar() { return {Region::Kind::status_bar, ""}; }
Region main_area() { return {Region::Kind::main_area, ""}; }
Region toast_area() { return {Region::Kind::toast, ""}; }
Region dialog() { return {Region::Kind::dialog, ""}; }
Region card(std::string title) { return {Region::Kind::card, std::move(title)}; }
Region row(std::string text) { return {Region::Kind::row, std::move(text)}; }

Target Target::in(Region where) const {
  // A copy, so one target can be placed in several regions.
  Target inside = *this;
  inside.region = std::move(where);
  return inside;
}

std::string Target::description() const {
  static constexpr const char* kinds[] = {"button", "field", "heading", "text"};
  std::string text = std::string("the ") + kinds[static_cast<int>(kind)] + " " + in_quotes(name);
  const std::string where = region.description();
  return where.empty() ? text : text + " " + where;
}

Target button(std::string name) { return {Target::Kind::button, std::move(name), {}}; }
Target field(std::string label) { return {Target::Kind::field, std::move(label), {}}; }
Target heading(std::string text) { return {Target::Kind::heading, std::move(text), {}}; }
Target text(std::string text) { return {Target::Kind::text, std::move(text), {}}; }

Player::Player(LauncherProcess& launcher, std::unique_ptr<X11Display> display, std::unique_ptr<InspectorSession> page)
    : launcher_(launcher), display_(std::move(display)), page_(std::move(page)) {}

Player::~Player() {
  // HasFailure covers the whole test, so a failure from before this player existed also triggers
  // the capture. If failed already captured, nothing more is saved.
  if (::testing::Test::HasFailure() && captures_ == 0) capture("the test failed");
}

std::unique_ptr<Player> Player::attach(LauncherProcess& launcher) {
  // A loaded X server may turn a connection away for a moment: it counts only once it lasts.
  auto display = X11Display::open();
  for (const auto deadline = Clock::now() + patience; !display && Clock::now() < deadline;) {
    std::this_thread::sleep_for(poll_interval);
    display = X11Display::open();
  }
  if (!display) {
    ADD_FAILURE() << "The player cannot reach the screen: " << display.error();
    return nullptr;
  }
  // The launcher's main page, the same socket as main_page_socket.
  auto page = InspectorSession::connect(launcher.inspector_port(), "/socket/1/1/WebPage", patience);
  if (!page) {
    ADD_FAILURE() << "The player cannot reach the launcher's page: " << page.error() << "\n"
                  << launcher.standard_error();
    return nullptr;
  }
  auto player = std::unique_ptr<Player>(new Player(launcher, std::move(*display), std::move(*page)));
  // Once poll gives up it has already recorded the failure, so attach only returns null. Because
  // that capture raised captures_, the player's destructor saves nothing more.
  const bool rendered = player->poll("the launcher's page to render", [&]() -> Result<bool> {
    // A JSON comparison: an answer that is not a boolean counts as not rendered yet.
    return Result<bool>(TRY(player->call("rendered")) == true);
  });
  if (!rendered) return nullptr;
  const bool found = player->poll("the launcher's window", [&]() -> Result<bool> {
    // An error from find_window keeps the poll going and becomes the last error in its message.
    player->window_ = TRY(player->display_->find_window(window_title, launcher.pid()));
    return true;
  });
  if (!found) return nullptr;
  // Without a window manager the window stays where it is put: the screen's corner.
  if (auto moved = player->display_->move(player->window_, {0, 0}); !moved) {
    player->failed("The window could not be moved: " + moved.error());
    return nullptr;
  }
  return player;
}

Result<Json> Player::call(const std::string& function, const Json& argument) {
  if (!page_) return fail("the page is gone");
  // The helper script's expression is followed by the function name and the argument as JSON text,
  // for example .probe({"kind":"button",...}).
  const std::string expression =
      std::string(player_page_script) + "." + function + "(" + to_json_text(argument) + ")";
  const Evaluation outcome = TRY(page_->evaluate(expression));
  // A script error becomes an error result, so poll treats it as not yet and keeps its text for
  // the message.
  if (outcome.thrown) return fail("the page's script failed: " + to_json_text(outcome.value));
  return outcome.value;
}

// Returns false always, so callers can end with return failed(...).
bool Player::failed(const std::string& what) {
  const std::string saved = capture(what);
  ADD_FAILURE() << what << "\n  " << saved;
  return false;
}

// A check that errors is retried like one that answers false. It runs at least once even after the
// deadline, and the message rounds down to whole seconds, so 1500 ms reads as 1 s.
bool Player::poll(std::string_view what, const std::function<Result<bool>()>& check) {
  const auto deadline = Clock::now() + patience;
  std::string last_error;
  for (;;) {
    const Result<bool> outcome = check();
    if (outcome && *outcome) return true;
    if (!outcome) last_error = outcome.error();
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(poll_interval);
  }
  std::string message = "Waited " + std::to_string(patience.count() / 1000) + " s for " + std::string(what);
  if (!last_error.empty()) message += " (last: " + last_error + ")";
  return failed(message);
}

Result<ScreenPoint> Player::screen_point_of(const Json& probe) {
  const Json& x = member(probe, "x");
  const Json& y = member(probe, "y");
  const Json& ratio = member(probe, "ratio");
  if (!x.is_number() || !y.is_number()) return fail("the page gave no point: " + to_json_text(probe));
  // The window's origin is read at every call, so a moved window is still hit.
  const ScreenPoint origin = TRY(display_->origin_of(window_));
  // ratio scales page units to screen pixels; when it is missing it counts as 1. Example: x 100.4
  // with ratio 2 and origin 0 gives lround(200.8), which is 201.
  const double scale = ratio.is_number() ? ratio.get<double>() : 1.0;
  return ScreenPoint{origin.x + static_cast<int>(std::lround(x.get<double>() * scale)),
                     origin.y + static_cast<int>(std::lround(y.get<double>() * scale))};
}

std::optional<ScreenPoint> Player::aim_at(const Target& target, bool even_if_disabled) {
  Json probe;
  const bool ready = poll(target.description() + " to be clickable", [&]() -> Result<bool> {
    probe = TRY(call(even_if_disabled ? "probeAnyway" : "probe", to_json(target)));
    if (probe.value("ok", false)) return true;
    // A probe that is not ok becomes an error holding its reason, so a timeout says why the target
    // could not be clicked.
    return fail(probe.value("reason", std::string("it cannot be clicked")));
  });
  if (!ready) return std::nullopt;
  // The toast count from before the click, so later toast waits look only at toasts this action
  // raised.
  toast_mark_ = probe.value("toasts", std::size_t{0});
  auto point = screen_point_of(probe);
  if (!point) {
    failed("Could not click " + target.description() + ": " + point.error());
    return std::nullopt;
  }
  return *point;
}

bool Player::send_click(const Target& target, bool even_if_disabled) {
  const auto point = aim_at(target, even_if_disabled);
  if (!point) return false;
  if (auto clicked = display_->click_at(*point); !clicked)
    return failed("Could not click " + target.description() + ": " + clicked.error());
  return true;
}

bool Player::click_even_if_disabled(const Target& target) {
  if (!send_click(target, true)) return false;
  // Handled once the release arrived, so that a late click cannot pass for the next one.
  return poll("the click on " + target.description() + " to reach the page", [&]() -> Result<bool> {
    return TRY(call("released")) == true;
  });
}

bool Player::click(const Target& target) {
  if (!send_click(target, false)) return false;
  Json outcome;
  // First waits for the click to arrive at all, then checks what it hit, so a click that landed on
  // another element fails with that element's name.
  const bool arrived = poll("the click on " + target.description() + " to reach the page", [&]() -> Result<bool> {
    outcome = TRY(call("clickOutcome"));
    return outcome.value("arrived", false);
  });
  if (!arrived) return false;
  if (!outcome.value("hit", false))
    return failed("The click on " + target.description() + " reached " + outcome.value("target", std::string("?")) +
                  " instead");
  return true;
}

bool Player::double_click(const Target& target, std::chrono::milliseconds gap) {
  // The first click goes at once and the second gap later. A failed call gives null here, so hit
  // reads false and the message shows "?".
  if (!click_repeatedly(target, {std::chrono::milliseconds(0), gap})) return false;
  const Json outcome = call("clickOutcome").value_or(Json());
  if (!outcome.value("hit", false))
    return failed("The first click on " + target.description() + " reached " +
                  outcome.value("target", std::string("?")) + " instead");
  return true;
}

bool Player::click_repeatedly(const Target& target, const std::vector<std::chrono::milliseconds>& delays) {
  std::vector<RunClick> run;
  for (const auto delay : delays) run.push_back({.target = target, .after = delay});
  return click_run(run);
}

bool Player::click_run(const std::vector<RunClick>& clicks) {
  // An empty run succeeds without asking the page anything.
  if (clicks.empty()) return true;
  Json aims = Json::array();
  for (const RunClick& click : clicks)
    aims.push_back(Json{{"target", to_json(click.target)}, {"right", click.right}, {"down", click.down}});
  const std::string what = clicks.front().target.description();
  Json probe;
  const bool ready = poll(what + " and the rest of the run to be clickable", [&]() -> Result<bool> {
    // All clicks are aimed in one probe, before any is sent, so every point comes from the same
    // layout.
    probe = TRY(call("probeRun", aims));
    if (probe.value("ok", false)) return true;
    return fail(probe.value("reason", std::string("they cannot be clicked")));
  });
  if (!ready) return false;
  toast_mark_ = probe.value("toasts", std::size_t{0});
  const Json& points = member(probe, "points");
  // One point per click, in the clicks' order.
  if (!points.is_array() || points.size() != clicks.size())
    return failed("The page gave no point for each click from " + what + ": " + to_json_text(probe));
  std::vector<X11Display::TimedClick> timed;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    Json at = points[i];
    // The ratio sits beside the points in the probe, and screen_point_of reads it from each point,
    // so it is copied in.
    at["ratio"] = member(probe, "ratio");
    auto point = screen_point_of(at);
    if (!point) return failed("Could not click " + clicks[i].target.description() + ": " + point.error());
    timed.push_back({.point = *point, .after = clicks[i].after});
  }
  if (auto clicked = display_->clicks_at(timed); !clicked) return failed("Could not click " + what + ": " + clicked.error());
  const int count = static_cast<int>(clicks.size());
  // At least as many releases as clicks, so an extra release does not stall the wait.
  return poll("the " + std::to_string(count) + " clicks from " + what + " on to reach the page",
              [&]() -> Result<bool> { return TRY(call("releaseCount")).get<int>() >= count; });
}

bool Player::press_key(const std::string& keysym_name) {
  // If the count cannot be read, the previous mark stays.
  toast_mark_ = call("toastCount").value_or(Json(toast_mark_)).get<std::size_t>();
  if (auto focused = display_->focus(window_); !focused) return failed(focused.error());
  if (auto pressed = display_->tap_key(keysym_name); !pressed)
    return failed("Could not press " + keysym_name + ": " + pressed.error());
  return true;
}

bool Player::take_keyboard(const Target& field) {
  if (!click(field)) return false;
  if (auto focused = display_->focus(window_); !focused) return failed(focused.error());
  return poll(field.description() + " to take the keyboard", [&]() -> Result<bool> {
    const Json armed = TRY(call("armedField"));
    return armed.is_object() && armed.value("focused", false);
  });
}

bool Player::type(const Target& field, std::string_view text) {
  // Typing appends at the end, so the field's current value is read first. Expected text is old
  // plus new: "ab" with "c" typed waits for "abc".
  const auto before = value_of(field);
  if (!before) return failed(field.description() + " holds no text to add to");
  if (!take_keyboard(field)) return false;
  if (auto typed = display_->tap_key("End"); !typed) return failed("Could not type: " + typed.error());
  if (auto typed = display_->type_text(text); !typed) return failed("Could not type: " + typed.error());
  // Set after the typing, so toasts raised while typing do not count for the next toast wait.
  toast_mark_ = call("toastCount").value_or(Json(toast_mark_)).get<std::size_t>();
  const std::string expected = *before + std::string(text);
  return poll(field.description() + " to hold " + in_quotes(expected), [&]() -> Result<bool> {
    const Json armed = TRY(call("armedField"));
    return armed.is_object() && armed.value("value", Json()) == expected;
  });
}

bool Player::clear(const Target& field) {
  if (!take_keyboard(field)) return false;
  // The field's text is selected, then deleted, and the wait below confirms an empty value.
  if (auto keys = display_->tap_key("a", true); !keys) return failed("Could not select the text: " + keys.error());
  if (auto keys = display_->tap_key("BackSpace"); !keys) return failed("Could not delete the text: " + keys.error());
  return poll(field.description() + " to be empty", [&]() -> Result<bool> {
    const Json armed = TRY(call("armedField"));
    return armed.is_object() && armed.value("value", Json()) == "";
  });
}

bool Player::resize(int width, int height) {
  if (auto resized = display_->resize(window_, width, height); !resized)
    return failed("Could not resize the window: " + resized.error());
  // The viewport must equal [width, height] exactly; any other answer keeps polling and appears in
  // the message.
  const Json wanted = Json::array({width, height});
  return poll("the page to be " + std::to_string(width) + "x" + std::to_string(height), [&]() -> Result<bool> {
    const Json size = TRY(call("viewport"));
    if (size == wanted) return true;
    return fail("the page is " + to_json_text(size));
  });
}

bool Player::scroll_to(const Target& target) {
  return poll(target.description() + " to scroll into view", [&]() -> Result<bool> {
    // Asked again at every try until the page says the target is in view.
    return TRY(call("reveal", to_json(target))) == true;
  });
}

bool Player::leave_and_come_back() {
  Json before;
  // Without a window manager nothing else takes the focus: giving it to no window at all takes it
  // from the launcher's, as switching to another window would. The page must have seen it go, or
  // the window's toolkit may take the leaving and the coming back for no change at all.
  if (auto left = display_->focus(0); !left) return failed("Could not leave the window: " + left.error());
  const bool gone = poll("the page to learn that its window lost the focus", [&]() -> Result<bool> {
    before = TRY(call("windowFocus"));
    // focused defaults to true, so an answer without it counts as not yet lost.
    return before.value("focused", true) == false;
  });
  if (!gone) return false;
  if (auto back = display_->focus(window_); !back) return failed("Could not come back to the window: " + back.error());
  return poll("the page to learn that its window has the focus again", [&]() -> Result<bool> {
    const Json now = TRY(call("windowFocus"));
    // The focus counter must have grown since the window was left, so only a new focus counts, not
    // one that never went.
    return now.value("focused", false) && now.value("focuses", 0) > before.value("focuses", 0);
  });
}

bool Player::quit() {
  if (auto closed = display_->close(window_); !closed) return failed("Could not close the window: " + closed.error());
  page_.reset();  // the page goes with the process
  const std::optional<int> code = launcher_.wait(patience);
  if (!code) return failed("The launcher did not end after its window was closed");
  // A negative code means the launcher was ended by that signal.
  if (*code != 0) return failed("The launcher ended with code " + std::to_string(*code) + " after its window was closed");
  return true;
}

std::string Player::read(const Region& where) {
  const auto text = call("read", to_json(where));
  // Unlike the waits, a failed read gives empty text and records no failure.
  return text && text->is_string() ? text->get<std::string>() : "";
}

std::vector<std::string> Player::cells_of(const Region& row) {
  const auto cells = call("cells", to_json(row));
  return cells && cells->is_array() ? cells->get<std::vector<std::string>>() : std::vector<std::string>{};
}

bool Player::shows(std::string_view text, const Region& where) {
  // Text and region go as one array argument.
  return call("shows", Json::array({std::string(text), to_json(where)})).value_or(Json(false)) == true;
}

bool Player::sees(const Target& target) {
  const auto state = call("state", to_json(target));
  // Any object counts, even when several things match; state_of below demands exactly one.
  return state && state->is_object();
}

bool Player::in_view(const Target& target) {
  const auto state = state_of(target);
  // A missing inView reads as null, which is not true.
  return state && member(*state, "inView") == true;
}

std::vector<std::string> Player::layout_faults() {
  // The free function of the same name, not this member.
  auto faults = ::layout_faults(*page_);
  if (!faults) {
    failed("Could not measure the layout: " + faults.error());
    return {};
  }
  return std::move(*faults);
}

std::optional<Json> Player::state_of(const Target& target) {
  const auto state = call("state", to_json(target));
  if (!state || !state->is_object()) return std::nullopt;
  // Zero or many matches is a recorded failure that lists the matches, so the getters below never
  // read an ambiguous target.
  if (member(*state, "count") != 1) {
    failed("Cannot tell which is " + target.description() + ": " + to_json_text(member(*state, "count")) +
           " things match: " + to_json_text(member(*state, "matches")));
    return std::nullopt;
  }
  return *state;
}

std::optional<std::string> Player::label_of(const Target& target) {
  const auto state = state_of(target);
  if (!state || !member(*state, "label").is_string()) return std::nullopt;
  return member(*state, "label").get<std::string>();
}

std::optional<std::string> Player::tooltip_of(const Target& target) {
  const auto state = state_of(target);
  if (!state || !member(*state, "tooltip").is_string()) return std::nullopt;
  return member(*state, "tooltip").get<std::string>();
}

std::optional<bool> Player::is_enabled(const Target& target) {
  const auto state = state_of(target);
  if (!state || !member(*state, "enabled").is_boolean()) return std::nullopt;
  return member(*state, "enabled").get<bool>();
}

std::optional<bool> Player::has_focus(const Target& target) {
  const auto state = state_of(target);
  if (!state || !member(*state, "focused").is_boolean()) return std::nullopt;
  return member(*state, "focused").get<bool>();
}

bool Player::pressed_on(std::size_t press, const Target& target) {
  return call("pressedOn", Json::array({press, to_json(target)})).value_or(Json(false)) == true;
}

std::optional<int> Player::lines_of(const Target& target) {
  const auto state = state_of(target);
  if (!state || !member(*state, "lines").is_number_integer()) return std::nullopt;
  return member(*state, "lines").get<int>();
}

std::optional<std::string> Player::value_of(const Target& field) {
  const auto state = state_of(field);
  if (!state || !member(*state, "value").is_string()) return std::nullopt;
  return member(*state, "value").get<std::string>();
}

std::vector<std::string> Player::toasts_seen() {
  // Since 0 means every toast of the page; a failed call gives an empty list.
  return call("toastsSince", 0).value_or(Json::array()).get<std::vector<std::string>>();
}

bool Player::wait_for(const Target& target) {
  // sees also gives false when the call fails, so while waiting for something to go, an
  // unreachable page counts as gone.
  return poll(target.description() + " to show", [&] { return Result<bool>(sees(target)); });
}

bool Player::wait_until_gone(const Target& target) {
  return poll(target.description() + " to go away", [&] { return Result<bool>(!sees(target)); });
}

bool Player::wait_for_text(std::string_view text, const Region& where) {
  const std::string place = where.description();
  return poll("the text " + in_quotes(text) + (place.empty() ? "" : " " + place),
              [&] { return Result<bool>(shows(text, where)); });
}

bool Player::wait_for_toast(std::string_view text) {
  return poll("a toast saying " + in_quotes(text), [&]() -> Result<bool> {
    const Json shown = TRY(call("toastsSince", toast_mark_));
    // A substring match against each toast since the mark.
    for (const Json& toast : shown)
      if (toast.get<std::string>().find(text) != std::string::npos) return true;
    return fail("toasts since the last action: " + to_json_text(shown));
  });
}

std::string Player::wait_for_next_toast() {
  std::string toast;
  poll("a toast", [&]() -> Result<bool> {
    const Json shown = TRY(call("toastsSince", toast_mark_));
    // No toast yet keeps polling. On timeout the failure is recorded and an empty string comes
    // back.
    if (shown.empty()) return false;
    toast = shown.front().get<std::string>();
    return true;
  });
  return toast;
}

bool Player::wait_until(const std::function<bool()>& condition, std::string_view what) {
  return poll(what, [&] { return Result<bool>(condition()); });
}

std::string Player::capture(std::string_view why) {
  const fs::path folder = test_output_folder();
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  // Counted before anything is written, so the destructor never captures again, even if writing
  // fails.
  ++captures_;
  // Numbered on from what the folder holds: a test may attach a player to each launcher it starts.
  fs::path screenshot, page_text;
  for (int number = 1;; ++number) {
    // The prefix is zero-padded below 10: 1 gives "01", 12 gives "12". The loop stops at the first
    // number whose page text is absent.
    const std::string prefix = (number < 10 ? "0" : "") + std::to_string(number);
    page_text = folder / (prefix + "-page.txt");
    screenshot = folder / (prefix + "-screen.png");
    if (!fs::exists(page_text, ignored)) break;
  }

  std::ofstream out(page_text);
  out << why << "\n\n";
  // After quit the session is gone, so the page is not asked.
  if (page_) {
    const auto toasts = call("toastsSince", 0);
    out << "Toasts seen: " << (toasts ? to_json_text(*toasts) : toasts.error()) << "\n\n";
    const auto text = call("read", to_json(whole_page()));
    out << "The page shows:\n" << (text ? text->get<std::string>() : text.error()) << "\n";
  } else {
    out << "The page is gone.\n";
  }
  // The screenshot is taken even without a page, from the window that attach found.
  const auto shot = display_->save_screenshot(screenshot, window_);
  return "screenshot: " + (shot ? screenshot.string() : shot.error()) + "; page text: " + page_text.string();
}
