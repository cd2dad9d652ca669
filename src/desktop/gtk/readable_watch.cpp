/*
 * Watches a borrowed descriptor for input on the default GLib main context and forwards every
 * wakeup to on_readable_; the destructor removes the source, ending callbacks.
 */
#include "desktop/gtk/readable_watch.hpp"

#include <glib-unix.h>

namespace desktop {

ReadableWatch::ReadableWatch(int fd, std::function<void(int fd)> on_readable)
    : on_readable_(std::move(on_readable)) {
  source_ = g_unix_fd_add(fd, G_IO_IN, &ReadableWatch::on_readable, this);
}

ReadableWatch::~ReadableWatch() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean ReadableWatch::on_readable(gint fd, GIOCondition, gpointer data) {
  static_cast<ReadableWatch*>(data)->on_readable_(fd);
  return G_SOURCE_CONTINUE;
}

}  // namespace desktop
