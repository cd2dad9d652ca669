/*
 * Drives an X server for tests through libX11 and libXtst, which are loaded at run time with
 * dlopen instead of being linked. open() resolves every needed function into a Library before
 * connecting, and each later call goes through those pointers against the one Display. Windows are
 * found by title, viewable state and, if asked, _NET_WM_PID. A found window can then be moved,
 * resized, focused, asked to close, clicked or typed into with XTEST fake events, or captured from
 * the root window as RGB bytes or a PNG. Most calls end with XSync so that their requests have
 * been processed by the server before they return.
 */
#include "support/x11_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/png_file.hpp"

using namespace core;

namespace {

// dlopen'ed handles, closed with their owner.
struct SharedLibrary {
  // RTLD_NOW resolves all symbols at load time; a failed load leaves handle null, which bind()
  // then reports as a missing symbol.
  explicit SharedLibrary(const char* name) : handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  ~SharedLibrary() {
    if (handle) dlclose(handle);
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  template <class Function>
  bool bind(Function*& target, const char* symbol) const {
    // Casts the untyped dlsym result to the exact function type of the member it fills.
    target = handle ? reinterpret_cast<Function*>(dlsym(handle, symbol)) : nullptr;
    return target != nullptr;
  }
  void* handle;
};

}  // namespace

// Keeps both libraries and the function pointers taken from them in one object, so the pointers
// stay valid for exactly as long as the libraries stay open.
struct X11Display::Library {
  SharedLibrary x11{"libX11.so.6"};
  SharedLibrary xtst{"libXtst.so.6"};

  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XDefaultRootWindow) default_root_window = nullptr;
  decltype(&XQueryTree) query_tree = nullptr;
  decltype(&XFetchName) fetch_name = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XGetWindowProperty) get_window_property = nullptr;
  decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
  decltype(&XTranslateCoordinates) translate_coordinates = nullptr;
  decltype(&XMoveWindow) move_window = nullptr;
  decltype(&XResizeWindow) resize_window = nullptr;
  decltype(&XSetInputFocus) set_input_focus = nullptr;
  decltype(&XSendEvent) send_event = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XGetImage) get_image = nullptr;
  decltype(&XKeysymToKeycode) keysym_to_keycode = nullptr;
  decltype(&XkbKeycodeToKeysym) keycode_to_keysym = nullptr;
  decltype(&XStringToKeysym) string_to_keysym = nullptr;
  // libXtst, declared here so that its headers are not needed.
  int (*fake_motion)(Display*, int screen, int x, int y, unsigned long delay) = nullptr;
  int (*fake_button)(Display*, unsigned int button, Bool press, unsigned long delay) = nullptr;
  int (*fake_key)(Display*, unsigned int keycode, Bool press, unsigned long delay) = nullptr;

  // The && chains stop at the first missing symbol; libX11 is checked first, so its message wins
  // when both libraries are missing.
  Result<void> bind_all() {
    const bool x11_bound =
        x11.bind(open_display, "XOpenDisplay") && x11.bind(close_display, "XCloseDisplay") &&
        x11.bind(default_root_window, "XDefaultRootWindow") && x11.bind(query_tree, "XQueryTree") &&
        x11.bind(fetch_name, "XFetchName") && x11.bind(free, "XFree") && x11.bind(intern_atom, "XInternAtom") &&
        x11.bind(get_window_property, "XGetWindowProperty") &&
        x11.bind(get_window_attributes, "XGetWindowAttributes") &&
        x11.bind(translate_coordinates, "XTranslateCoordinates") && x11.bind(move_window, "XMoveWindow") &&
        x11.bind(resize_window, "XResizeWindow") && x11.bind(set_input_focus, "XSetInputFocus") &&
        x11.bind(send_event, "XSendEvent") && x11.bind(sync, "XSync") && x11.bind(get_image, "XGetImage") &&
        x11.bind(keysym_to_keycode, "XKeysymToKeycode") && x11.bind(keycode_to_keysym, "XkbKeycodeToKeysym") &&
        x11.bind(string_to_keysym, "XStringToKeysym");
    if (!x11_bound) return fail("libX11 is not available");
    const bool xtst_bound = xtst.bind(fake_motion, "XTestFakeMotionEvent") &&
                            xtst.bind(fake_button, "XTestFakeButtonEvent") && xtst.bind(fake_key, "XTestFakeKeyEvent");
    if (!xtst_bound) return fail("libXtst is not available (package libxtst6)");
    return {};
  }
};

namespace {

// Turns the untyped display pointer back into Xlib's Display*.
Display* as_display(void* display) { return static_cast<Display*>(display); }

}  // namespace

Result<std::unique_ptr<X11Display>> X11Display::open() {
  auto display = std::unique_ptr<X11Display>(new X11Display());
  display->x_ = std::make_unique<Library>();
  TRY_VOID(display->x_->bind_all());
  // A null name makes XOpenDisplay use the DISPLAY environment variable.
  display->display_ = display->x_->open_display(nullptr);
  if (!display->display_) return fail("cannot open the X display");
  return display;
}

X11Display::~X11Display() {
  // x_ is set before display_, so a non-null display_ always has close_display bound.
  if (display_) x_->close_display(as_display(display_));
}

Result<X11Display::Window> X11Display::find_window(std::string_view title, pid_t pid) {
  Display* display = as_display(display_);
  // Passing False creates the atom if the server does not have it yet, so the lookup never yields
  // None.
  const Atom pid_atom = x_->intern_atom(display, "_NET_WM_PID", False);
  const auto matches = [&](::Window window) {
    char* name = nullptr;
    // Windows without a name never match; the name is freed before any of the checks that follow
    // can return.
    if (!x_->fetch_name(display, window, &name) || !name) return false;
    const bool titled = title == name;
    x_->free(name);
    if (!titled) return false;
    XWindowAttributes attributes{};
    // Only viewable windows count, which skips unmapped windows and windows with an unmapped
    // ancestor.
    if (!x_->get_window_attributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    if (pid == 0) return true;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Reads one 32-bit CARDINAL; Xlib hands format-32 items back as unsigned long, hence the cast
    // below.
    const bool read = x_->get_window_property(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                              &count, &left, &data) == Success;
    const bool owned = read && data && format == 32 && count == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) x_->free(data);
    return owned;
  };
  // Depth first from the root; without a window manager, top-level windows are the root's children.
  std::vector<::Window> pending{x_->default_root_window(display)};
  while (!pending.empty()) {
    const ::Window window = pending.back();
    pending.pop_back();
    if (matches(window)) return window;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // A window that vanished since it was listed makes XQueryTree fail and is simply skipped.
    if (!x_->query_tree(display, window, &root, &parent, &children, &count)) continue;
    pending.insert(pending.end(), children, children + count);
    // The children array belongs to Xlib and must be freed with XFree once it has been copied.
    if (children) x_->free(children);
  }
  return fail("no window titled " + std::string(title) + " is shown");
}

Result<ScreenPoint> X11Display::origin_of(Window window) {
  Display* display = as_display(display_);
  int x = 0, y = 0;
  ::Window child = 0;
  // Translating the point (0,0) into root coordinates gives the window's top-left corner on
  // screen; the call returns False when the two windows are on different screens.
  if (!x_->translate_coordinates(display, window, x_->default_root_window(display), 0, 0, &x, &y, &child))
    return fail("the window is not on the screen");
  return ScreenPoint{x, y};
}

Result<void> X11Display::move(Window window, ScreenPoint to) {
  // This always reports success: Xlib delivers errors from the request later, through its error
  // handler, not as a return value here.
  x_->move_window(as_display(display_), window, to.x, to.y);
  x_->sync(as_display(display_), False);
  return {};
}

Result<void> X11Display::resize(Window window, int width, int height) {
  // Sizes are checked here because Xlib takes them as unsigned, where a negative value would
  // become a huge one.
  if (width <= 0 || height <= 0) return fail("a window needs a positive size");
  x_->resize_window(as_display(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  x_->sync(as_display(display_), False);
  return {};
}

Result<void> X11Display::focus(Window window) {
  // With RevertToParent, focus passes to the parent if this window later becomes unviewable.
  x_->set_input_focus(as_display(display_), window, RevertToParent, CurrentTime);
  x_->sync(as_display(display_), False);
  return {};
}

Result<void> X11Display::close(Window window) {
  Display* display = as_display(display_);
  XEvent event{};
  // Asks the client to close the window itself, as a window manager's close button does; a client
  // that ignores WM_DELETE_WINDOW keeps its window.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x_->intern_atom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x_->intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With NoEventMask, XSendEvent delivers the event to the client that created the window.
  if (!x_->send_event(display, window, False, NoEventMask, &event)) return fail("the close request was not sent");
  x_->sync(display, False);
  return {};
}

Result<void> X11Display::click_at(ScreenPoint point) {
  Display* display = as_display(display_);
  // Screen -1 means the current screen; button 1 is pressed and released at once, and the && skips
  // the rest after a refusal.
  const bool sent = x_->fake_motion(display, -1, point.x, point.y, CurrentTime) &&
                    x_->fake_button(display, 1, True, CurrentTime) && x_->fake_button(display, 1, False, CurrentTime);
  // XSync runs even after a refusal, so events already queued still reach the server.
  x_->sync(display, False);
  if (!sent) return fail("the X server refused the pointer events");
  return {};
}

Result<void> X11Display::clicks_at(const std::vector<TimedClick>& clicks) {
  Display* display = as_display(display_);
  bool sent = true;
  // The pointer moves when the click is due and presses at once, as a hand that moves on.
  for (const TimedClick& click : clicks) {
    // Each motion is delayed by its click's `after` in milliseconds, while the presses carry no
    // delay and follow their motion at once; after one refusal the remaining clicks are not sent.
    sent = sent && x_->fake_motion(display, -1, click.point.x, click.point.y, static_cast<unsigned long>(click.after.count())) &&
           x_->fake_button(display, 1, True, CurrentTime) && x_->fake_button(display, 1, False, CurrentTime);
  }
  x_->sync(display, False);
  if (!sent) return fail("the X server refused the pointer events");
  return {};
}

Result<void> X11Display::tap_keysym(unsigned long keysym, bool with_control) {
  Display* display = as_display(display_);
  // 0 means no key in the current keymap produces the keysym.
  const KeyCode code = x_->keysym_to_keycode(display, keysym);
  if (code == 0) return fail("no key of the keyboard types keysym " + std::to_string(keysym));
  bool shift = false;
  // Group 0, level 0 is the unshifted symbol and level 1 the shifted one; a keysym found only at
  // level 1 is typed with Shift held.
  if (x_->keycode_to_keysym(display, code, 0, 0) != keysym) {
    if (x_->keycode_to_keysym(display, code, 0, 1) != keysym)
      return fail("no key level types keysym " + std::to_string(keysym));
    shift = true;
  }
  const KeyCode shift_code = x_->keysym_to_keycode(display, XK_Shift_L);
  const KeyCode control_code = x_->keysym_to_keycode(display, XK_Control_L);
  bool sent = true;
  // Modifiers go down before the key and come up in reverse order after it.
  if (with_control) sent = sent && x_->fake_key(display, control_code, True, CurrentTime);
  if (shift) sent = sent && x_->fake_key(display, shift_code, True, CurrentTime);
  sent = sent && x_->fake_key(display, code, True, CurrentTime) && x_->fake_key(display, code, False, CurrentTime);
  // `sent` is placed last so that the release runs even after a refusal, leaving no modifier held
  // down.
  if (shift) sent = x_->fake_key(display, shift_code, False, CurrentTime) && sent;
  if (with_control) sent = x_->fake_key(display, control_code, False, CurrentTime) && sent;
  x_->sync(display, False);
  if (!sent) return fail("the X server refused the key events");
  return {};
}

Result<void> X11Display::type_text(std::string_view ascii) {
  for (const char c : ascii) {
    if (c == '\n') {
      TRY_VOID(tap_keysym(XK_Return, false));
      continue;
    }
    // Printable ASCII keysyms are the characters' own codes.
    if (c < 0x20 || c > 0x7E) return fail("only printable ASCII can be typed");
    TRY_VOID(tap_keysym(static_cast<unsigned long>(c), false));
  }
  return {};
}

Result<void> X11Display::tap_key(const std::string& keysym_name, bool with_control) {
  // Takes Xlib's keysym names, such as "Return" or "F5".
  const KeySym keysym = x_->string_to_keysym(keysym_name.c_str());
  if (keysym == NoSymbol) return fail("no keysym is named " + keysym_name);
  return tap_keysym(keysym, with_control);
}

Result<X11Display::Picture> X11Display::capture(Window window) {
  Display* display = as_display(display_);
  const ::Window root = x_->default_root_window(display);
  XWindowAttributes attributes{};
  // A window of 0 means the whole screen: the root gives the size and the origin stays (0,0).
  if (!x_->get_window_attributes(display, window ? window : root, &attributes))
    return fail("the window's size is unknown");
  // Read from the root: what the screen shows there, whatever window is on top.
  const ScreenPoint origin = window ? TRY(origin_of(window)) : ScreenPoint{};
  XWindowAttributes screen{};
  if (!x_->get_window_attributes(display, root, &screen)) return fail("the screen's size is unknown");
  // Clips to the screen's right and bottom edges: a window at x 900 and 300 wide on a screen 1024
  // wide gives left 900 and width min(300, 124) = 124.
  const int left = std::max(0, origin.x), top = std::max(0, origin.y);
  const int width = std::min(attributes.width, screen.width - left);
  const int height = std::min(attributes.height, screen.height - top);
  if (width <= 0 || height <= 0) return fail("the window is off the screen");
  XImage* image = x_->get_image(display, root, left, top, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return fail("the screen could not be read");
  // Scales a masked channel to 0..255: for mask 0xF800 the shift is 11 and bits is 31, so a raw
  // value of 31 becomes 255.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long bits = mask >> shift;
    return static_cast<unsigned>(((pixel >> shift) & bits) * 255 / bits);
  };
  Picture picture{image->width, image->height, {}};
  std::string& rgb = picture.rgb;
  // Three bytes per pixel in red, green, blue order, with rows from top to bottom and no padding.
  rgb.reserve(static_cast<std::size_t>(image->width) * image->height * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = image->f.get_pixel(image, x, y);
      rgb += static_cast<char>(channel(pixel, image->red_mask));
      rgb += static_cast<char>(channel(pixel, image->green_mask));
      rgb += static_cast<char>(channel(pixel, image->blue_mask));
    }
  }
  // The XImage was allocated by Xlib and is released through its own destroy function once its
  // pixels are copied.
  image->f.destroy_image(image);
  return picture;
}

Result<void> X11Display::save_screenshot(const std::filesystem::path& png_file, Window window) {
  const Picture picture = TRY(capture(window));
  // The sizes come from an image Xlib created, so they are not negative, and the casts keep their
  // values.
  return write_png_file(png_file, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
                        picture.rgb);
}

// Opens a connection of its own, which closes when `display` goes out of scope after the close
// request has been synced.
Result<void> close_window_titled(std::string_view title) {
  const auto display = TRY(X11Display::open());
  const X11Display::Window window = TRY(display->find_window(title));
  return display->close(window);
}
