// Failures of the HTTP client, with the texts that reach the player after a caller's own phrase
// ("Could not reach the Rozavudi platform: " + text).
#pragma once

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

}  // namespace core::http
