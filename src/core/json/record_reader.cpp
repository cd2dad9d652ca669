/*
 * Checks one JsonNode against a fixed list of fields. The constructor indexes object members or
 * checks the array length, and each required, optional or defaulted call looks its field up
 * through find. Faults from note_absent or take go to note_error with an order, which is where a
 * reader going through the text would meet that value, so the lowest order wins.
 */
#include "core/json/record_reader.hpp"

#include <algorithm>
#include <cassert>

namespace core {

RecordReader::RecordReader(const JsonNode& node, std::string_view record_name,
                           std::initializer_list<std::string_view> fields)
    : node_(node),
      record_name_("struct " + std::string(record_name)),
      fields_(fields),
      first_member_(fields_.size(), nullptr),
      member_index_(fields_.size(), 0) {
  if (node.type == JsonType::object) {
    form_ = Form::object;
    for (std::size_t index = 0; index < node.members.size(); ++index) {
      const JsonMember& member = node.members[index];
      const auto field = std::find(fields_.begin(), fields_.end(), member.key);
      if (field == fields_.end()) continue;  // unknown keys are skipped, repeated or not
      const auto slot = static_cast<std::size_t>(field - fields_.begin());
      // A repeat of a known key gets its own member index as order, so a bad value earlier in the
      // document still wins; the first member stays the one read.
      if (first_member_[slot]) {
        note_error(index, json_message_at("duplicate field `" + member.key + "`", member.key_last));
        continue;
      }
      first_member_[slot] = &member;
      member_index_[slot] = index;
    }
    return;
  }
  if (node.type == JsonType::array) {
    form_ = Form::array;
    // Elements are read one per field; a further element is text the record does not take.
    if (node.items.size() > fields_.size())
      note_error(fields_.size(), json_message_at("trailing characters", node.items[fields_.size()].first));
    return;
  }
  // For any other kind the type fault takes order 0; find then yields no value and note_absent
  // adds nothing for this form, so this message stands.
  note_error(0, invalid_type(node, record_name_));
}

RecordReader::Slot RecordReader::find(std::string_view key) const {
  const auto field = std::find(fields_.begin(), fields_.end(), key);
  assert(field != fields_.end() && "every field read must be declared");
  Slot slot;
  slot.field = static_cast<std::size_t>(field - fields_.begin());
  // Reached only with the assert compiled out: an undeclared key gets a field index past the end
  // and no value, which note_absent ignores.
  if (slot.field >= fields_.size()) return slot;
  switch (form_) {
    case Form::object:
      // Example: with 3 members and the second declared field missing, its order is 3 + 1 = 4,
      // after every member and after a missing first field.
      slot.value = first_member_[slot.field] ? &first_member_[slot.field]->value : nullptr;
      // Values are met in document order; missing fields are noticed after the last member.
      slot.order = slot.value ? member_index_[slot.field] : node_.members.size() + slot.field;
      break;
    case Form::array:
      slot.value = slot.field < node_.items.size() ? &node_.items[slot.field] : nullptr;
      slot.order = slot.field;
      break;
    case Form::other: break;
  }
  return slot;
}

void RecordReader::note_absent(const Slot& slot, Presence presence) {
  if (presence == Presence::defaulted || slot.field >= fields_.size()) return;
  if (form_ == Form::object && presence == Presence::required) {
    // The missing-field fault points at the object's closing brace, node_.last.
    note_error(slot.order, json_message_at("missing field `" + std::string(fields_[slot.field]) + "`", node_.last));
  } else if (form_ == Form::array) {
    // In array form an absent required or optional field reports its own index as the length:
    // ["a"] read as a four-field record gives "invalid length 1, expected struct X with 4
    // elements" for field 1.
    note_error(slot.order, json_message_at("invalid length " + std::to_string(slot.field) + ", expected " +
                                               record_name_ + " with " + std::to_string(fields_.size()) +
                                               " elements",
                                           node_.last));
  }
}

void RecordReader::note_error(std::size_t order, std::string message) {
  // Keeps the lowest order; on a tie the message noted first stays.
  if (error_ && error_order_ <= order) return;
  error_ = std::move(message);
  error_order_ = order;
}

}  // namespace core
