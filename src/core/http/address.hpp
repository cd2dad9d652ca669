// Reading request addresses with libcurl's URL parser: only absolute http and https addresses
// are usable, and error texts show them normalised (host in lower case, international names in
// their ASCII form).
#pragma once

#include <string>
#include <string_view>

#include "core/http/error.hpp"

namespace core::http {

struct CheckedAddress {
  std::string address;  // normalised, as sent
  std::string shown;    // as error texts show it
  bool plain_http = false;
  bool loopback_host = false;
};

// Fails with "builder error" (no address: it is not usable) for anything but an absolute
// http(s) address with a host.
HttpResult<CheckedAddress> check_address(std::string_view address, bool hide_query);

// An address as error texts show it; text that does not parse is shown unchanged.
std::string shown_address(std::string_view address, bool hide_query);

}  // namespace core::http
