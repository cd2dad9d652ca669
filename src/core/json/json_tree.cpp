#include "core/json/json_tree.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/json/syntax_fault.hpp"

namespace core {

namespace {

// Deeper nesting than this is refused, as serde_json does: readers and destructors recurse.
constexpr std::size_t max_depth = 128;

// Maps "bytes consumed" to a line and column.
class LineTable {
 public:
  explicit LineTable(std::string_view text) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') line_starts_.push_back(i + 1);
  }

  JsonPosition position_after(std::size_t consumed) const {
    const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), consumed);
    const auto line = static_cast<std::size_t>(next - line_starts_.begin());
    return JsonPosition{line, consumed - line_starts_[line - 1]};
  }

 private:
  std::vector<std::size_t> line_starts_;
};

// Builds the tree from nlohmann's SAX events. nlohmann validates the grammar and decodes
// strings and numbers; the builder finds each token's place itself, by reading on from the
// end of the previous one (the text up to an event is known to be well formed).
class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text), lines_(text) {}

  bool null() { return scalar(JsonNode{}, literal_end(4)); }
  bool boolean(bool value) {
    JsonNode node;
    node.type = JsonType::boolean;
    node.boolean = value;
    return scalar(std::move(node), literal_end(value ? 4 : 5));
  }
  bool number_integer(std::int64_t value) {
    JsonNode node;
    node.type = JsonType::signed_integer;
    node.signed_integer = value;
    // Only "-0" arrives here as 0: an integer written without fraction or exponent, equal to 0,
    // so it takes the kind of every other non-negative integer and integer readers take it.
    if (value == 0) {
      node.type = JsonType::unsigned_integer;
      node.unsigned_integer = 0;
    }
    return number(std::move(node));
  }
  bool number_unsigned(std::uint64_t value) {
    JsonNode node;
    node.type = JsonType::unsigned_integer;
    node.unsigned_integer = value;
    return number(std::move(node));
  }
  bool number_float(double value, const std::string& /*literal*/) {
    JsonNode node;
    node.type = JsonType::floating;
    node.floating = value;
    return number(std::move(node));
  }
  bool string(std::string& value) {
    JsonNode node;
    node.type = JsonType::string;
    node.string = std::move(value);
    return scalar(std::move(node), string_end());
  }
  bool binary(Json::binary_t& /*value*/) { return false; }  // JSON text has no binary values

  bool start_object(std::size_t /*size*/) { return open(JsonType::object); }
  bool start_array(std::size_t /*size*/) { return open(JsonType::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    const std::size_t end = string_end();
    Frame& frame = stack_.back();
    frame.key = std::move(name);
    frame.key_last = lines_.position_after(end);
    last_end_ = end;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    if (!error_) {
      if (const auto fault = find_syntax_fault(text_, last_end_, context()))
        error_ = json_message_at(fault->message, lines_.position_after(fault->consumed));
      else
        error_ = json_message_at("invalid JSON", lines_.position_after(std::min(position, text_.size())));
    }
    return false;
  }

  Result<JsonNode> finish(bool parsed) {
    if (error_) return fail(*error_);
    if (!parsed || !root_) return fail(json_message_at("invalid JSON", lines_.position_after(text_.size())));
    return std::move(*root_);
  }

 private:
  struct Frame {
    JsonNode node;
    std::optional<std::string> key;  // a key whose value has not arrived yet
    JsonPosition key_last;
  };

  std::size_t token_start() const {
    std::size_t i = last_end_;
    while (i < text_.size() && (is_json_space(text_[i]) || text_[i] == ':' || text_[i] == ',')) ++i;
    return i;
  }

  std::size_t literal_end(std::size_t length) const { return std::min(token_start() + length, text_.size()); }

  std::size_t string_end() const {
    std::size_t i = token_start() + 1;
    while (i < text_.size() && text_[i] != '"') i += text_[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text_.size());
  }

  std::size_t number_end() const {
    std::size_t i = token_start();
    const auto digits = [&] {
      while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
    };
    if (i < text_.size() && text_[i] == '-') ++i;
    if (i < text_.size() && text_[i] == '0') ++i;
    else digits();
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      digits();
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
      digits();
    }
    return i;
  }

  bool scalar(JsonNode node, std::size_t end) {
    node.first = lines_.position_after(token_start() + 1);
    node.last = lines_.position_after(end);
    last_end_ = end;
    attach(std::move(node));
    return true;
  }

  bool number(JsonNode node) {
    const std::size_t end = number_end();
    // nlohmann reads "01" as two numbers; it is one malformed number.
    if (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
      error_ = json_message_at("invalid number", lines_.position_after(end + 1));
      return false;
    }
    return scalar(std::move(node), end);
  }

  bool open(JsonType type) {
    const std::size_t start = token_start();
    if (stack_.size() >= max_depth) {
      error_ = json_message_at("recursion limit exceeded", lines_.position_after(start + 1));
      return false;
    }
    Frame frame;
    frame.node.type = type;
    frame.node.first = lines_.position_after(start + 1);
    stack_.push_back(std::move(frame));
    last_end_ = start + 1;
    return true;
  }

  bool close() {
    const std::size_t end = token_start() + 1;
    JsonNode node = std::move(stack_.back().node);
    stack_.pop_back();
    node.last = lines_.position_after(end);
    last_end_ = end;
    attach(std::move(node));
    return true;
  }

  void attach(JsonNode node) {
    if (stack_.empty()) {
      root_ = std::move(node);
      return;
    }
    Frame& parent = stack_.back();
    if (parent.node.type == JsonType::array) {
      parent.node.items.push_back(std::move(node));
      return;
    }
    parent.node.members.push_back(JsonMember{std::move(*parent.key), parent.key_last, std::move(node)});
    parent.key.reset();
  }

  SyntaxContext context() const {
    if (stack_.empty()) return root_ ? SyntaxContext::document_end : SyntaxContext::document_start;
    const Frame& top = stack_.back();
    if (top.node.type == JsonType::array)
      return top.node.items.empty() ? SyntaxContext::array_open : SyntaxContext::array_after_item;
    if (top.key) return SyntaxContext::object_after_key;
    return top.node.members.empty() ? SyntaxContext::object_open : SyntaxContext::object_after_value;
  }

  std::string_view text_;
  LineTable lines_;
  std::vector<Frame> stack_;
  std::optional<JsonNode> root_;
  std::optional<std::string> error_;
  std::size_t last_end_ = 0;  // end of the last well-formed token
};

}  // namespace

std::string json_message_at(std::string_view message, JsonPosition position) {
  return std::string(message) + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

Result<JsonNode> parse_json_tree(std::string_view text) {
  TreeBuilder builder(text);
  // nlohmann skips a byte-order mark; a JSON text never starts with one.
  if (text.starts_with("\xEF\xBB\xBF")) {
    const auto fault = find_syntax_fault(text, 0, SyntaxContext::document_start);
    return fail(json_message_at(fault->message, LineTable(text).position_after(fault->consumed)));
  }
  try {
    const bool parsed = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    return builder.finish(parsed);
  } catch (...) {
    // Only memory exhaustion can throw here; the parser reports faults through the builder.
    return fail("the JSON text is too large to read");
  }
}

std::vector<KeptMember> kept_members(const JsonNode& object) {
  // (key, index) pairs sort without touching the members again; the index keeps equal keys in
  // document order. std::string_view compares bytes as unsigned.
  std::vector<std::pair<std::string_view, std::size_t>> by_key;
  by_key.reserve(object.members.size());
  for (std::size_t i = 0; i < object.members.size(); ++i) by_key.emplace_back(object.members[i].key, i);
  std::sort(by_key.begin(), by_key.end());
  std::vector<KeptMember> kept;
  kept.reserve(by_key.size());
  for (std::size_t start = 0; start < by_key.size();) {
    std::size_t end = start + 1;
    while (end < by_key.size() && by_key[end].first == by_key[start].first) ++end;
    kept.push_back(KeptMember{by_key[start].second, by_key[end - 1].second});
    start = end;
  }
  return kept;
}

Json to_json(const JsonNode& node) {
  switch (node.type) {
    case JsonType::null: return nullptr;
    case JsonType::boolean: return node.boolean;
    case JsonType::signed_integer: return node.signed_integer;
    case JsonType::unsigned_integer: return node.unsigned_integer;
    case JsonType::floating: return node.floating;
    case JsonType::string: return node.string;
    case JsonType::array: {
      Json array = Json::array();
      for (const JsonNode& item : node.items) array.push_back(to_json(item));
      return array;
    }
    case JsonType::object: {
      const std::vector<KeptMember> kept = kept_members(node);
      Json object = Json::object();
      auto& members = object.get_ref<Json::object_t&>();
      members.reserve(kept.size());
      if (kept.size() == node.members.size()) {  // no key repeats, the usual case
        for (const JsonMember& member : node.members) append_new_key(members, member.key, to_json(member.value));
        return object;
      }
      // The member at index i carries the value of member value_at[i] when i is the first
      // occurrence of its key, and is dropped otherwise.
      std::vector<const JsonNode*> value_at(node.members.size(), nullptr);
      for (const KeptMember& member : kept) value_at[member.first] = &node.members[member.last].value;
      for (std::size_t i = 0; i < node.members.size(); ++i)
        if (value_at[i]) append_new_key(members, node.members[i].key, to_json(*value_at[i]));
      return object;
    }
  }
  return nullptr;
}

Result<Json> parse_json(std::string_view text) {
  const JsonNode tree = TRY(parse_json_tree(text));
  try {
    return to_json(tree);
  } catch (...) {
    return fail("the JSON text is too large to read");
  }
}

}  // namespace core
