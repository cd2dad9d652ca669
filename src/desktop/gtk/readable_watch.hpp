// Watches a descriptor from the main loop and hands it to a callback whenever something waits on
// it: the present socket's requests, the connections of starts that asked for a folder's claim.
#pragma once

#include <glib.h>

#include <functional>

namespace desktop {

class ReadableWatch {
 public:
  // Main thread. `fd` is borrowed and must stay open while this lives; `on_readable` runs on the
  // main loop and must take what waits, or it is called again at once.
  ReadableWatch(int fd, std::function<void(int fd)> on_readable);
  ~ReadableWatch();  // stops watching
  ReadableWatch(const ReadableWatch&) = delete;
  ReadableWatch& operator=(const ReadableWatch&) = delete;

 private:
  static gboolean on_readable(gint fd, GIOCondition, gpointer self);

  std::function<void(int fd)> on_readable_;
  guint source_ = 0;
};

}  // namespace desktop
