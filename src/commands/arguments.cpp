/*
 * Turns values of the page's argument object into typed arguments, or into the argument error
 * text. The text reader treats an absent key and null alike as missing. The optional readers read
 * both as none. Any other wrong type or range becomes a message built by error(), with
 * describe_json_value naming the value that was found.
 */
#include "commands/arguments.hpp"

namespace commands {

namespace {
// A static null lets raw return a reference that outlives the call when the key is absent.
const core::Json null_value = nullptr;
}

std::string describe_json_value(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::null: return "null";
    case core::Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case core::Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Read as unsigned so that values above the int64 range print as they are.
    case core::Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case core::Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case core::Json::value_t::string: return "string " + core::to_json_text(value);
    case core::Json::value_t::array: return "sequence";
    case core::Json::value_t::object: return "map";
    default: return "value";
  }
}

const core::Json& Arguments::raw(std::string_view key) const {
  const auto found = args_.find(key);
  return found == args_.end() ? null_value : *found;
}

std::string Arguments::error(std::string_view key, std::string_view reason) const {
  // For example, key url, command open_external and reason "x" give "invalid args `url` for
  // command `open_external`: x".
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + std::string(reason);
}

core::Result<std::string> Arguments::text(std::string_view key) const {
  const auto found = args_.find(key);
  // The reason repeats the command and key, e.g. "... : command open_external missing required key
  // url".
  if (found == args_.end() || found->is_null())
    return core::fail(error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
  if (!found->is_string())
    return core::fail(error(key, "invalid type: " + describe_json_value(*found) + ", expected a string"));
  return found->get<std::string>();
}

// Unlike text, a null or absent key succeeds with an empty optional; only a present non-string
// fails.
core::Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  const core::Json& value = raw(key);
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string())
    return core::fail(error(key, "invalid type: " + describe_json_value(value) + ", expected a string"));
  return std::optional<std::string>(value.get<std::string>());
}

core::Result<std::optional<std::uint8_t>> Arguments::optional_u8(std::string_view key) const {
  const core::Json& value = raw(key);
  if (value.is_null()) return std::optional<std::uint8_t>();
  // A parsed non-negative number is unsigned; one built in code may be a signed integer.
  if ((value.is_number_unsigned() && value.get<std::uint64_t>() <= 255) ||
      (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255))
    return std::optional<std::uint8_t>(static_cast<std::uint8_t>(value.get<std::int64_t>()));
  // An integer outside 0 to 255, such as 300 or -1, is a value error. Anything else, such as a
  // float 5.0 or the string "5", is a type error.
  if (value.is_number_integer() || value.is_number_unsigned())
    return core::fail(error(key, "invalid value: " + describe_json_value(value) + ", expected u8"));
  return core::fail(error(key, "invalid type: " + describe_json_value(value) + ", expected u8"));
}

// Only a JSON boolean is accepted: 0, 1 and "true" are type errors.
core::Result<std::optional<bool>> Arguments::optional_bool(std::string_view key) const {
  const core::Json& value = raw(key);
  if (value.is_null()) return std::optional<bool>();
  if (!value.is_boolean())
    return core::fail(error(key, "invalid type: " + describe_json_value(value) + ", expected a boolean"));
  return std::optional<bool>(value.get<bool>());
}

}  // namespace commands
