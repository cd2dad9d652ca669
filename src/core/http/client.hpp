// The HTTP client of one operation: built when the operation starts, used for its one request
// (or two, where a redirect target or a signature shares it), dropped when it ends. Nothing is
// shared between clients: no connections, cookies or cache. Not for use from two threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/http/curl_handles.hpp"
#include "core/http/error.hpp"
#include "core/http/headers.hpp"
#include "core/http/request.hpp"

namespace core::http {

// Bodies reach callers in pieces of at most this size: large enough that per-piece work (a
// write, a hash update, a queue hand-over) costs little on multi-GiB downloads.
inline constexpr std::size_t piece_size = 512 * 1024;
// A piece goes on unfilled once its bytes have waited this long since the previous piece, so that
// a slow body shows its progress while it arrives rather than once 512 KiB have gathered.
inline constexpr std::chrono::milliseconds longest_piece_wait{100};
inline constexpr long max_redirects = 10;

// The limits of a download, which takes as long as it needs while its bytes keep coming: a
// multi-GiB game on a slow line must arrive, and one whose server went silent must fail soon.
struct StallLimits {
  // Name resolution, connection and TLS handshake, for each connection the request makes.
  std::chrono::milliseconds connect{30'000};
  // From sending until the final answer's head is complete, redirects followed on the way included.
  std::chrono::milliseconds head{60'000};
  // Once the head is complete: a body from which no byte has arrived for this long has stopped.
  std::chrono::milliseconds stall{60'000};
};

struct ClientOptions {
  // The whole request, from sending until the last body byte. Not used with `stall_limits`.
  std::chrono::milliseconds time_limit{20'000};
  // Followed: at most 10 in a row. Not followed: a 3xx comes back unchanged.
  bool follow_redirects = true;
  // Set for downloads: no limit on the whole request, only these. A request that runs out of
  // one fails with a send error before the head is complete and a body error after, as one past
  // `time_limit` would, but its text names the limit (see stall_error).
  std::optional<StallLimits> stall_limits;
};

// The final answer's head, known before the first body byte.
struct ResponseHead {
  long status = 0;
  std::string final_address;  // after redirects
  std::string shown_address;  // the final address as error texts show it
  Headers headers;
  std::optional<std::uint64_t> content_length;  // as announced
};

// The callbacks run inside libcurl's transfer loop: they must not throw.
// Returns false to leave the body unread: the request then ends as `aborted`.
using HeadCallback = std::function<bool(const ResponseHead& head)>;
// Receives the body in pieces of at most piece_size, in order: a piece when it is full, or when
// its bytes have waited about longest_piece_wait since the previous one, and the rest at the end.
// Returns false to stop the transfer (the request then ends as `aborted`). The piece is the
// callee's: move it to another thread to write or hash it while the next one arrives (see
// stream_to_worker).
using BodyCallback = std::function<bool(std::string piece)>;

struct FetchedResponse {
  ResponseHead head;
  // The whole body, or the body error when it could not be read to its end.
  HttpResult<std::string> body;
  // More than the cap arrived (or was announced): `body` then holds no more than the cap, and
  // the rest was never read.
  bool over_cap = false;

  // The body when it arrived whole and within the cap; a body over the cap is a body error, so
  // that callers with a generous cap treat a runaway answer like a broken one.
  HttpResult<std::string> whole_body() &&;
};

class Client {
 public:
  // Fails with "builder error" when libcurl cannot give a handle.
  static HttpResult<Client> create(ClientOptions options);

  Client(Client&&) noexcept = default;
  Client& operator=(Client&&) noexcept = default;

  // Sends the request. On success the head went to `on_head` and the body to `on_body`. On a body
  // error, the pieces that arrived before it have been delivered.
  HttpResult<ResponseHead> stream(const Request& request, const HeadCallback& on_head,
                                  const BodyCallback& on_body);

  // The whole body, read up to `cap` bytes. Errors before the head (builder, send, redirect) are
  // the result's error; after the head they are in `body`, so that callers judge the status first.
  HttpResult<FetchedResponse> fetch(const Request& request, std::size_t cap);

 private:
  Client(ClientOptions options, CurlMulti multi, CurlEasy handle)
      : options_(options), multi_(std::move(multi)), handle_(std::move(handle)) {}

  ClientOptions options_;
  // The transfer loop runs here rather than in curl_easy_perform, so that it can wake for a
  // piece that is due while no bytes arrive; its connections serve the client's second request.
  CurlMulti multi_;
  CurlEasy handle_;
};

// "HTTP status client error (404 Not Found) for url (<final address>)".
std::string status_error_text(const ResponseHead& head);
// "error decoding response body for url (<final address>)", for a body the caller cannot decode.
Error decode_error(const ResponseHead& head);

}  // namespace core::http
