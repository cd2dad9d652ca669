// Text helpers over UTF-8: Unicode white space, code points, lossy decoding.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

bool is_valid_utf8(std::string_view text);

// Decodes as UTF-8, replacing every invalid sequence with U+FFFD (one per maximal invalid
// subpart, as browsers and Rust's from_utf8_lossy do).
std::string lossy_utf8(std::string_view bytes);
std::string path_to_text(const std::filesystem::path& path);
// A path as a sentence for the player shows it: inside the home folder ($HOME, or `home`) with
// "~" in the home folder's place ("~/Downloads"), elsewhere whole.
std::string path_for_player(const std::filesystem::path& path);
std::string path_for_player(const std::filesystem::path& path, const std::filesystem::path& home);

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes Unicode white space from both ends. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_unicode(std::string_view text);
bool is_blank(std::string_view text);

// Number of Unicode scalar values; each maximal invalid subpart counts as one, as it decodes to
// one U+FFFD in lossy_utf8.
std::size_t code_point_count(std::string_view text);
// The first `count` scalar values (the whole text when it has fewer).
std::string_view first_code_points(std::string_view text, std::size_t count);

std::string to_lower_ascii(std::string_view text);
bool is_ascii_alnum(char c);
bool is_ascii_digit(char c);

// 1 to 64 bytes, each an ASCII letter, digit or hyphen: product ids and handoff client ids.
bool is_valid_product_id(std::string_view id);

// Reads one UTF-8 scalar value at `pos`; gives nullopt for an invalid sequence and leaves `pos`
// after the bytes it consumed (at least one).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// An environment variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace core
