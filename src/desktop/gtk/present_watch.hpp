// Watches the present socket (desktop/present_channel.hpp) from the main loop and calls back once
// for every batch of requests that it finds there.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

#include "core/unique_fd.hpp"

namespace desktop {

class PresentWatch {
 public:
  // Main thread. `on_request` runs on the main loop.
  PresentWatch(core::UniqueFd socket, std::function<void()> on_request);
  ~PresentWatch();  // stops watching; the socket closes with it
  PresentWatch(const PresentWatch&) = delete;
  PresentWatch& operator=(const PresentWatch&) = delete;

 private:
  static gboolean on_readable(gint fd, GIOCondition, gpointer self);

  core::UniqueFd socket_;
  std::function<void()> on_request_;
  guint source_ = 0;
};

}  // namespace desktop
