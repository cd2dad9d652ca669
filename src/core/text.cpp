/*
 * Decodes UTF-8 and builds text helpers on that decoder. sequence_length checks one sequence
 * against the allowed range for each lead byte, and invalid_subpart_length measures how far to
 * skip when that check fails. decode_utf8 joins the two, and validation, lossy decoding, trimming,
 * counting and truncation all walk the text through decode_utf8, so each treats a maximal invalid
 * subpart as one unit. Path display for the player and ASCII checks sit beside them.
 */
#include "core/text.hpp"

#include <cstdlib>

namespace core {

namespace {

// Length of the maximal invalid subpart starting at pos, or 0 when a valid sequence starts there.
// Follows the Unicode "substitution of maximal subparts" rule.
std::size_t sequence_length(std::string_view s, std::size_t pos, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t need;
  char32_t value;
  // lo and hi bound only the second byte and reset after it: E0 needs A0–BF (no overlong
  // three-byte forms), ED needs 80–9F (no surrogates), F0 needs 90–BF (no overlong four-byte
  // forms), and F4 needs 80–8F (nothing above U+10FFFF).
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only encode ASCII in an overlong form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;  // invalid lead byte: a subpart of length one
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // A sequence cut off by the end of the text is invalid.
    if (pos + i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    // E2 82 AC: the value starts at 2, becomes 0x82, then 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  *out = value;
  return need + 1;
}

// Number of bytes to skip for an invalid subpart at pos (at least one).
std::size_t invalid_subpart_length(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // Counts the lead byte plus each continuation byte in range up to the first that is not. For E2
  // 82 41 the length is 2, so 41 is decoded next as "A"; for F0 80 it is 1.
  std::size_t len = 1;
  for (std::size_t i = 1; i <= need && pos + i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++len;
  }
  return len;
}

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  char32_t c = 0;
  const std::size_t len = sequence_length(text, pos, &c);
  if (len == 0) {
    // pos always moves by at least one byte, so every loop over decode_utf8 ends.
    pos += invalid_subpart_length(text, pos);
    return std::nullopt;
  }
  pos += len;
  return c;
}

// The byte count follows the value's range: 0xE9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!decode_utf8(text, pos)) return false;
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    // Valid sequences are copied as their original bytes, and each invalid subpart becomes the
    // three bytes of U+FFFD: "a" E2 82 at the end gives "a" and one U+FFFD.
    if (decode_utf8(bytes, pos)) out.append(bytes.substr(start, pos - start));
    else out += "\xEF\xBF\xBD";
  }
  return out;
}

std::string path_to_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string path_for_player(const std::filesystem::path& path) {
  const char* home = std::getenv("HOME");
  // An unset HOME gives an empty path, which the overload treats as having no home folder.
  return path_for_player(path, home ? std::filesystem::path(home) : std::filesystem::path());
}

std::string path_for_player(const std::filesystem::path& path, const std::filesystem::path& home) {
  // A home folder of "/", or none, would make every path or none look like one inside it.
  const std::filesystem::path base = home.lexically_normal();
  // relative_path() is empty for "/", so a home of "/" shows every path whole.
  if (!base.is_absolute() || base.relative_path().empty() || !path.is_absolute()) return path_to_text(path);
  const std::filesystem::path inside = path.lexically_normal().lexically_relative(base);
  // A path outside the home folder relates with a leading "..": home /home/a and /home/ab/x give
  // "../ab/x", so the path is shown whole, while /home/a/Downloads gives "~/Downloads".
  if (inside.empty() || *inside.begin() == "..") return path_to_text(path);
  if (inside == ".") return "~";
  return path_to_text("~" / inside);
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  // Stops at the first character that is not white space or at an invalid byte, which is therefore
  // never trimmed.
  while (begin < text.size()) {
    std::size_t next = begin;
    const auto c = decode_utf8(text, next);
    if (!c || !is_unicode_white_space(*c)) break;
    begin = next;
  }
  // Walk forward remembering where the last non-white character ends.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const auto c = decode_utf8(text, pos);
    // end moves past every non-white character and every invalid subpart, so trailing white space
    // after invalid bytes is removed while the bytes themselves stay.
    if (!c || !is_unicode_white_space(*c)) end = pos;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  // Each call to decode_utf8 adds one, valid or not.
  for (std::size_t pos = 0; pos < text.size(); ++count) decode_utf8(text, pos);
  return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  // The cut always falls on a boundary that decode_utf8 chose, so no sequence is split.
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) decode_utf8(text, pos);
  return text.substr(0, pos);
}

// Only A to Z change; every other byte, including non-ASCII ones, is kept.
std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_valid_product_id(std::string_view id) {
  // The limit counts bytes; only ASCII passes the check below, so that is also characters.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!is_ascii_alnum(c) && c != '-') return false;
  return true;
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  // A value that is not valid UTF-8 is treated as if the variable were unset.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace core
