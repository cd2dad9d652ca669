// What a player reads of a download: a row of the Downloads screen (what it is, how far it got,
// its speed, the time left and its control) and the percentage in the status bar.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/player.hpp"

struct DownloadRow {
  std::string item;  // title, then what it does and the version
  std::string progress;
  std::string speed;
  std::string remaining;
  std::string control;
};

// The row's cells; empty fields when the row is not shown.
inline DownloadRow download_row(Player& player, const Region& row) {
  std::vector<std::string> cells = player.cells_of(row);
  cells.resize(5);
  return {cells[0], cells[1], cells[2], cells[3], cells[4]};
}

// The percentage beside the status bar's progress bar, if it shows one.
inline std::optional<int> status_bar_percent(Player& player) {
  static const std::regex percent(R"((\d+)%)");
  const std::string text = player.read(status_bar());
  std::smatch found;
  if (!std::regex_search(text, found, percent)) return std::nullopt;
  return std::stoi(found[1].str());
}

// Waits until the status bar reads `percent`%: every byte let through so far has reached the page.
[[nodiscard]] inline bool wait_for_status_bar_percent(Player& player, int percent) {
  return player.wait_until([&] { return status_bar_percent(player) == percent; },
                           "the status bar to show " + std::to_string(percent) + "%");
}
