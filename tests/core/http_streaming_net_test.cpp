// Streaming bodies to a consumer on its own thread, against the platform stand-in.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <thread>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "core/http/stream_to_worker.hpp"
#include "support/standin/standin_server.hpp"

using namespace core;

namespace {

using standin::Body;
using standin::Reply;

class StreamingEnvironment : public testing::Environment {
  // Runs once before any test in the program; a failed init fails the setup, since every transfer
  // here needs it.
  void SetUp() override { ASSERT_TRUE(http::init_http()); }
};
// Registering during static initialisation hands the environment to the test framework, which owns
// and runs it; the pointer itself is never read.
[[maybe_unused]] testing::Environment* const streaming_environment =
    testing::AddGlobalTestEnvironment(new StreamingEnvironment);

const std::string storage(build_config::object_storage_host);

// Returns the raw 32-byte digest rather than hex, so it compares directly with the digest finished
// incrementally from the pieces.
std::string sha256_of(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

http::Client make_client() {
  auto client = http::Client::create({.time_limit = std::chrono::seconds(30), .follow_redirects = true});
  EXPECT_TRUE(client);
  return std::move(*client);
}

TEST(HttpStreamToWorker, HashesEveryPieceInOrderOnAnotherThread) {
  standin::Server server;
  // 9 × 2^20 + 123 = 9,437,307 bytes: enough for many pieces, and not a whole number of mebibytes.
  const std::uint64_t size = (9 << 20) + 123;
  server.route(storage, "/game.AppImage", Reply{.body = Body::generated(size)});
  http::Client client = make_client();
  // Captured before the transfer so the consumer can tell whether it ever runs on the calling
  // thread.
  const std::thread::id caller = std::this_thread::get_id();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::uint64_t received = 0;
  bool on_caller_thread = false;
  bool oversized_piece = false;
  std::optional<std::uint64_t> announced;
  const auto result = http::stream_to_worker(
      client, {.address = standin::Server::url(storage, "/game.AppImage")},
      [&](const http::ResponseHead& head) { announced = head.content_length; return head.status == 200; },
      [&](std::string_view piece) {
        // Each flag only ever turns on, so one bad piece anywhere in the stream fails the test.
        on_caller_thread = on_caller_thread || std::this_thread::get_id() == caller;
        oversized_piece = oversized_piece || piece.size() > http::piece_size;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        received += piece.size();
        return true;
      });
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(announced, size);
  EXPECT_EQ(received, size);
  EXPECT_FALSE(on_caller_thread);
  EXPECT_FALSE(oversized_piece);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // The expected digest assumes Body::generated(size) serves the same bytes as generated_bytes(0,
  // size).
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(digest), sizeof digest),
            sha256_of(standin::generated_bytes(0, size)));
}

TEST(HttpStreamToWorker, AConsumerThatRefusesStopsTheTransfer) {
  standin::Server server;
  // 256 << 20 = 268,435,456 bytes, so the transfer cannot end on its own before the consumer's
  // refusal stops it.
  server.route(storage, "/game.AppImage", Reply{.body = Body::generated(256 << 20)});
  http::Client client = make_client();
  int pieces = 0;
  // No head callback; the consumer returns true for pieces 1 and 2 and false for piece 3, and
  // pieces ending at 3 shows nothing is delivered after the refusal.
  const auto result = http::stream_to_worker(client, {.address = standin::Server::url(storage, "/game.AppImage")}, {},
                                             [&](std::string_view) { return ++pieces < 3; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, http::ErrorKind::aborted);
  EXPECT_EQ(pieces, 3);
}

TEST(HttpStreamToWorker, ARefusalOfTheLastPieceStillCounts) {
  standin::Server server;
  server.route(storage, "/small", Reply::text(200, "tiny"));
  http::Client client = make_client();
  // Refusing the only piece of a four-byte body must still turn an otherwise finished transfer
  // into an abort.
  const auto result = http::stream_to_worker(client, {.address = standin::Server::url(storage, "/small")}, {},
                                             [](std::string_view) { return false; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, http::ErrorKind::aborted);
}

TEST(HttpStreamToWorker, PiecesBeforeABodyErrorReachTheConsumer) {
  standin::Server server;
  const std::string sent = standin::generated_bytes(0, 1300 * 1024);
  // sent is 1300 × 1024 = 1,331,200 bytes and the reply is cut short, so the result is a body
  // error, yet all of sent must still reach the consumer.
  server.route(storage, "/cut", Reply{.body = Body::cut_short(sent, 8 << 20)});
  http::Client client = make_client();
  std::string received;
  const auto result = http::stream_to_worker(client, {.address = standin::Server::url(storage, "/cut")}, {},
                                             [&](std::string_view piece) { received += piece; return true; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, http::ErrorKind::body);
  EXPECT_EQ(received, sent);
}

}  // namespace
