// Mounts that a test makes for itself: tmpfs file systems and bind mounts, each undone (lazily) by
// its destructor. They need root (CAP_SYS_ADMIN) and a mount namespace whose mounts reach nothing
// outside the test: the end-to-end programs run in the stand-in's own already, and other tests
// enter one with enter_private_mounts().
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

// Moves the calling thread, and every thread it starts from now on, into a mount namespace of its
// own whose mounts spread nowhere. Call it before anything that starts threads is made. The
// error says why the system refused (tests skip then).
core::Result<void> enter_private_mounts();

class TestMount {
 public:
  // A new tmpfs of at most `size` bytes (a mount option such as "1m") at the folder `at`.
  static core::Result<TestMount> tmpfs(const std::filesystem::path& at, std::string_view size = "64m");
  // The folder or file `from` mounted at `at` as well.
  static core::Result<TestMount> bind(const std::filesystem::path& from, const std::filesystem::path& at);

  TestMount(TestMount&& other) noexcept : at_(std::move(other.at_)) { other.at_.clear(); }
  TestMount& operator=(TestMount&&) = delete;
  ~TestMount() { unmount(); }

  const std::filesystem::path& path() const { return at_; }
  // Undoes the mount now; what was beneath it shows again.
  void unmount();

 private:
  explicit TestMount(std::filesystem::path at) : at_(std::move(at)) {}

  std::filesystem::path at_;  // empty once undone
};
