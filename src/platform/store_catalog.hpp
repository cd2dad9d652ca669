// The platform's store catalog, handed to the page as it came: the launcher neither checks nor
// uses its content.
#pragma once

#include <string_view>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace platform {

// Any JSON value, re-written: the members of every object in ascending key order (byte order),
// of two equal keys the later value, numbers in their shortest form. Fails with the JSON reader's
// description.
core::Result<core::Json> read_catalog(std::string_view text);

// The body of `fetch_live_catalog`: GET of the platform base address + /account/api/catalog.
core::Result<core::Json> fetch_live_catalog();

}  // namespace platform
