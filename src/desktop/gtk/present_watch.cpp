/*
 * Owns the present socket, watches it for input on the default GLib main context, and runs
 * on_request_ when take_present_requests finds requests; the source is removed before the socket
 * closes.
 */
#include "desktop/gtk/present_watch.hpp"

#include <glib-unix.h>

#include "desktop/present_channel.hpp"

namespace desktop {

PresentWatch::PresentWatch(core::UniqueFd socket, std::function<void()> on_request)
    : socket_(std::move(socket)), on_request_(std::move(on_request)) {
  source_ = g_unix_fd_add(socket_.get(), G_IO_IN, on_readable, this);
}

PresentWatch::~PresentWatch() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean PresentWatch::on_readable(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<PresentWatch*>(data);
  // The watch stays on even when nothing was taken.
  if (take_present_requests(fd)) self->on_request_();
  return G_SOURCE_CONTINUE;
}

}  // namespace desktop
