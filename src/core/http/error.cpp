/*
 * Builds the texts of Error values: a fixed phrase per ErrorKind, status texts with the standard
 * reason phrase from a built-in table, and stall texts that name the limit and its duration.
 * with_address appends the url part for both make_error and status_error_text, and leaves it out
 * whenever the address is empty.
 */
#include "core/http/error.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace core::http {

namespace {

// The switch covers every enumerator; the fallback after it is reached only by a value outside
// them, such as one cast from an integer.
std::string_view kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::builder: return "builder error";
    case ErrorKind::send: return "error sending request";
    case ErrorKind::redirect: return "error following redirect";
    case ErrorKind::status: return "HTTP status error";
    case ErrorKind::body: return "request or response body error";
    case ErrorKind::decode: return "error decoding response body";
    case ErrorKind::aborted: return "request aborted";
  }
  return "request error";
}

std::string with_address(std::string text, std::string_view address) {
  if (address.empty()) return text;
  text += " for url (";
  text += address;
  text += ')';
  return text;
}

// "1 second", "60 seconds", "1.5 seconds": the limits are set in whole seconds, tests aside.
std::string duration_text(std::chrono::milliseconds value) {
  // A negative duration counts as zero, so it reads "0 seconds".
  const long long milliseconds = std::max<long long>(value.count(), 0);
  if (milliseconds == 1000) return "1 second";
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " seconds";
  char seconds[32];
  // Example: 1500 ms prints "1.500", and the trailing zeros go, giving "1.5 seconds"; 250 ms gives
  // "0.25 seconds". Whole seconds never get here, so at least one digit after the point is nonzero
  // and the point stays.
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", milliseconds / 1000, milliseconds % 1000);
  std::string text(seconds);
  while (text.ends_with('0')) text.pop_back();
  return text + " seconds";
}

}  // namespace

std::string_view reason_phrase(long status) {
  // The IANA registry's phrases, as the common HTTP libraries carry them.
  static constexpr std::pair<long, std::string_view> phrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
      {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"}, {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  // A linear search over the table; any code not listed, 0 included, gets the unknown text.
  for (const auto& [code, phrase] : phrases) {
    if (code == status) return phrase;
  }
  return "<unknown status code>";
}

std::string status_error_text(long status, std::string_view address) {
  // Only 500 and above count as server errors; anything lower, including 1xx to 3xx or a code out
  // of range, is called a client error.
  const std::string_view family = status >= 500 ? "HTTP status server error" : "HTTP status client error";
  std::string text(family);
  text += " (";
  text += std::to_string(status);
  text += ' ';
  text += reason_phrase(status);
  text += ')';
  return with_address(std::move(text), address);
}

Error make_error(ErrorKind kind, std::string_view address) {
  return Error{kind, with_address(std::string(kind_text(kind)), address)};
}

Error stall_error(StallLimit limit, std::chrono::milliseconds value) {
  const std::string duration = duration_text(value);
  switch (limit) {
    case StallLimit::connect: return Error{ErrorKind::send, "no connection could be made within " + duration + "."};
    case StallLimit::head: return Error{ErrorKind::send, "the server did not answer within " + duration + "."};
    // The body case and any value outside the enumerators both reach the return below, of kind
    // body.
    case StallLimit::body: break;
  }
  return Error{ErrorKind::body, "no data arrived for " + duration + "."};
}

}  // namespace core::http
