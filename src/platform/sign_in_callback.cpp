/*
 * Reads the browser's return to the loopback listener and writes the page sent back.
 * judge_callback takes the request target with request_target, pulls "code" and "state" out of it
 * with query_param, and accepts only when the state matches the expected one and a code is
 * present. callback_answer builds a complete HTTP/1.1 response around a short HTML page for either
 * outcome.
 */
#include "platform/sign_in_callback.hpp"

#include <vector>

#include "core/text.hpp"

namespace platform {

namespace {

constexpr std::string_view page_head =
    "<!doctype html><meta charset=\"utf-8\"><title>Rozavudi sign-in</title><body style=\"font-family:system-ui;"
    "background:#0e1016;color:#e9eaf0;padding:48px;max-width:520px;margin:auto\"><h1 style=\"font-size:20px\">"
    "Rozavudi</h1><p>";
constexpr std::string_view page_tail = "</p></body>";
constexpr std::string_view signed_in_message = "Signed in. You can close this tab and return to the launcher.";
constexpr std::string_view failed_message = "Sign-in could not be completed. Return to the launcher and try again.";

// Splits on Unicode white space, decoding UTF-8 as it goes; bytes that fail to decode count as
// word characters. "GET  /callback HTTP/1.1" gives "GET", "/callback" and "HTTP/1.1".
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < line.size()) {
    const std::size_t here = pos;
    const auto c = core::decode_utf8(line, pos);
    const bool white = c && core::is_unicode_white_space(*c);
    if (white && word_start != std::string_view::npos) {
      found.push_back(line.substr(word_start, here - word_start));
      word_start = std::string_view::npos;
    } else if (!white && word_start == std::string_view::npos) {
      word_start = here;
    }
  }
  // A word still open at the end of the line is closed here.
  if (word_start != std::string_view::npos) found.push_back(line.substr(word_start));
  return found;
}

}  // namespace

// Values come back exactly as written, without percent-decoding. The first occurrence with a
// non-empty value wins: in "a=&a=2" the lookup for "a" gives "2". A key without '=' counts as an
// empty value and is skipped.
std::optional<std::string> query_param(std::string_view target, std::string_view name) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  for (;;) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const std::size_t equals = piece.find('=');
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    if (key == name && !value.empty()) return std::string(value);
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::string request_target(std::string_view request) {
  // lossy_utf8 lets invalid bytes through as text. Only the first line is split, with a trailing
  // carriage return removed.
  const std::string text = core::lossy_utf8(request);
  std::string_view line(text);
  if (const std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  const auto found = words(line);
  // A request line with fewer than two words gives "/", which has no query, so judge_callback
  // refuses it.
  if (found.size() < 2) return "/";
  return std::string(found[1]);
}

CallbackOutcome judge_callback(std::string_view request, std::string_view expected_state) {
  const std::string target = request_target(request);
  auto code = query_param(target, "code");
  const auto state = query_param(target, "state");
  // Every mismatch, and every missing parameter, yields the empty outcome.
  if (!state || *state != expected_state || !code) return {};
  return {std::move(code)};
}

std::string callback_answer(bool signed_in) {
  std::string page(page_head);
  page += signed_in ? signed_in_message : failed_message;
  page += page_tail;
  // A failure is answered with a 400 status. Content-Length is the page's byte count, and
  // "Connection: close" tells the browser nothing further follows on this connection.
  std::string answer = signed_in ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n";
  answer += "Content-Type: text/html; charset=utf-8\r\n";
  answer += "Content-Length: " + std::to_string(page.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n";
  answer += page;
  return answer;
}

}  // namespace platform
