// A stand-in for the desktop's `xdg-open`, put first in the launcher's PATH: it records every call
// whole, then does what the test asks of it (nothing, or follow the address as a browser would).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

class FakeOpener {
 public:
  // `then` is shell text run after each call is recorded, with the call's arguments in "$@"; it
  // sees the PATH the opener was started with.
  explicit FakeOpener(std::string_view then = "");

  // The folder that holds `xdg-open` and nothing else: a PATH of this folder alone leaves the
  // launcher no other program to find.
  std::filesystem::path folder() const { return root_ / "bin"; }
  // This folder first, then the PATH this test program inherited.
  std::string path_variable() const;
  // The opener itself, for a test that takes it away or makes it fail to start.
  std::filesystem::path program() const { return folder() / "xdg-open"; }

  // The arguments of every call recorded whole so far, in the order the calls began.
  std::vector<std::vector<std::string>> calls() const;
  // The first argument of each of those calls: what was opened.
  std::vector<std::string> opened() const;
  // Whether any process runs the opener now. A call shows here from the moment the launcher's
  // spawn returned (the program is running by then) until after its record is whole, so once
  // nothing runs it, calls() holds every call started before: what a check that nothing else was
  // opened waits for.
  bool running() const;
  // Forgets the calls recorded so far.
  void clear() const;

 private:
  TempDir root_;
};
