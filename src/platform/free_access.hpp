// Whether the platform currently gives its paid games away, and until when.
#pragma once

#include <string_view>

#include "core/json/json.hpp"
#include "core/json/json_tree.hpp"
#include "core/result.hpp"

namespace platform {

// The reply for a 2xx answer: {"endsAt": text of at most 40 bytes or null, "on": true only for
// the JSON value true}. Anything but an object reads as off with no end.
core::Json free_access_reply(const core::JsonNode& answer);

// What an answer with a server error (5xx) stands for. By default it is one more status but 2xx,
// which says that the platform gives no status: {"on": false}, no failure. A caller that backs
// off while the platform fails asks for `fail`, so that a platform that is down is told apart
// from one that has no free-access status (404) without changing that reply.
enum class ServerErrors { read_as_no_status, fail };

// The body of `free_access_status`: an answer with any status but 2xx (a redirect included, none
// is followed) is no failure and reads as {"on": false}, but for a server error when asked to fail.
core::Result<core::Json> free_access_status(ServerErrors server_errors = ServerErrors::read_as_no_status);

}  // namespace platform
