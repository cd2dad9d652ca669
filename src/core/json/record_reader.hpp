// Reads one record by the launcher's rules for JSON records:
// - the object form: keys in any order, unknown keys skipped, a known key given twice fails with
//   "duplicate field `x`", a missing required field with "missing field `x`";
// - the array form: the field values in writer order; required and optional fields must be
//   present, defaulted fields may be left off the end; further elements fail;
// - null stands for none only in optional fields; a defaulted field takes its default only when
//   absent;
// - a value of another kind than a record fails naming "struct <Record>".
// Faults are reported as serde_json would meet them reading the text: the first one in the
// document wins, whatever order the fields are read in.
//
//   Result<PlatformSession> read_platform_session(const JsonNode& node) {
//     RecordReader r(node, "PlatformSession", {"username", "email", "provider", "avatarUrl"});
//     PlatformSession s;
//     r.required("username", s.username);
//     r.optional("email", s.email);
//     r.required("provider", s.provider);
//     r.optional("avatarUrl", s.avatar_url);
//     return r.finish(std::move(s));
//   }
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json_tree.hpp"
#include "core/json/value_readers.hpp"
#include "core/result.hpp"

namespace core {

class RecordReader {
 public:
  // `fields` in writer order, which is also the order of the array form.
  RecordReader(const JsonNode& node, std::string_view record_name, std::initializer_list<std::string_view> fields);

  template <class T>
  void required(std::string_view key, T& out) {
    required(key, out, &JsonValue<T>::read);
  }
  template <class T, class Reader>
  void required(std::string_view key, T& out, Reader&& reader) {
    const Slot slot = find(key);
    if (!slot.value) return note_absent(slot, Presence::required);
    take(slot, reader(*slot.value), out);
  }

  // Absent or null reads as none.
  template <class T>
  void optional(std::string_view key, std::optional<T>& out) {
    optional(key, out, &JsonValue<T>::read);
  }
  template <class T, class Reader>
  void optional(std::string_view key, std::optional<T>& out, Reader&& reader) {
    out.reset();
    const Slot slot = find(key);
    if (!slot.value) return note_absent(slot, Presence::optional);
    if (slot.value->type == JsonType::null) return;
    take(slot, reader(*slot.value), out);
  }

  // Absent keeps `out` as it is (the caller's default); null is a fault.
  template <class T>
  void defaulted(std::string_view key, T& out) {
    defaulted(key, out, &JsonValue<T>::read);
  }
  template <class T, class Reader>
  void defaulted(std::string_view key, T& out, Reader&& reader) {
    const Slot slot = find(key);
    if (!slot.value) return note_absent(slot, Presence::defaulted);
    take(slot, reader(*slot.value), out);
  }

  template <class T>
  Result<T> finish(T record) const {
    if (error_) return fail(*error_);
    return record;
  }

 private:
  enum class Form { object, array, other };
  enum class Presence { required, optional, defaulted };

  struct Slot {
    std::size_t field = 0;
    const JsonNode* value = nullptr;  // null when absent
    std::size_t order = 0;            // when a reader meets this value (or its absence) in the text
  };

  Slot find(std::string_view key) const;
  void note_absent(const Slot& slot, Presence presence);
  void note_error(std::size_t order, std::string message);

  template <class Value, class Out>
  void take(const Slot& slot, Result<Value> value, Out& out) {
    if (value) out = std::move(*value);
    else note_error(slot.order, std::move(value).error());
  }

  const JsonNode& node_;
  std::string record_name_;
  std::vector<std::string_view> fields_;
  Form form_ = Form::other;
  std::vector<const JsonMember*> first_member_;  // per field, its first member in object form
  std::vector<std::size_t> member_index_;        // per field, that member's index
  std::optional<std::string> error_;
  std::size_t error_order_ = 0;
};

// Parses `text` as one JSON value and reads it with `reader`; the first fault decides.
template <class Reader>
auto read_record_text(std::string_view text, Reader&& reader) -> Result<JsonReadType<Reader>> {
  const JsonNode tree = TRY(parse_json_tree(text));
  return reader(tree);
}

}  // namespace core
