#include "core/http/stream_to_worker.hpp"

#include <system_error>
#include <thread>

#include "core/http/piece_queue.hpp"

namespace core::http {

HttpResult<ResponseHead> stream_to_worker(Client& client, const Request& request, const HeadCallback& on_head,
                                          const PieceConsumer& consume, std::size_t depth) {
  PieceQueue queue(depth);
  std::jthread worker;
  try {
    worker = std::jthread([&] {
      while (std::optional<std::string> piece = queue.pop()) {
        if (!consume(*piece)) {
          queue.cancel();
          return;
        }
      }
    });
  } catch (const std::system_error&) {  // no thread to be had: nothing was sent yet
    return std::unexpected(make_error(ErrorKind::builder, ""));
  }
  HttpResult<ResponseHead> result =
      client.stream(request, on_head, [&](std::string piece) { return queue.push(std::move(piece)); });
  queue.finish();
  worker.join();
  // The consumer may have refused the last piece after the transfer had already ended.
  if (result && queue.cancelled()) return std::unexpected(make_error(ErrorKind::aborted, result->shown_address));
  return result;
}

}  // namespace core::http
