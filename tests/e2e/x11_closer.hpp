// Closing a window of the launcher under test as a window manager's close button does.
#pragma once

#include <dlfcn.h>

#include <X11/Xlib.h>

#include <string>

#include "core/result.hpp"

// Asks the window with this title to close, as a window manager's close button does
// (WM_DELETE_WINDOW). Under Xvfb there is no window manager, and a page cannot close a window
// that it did not open, so the test speaks to the X server itself. libX11 is loaded at run time:
// it is on every machine that runs GTK, and the test program links nothing of the display.
class X11Closer {
 public:
  X11Closer() : library_(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
    if (!library_) return;
    open_display_ = reinterpret_cast<decltype(open_display_)>(dlsym(library_, "XOpenDisplay"));
    close_display_ = reinterpret_cast<decltype(close_display_)>(dlsym(library_, "XCloseDisplay"));
    root_window_ = reinterpret_cast<decltype(root_window_)>(dlsym(library_, "XDefaultRootWindow"));
    query_tree_ = reinterpret_cast<decltype(query_tree_)>(dlsym(library_, "XQueryTree"));
    fetch_name_ = reinterpret_cast<decltype(fetch_name_)>(dlsym(library_, "XFetchName"));
    free_ = reinterpret_cast<decltype(free_)>(dlsym(library_, "XFree"));
    intern_atom_ = reinterpret_cast<decltype(intern_atom_)>(dlsym(library_, "XInternAtom"));
    send_event_ = reinterpret_cast<decltype(send_event_)>(dlsym(library_, "XSendEvent"));
    sync_ = reinterpret_cast<decltype(sync_)>(dlsym(library_, "XSync"));
  }
  ~X11Closer() {
    if (library_) dlclose(library_);
  }
  X11Closer(const X11Closer&) = delete;
  X11Closer& operator=(const X11Closer&) = delete;

  Result<void> close_window_titled(const std::string& title) {
    if (!library_ || !open_display_ || !close_display_ || !root_window_ || !query_tree_ || !fetch_name_ || !free_ ||
        !intern_atom_ || !send_event_ || !sync_)
      return fail("libX11 is not available");
    Display* display = open_display_(nullptr);
    if (!display) return fail("cannot open the display");
    const Window window = find(display, root_window_(display), title);
    if (window == 0) {
      close_display_(display);
      return fail("no window is titled " + title);
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern_atom_(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom_(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send_event_(display, window, False, NoEventMask, &event);
    sync_(display, False);
    close_display_(display);
    return {};
  }

 private:
  Window find(Display* display, Window parent, const std::string& title) {
    char* name = nullptr;
    if (fetch_name_(display, parent, &name) && name) {
      const bool match = title == name;
      free_(name);
      if (match) return parent;
    }
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!query_tree_(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = find(display, children[i], title);
    if (children) free_(children);
    return found;
  }

  void* library_;
  Display* (*open_display_)(const char*) = nullptr;
  int (*close_display_)(Display*) = nullptr;
  Window (*root_window_)(Display*) = nullptr;
  Status (*query_tree_)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
  Status (*fetch_name_)(Display*, Window, char**) = nullptr;
  int (*free_)(void*) = nullptr;
  Atom (*intern_atom_)(Display*, const char*, Bool) = nullptr;
  Status (*send_event_)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*sync_)(Display*, Bool) = nullptr;
};
