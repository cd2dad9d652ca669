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

// The body of `free_access_status`: an answer with any status but 2xx (a redirect included, none
// is followed) is no failure and reads as {"on": false}.
core::Result<core::Json> free_access_status();

}  // namespace platform
