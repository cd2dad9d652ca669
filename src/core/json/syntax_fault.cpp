/*
 * Re-reads JSON text from the end of the last well-formed token to name the first syntax fault and
 * the byte count where a reader would stop. TreeBuilder passes the offset and a SyntaxContext
 * saying which grammar step comes next; in_context runs that one step with small recursive checks,
 * advancing i_ as bytes are consumed. Each step checks only the next element: once it is well
 * formed the result is nullopt and the caller falls back to its generic "invalid JSON" message.
 * here reports the bytes consumed, peeked counts the byte being looked at too.
 */
#include "core/json/syntax_fault.hpp"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>
#include <type_traits>

#include "core/text.hpp"

namespace core {

namespace {

using Fault = std::optional<SyntaxFault>;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
  if (is_digit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// strtod in the "C" locale: the process locale may use a decimal comma.
double parse_c_double(std::string_view literal) {
  const std::string copy(literal);
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> c_locale(
      newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr)), &freelocale);
  if (!c_locale) return std::strtod(copy.c_str(), nullptr);
  return strtod_l(copy.c_str(), nullptr, c_locale.get());
}

// A cursor over the text that reports faults at the positions serde_json uses: `here` is the
// end of what was consumed, `peeked` includes the byte looked at but not consumed.
class FaultFinder {
 public:
  // An offset past the text is clamped, so a search starting there sees at-end.
  FaultFinder(std::string_view text, std::size_t from) : text_(text), i_(std::min(from, text.size())) {}

  Fault in_context(SyntaxContext context) {
    switch (context) {
      case SyntaxContext::document_start: return value();
      case SyntaxContext::document_end: return document_end();
      case SyntaxContext::array_open: return array_open();
      case SyntaxContext::array_after_item: return array_after_item();
      case SyntaxContext::object_open: return object_open();
      case SyntaxContext::object_after_key: return object_after_key();
      case SyntaxContext::object_after_value: return object_after_value();
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
  }

 private:
  bool at_end() const { return i_ >= text_.size(); }
  char current() const { return text_[i_]; }
  void skip_space() {
    while (!at_end() && is_json_space(current())) ++i_;
  }
  Fault here(std::string message) const { return SyntaxFault{std::move(message), i_}; }
  Fault peeked(std::string message) const {
    return SyntaxFault{std::move(message), std::min(i_ + 1, text_.size())};
  }

  Fault document_end() {
    skip_space();
    if (at_end()) return std::nullopt;
    return peeked("trailing characters");
  }

  Fault value() {
    skip_space();
    // At the end, peeked clamps to the text size, so the fault sits just after the last byte.
    if (at_end()) return peeked("EOF while parsing a value");
    switch (current()) {
      case '"': return string();
      case 't': ++i_; return ident("rue");
      case 'f': ++i_; return ident("alse");
      case 'n': ++i_; return ident("ull");
      case '[': ++i_; return array_open();
      case '{': ++i_; return object_open();
      default:
        if (current() == '-' || is_digit(current())) return number();
        return peeked("expected value");
    }
  }

  // Each byte is consumed before comparing: "trux" fails with "expected ident" at the x, counted;
  // "tru" at the end reports EOF after the u.
  Fault ident(std::string_view rest) {
    for (char expected : rest) {
      if (at_end()) return here("EOF while parsing a value");
      const char got = current();
      ++i_;
      if (got != expected) return here("expected ident");
    }
    return std::nullopt;
  }

  Fault number() {
    const std::size_t start = i_;
    if (current() == '-') ++i_;
    if (at_end()) return here("EOF while parsing a value");
    const char lead = current();
    ++i_;
    if (lead == '0') {
      // A leading zero followed by a digit, as in "01", stops at that digit, counted by peeked.
      if (!at_end() && is_digit(current())) return peeked("invalid number");
    } else if (is_digit(lead)) {
      while (!at_end() && is_digit(current())) ++i_;
    } else {
      // The bad lead byte is already consumed, so "-a" points at the a.
      return here("invalid number");
    }
    if (!at_end() && current() == '.') {
      ++i_;
      if (at_end()) return peeked("EOF while parsing a value");
      if (!is_digit(current())) return peeked("invalid number");
      while (!at_end() && is_digit(current())) ++i_;
    }
    if (!at_end() && (current() == 'e' || current() == 'E')) {
      ++i_;
      if (!at_end() && (current() == '+' || current() == '-')) ++i_;
      if (at_end()) return here("EOF while parsing a value");
      const char digit = current();
      ++i_;
      if (!is_digit(digit)) return here("invalid number");
      while (!at_end() && is_digit(current())) ++i_;
    }
    // Well formed; it can still be too large for a double.
    if (!std::isfinite(parse_c_double(text_.substr(start, i_ - start)))) return here("number out of range");
    return std::nullopt;
  }

  Fault hex_escape(unsigned& code) {
    // Fewer than four bytes left: jump to the end and report EOF there.
    if (text_.size() - i_ < 4) {
      i_ = text_.size();
      return here("EOF while parsing a string");
    }
    code = 0;
    for (int n = 0; n < 4; ++n) {
      const char c = current();
      ++i_;
      if (!is_hex_digit(c)) return here("invalid escape");
      code = code * 16 + hex_value(c);
    }
    return std::nullopt;
  }

  Fault unicode_escape() {
    unsigned code = 0;
    if (auto fault = hex_escape(code)) return fault;
    // A code in DC00 to DFFF with no high half before it fails here; codes outside D800 to DFFF
    // need nothing more.
    if (code >= 0xDC00 && code <= 0xDFFF) return here("lone leading surrogate in hex escape");
    if (code < 0xD800 || code > 0xDBFF) return std::nullopt;
    if (at_end()) return here("EOF while parsing a string");
    if (current() != '\\') return here("unexpected end of hex escape");
    ++i_;
    if (at_end()) return here("EOF while parsing a string");
    if (current() != 'u') return here("unexpected end of hex escape");
    ++i_;
    unsigned low = 0;
    if (auto fault = hex_escape(low)) return fault;
    if (low < 0xDC00 || low > 0xDFFF) return here("lone leading surrogate in hex escape");
    return std::nullopt;
  }

  Fault string() {
    ++i_;  // the opening quote
    const std::size_t start = i_;
    while (true) {
      if (at_end()) return here("EOF while parsing a string");
      // The unsigned cast keeps bytes 0x80 and above from reading as negative and failing the
      // control-character test.
      const auto c = static_cast<unsigned char>(current());
      ++i_;
      if (c == '"') {
        // Escapes are ASCII, so checking the raw bytes checks the decoded text too.
        if (!is_valid_utf8(text_.substr(start, i_ - 1 - start))) return here("invalid unicode code point");
        return std::nullopt;
      }
      if (c == '\\') {
        if (at_end()) return here("EOF while parsing a string");
        const char escape = current();
        ++i_;
        switch (escape) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
          case 'u':
            if (auto fault = unicode_escape()) return fault;
            break;
          // Any other byte after a backslash fails, counted as consumed.
          default: return here("invalid escape");
        }
        continue;
      }
      if (c < 0x20) return here("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }

  Fault array_open() {
    skip_space();
    if (at_end()) return peeked("EOF while parsing a list");
    if (current() == ']') return std::nullopt;
    return value();
  }

  Fault array_after_item() {
    skip_space();
    if (at_end()) return peeked("EOF while parsing a list");
    if (current() == ']') return std::nullopt;
    if (current() != ',') return peeked("expected `,` or `]`");
    ++i_;
    skip_space();
    // A comma then ] is a trailing comma; EOF after the comma is left to value().
    if (!at_end() && current() == ']') return peeked("trailing comma");
    return value();
  }

  Fault key_and_value() {
    if (auto fault = string()) return fault;
    return object_after_key();
  }

  Fault object_open() {
    skip_space();
    if (at_end()) return peeked("EOF while parsing an object");
    if (current() == '}') return std::nullopt;
    if (current() != '"') return peeked("key must be a string");
    return key_and_value();
  }

  Fault object_after_key() {
    skip_space();
    if (at_end()) return peeked("EOF while parsing an object");
    if (current() != ':') return peeked("expected `:`");
    ++i_;
    return value();
  }

  Fault object_after_value() {
    skip_space();
    if (at_end()) return peeked("EOF while parsing an object");
    if (current() == '}') return std::nullopt;
    if (current() != ',') return peeked("expected `,` or `}`");
    ++i_;
    skip_space();
    if (at_end()) return peeked("EOF while parsing a value");
    // Unlike arrays, EOF right after the comma is reported here as EOF while parsing a value.
    if (current() == '}') return peeked("trailing comma");
    if (current() != '"') return peeked("key must be a string");
    return key_and_value();
  }

  std::string_view text_;
  std::size_t i_;
};

}  // namespace

// Each call scans with a fresh FaultFinder; nullopt means the next step from `from` is well
// formed.
std::optional<SyntaxFault> find_syntax_fault(std::string_view text, std::size_t from, SyntaxContext context) {
  return FaultFinder(text, from).in_context(context);
}

}  // namespace core
