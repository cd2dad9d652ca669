// How many requests the stand-in has received for one path, whatever their host and query.
#pragma once

#include <string_view>

#include "support/standin/standin_server.hpp"

namespace standin {

long requests_to(const Server& server, std::string_view path);

}  // namespace standin
