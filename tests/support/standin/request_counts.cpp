/*
 * Counts recorded requests whose path() equals `path`, over the copy that requests() takes under
 * the server's lock.
 */
#include "support/standin/request_counts.hpp"

#include <algorithm>

namespace standin {

long requests_to(const Server& server, std::string_view path) {
  const auto requests = server.requests();
  return std::ranges::count_if(requests, [&](const RecordedRequest& request) { return request.path() == path; });
}

}  // namespace standin
