// One request as the stand-in received it, kept so that tests can assert what was sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct RecordedRequest {
  std::string scheme;  // "https" (port 443) or "http" (the loopback listener)
  std::string method;
  std::string host;    // the Host header without its port
  std::string target;  // path and query exactly as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string path() const { return target.substr(0, target.find('?')); }
  // First value of a header, names compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // True when any header name or value contains `needle`: a leak check over everything sent.
  bool mentions(std::string_view needle) const;
};

}  // namespace standin
