// A game for the journeys to install and play: a shell script published under an AppImage's
// name. Started, it writes down the folder it runs in and keeps running until the test lets it
// end, so that the launcher counts its play time meanwhile. Padded after its last command to the
// size asked for, so that its download takes several pieces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

class FixtureGame {
 public:
  explicit FixtureGame(std::uint64_t size) {
    const std::string notes = notes_.path().string();
    // It also ends once the notes folder is gone (the test is over) or after five minutes.
    bytes_ = "#!/bin/sh\n"
             "printf '%s\\n' \"$PWD\" > '" + notes + "/started'\n"
             "i=0\n"
             "while [ -d '" + notes + "' ] && [ ! -e '" + notes + "/may-end' ] && [ $i -lt 3000 ]; do\n"
             "  sleep 0.1; i=$((i + 1))\n"
             "done\n"
             "exit 0\n";
    bytes_ += "#";
    bytes_ += std::string(size - bytes_.size() - 1, 'x');
    bytes_ += "\n";
  }
  ~FixtureGame() { let_end(); }
  FixtureGame(const FixtureGame&) = delete;
  FixtureGame& operator=(const FixtureGame&) = delete;

  const std::string& bytes() const { return bytes_; }

  bool started() const { return std::filesystem::exists(notes_ / "started"); }
  // The folder it was started in, as it wrote it down.
  std::string started_in() const {
    std::string folder = notes_.read("started");
    if (!folder.empty() && folder.back() == '\n') folder.pop_back();
    return folder;
  }
  void let_end() const { notes_.write("may-end", ""); }

 private:
  TempDir notes_;
  std::string bytes_;
};
