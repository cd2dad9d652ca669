// Streaming with the body's consumer on a thread of its own: the transfer receives the next
// piece while the consumer writes and hashes the previous one.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/http/client.hpp"

namespace core::http {

// Returns false to stop the transfer: the request then ends as `aborted`.
using PieceConsumer = std::function<bool(std::string_view piece)>;

// Like Client::stream, with `consume` called on a worker thread, in order, for every piece that
// arrived (also those before a body error). At most `depth` pieces wait between the two threads.
// The worker has finished when this returns.
HttpResult<ResponseHead> stream_to_worker(Client& client, const Request& request, const HeadCallback& on_head,
                                          const PieceConsumer& consume, std::size_t depth = 4);

}  // namespace core::http
