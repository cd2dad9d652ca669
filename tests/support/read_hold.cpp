/*
 * Holds the reads of one file through a fanotify content-class group with access-permission
 * events. on() sets the group up. hold_when() reads batches of events and either allows each at
 * once or keeps its descriptor. release() answers the kept descriptors and closes the group. Each
 * kept descriptor stands for a reader blocked in its read until answered.
 */
#include "support/read_hold.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// Writing the response unblocks the reader, and each event brings its own descriptor, which is
// closed here. A failed write is ignored.
void answer(int group, int event_fd) {
  const fanotify_response response{.fd = event_fd, .response = FAN_ALLOW};
  static_cast<void>(::write(group, &response, sizeof response));
  ::close(event_fd);
}

}  // namespace

core::Result<ReadHold> ReadHold::on(const fs::path& file) {
  core::UniqueFd group(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC));
  if (!group) return core::fail("Could not watch reads (fanotify): " + core::system_error_sentence(errno));
  if (::fanotify_mark(group.get(), FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0)
    return core::fail("Could not hold the reads of " + file.string() + ": " + core::system_error_sentence(errno));
  return ReadHold(std::move(group));
}

bool ReadHold::hold_when(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  // Loops until some batch has been held; a batch judged false goes round again.
  while (held_.empty()) {
    pollfd ready{.fd = group_.get(), .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(patience.count()));
    if (polled < 0 && errno == EINTR) continue;
    // Zero means patience ran out with no read; other errors end the wait too.
    if (polled <= 0) return false;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t length = ::read(group_.get(), buffer, sizeof buffer);
    if (length <= 0) return false;
    // Judged once per batch: the reads that arrive together wait together.
    const bool hold = condition();
    auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // An event with a negative descriptor has nothing to answer, so it is skipped.
      if (event->fd < 0) continue;
      if (hold) held_.push_back(event->fd);
      else answer(group_.get(), event->fd);
    }
  }
  return true;
}

void ReadHold::release() {
  // After a first release nothing is left to answer, so the destructor's call does nothing more.
  if (!group_) return;
  for (const int event_fd : held_) answer(group_.get(), event_fd);
  held_.clear();
  // With the group closed, nothing is held any more.
  group_.reset();
}
