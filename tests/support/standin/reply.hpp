// What the stand-in answers to one request: status, headers and a body that can be sent whole,
// in slow pieces, in pieces paced by the test, chunked without a length, or cut short after
// announcing more than it sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct Body {
  enum class Framing { length, chunked };

  std::string content;
  // When set, `content` is ignored and this many bytes of generated_bytes() are sent, made on the
  // fly so that a multi-GiB download never sits in the server's memory.
  std::optional<std::uint64_t> generated_size;
  Framing framing = Framing::length;
  // Content-Length to announce; more than the body's size makes the server close the connection
  // after the last byte it has, as a peer that dies mid-download would.
  std::optional<std::uint64_t> announced_length;
  std::size_t piece_size = 256 * 1024;
  std::chrono::milliseconds pause_between_pieces{0};
  // Asked before every piece but the first, with the bytes sent so far: the next piece goes out
  // once it returns true, and false cuts the answer there. A test paces a body by what its client
  // has reported, rather than by a time that a loaded machine may not keep.
  std::function<bool(std::uint64_t sent)> before_next_piece;

  std::uint64_t size() const { return generated_size ? *generated_size : content.size(); }
  bool sent_in_one_go() const;

  static Body text(std::string content);
  static Body cut_short(std::string sent, std::uint64_t announced);
  static Body chunked(std::string content, std::size_t piece_size);
  static Body slow(std::string content, std::size_t piece_size, std::chrono::milliseconds pause);
  static Body paced(std::string content, std::size_t piece_size, std::function<bool(std::uint64_t sent)> go_on);
  static Body generated(std::uint64_t size);
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  Body body;
  // Held back before the status line goes out: a server that accepts but does not answer.
  std::chrono::milliseconds delay_before_headers{0};

  static Reply text(int status, std::string body, std::string content_type = "text/plain");
  static Reply json(int status, std::string body);
  static Reply redirect(int status, std::string location);
  Reply&& with_header(std::string name, std::string value) &&;
};

// Deterministic bytes for large bodies: the same offset always holds the same byte, and a block
// of prime length keeps whole-piece reordering from hashing the same.
void append_generated_bytes(std::string& out, std::uint64_t offset, std::size_t count);
std::string generated_bytes(std::uint64_t offset, std::size_t count);
// The pattern itself, for servers that send straight from it: byte i of the stream is
// pattern[i % pattern.size()].
const std::string& generated_pattern();

}  // namespace standin
