// Failures of the HTTP client, with the texts that reach the player after a caller's own phrase
// ("Could not reach the Rozavudi platform: " + text).
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace core::http {

enum class ErrorKind {
  builder,   // the request could not be formed; nothing was sent
  send,      // no answer: connection, TLS, time limit before the headers, refused transport
  redirect,  // a redirect could not be followed (more than 10 in a row, a refused scheme)
  status,    // the texts come from status_error_text(), for the statuses a caller refuses
  body,      // the answer's body could not be read to its end
  decode,    // made by callers through decode_error() for a body they cannot decode
  aborted,   // the caller's own callback stopped the transfer
};

struct Error {
  ErrorKind kind;
  std::string text;
};

template <class T>
using HttpResult = std::expected<T, Error>;

// The standard phrase of a status code, from our own table (a server's phrase is never echoed),
// or "<unknown status code>".
std::string_view reason_phrase(long status);

// "HTTP status client error (404 Not Found) for url (...)", "HTTP status server error (...)" for
// 500 and above; `address` empty leaves the " for url" part out.
std::string status_error_text(long status, std::string_view address);

// The kind's text, followed by " for url (address)" unless `address` is empty.
Error make_error(ErrorKind kind, std::string_view address);

// The stall limits of a download (see StallLimits in client.hpp).
enum class StallLimit { connect, head, body };

// A download that ran out of one of its stall limits: a rule of ours, not a fault of the network
// as such, so the text names the rule and its value rather than "error sending request" or
// "request or response body error". Of kind `send` before the head is complete, `body` after.
//   connect: "no connection could be made within 30 seconds."
//   head:    "the server did not answer within 60 seconds."
//   body:    "no data arrived for 60 seconds."
Error stall_error(StallLimit limit, std::chrono::milliseconds value);

}  // namespace core::http
