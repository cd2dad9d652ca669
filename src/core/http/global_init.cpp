/*
 * Ignores SIGPIPE for the whole process, then starts libcurl's global state; a failed start
 * becomes an error Result.
 */
#include "core/http/global_init.hpp"

#include <curl/curl.h>
#include <signal.h>

namespace core::http {

Result<void> init_http() {
  signal(SIGPIPE, SIG_IGN);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("Could not start the network library.");
  return {};
}

}  // namespace core::http
