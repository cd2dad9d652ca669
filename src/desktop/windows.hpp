// Window operations that command bodies may ask for. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace desktop {

struct WindowSpec {
  std::string label;
  std::string url;  // an app page ("index.html") or, with `external`, a remote address
  bool external = false;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  std::string background = "";  // "#RRGGBB", or empty for the default
};

class Windows {
 public:
  virtual ~Windows() = default;
  virtual bool exists(std::string_view label) const = 0;
  virtual void show(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual core::Result<void> create(const WindowSpec& spec) = 0;
  // Called once, on the main thread, after the window has been destroyed.
  virtual void on_destroyed(std::string_view label, std::move_only_function<void()> handler) = 0;
};

}  // namespace desktop
