// A JSON object of 5,000 members over 613 distinct keys, met in scattered order; every fifth value
// is an object with repeated keys of its own, and keys outside ASCII and in upper case. For tests
// of how readers settle duplicate keys and member order.
#pragma once

#include <cstddef>
#include <string>

namespace test_json {

inline std::string object_of_repeated_keys() {
  constexpr int members = 5000;
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    const std::string n = std::to_string(i);
    text += "\"k" + std::to_string(i * 7919 % 613) + "\":";
    if (i % 5 == 0)
      text += "{\"n" + std::to_string(i % 3) + "\":" + n + ",\"n" + std::to_string(i % 2) + "\":[" + n +
              "],\"\xC3\xA9\":0,\"Z\":1}";
    else
      text += n;
    text += i + 1 < members ? "," : "}";
  }
  return text;
}

inline constexpr std::size_t distinct_keys_of_repeated_object = 613;

}  // namespace test_json
