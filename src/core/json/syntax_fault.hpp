// Names the syntax fault that stopped the JSON parser, in serde_json's words. nlohmann reports
// its own wording; the tree builder knows how far the text was good and what was expected
// next, and this reads on from there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// What the text held just before `from`, the end of the last well-formed token.
enum class SyntaxContext {
  document_start,      // nothing yet: a value is due
  document_end,        // the one value is complete: only white space may follow
  array_open,          // after "["
  array_after_item,    // after an element
  object_open,         // after "{"
  object_after_key,    // after a key
  object_after_value,  // after a member's value
};

struct SyntaxFault {
  std::string message;
  // Bytes read when the fault was seen; the position of the fault is the end of this prefix.
  std::size_t consumed = 0;
};

// Nothing when the text after `from` holds no fault that this reading can see.
std::optional<SyntaxFault> find_syntax_fault(std::string_view text, std::size_t from, SyntaxContext context);

// True for the four white-space bytes of JSON.
inline bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace core
