#include "support/standin/reply.hpp"

#include <algorithm>

namespace standin {

bool Body::sent_in_one_go() const {
  // Only a length-framed body with its true length, no pause and no pacing callback qualifies.
  // Every other kind needs piece-by-piece sending.
  return !generated_size && framing == Framing::length && !announced_length &&
         pause_between_pieces.count() == 0 && !before_next_piece;
}

Body Body::text(std::string content) { return Body{.content = std::move(content)}; }

Body Body::cut_short(std::string sent, std::uint64_t announced) {
  return Body{.content = std::move(sent), .announced_length = announced};
}

Body Body::chunked(std::string content, std::size_t piece_size) {
  // A piece size of 0 is raised to 1 so that each piece moves the body forward.
  return Body{.content = std::move(content), .framing = Framing::chunked,
              .piece_size = std::max<std::size_t>(piece_size, 1)};
}

Body Body::slow(std::string content, std::size_t piece_size, std::chrono::milliseconds pause) {
  return Body{.content = std::move(content), .piece_size = std::max<std::size_t>(piece_size, 1),
              .pause_between_pieces = pause};
}

Body Body::paced(std::string content, std::size_t piece_size, std::function<bool(std::uint64_t sent)> go_on) {
  return Body{.content = std::move(content), .piece_size = std::max<std::size_t>(piece_size, 1),
              .before_next_piece = std::move(go_on)};
}

Body Body::generated(std::uint64_t size) { return Body{.generated_size = size}; }

Reply Reply::text(int status, std::string body, std::string content_type) {
  return Reply{.status = status, .headers = {{"Content-Type", std::move(content_type)}},
               .body = Body::text(std::move(body))};
}

Reply Reply::json(int status, std::string body) {
  return text(status, std::move(body), "application/json");
}

Reply Reply::redirect(int status, std::string location) {
  // No body is given, so the reply's Body is left with empty content.
  return Reply{.status = status, .headers = {{"Location", std::move(location)}}};
}

// Callable only on an rvalue, so calls chain on a temporary, as in Reply::json(200,
// "{}").with_header("X", "1").
Reply&& Reply::with_header(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

const std::string& generated_pattern() {
  static const std::string pattern = [] {
    constexpr std::size_t prime_length = 65521;
    std::string bytes(prime_length, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (char& byte : bytes) {  // xorshift: cheap, fixed, and not a repeating short cycle
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // Each byte takes the top eight bits of the state.
      byte = static_cast<char>(state >> 56);
    }
    return bytes;
  }();
  return pattern;
}

void append_generated_bytes(std::string& out, std::uint64_t offset, std::size_t count) {
  const std::string& pattern = generated_pattern();
  // Only the first stretch starts mid-pattern; later ones start at 0. For example, offset 65525
  // and count 10 give 65525 % 65521 = 4, so pattern bytes 4 to 13 are copied.
  std::size_t at = static_cast<std::size_t>(offset % pattern.size());
  while (count > 0) {
    const std::size_t take = std::min(count, pattern.size() - at);
    out.append(pattern, at, take);
    count -= take;
    at = 0;
  }
}

std::string generated_bytes(std::uint64_t offset, std::size_t count) {
  std::string out;
  out.reserve(count);
  append_generated_bytes(out, offset, count);
  return out;
}

}  // namespace standin
