// What the loopback sign-in listener makes of the browser's one request, and what it answers.
// Pure text work, kept apart from the sockets so that every rule can be checked by a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the first `name=value` piece of the target's query whose value is not empty.
// Raw: no percent-decoding, "+" stays "+"; a "#" and what follows stay part of the query.
std::optional<std::string> query_param(std::string_view target, std::string_view name);

// The request target of the first line (its second word), or "/" when the request is empty or
// its first line has fewer than two words. Bytes that are not UTF-8 read as U+FFFD.
std::string request_target(std::string_view request);

struct CallbackOutcome {
  // The sign-in code, when the request carried the listener's own state and a code.
  std::optional<std::string> code;
};

// Only the query counts, never the path: the platform decides where it sends the browser.
CallbackOutcome judge_callback(std::string_view request, std::string_view expected_state);

// The whole HTTP/1.1 answer: the success or the failure page.
std::string callback_answer(bool signed_in);

}  // namespace platform
