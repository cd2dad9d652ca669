// Reading the end-to-end log (ROZAVUDI_E2E_LOG) that a journey's launcher writes.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

// How many lines of `text` hold `needle` (" spawn pid=" counts the games started).
inline long lines_holding(const std::string& text, std::string_view needle) {
  std::istringstream lines(text);
  long count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(needle) != std::string::npos;
  return count;
}
