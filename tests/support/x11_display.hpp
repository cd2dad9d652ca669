// The test's own connection to the X server: what a player's hands and eyes do to a window
// (pointer, keyboard, moving and resizing it, closing it, looking at the screen) and what a
// window manager would otherwise do, since under Xvfb there is none. libX11 and libXtst are
// loaded at run time: they are on every machine that runs GTK, and the test programs link
// nothing of the display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

class X11Display {
 public:
  using Window = unsigned long;  // an X window id

  // Opens $DISPLAY.
  static core::Result<std::unique_ptr<X11Display>> open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // The mapped window with this title whose _NET_WM_PID is `pid` (any owner when pid is 0).
  core::Result<Window> find_window(std::string_view title, pid_t pid = 0);
  // The window's top-left corner on the screen.
  core::Result<ScreenPoint> origin_of(Window window);
  core::Result<void> move(Window window, ScreenPoint to);
  core::Result<void> resize(Window window, int width, int height);
  // Keyboard focus to the window, as a window manager gives it on a click.
  core::Result<void> focus(Window window);
  // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
  core::Result<void> close(Window window);

  // A real press and release of the first pointer button at a point of the screen.
  core::Result<void> click_at(ScreenPoint point);
  // Such clicks, each at its point `after` the click before (the first after now) as the X server
  // counts time: it holds each click back itself, so the gaps do not depend on this process.
  struct TimedClick {
    ScreenPoint point;
    std::chrono::milliseconds after{0};
  };
  core::Result<void> clicks_at(const std::vector<TimedClick>& clicks);
  // Types printable ASCII (and "\n" as Return) with real key events, Shift where the key needs it.
  core::Result<void> type_text(std::string_view ascii);
  // One key by its keysym name ("BackSpace", "a"), optionally with Control held.
  core::Result<void> tap_key(const std::string& keysym_name, bool with_control = false);

  // What the screen shows of the window (of the whole screen for window 0): `rgb` holds `height`
  // rows of `width` pixels, three bytes each, top row first.
  struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;
  };
  core::Result<Picture> capture(Window window = 0);
  // The same, as a PNG file.
  core::Result<void> save_screenshot(const std::filesystem::path& png_file, Window window = 0);

 private:
  struct Library;
  X11Display() = default;
  core::Result<void> tap_keysym(unsigned long keysym, bool with_control);

  std::unique_ptr<Library> x_;
  void* display_ = nullptr;  // Display*
};

// Asks the window with this title to close, as a window manager's close button does.
core::Result<void> close_window_titled(std::string_view title);
