// Process-wide set-up of the HTTP stack, for main() and test programs.
#pragma once

#include "core/result.hpp"

namespace core::http {

// Call once, before any thread starts: libcurl's global init is not safe to race. Also ignores
// SIGPIPE, so that a peer closing mid-write fails that write instead of ending the process
// (libcurl itself installs no handler: every handle runs with CURLOPT_NOSIGNAL).
Result<void> init_http();

}  // namespace core::http
