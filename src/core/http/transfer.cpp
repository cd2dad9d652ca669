/*
 * Parses libcurl's header lines and tracks the status and headers of each answer, so that interim
 * and redirect answers are dropped. Only the final head reaches the caller, once, right before the
 * first body byte. Body bytes pass through the PieceCollector to emit_piece and on to the caller's
 * body callback. A false from a caller callback or from the redirect check becomes a short count
 * for libcurl; only the callers' refusals set aborted_. started_ and last_progress_ feed
 * time_left.
 */
#include "core/http/transfer.hpp"

#include <charconv>
#include <utility>

#include "core/http/address.hpp"

namespace core::http {

namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the number after the first space: "HTTP/1.1 404 Not Found" gives 404. No space, or no
// digits there, gives 0, which take_header_line treats as no status seen yet.
long status_of(std::string_view status_line) {
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view rest = trim(status_line.substr(space + 1));
  long code = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), code);
  return code;
}

}  // namespace

Transfer::Transfer(CURL* handle, bool following_redirects, bool hide_query, const HeadCallback& on_head,
                   const BodyCallback& on_body)
    : handle_(handle),
      following_redirects_(following_redirects),
      hide_query_(hide_query),
      on_head_(on_head),
      on_body_(on_body),
      pieces_(piece_size, longest_piece_wait, [this](std::string piece) { return emit_piece(std::move(piece)); }) {}

void Transfer::attach() {
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  // A short count makes libcurl stop, here before it follows a refused redirect.
  return static_cast<Transfer*>(self)->take_header_line(std::string_view(data, size * count)) ? size * count : 0;
}

std::size_t Transfer::on_write(char* data, std::size_t size, std::size_t count, void* self) {
  // A short count makes libcurl stop with CURLE_WRITE_ERROR.
  return static_cast<Transfer*>(self)->take_body(data, size * count) ? size * count : 0;
}

bool Transfer::take_header_line(std::string_view line) {
  if (line.starts_with("HTTP/")) {  // a new answer: an interim one, a redirect or the final one
    status_ = status_of(line);
    // Resetting on each status line keeps the headers of a 100 Continue or a followed redirect out
    // of the final head.
    headers_.clear();
    final_headers_complete_ = false;
    return true;
  }
  const std::string_view content = trim(line);
  if (content.empty()) {
    if (status_ == 0 || head_delivered_) return true;  // a trailer block after the body
    const bool interim = status_ >= 100 && status_ < 200;
    const auto location = headers_.get("location");
    // A 3xx counts as followed only when following is on and Location is not blank; a 304, or a
    // 3xx without Location, is the final answer.
    const bool redirect_to_follow = following_redirects_ && status_ >= 300 && status_ < 400 && location &&
                                    !trim(*location).empty();
    final_headers_complete_ = !interim && !redirect_to_follow;
    if (final_headers_complete_) last_progress_ = std::chrono::steady_clock::now();
    // The check runs on the blank line that ends the redirect's head, before libcurl acts on the
    // Location; with no check installed, every redirect goes on.
    return !redirect_to_follow || !check_redirect_ || check_redirect_(trim(*location));
  }
  if (head_delivered_) return true;  // trailers are not part of the head the caller saw
  const auto colon = content.find(':');
  // A line without a colon is dropped and does not stop the transfer.
  if (colon == std::string_view::npos) return true;
  headers_.add(std::string(trim(content.substr(0, colon))), std::string(trim(content.substr(colon + 1))));
  return true;
}

bool Transfer::deliver_head() {
  if (head_delivered_) return true;
  head_delivered_ = true;
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  const char* effective = nullptr;
  curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective);
  curl_off_t length = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // libcurl's code is preferred; the status parsed from the status line is used when libcurl
  // reports 0.
  head_.status = status != 0 ? status : status_;
  head_.final_address = effective ? effective : "";
  head_.shown_address = shown_address(head_.final_address, hide_query_);
  head_.headers = headers_;
  // libcurl gives -1 for an unknown length, and content_length is then not assigned.
  if (length >= 0) head_.content_length = static_cast<std::uint64_t>(length);
  if (on_head_ && !on_head_(head_)) {
    aborted_ = true;
    return false;
  }
  return true;
}

bool Transfer::take_body(const char* data, std::size_t length) {
  // The head goes out on the first body bytes; if the caller refuses it, none of the body is
  // stored.
  if (!deliver_head()) return false;
  last_progress_ = std::chrono::steady_clock::now();
  return pieces_.add(std::string_view(data, length));
}

bool Transfer::emit_piece(std::string piece) {
  // With no body callback, every piece counts as taken and is dropped.
  const bool taken = !on_body_ || on_body_(std::move(piece));
  // A consumer that kept the piece a while (a slow disk) held the transfer, not the server.
  last_progress_ = std::chrono::steady_clock::now();
  if (!taken) aborted_ = true;
  return taken;
}

bool Transfer::hand_on_if_due() { return !aborted_ && pieces_.hand_on_if_due(); }

bool Transfer::flush() { return !aborted_ && pieces_.finish(); }

std::chrono::steady_clock::duration Transfer::time_left(const StallLimits& limits) const {
  const auto now = std::chrono::steady_clock::now();
  // Until the final head is complete, the head limit runs from construction, so redirects and 1xx
  // answers all share it. Example: a 60 s limit with 20 s gone leaves 40 s.
  if (!final_headers_complete_) return started_ + limits.head - now;
  return last_progress_ + limits.stall - now;
}

}  // namespace core::http
