// Owners for POSIX file descriptors, a write loop, and the system's text for an error number.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace core {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and reports the result: a writer must know whether its data went out.
  int close() { return ::close(std::exchange(fd_, -1)); }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  // Hands the descriptor to a new owner (fdopendir, say).
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A second descriptor of the open file behind `fd`, close-on-exec from its making, so that no
// program the launcher starts (a game, the file manager) inherits it; none on failure (errno).
inline UniqueFd duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// Writes all of `bytes`, retrying short and interrupted writes; false with errno set on failure.
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The system's wording for an error number, e.g. "Permission denied".
inline std::string system_error_text(int error) { return std::generic_category().message(error); }
// The same, closed as a sentence: "Permission denied.".
inline std::string system_error_sentence(int error) { return system_error_text(error) + "."; }

}  // namespace core
