// What a test reads of a file beyond its bytes: its permission bits, whether someone holds it
// locked, and the descriptors that a process holds open on it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

// The permission bits (with set-id and sticky) of what is at `path`, without following a link;
// 0 when nothing is there.
mode_t mode_of(const std::filesystem::path& path);

// The size of the file at `path`, following a link; 0 when there is none (not yet, or no longer).
std::uintmax_t size_of(const std::filesystem::path& path);

// Whether another open file description could take an exclusive flock on what is at `path` now
// (without waiting, and letting go at once); false when it cannot be opened.
bool lockable(const std::filesystem::path& path);

struct OpenDescriptor {
  int number = -1;
  bool close_on_exec = false;
};

// The descriptors that process `pid` holds open on `path` (as the kernel names the open file),
// read from /proc.
std::vector<OpenDescriptor> descriptors_on(const std::filesystem::path& path, pid_t pid = ::getpid());
