// libcurl's callbacks for one request: collects the final answer's head, hands it to the caller
// before the first body byte, and gathers the body into pieces (see PieceCollector).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/client.hpp"
#include "core/http/piece_collector.hpp"

namespace core::http {

class Transfer {
 public:
  Transfer(CURL* handle, bool following_redirects, bool hide_query, const HeadCallback& on_head,
           const BodyCallback& on_body);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Installs the callbacks on the handle; the transfer must outlive the request.
  void attach();
  // Asked with the Location of every redirect about to be followed; false stops the transfer
  // before libcurl goes there.
  void check_redirects_with(std::function<bool(std::string_view location)> check) {
    check_redirect_ = std::move(check);
  }

  // The headers of an answer that is not followed further (no 1xx, no redirect about to be
  // followed) are complete: a failure from here on is a body failure.
  bool final_headers_complete() const { return final_headers_complete_; }
  // A caller's callback refused to go on.
  bool aborted() const { return aborted_; }

  // Hands the head to the caller unless that was done already; false when the caller refuses.
  bool deliver_head();
  // Hands over what has waited long enough; false when the caller refuses it.
  bool hand_on_if_due();
  // How long the transfer loop may wait for more bytes before what waits is due; none while
  // nothing waits.
  std::optional<PieceCollector::Clock::duration> time_until_due() const { return pieces_.time_until_due(); }
  // Hands over the partly filled last piece; false when the caller refuses it.
  bool flush();
  // How long the request may still go on under `limits`: until its head is complete, counted
  // from the start; after that, counted from the last body byte. Zero or less: it ran out. Time
  // spent in the caller's own callbacks is not the network's silence and does not count.
  std::chrono::steady_clock::duration time_left(const StallLimits& limits) const;
  const ResponseHead& head() const { return head_; }

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
  bool take_header_line(std::string_view line);
  bool take_body(const char* data, std::size_t length);
  bool emit_piece(std::string piece);

  CURL* handle_;
  bool following_redirects_;
  bool hide_query_;
  const HeadCallback& on_head_;
  const BodyCallback& on_body_;
  std::function<bool(std::string_view location)> check_redirect_;

  long status_ = 0;
  Headers headers_;
  bool final_headers_complete_ = false;
  bool head_delivered_ = false;
  bool aborted_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_progress_ = started_;
  ResponseHead head_;
  PieceCollector pieces_;
};

}  // namespace core::http
