// The ledger as application state: loading, saving, the flush thread and the playtime command.
#include "library/play/activity.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/state_file.hpp"
#include "support/fake_host.hpp"
#include "support/wait_until.hpp"

using namespace core;
using namespace library;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough that the flush thread never runs during a test that does not ask for it.
constexpr auto no_flush = std::chrono::hours(1);

fs::path playtime_file(const FakeHost& host) { return host.data_dir() / "playtime.json"; }

Json read_json(const fs::path& path) { return Json::parse(read_file_bytes(path), nullptr, false); }

TEST(Activity, LoadsTheFileWithNoSessionRunning) {
  auto host = make_fake_host();
  host->root().write("data/playtime.json",
                     R"({"qhr":{"milliseconds":1200,"lastPlayedAt":99,"running":true},"bg":[5,6]})");
  library::activity::setup(host, no_flush);

  const Json answer = library::playtime(*host, "main").value();
  EXPECT_EQ(answer["qhr"], Json::parse(R"({"milliseconds":1200,"lastPlayedAt":99,"running":false})"));
  EXPECT_EQ(answer["bg"], Json::parse(R"({"milliseconds":5,"lastPlayedAt":6,"running":false})"));
  // Nothing changed, so a flush leaves the file as it was.
  library::activity::flush(*host);
  EXPECT_EQ(host->root().read("data/playtime.json"),
            R"({"qhr":{"milliseconds":1200,"lastPlayedAt":99,"running":true},"bg":[5,6]})");
}

TEST(Activity, AMalformedFileGivesAnEmptyLedgerAndIsReplacedAtTheNextSave) {
  auto host = make_fake_host();
  host->root().write("data/playtime.json", R"({"qhr":{"milliseconds":1200}})");
  library::activity::setup(host, no_flush);
  EXPECT_EQ(library::playtime(*host, "main").value(), Json::object());
  EXPECT_EQ(host->root().read("data/playtime.json"), R"({"qhr":{"milliseconds":1200}})");

  library::activity::start(*host, "kw");
  library::activity::finish(*host, "kw");
  const Json saved = read_json(playtime_file(*host));
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_FALSE(saved.contains("qhr"));
  EXPECT_EQ(saved["kw"]["running"], false);
}

TEST(Activity, SessionEndSavesAtOnceThroughTheTemporaryFile) {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  library::activity::start(*host, "tower-field");
  EXPECT_FALSE(fs::exists(playtime_file(*host)));  // a start does not write

  library::activity::finish(*host, "tower-field");
  const Json saved = read_json(playtime_file(*host));
  EXPECT_EQ(saved["tower-field"]["running"], false);
  EXPECT_GT(saved["tower-field"]["lastPlayedAt"].get<std::uint64_t>(), 0u);
  EXPECT_FALSE(fs::exists(host->data_dir() / "playtime.tmp"));
}

TEST(Activity, FlushWritesRunningSessionsAndStaysQuietWhenIdle) {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  library::activity::flush(*host);
  EXPECT_FALSE(fs::exists(playtime_file(*host))) << "an idle, unchanged ledger is never written";

  library::activity::start(*host, "qhr");
  library::activity::flush(*host);  // what the exit hook does: running sessions are written as running
  EXPECT_EQ(read_json(playtime_file(*host))["qhr"]["running"], true);
}

TEST(Activity, AFailedSaveIsRetriedByTheNextFlush) {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  // A file where the data folder should be: the folder cannot be made, so the save fails.
  host->root().write("data", "in the way");
  library::activity::start(*host, "qhr");
  library::activity::finish(*host, "qhr");

  fs::remove(host->data_dir());
  library::activity::flush(*host);  // nothing runs, but the ledger is still dirty
  EXPECT_EQ(read_json(playtime_file(*host))["qhr"]["running"], false);
}

TEST(Activity, TheFlushThreadWritesWhileSessionsRun) {
  auto host = make_fake_host();
  library::activity::setup(host, 20ms);
  library::activity::start(*host, "qhr");
  EXPECT_TRUE(wait_until([&] { return fs::exists(playtime_file(*host)); }));
  EXPECT_EQ(read_json(playtime_file(*host))["qhr"]["running"], true);
}

TEST(Activity, WithoutADataFolderCountsInMemoryOnly) {
  auto host = make_fake_host();
  host->dirs_unavailable = true;
  library::activity::setup(host, no_flush);
  library::activity::start(*host, "qhr");
  library::activity::finish(*host, "qhr");
  library::activity::flush(*host);
  const Json answer = library::playtime(*host, "main").value();
  EXPECT_EQ(answer["qhr"]["running"], false);
  EXPECT_FALSE(fs::exists(host->data_dir()));
}

// Sessions of several games start and end on their watch threads while the flush runs: each end
// saves, and however the writes interleave, the file ends with the newest ledger.
TEST(Activity, ConcurrentSavesLeaveTheNewestLedgerOnDisk) {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  std::vector<std::thread> games;
  for (const char* key : {"qhr", "kw", "bg", "tower-field"}) {
    games.emplace_back([&host, key = std::string(key)] {
      for (int round = 0; round < 50; ++round) {
        library::activity::start(*host, key);
        library::activity::flush(*host);
        library::activity::finish(*host, key);
      }
    });
  }
  for (std::thread& game : games) game.join();
  const Json ledger = library::playtime(*host, "main").value();
  EXPECT_EQ(ledger.size(), 4u);
  EXPECT_EQ(read_json(playtime_file(*host)), ledger);
  EXPECT_FALSE(fs::exists(host->data_dir() / "playtime.tmp"));
}

TEST(PlaytimeCommand, AnswersWhileASaveIsOnTheDisk) {
  auto host = make_fake_host();
  std::once_flag first_write;
  std::promise<void> writing, release;
  std::shared_future<void> released = release.get_future().share();
  // The first write stays on the "disk" until the test lets it go.
  auto ledger = std::make_shared<library::Activity>(
      playtime_file(*host), library::Ledger{}, [&](const fs::path& path, const std::string& text) {
        std::call_once(first_write, [&] {
          writing.set_value();
          released.wait();
        });
        return library::write_playtime_file(path, text);
      });
  host->state().manage(ledger);
  library::activity::start(*host, "qhr");
  std::thread flush([&] { library::activity::flush(*host); });
  writing.get_future().wait();

  auto answer = std::async(std::launch::async, [&] { return library::playtime(*host, "main"); });
  const bool answered = answer.wait_for(60s) == std::future_status::ready;
  release.set_value();
  flush.join();
  EXPECT_TRUE(answered) << "the command waited for the file write";
  EXPECT_EQ(answer.get().value()["qhr"]["running"], true);
  EXPECT_EQ(read_json(playtime_file(*host))["qhr"]["running"], true);
}

TEST(PlaytimeCommand, AnswersTheLauncherWindowOnly) {
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  EXPECT_EQ(library::playtime(*host, "main").value(), Json::object());
  for (const char* label : {"game-vadu-zodid", "Main", "", "main "}) {
    const auto refused = library::playtime(*host, label);
    ASSERT_FALSE(refused) << label;
    EXPECT_EQ(refused.error(), "This command is only available in the launcher window.");
  }
}

// The crediting rules run on a test clock in ledger_test.cpp; here the launcher's real clock runs.
// Instead of sleeping, the test asks until the running session has been credited, and bounds the
// credit by readings of the same clock taken around the calls. Every call is a checkpoint that
// credits whole milliseconds, so each may leave less than one behind.
TEST(PlaytimeCommand, CreditsRunningKeysWithoutWriting) {
  using Clock = std::chrono::steady_clock;
  const auto whole_ms = [](Clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
  };
  const auto credited = [](const Json& answer) {
    return static_cast<std::int64_t>(answer["qhr"]["milliseconds"].get<std::uint64_t>());
  };
  auto host = make_fake_host();
  library::activity::setup(host, no_flush);
  const auto before_start = Clock::now();
  library::activity::start(*host, "qhr");
  const auto after_start = Clock::now();
  const Json first = library::playtime(*host, "main").value();
  EXPECT_EQ(first["qhr"]["running"], true);

  Json latest;
  Clock::time_point before_latest;
  std::int64_t checkpoints = 1;
  ASSERT_TRUE(wait_until([&] {
    before_latest = Clock::now();
    latest = library::playtime(*host, "main").value();
    ++checkpoints;
    return credited(latest) > credited(first);
  })) << "the running session was never credited";
  const auto after_latest = Clock::now();
  EXPECT_EQ(latest["qhr"]["running"], true);
  EXPECT_LE(credited(latest), whole_ms(after_latest - before_start));
  // A checkpoint credits at most 10 s; in a shorter run none can reach that.
  if (after_latest - before_start < std::chrono::seconds(10)) {
    EXPECT_GE(credited(latest), whole_ms(before_latest - after_start) - checkpoints);
  }
  EXPECT_FALSE(fs::exists(playtime_file(*host)));
}

}  // namespace
