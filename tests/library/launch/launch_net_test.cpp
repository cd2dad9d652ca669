// Launching a game: a small shell script standing in for a game, started from the install root
// with a handoff code from the platform stand-in, watched until it exits.
#include "library/launch/launch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "library/play/activity.hpp"
#include "library/play/played.hpp"
#include "platform/session_store.hpp"
#include "support/fake_host.hpp"
#include "support/standin/standin_server.hpp"
#include "support/wait_until.hpp"

using namespace core;
using namespace platform;
using namespace library;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Reply;

// The end-to-end log is read from the environment at every line, so it is set before any thread
// starts (unless another suite of this program already set it) and read back by client id.
TempDir* log_folder = nullptr;
// Starts HTTP once for the whole program. It points the end-to-end log at a file in a temporary
// folder only when no log is set yet, and deletes that folder at the end; `exchange` leaves the
// pointer null after the delete.
class LaunchEnvironment : public testing::Environment {
  void SetUp() override {
    ASSERT_TRUE(http::init_http());
    if (std::getenv("ROZAVUDI_E2E_LOG")) return;
    log_folder = new TempDir;
    ::setenv("ROZAVUDI_E2E_LOG", (*log_folder / "e2e.log").c_str(), 1);
  }
  void TearDown() override { delete std::exchange(log_folder, nullptr); }
};
// Registered during static initialisation, so the environment exists before any test runs; gtest
// takes ownership of it.
[[maybe_unused]] testing::Environment* const launch_environment =
    testing::AddGlobalTestEnvironment(new LaunchEnvironment);

// Returns the message part of every log line that contains `needle`, or nothing when no log is
// set.
std::vector<std::string> log_lines_with(std::string_view needle) {
  const char* path = std::getenv("ROZAVUDI_E2E_LOG");
  std::vector<std::string> lines;
  if (!path) return lines;
  const std::string text = read_file_bytes(path);
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line may lack a newline. `find` then gives npos, and `min` clamps the end to the
    // text size so that line is still read.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    // "<unix millis> <message>": keep the message.
    if (line.find(needle) != std::string::npos) lines.push_back(line.substr(line.find(' ') + 1));
    start = end + 1;
  }
  return lines;
}

const std::string platform(build_config::platform_host);
const std::string handoff_path = "/account/launcher/handoff";
// Only the token of this session is checked, as the bearer value in the authorization header.
const StoredSession signed_in{"launch-token-93ab", {"player", std::nullopt, "discord", std::nullopt}};

// A game that reports what it was started with, then runs until the test lets it go.
class GameLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    // Activity tracking uses a 50 ms interval on this host. The waits on the playtime file and the
    // running time below rely on it.
    library::activity::setup(host_, 50ms);
    // The game folder sits under the default root, since no root is saved.
    const fs::path folder = host_->data_dir() / "products/TowerField";
    fs::create_directories(folder);
    fs::create_directories(seen_.path());
    // Absolute paths only: the game inherits whatever PATH this program runs with.
    const std::string out = seen_.path().string();
    // The environment goes to a temporary file that is then renamed, so `game_environment` never
    // parses a half-written file.
    host_->root().write("data/products/TowerField/tower-field.sh",
                        "#!/bin/sh\n"
                        "out='" + out + "'\n"
                        "pwd > \"$out/cwd\"\n"
                        // Read before any redirection of the script's own streams.
                        "streams=$(/bin/readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                        "printf '%s\\n' \"$streams\" > \"$out/streams\"\n"
                        "printf '%s\\n' \"$#\" > \"$out/arguments\"\n"
                        "/usr/bin/env > \"$out/env.tmp\" && /bin/mv \"$out/env.tmp\" \"$out/env\"\n"
                        // Ends when let go, when the test's folder is gone, or after a minute at most.
                        "n=0\n"
                        "while [ -d \"$out\" ] && [ ! -e \"$out/release\" ] && [ $n -lt 3000 ]; do\n"
                        "  /bin/sleep 0.02; n=$((n + 1))\n"
                        "done\n");
    // Gives the owner execute permission, so the script can run as a program; one test later takes
    // this away.
    fs::permissions(folder / "tower-field.sh", fs::perms::owner_all);
  }
  // Lets the script end, so no game outlives its test.
  void TearDown() override { release(); }

  void release() const { seen_.write("release", ""); }

  // Splits each environment line at its first '=', so values that contain '=' stay whole. The map
  // is empty if the file never appears.
  std::map<std::string, std::string> game_environment() const {
    std::map<std::string, std::string> variables;
    if (!wait_until([&] { return fs::exists(seen_ / "env"); })) return variables;
    const std::string text = seen_.read("env");
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, end - start);
      if (const auto equals = line.find('='); equals != std::string::npos)
        variables[line.substr(0, equals)] = line.substr(equals + 1);
      start = end + 1;
    }
    return variables;
  }

  // `value()` throws if the playtime cannot be read, which fails the test.
  Json playtime() { return library::playtime(*host_, "main").value(); }

  standin::Server server_;
  // `seen_` is the folder the script writes its reports into and polls for `release`.
  std::shared_ptr<FakeHost> host_ = make_fake_host();
  TempDir seen_;
};

TEST_F(GameLaunch, StartsTheGameWithItsHandoffCodeAndWatchesIt) {
  ASSERT_TRUE(write_session(*host_, signed_in));
  // The code is padded with spaces. The game receives it trimmed, as checked below.
  server_.route(platform, handoff_path, Reply::json(200, R"({"code":"  code-5d2f-one-time  "})"));

  // Taken before the launch, so the playtime credited later can be bounded by real elapsed time.
  const auto before_launch = std::chrono::steady_clock::now();
  const auto launched = launch_product(*host_, "tower-field", "TowerField/tower-field.sh", "tower-field-client");
  ASSERT_TRUE(launched) << launched.error();

  const auto variables = game_environment();
  EXPECT_EQ(variables.at("ROZAVUDI_HANDOFF_CODE"), "code-5d2f-one-time");
  EXPECT_EQ(variables.at("ROZAVUDI_LAUNCHER"), "1");
  EXPECT_EQ(variables.at("ROZAVUDI_LAUNCHER_VERSION"), "0.9.0");
  EXPECT_EQ(variables.at("ROZAVUDI_ACHIEVEMENTS_FILE"), (host_->data_dir() / "achievements/tower-field.json").string());
  // The game runs in its own folder, and both sides are compared in canonical form.
  EXPECT_EQ(seen_.read("cwd"), fs::canonical(host_->data_dir() / "products/TowerField").string() + "\n");
  // All three standard streams of the game are /dev/null.
  EXPECT_EQ(seen_.read("streams"), "/dev/null\n/dev/null\n/dev/null\n");
  // The game gets no command-line arguments.
  EXPECT_EQ(seen_.read("arguments"), "0\n");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path(), handoff_path);
  // The body carries only the client id.
  EXPECT_EQ(requests[0].body, R"({"clientId":"tower-field-client"})");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + signed_in.token);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");

  // Launching records a nonzero value for the product in the played list.
  EXPECT_GT(library::read_played(*host_).at("tower-field"), 0u);

  // The session runs while the game does, and the flush thread writes it as running.
  EXPECT_EQ(playtime()["tower-field"]["running"], true);
  const fs::path ledger = host_->data_dir() / "playtime.json";
  ASSERT_TRUE(wait_until([&] { return fs::exists(ledger); }));
  EXPECT_EQ(Json::parse(read_file_bytes(ledger))["tower-field"]["running"], true);
  // Credited as it runs: wait until 100 ms have been, never more than has passed.
  std::uint64_t credited = 0;
  // The assignment inside the lambda keeps the last value read, for the upper-bound check that
  // follows.
  EXPECT_TRUE(wait_until([&] { return (credited = playtime()["tower-field"]["milliseconds"].get<std::uint64_t>()) >= 100; }));
  // The credited time can never exceed the time that has passed since before the launch.
  EXPECT_LE(credited, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - before_launch).count()));

  // The watch thread ends the session, then writes the file outside the ledger's lock.
  release();
  // The in-memory session ends first; the file catches up on the next line's wait.
  ASSERT_TRUE(wait_until([&] { return playtime()["tower-field"]["running"] == false; }));
  ASSERT_TRUE(wait_until([&] { return Json::parse(read_file_bytes(ledger))["tower-field"]["running"] == false; }));
  const Json saved = Json::parse(read_file_bytes(ledger));
  // Ending the session never takes away time that was credited while it ran.
  EXPECT_GE(saved["tower-field"]["milliseconds"].get<std::uint64_t>(), credited);

  const auto lines = log_lines_with("tower-field-client");
  // A handoff logs two lines, the status and then whether a code came back.
  EXPECT_EQ(lines, (std::vector<std::string>{"handoff client=tower-field-client status=200",
                                             "handoff client=tower-field-client code_received=true"}));
  // The launch logs the started file exactly once.
  EXPECT_EQ(log_lines_with("file=tower-field.sh").size(), 1u);
  EXPECT_TRUE(log_lines_with("code-5d2f").empty()) << "the code is never logged";
}

// Without a session no request is made, but the launcher variables are still set.
TEST_F(GameLaunch, WithoutASessionStartsAsALauncherGameWithoutACode) {
  const auto launched = launch_product(*host_, "tower-field", "TowerField/tower-field.sh", "no-session-client");
  ASSERT_TRUE(launched) << launched.error();
  const auto variables = game_environment();
  EXPECT_EQ(variables.at("ROZAVUDI_LAUNCHER"), "1");
  EXPECT_EQ(variables.at("ROZAVUDI_LAUNCHER_VERSION"), "0.9.0");
  EXPECT_FALSE(variables.contains("ROZAVUDI_HANDOFF_CODE"));
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(log_lines_with("no-session-client").empty());
}

// Without a client id, none of the launcher variables are set, though the achievements file still
// is.
TEST_F(GameLaunch, WithoutAClientIdMakesNoRequestAndSetsNoHandoffVariables) {
  ASSERT_TRUE(write_session(*host_, signed_in));
  const auto launched = launch_product(*host_, "tower-field", "TowerField/tower-field.sh", std::nullopt);
  ASSERT_TRUE(launched) << launched.error();
  const auto variables = game_environment();
  for (const char* name : {"ROZAVUDI_LAUNCHER", "ROZAVUDI_LAUNCHER_VERSION", "ROZAVUDI_HANDOFF_CODE"})
    EXPECT_FALSE(variables.contains(name)) << name;
  EXPECT_TRUE(variables.contains("ROZAVUDI_ACHIEVEMENTS_FILE"));
  EXPECT_TRUE(server_.requests().empty());
}

// The script is readable but not executable, so starting it fails, and neither playtime nor the
// played list records anything.
TEST_F(GameLaunch, AGameThatCannotStartBeginsNoSession) {
  fs::permissions(host_->data_dir() / "products/TowerField/tower-field.sh", fs::perms::owner_read);
  const auto launched = launch_product(*host_, "tower-field", "TowerField/tower-field.sh", std::nullopt);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "Could not start the game: Permission denied");
  EXPECT_EQ(playtime(), Json::object());
  EXPECT_TRUE(library::read_played(*host_).empty());
}

// Two runs of one game count as two active sessions. The single `release` file ends both scripts,
// because both poll the same `seen_` folder.
TEST_F(GameLaunch, SessionsOfOneGameOverlap) {
  ASSERT_TRUE(launch_product(*host_, "tower-field", "TowerField/tower-field.sh", std::nullopt));
  ASSERT_TRUE(launch_product(*host_, "tower-field", "TowerField/tower-field.sh", std::nullopt));
  // Reads the active-session count under the ledger lock, giving 0 when the game has no entry.
  const auto count = [&] {
    return host_->state().get<library::Activity>()->with_ledger([](library::Ledger& ledger) {
      const auto found = ledger.active().find("tower-field");
      return found == ledger.active().end() ? 0u : found->second.count;
    });
  };
  EXPECT_EQ(count(), 2u);
  release();
  ASSERT_TRUE(wait_until([&] { return count() == 0; }));
  EXPECT_EQ(playtime()["tower-field"]["running"], false);
}

// Each row uses its own client id, so its log lines can be told apart within the shared log.
TEST(Handoff, JudgesThePlatformAnswer) {
  standin::Server server;
  ASSERT_TRUE(server.started()) << server.start_error();
  auto host = make_fake_host();
  ASSERT_TRUE(write_session(*host, signed_in));
  // A code of 512 characters is accepted; one more character is rejected.
  const std::string code_512(512, 'k');
  struct Row {
    const char* client;
    Reply reply;
    std::optional<std::string> code;
    std::vector<std::string> logged;  // after "handoff client=<client> "
  };
  // Any answer other than 200 or 201 gives no code and logs only its status. A blank, overlong or
  // non-JSON answer logs code_received=false.
  const Row rows[] = {
      {"answer-ok", Reply::json(200, R"({"code":"abc"})"), "abc", {"status=200", "code_received=true"}},
      {"answer-201", Reply::json(201, R"({"code":"abc"})"), "abc", {"status=201", "code_received=true"}},
      {"answer-401", Reply::json(401, R"({"code":"abc"})"), std::nullopt, {"status=401"}},
      {"answer-500", Reply::json(500, "{}"), std::nullopt, {"status=500"}},
      {"answer-302", Reply::redirect(302, "https://" + platform + "/elsewhere"), std::nullopt, {"status=302"}},
      {"answer-blank", Reply::json(200, R"({"code":"  "})"), std::nullopt, {"status=200", "code_received=false"}},
      {"answer-512", Reply::json(200, R"({"code":")" + code_512 + R"("})"), code_512,
       {"status=200", "code_received=true"}},
      {"answer-513", Reply::json(200, R"({"code":")" + code_512 + R"(k"})"), std::nullopt,
       {"status=200", "code_received=false"}},
      {"answer-text", Reply::text(200, "not json"), std::nullopt, {"status=200", "code_received=false"}},
  };
  for (const Row& row : rows) {
    server.route(platform, handoff_path, row.reply);
    const auto outcome = library::request_handoff(*host, row.client);
    // A request is made on every row, since a session and a client id are both present.
    EXPECT_TRUE(outcome.requested) << row.client;
    EXPECT_EQ(outcome.code, row.code) << row.client;
    std::vector<std::string> expected;
    for (const std::string& tail : row.logged) expected.push_back("handoff client=" + std::string(row.client) + " " + tail);
    EXPECT_EQ(log_lines_with("client=" + std::string(row.client) + " "), expected) << row.client;
  }
  // Every recorded request went to the handoff path, so the 302 target was never fetched.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path(), handoff_path) << "no redirect is followed";
}

}  // namespace
