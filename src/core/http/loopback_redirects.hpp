// A secret (a session token, a sign-in code) travels over plain http to a loopback server only: a
// platform run on this machine. Redirects of such a request stay on https, except one that keeps
// to the same loopback origin (scheme, host and port), which a local platform may use as any
// server moves a path.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/http/address.hpp"

namespace core::http {

class LoopbackOriginGuard {
 public:
  // `start` is the plain-http loopback address that the request on `handle` begins at.
  LoopbackOriginGuard(CURL* handle, const CheckedAddress& start);
  LoopbackOriginGuard(const LoopbackOriginGuard&) = delete;
  LoopbackOriginGuard& operator=(const LoopbackOriginGuard&) = delete;

  // Checks every request of the transfer, redirects included, right before it is sent: the last
  // word on where the secret goes, whatever a Location said. The guard must outlive the transfer.
  bool attach();
  // A redirect answer's Location, read against the address that gave it: false for one that
  // leaves the origin over plain http, so that it is not even connected.
  bool allows_redirect(std::string_view location);
  // The address of a redirect that was stopped; nothing was sent there.
  const std::optional<std::string>& refused() const { return refused_; }

 private:
  static int before_request(void* self, char* primary_ip, char* local_ip, int primary_port, int local_port);
  bool allows(const std::string& address);

  CURL* handle_;
  std::string origin_;  // "http://host:port"
  std::optional<std::string> refused_;
};

}  // namespace core::http
