// Holding the reads of one file, so that a test can stop a copy part-way: a process that reads the
// file waits at its read call (a fanotify permission event) until the hold lets it through. The
// state then holds however fast or slow the machine is. Needs root (CAP_SYS_ADMIN) and a kernel
// with fanotify permission events; a file opened before the hold began may go unheld (Linux 6.14
// and later decide that at the open).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

class ReadHold {
 public:
  // The error says why the system refused (tests skip then).
  static core::Result<ReadHold> on(const std::filesystem::path& file);

  ReadHold(ReadHold&&) noexcept = default;
  ReadHold& operator=(ReadHold&&) = delete;
  ~ReadHold() { release(); }

  // Lets reads through until, when the next one comes, `condition` holds: that one, and any that
  // come with it, wait. False if no read came for `patience` (a failing test ends so).
  bool hold_when(const std::function<bool()>& condition,
                 std::chrono::milliseconds patience = std::chrono::seconds(60));
  // Lets the held reads and every later one through.
  void release();

 private:
  explicit ReadHold(core::UniqueFd group) : group_(std::move(group)) {}

  core::UniqueFd group_;
  std::vector<int> held_;  // the events' descriptors, each answered once let through
};
