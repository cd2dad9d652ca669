/*
 * Tests the session store against a fake host whose config directory is a real folder. It checks
 * that a session is written to session.json with owner-only permissions by way of
 * session.json.tmp, which is gone afterwards. It also checks that the file is read back leniently
 * with positioned error messages, that the token is kept out of the view from platform_session,
 * that sign-out removes the file, and that a failed write keeps the earlier file. The last test
 * runs four writer threads against a reading loop so that no read may ever see a partial file.
 */
#include "platform/session_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/fake_host.hpp"
#include "support/file_facts.hpp"

using namespace core;
using namespace platform;

namespace {

namespace fs = std::filesystem;

// The shared session for most tests. Its token must reach the file but never the view, and its
// missing email must be stored as null rather than dropped.
const StoredSession sample{"secret-token", {"player", std::nullopt, "discord", "https://x/a.png"}};

TEST(SessionStore, WritesOwnerOnlyAndReadsItBack) {
  auto host = make_fake_host();
  // With nothing written yet, reading succeeds with an empty result instead of failing, and the
  // view is JSON null.
  EXPECT_EQ(read_session(*host).value(), std::nullopt);
  EXPECT_EQ(platform_session(*host).value(), nullptr);

  // A leftover temporary file with wide permissions must not carry them over.
  fs::create_directories(host->config_dir());
  // The leftover gets mode 0644 so that the 0600 check below shows the new file did not inherit
  // those wider permissions.
  host->root().write("config/session.json.tmp", "old");
  ::chmod((host->config_dir() / "session.json.tmp").c_str(), 0644);

  ASSERT_TRUE(write_session(*host, sample));
  const fs::path file = host->config_dir() / "session.json";
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(fs::exists(host->config_dir() / "session.json.tmp"));
  // Exact bytes: compact JSON, token before session, and the field order username, email,
  // provider, avatarUrl.
  EXPECT_EQ(read_file_bytes(file),
            R"({"token":"secret-token","session":{"username":"player","email":null,"provider":"discord","avatarUrl":"https://x/a.png"}})");

  const Json answer = platform_session(*host).value();
  EXPECT_EQ(answer, Json::parse(R"({"username":"player","email":null,"provider":"discord","avatarUrl":"https://x/a.png"})"));
  // The view is only the inner session object; searching its text for the token confirms the token
  // never leaves the file.
  EXPECT_EQ(to_json_text(answer).find("secret-token"), std::string::npos);
}

TEST(SessionStore, ReadsLenientlyAndReportsDamage) {
  auto host = make_fake_host();
  struct Row {
    const char* file;
    std::string outcome;  // the username read, or the error
  };
  // Unknown fields are ignored, a positional array form is accepted and empty strings pass. Errors
  // carry a position: in the trailing-characters row the object ends at column 55, a space
  // follows, and the stray x is column 57. In the duplicate row the second "token" key closes at
  // column 20.
  const Row rows[] = {
      {R"({"session":{"provider":"p","username":"u","extra":1},"token":"t","more":[]})", "u"},
      {R"(["t",["u",null,"p",null]])", "u"},
      {R"({"token":"","session":{"username":"","provider":""}})", ""},
      {"{}", "The stored session is unreadable: missing field `token` at line 1 column 2"},
      {R"({"token":"t","token":"t","session":{}})", "The stored session is unreadable: duplicate field `token` at line 1 column 20"},
      {R"({"token":"t","session":{"username":"u","provider":"p"}} x)", "The stored session is unreadable: trailing characters at line 1 column 57"},
      {R"({"token":null,"session":{"username":"u","provider":"p"}})", "The stored session is unreadable: invalid type: null, expected a string at line 1 column 13"},
  };
  fs::create_directories(host->config_dir());
  for (const Row& row : rows) {
    host->root().write("config/session.json", row.file);
    const auto read = read_session(*host);
    // One expected column serves both outcomes: the username when reading succeeds, otherwise the
    // error text. The file text is streamed to name a failing row.
    EXPECT_EQ(read ? (*read)->session.username : read.error(), row.outcome) << row.file;
  }
}

TEST(SessionStore, SignOutRemovesTheFileAndSucceedsWithoutOne) {
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, sample));
  EXPECT_TRUE(platform_sign_out(*host));
  EXPECT_FALSE(fs::exists(host->config_dir() / "session.json"));
  // Signing out with no file present still succeeds, so repeated sign-outs are harmless.
  EXPECT_TRUE(platform_sign_out(*host));
  EXPECT_EQ(platform_session(*host).value(), nullptr);

  host->dirs_unavailable = true;
  // Sign-out succeeds even when the config directory cannot be resolved, while reading reports
  // that as an error.
  EXPECT_TRUE(platform_sign_out(*host));
  EXPECT_EQ(read_session(*host).error(), "Could not resolve the app config directory: no home directory is set");
}

TEST(SessionStore, AFailedWriteLeavesTheEarlierSession) {
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, sample));
  // Creating a file inside session.json.tmp makes that name a directory, so the next write cannot
  // create its temporary file.
  host->root().write("config/session.json.tmp/blocker", "");  // the temporary file cannot be made
  const auto written = write_session(*host, StoredSession{"other", {"someone", {}, "p", {}}});
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Could not write the session: ")) << written.error();
  // The failed write left the first session intact.
  EXPECT_EQ((*read_session(*host))->token, "secret-token");
}

// Two sign-ins finishing together each write the session from their own thread. Every write must
// succeed, every read meanwhile must see a whole session, and the file must end with the content
// of the last rename, which is the last write of one of the writers.
TEST(SessionStore, ConcurrentWritersNeverExposeAPartialFile) {
  auto host = make_fake_host();
  // 4 writers times 150 writes gives 600 renames racing against the reading loop.
  constexpr int writers = 4;
  constexpr int writes_each = 150;
  // Tokens are unique per writer and index, so the final token tells which write landed last.
  auto token = [](int writer, int index) { return "tok-" + std::to_string(writer) + "-" + std::to_string(index); };

  std::atomic<int> writers_left = writers;
  std::vector<std::string> write_failures, read_failures;
  std::mutex failures_mutex;
  std::vector<std::thread> threads;
  for (int writer = 0; writer < writers; ++writer) {
    threads.emplace_back([&, writer] {
      for (int index = 0; index < writes_each; ++index) {
        const auto written = write_session(*host, StoredSession{token(writer, index), sample.session});
        if (!written) {
          // The writers share write_failures, so pushes are serialised. read_failures needs no
          // lock because only the main thread touches it.
          std::lock_guard lock(failures_mutex);
          write_failures.push_back(written.error());
        }
      }
      // Counted down after a writer's last write; the main loop below keeps reading until all four
      // are done.
      --writers_left;
    });
  }
  int reads = 0;
  while (writers_left > 0) {
    const auto read = read_session(*host);
    ++reads;
    if (!read) read_failures.push_back(read.error());
  }
  for (std::thread& thread : threads) thread.join();

  // The streamed message is evaluated only when the expectation fails, so indexing [0] happens
  // only on a non-empty vector.
  EXPECT_TRUE(write_failures.empty()) << write_failures.size() << " failed writes, the first: " << write_failures[0];
  EXPECT_TRUE(read_failures.empty()) << read_failures.size() << " of " << reads
                                     << " reads failed, the first: " << read_failures[0];
  std::set<std::string> last_writes;
  // Each writer's final token, tok-0-149 through tok-3-149; whichever rename came last must be one
  // of these four.
  for (int writer = 0; writer < writers; ++writer) last_writes.insert(token(writer, writes_each - 1));
  const auto stored = read_session(*host);
  // Checks both that reading succeeded and that a session was found.
  ASSERT_TRUE(stored && *stored);
  EXPECT_TRUE(last_writes.contains((*stored)->token)) << (*stored)->token;
  EXPECT_FALSE(fs::exists(host->config_dir() / "session.json.tmp"));
}

}  // namespace
