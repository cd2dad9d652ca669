// Reading one command's arguments from the page's JSON argument object, by their camelCase keys.
// A failure is the argument error: it names the key and the command, then gives the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace commands {

class Arguments {
 public:
  Arguments(std::string_view command, const core::Json& args) : command_(command), args_(args) {}

  // A text argument: required, a JSON string.
  core::Result<std::string> text(std::string_view key) const;
  // A text-or-null argument: a string, null or absent (the last two read as none).
  core::Result<std::optional<std::string>> optional_text(std::string_view key) const;
  // An integer 0 to 255, null or absent.
  core::Result<std::optional<std::uint8_t>> optional_u8(std::string_view key) const;
  // A JSON boolean, null or absent.
  core::Result<std::optional<bool>> optional_bool(std::string_view key) const;
  // The raw value under the key, or null when absent (for types read elsewhere).
  const core::Json& raw(std::string_view key) const;

  // The argument error for a reason found by another reader.
  std::string error(std::string_view key, std::string_view reason) const;

 private:
  std::string_view command_;
  const core::Json& args_;
};

// How a JSON value is named in reader messages: "integer `5`", "string \"x\"", "map", ...
std::string describe_json_value(const core::Json& value);

}  // namespace commands
