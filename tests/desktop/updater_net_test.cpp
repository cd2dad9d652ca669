// The self-updater against the platform stand-in: the check, the download with its reports, the
// verified install, and the updater plugin's page calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <numeric>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "desktop/plugins/updater/updater.hpp"
#include "desktop/plugins/updater/updater_plugin.hpp"
#include "minisign_test_signer.hpp"
#include "support/fake_host.hpp"
#include "support/standin/body_pacer.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace core;
using namespace desktop;

namespace {

using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

// The environment sets up HTTP once before any test in the binary runs; a failure there stops
// every test.
class UpdaterEnvironment : public testing::Environment {
  void SetUp() override { ASSERT_TRUE(http::init_http()); }
};
// gtest takes ownership of the environment; the variable exists only so the registration runs
// during static initialisation.
[[maybe_unused]] testing::Environment* const updater_environment =
    testing::AddGlobalTestEnvironment(new UpdaterEnvironment);

const std::string platform(build_config::platform_host);
const std::string manifest_path = "/download/launcher/latest.json";
const std::string package_path = "/download/launcher/rozavudi-launcher-0.9.1";
// Both URLs point at the test server under the build's platform host, so every request in this
// file goes to routes the tests set.
const std::string manifest_url = standin::Server::url(platform, manifest_path);
const std::string package_url = standin::Server::url(platform, package_path);
// Install tests compare the executable with this text to prove it was left in place.
const std::string old_launcher = "#!/bin/sh\necho launcher 0.9.0\n";

// Notes and date are fixed so tests can compare update_to_json output exactly; the only platform
// entry is the one this build looks for.
std::string manifest_json(const std::string& version, const std::string& signature,
                          const std::string& url = package_url) {
  return to_json_text(Json{{"version", version},
                           {"notes", "Faster downloads."},
                           {"pub_date", "2025-05-01T12:00:00Z"},
                           {"platforms", {{std::string(update_target()), {{"signature", signature}, {"url", url}}}}}});
}

// The same offset and size always give the same bytes, so a test can compare the downloaded file
// with what it served.
std::string package_bytes(std::size_t size) { return standin::generated_bytes(0, size); }

// A launcher installed in a folder of its own, with a key pair for its updates.
struct Fixture {
  TempDir root;
  TestSigningKey key = TestSigningKey::generate();
  // Members are built in order, so the temporary root exists before the launcher file is written
  // into it.
  fs::path executable = root.write("bin/rozavudi-launcher", old_launcher);

  // Mode 0755 gives the test launcher the same permissions an installed one would have.
  Fixture() { ::chmod(executable.c_str(), 0755); }

  UpdaterConfig config(std::vector<std::string> endpoints = {manifest_url}) const {
    // Each config uses the fixture's own public key and a current version of 0.9.0, so any
    // manifest above 0.9.0 counts as an update.
    return UpdaterConfig{UpdaterSettings{std::move(endpoints), key.configured(), "passive"}, "0.9.0", executable};
  }
  Updater updater(std::vector<std::string> endpoints = {manifest_url}) const {
    // Each call builds a new Updater, so tests that change routes between checks need not share
    // one.
    auto made = Updater::create(config(std::move(endpoints)));
    EXPECT_TRUE(made) << made.error();
    return std::move(*made);
  }
  // Publishes `package` as 0.9.1, signed by `signer` (our key when null).
  void publish(standin::Server& server, const std::string& package, Body body, const TestSigningKey* signer = nullptr,
               const SignatureOptions& options = {}) const {
    // The whole minisign signature file, base64-encoded, becomes the manifest's signature field.
    const std::string signature = to_base64(minisign_signature_file(signer ? *signer : key, package, options));
    // The manifest always announces 0.9.1 at package_url.
    server.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.1", signature)));
    // The body keeps the caller's pacing but takes its bytes from `package`, so callers pass
    // bodies with empty content.
    body.content = package;
    server.route(platform, package_path,
                 Reply{.headers = {{"Content-Type", "application/octet-stream"}}, .body = body});
  }
};

// What a download reported, in order.
struct Reports {
  // The observer's callbacks take the lock, so a download may report from another thread.
  std::mutex mutex;
  // Runs of chunk reports fold into one "chunk" entry, so the order of a normal download reads
  // "started", "chunk", "finished" however many pieces arrived.
  std::vector<std::string> order;  // "started", "chunk", "finished"
  std::optional<std::uint64_t> started_total;
  std::vector<std::size_t> chunks;
  std::vector<std::optional<std::uint64_t>> chunk_totals;

  // The callbacks capture `this`, so a Reports must outlive any download it observes.
  DownloadObserver observer() {
    return DownloadObserver{
        .started =
            [this](std::optional<std::uint64_t> total) {
              std::lock_guard lock(mutex);
              order.push_back("started");
              started_total = total;
            },
        .chunk =
            [this](std::size_t chunk, std::optional<std::uint64_t> total) {
              std::lock_guard lock(mutex);
              if (order.empty() || order.back() != "chunk") order.push_back("chunk");
              chunks.push_back(chunk);
              chunk_totals.push_back(total);
            },
        .finished =
            [this] {
              std::lock_guard lock(mutex);
              order.push_back("finished");
            },
    };
  }
  // The sum is read without the lock, so it is only called after the download has returned.
  std::uint64_t received() const { return std::accumulate(chunks.begin(), chunks.end(), std::uint64_t{0}); }
};

TEST(UpdaterCheck, OffersOnlyAStrictlyNewerVersion) {
  standin::Server server;
  const Fixture fixture;
  // Checking never verifies this signature, so any base64 text serves.
  const std::string signature = to_base64("x");
  struct Row {
    const char* name;
    Reply reply;
    std::optional<std::string> offered;  // the update's version, or none
  };
  const Row rows[] = {
      {"same version", Reply::json(200, manifest_json("0.9.0", signature)), std::nullopt},
      {"same version with build metadata", Reply::json(200, manifest_json("0.9.0+build.7", signature)), std::nullopt},
      {"older", Reply::json(200, manifest_json("0.8.12", signature)), std::nullopt},
      {"a pre-release of this version", Reply::json(200, manifest_json("0.9.0-rc.2", signature)), std::nullopt},
      {"no content", Reply{.status = 204}, std::nullopt},
      {"newer", Reply::json(200, manifest_json("0.9.1", signature)), "0.9.1"},
      {"newer, tagged", Reply::json(200, manifest_json("v0.10.0", signature)), "0.10.0"},
      {"a pre-release of the next", Reply::json(200, manifest_json("0.9.1-rc.1", signature)), "0.9.1-rc.1"},
      {"moved", Reply::redirect(302, "/download/launcher/moved.json"), "0.9.1"},
  };
  // The redirect target is routed once before the loop; only the "moved" row reaches it.
  server.route(platform, "/download/launcher/moved.json", Reply::json(200, manifest_json("0.9.1", signature)));
  for (const Row& row : rows) {
    server.route(platform, manifest_path, row.reply);
    const auto checked = fixture.updater().check();
    ASSERT_TRUE(checked) << row.name << ": " << checked.error();
    // check gives a Result holding an optional: the outer part is a failure, the inner empty value
    // means no update.
    ASSERT_EQ(checked->has_value(), row.offered.has_value()) << row.name;
    if (row.offered) {
      EXPECT_EQ(to_text((*checked)->version), *row.offered) << row.name;
    }
  }
}

TEST(UpdaterCheck, CarriesWhatThePageShows) {
  standin::Server server;
  const Fixture fixture;
  server.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.1", "c2ln")));
  const auto checked = fixture.updater().check();
  ASSERT_TRUE(checked && *checked);
  const Update& update = **checked;
  // The page sees the update's version, the running version, the date and the notes under the
  // names shown here.
  EXPECT_EQ(update_to_json(update), (Json{{"version", "0.9.1"},
                                          {"currentVersion", "0.9.0"},
                                          {"date", "2025-05-01T12:00:00Z"},
                                          {"body", "Faster downloads."}}));
  EXPECT_EQ(update.package.url, package_url);
  EXPECT_EQ(update.package.signature, "c2ln");

  // A manifest without notes or date and with an upper-case host in the package URL.
  server.route(platform, manifest_path,
               Reply::json(200, R"({"version": "0.9.1", "platforms": {")" + std::string(update_target()) + R"(":
      {"signature": "c2ln", "url": "https://ROZAVUDI.com/p"}}})"));
  const auto bare = fixture.updater().check();
  ASSERT_TRUE(bare && *bare);
  EXPECT_EQ(update_to_json(**bare),
            (Json{{"version", "0.9.1"}, {"currentVersion", "0.9.0"}, {"date", nullptr}, {"body", nullptr}}));
  // The host comes back in lower case.
  EXPECT_EQ((*bare)->package.url, "https://rozavudi.com/p");

  // The last request is the second check's manifest fetch, and it carries the JSON accept header
  // and the updater's user agent.
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().header("accept"), "application/json");
  EXPECT_EQ(requests.back().header("user-agent"), "rozavudi-launcher");
}

// An HTTP failure names its status and the URL in parentheses. A reader failure keeps the manifest
// sentence. A missing platform or a non-https package URL each get their own sentence. A body of 1
// MiB plus one byte is refused for its size.
TEST(UpdaterCheck, FailsWithASentenceThatSaysWhy) {
  standin::Server server;
  const Fixture fixture;
  struct Row {
    const char* name;
    Reply reply;
    std::string error;
  };
  const Row rows[] = {
      {"not found", Reply::text(404, "gone"),
       "Could not check for a launcher update: HTTP status client error (404 Not Found) for url (" + manifest_url +
           ")"},
      {"server error", Reply::text(503, "later"),
       "Could not check for a launcher update: HTTP status server error (503 Service Unavailable) for url (" +
           manifest_url + ")"},
      {"not a manifest", Reply::json(200, "<html>"),
       "The launcher update manifest is not valid: expected value at line 1 column 1."},
      {"no package for this system",
       Reply::json(200, R"({"version": "0.9.1", "platforms": {"another-system": {"signature": "", "url": ""}}})"),
       "The launcher update 0.9.1 has no package for " + std::string(update_target()) + "."},
      {"plain http package", Reply::json(200, manifest_json("0.9.1", "c2ln", "http://rozavudi.com/p")),
       "The launcher update's package address is not an https address."},
      {"package address not an address", Reply::json(200, manifest_json("0.9.1", "c2ln", "rozavudi-launcher")),
       "The launcher update's package address is not an https address."},
      {"too large", Reply::json(200, std::string(1024 * 1024 + 1, ' ')),
       "The launcher update manifest is larger than 1 MiB."},
  };
  for (const Row& row : rows) {
    server.route(platform, manifest_path, row.reply);
    const auto checked = fixture.updater().check();
    ASSERT_FALSE(checked) << row.name;
    EXPECT_EQ(checked.error(), row.error) << row.name;
  }
}

TEST(UpdaterCheck, TriesEachAddressUntilOneAnswers) {
  standin::Server server;
  const Fixture fixture;
  server.route(platform, "/down.json", Reply::text(500, "down"));
  server.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.1", "c2ln")));
  const std::string down = standin::Server::url(platform, "/down.json");
  // Port 1 on the platform host is meant to refuse the connection, so its row fails at sending
  // rather than on a status.
  const std::string refused = "https://" + platform + ":1/latest.json";

  // The 500 from the first address moves the check on to the second.
  const auto second = fixture.updater({down, manifest_url}).check();
  ASSERT_TRUE(second && *second) << (second ? "no update" : second.error());

  const auto none = fixture.updater({manifest_url, down}).check();
  ASSERT_TRUE(none && *none);
  // Three requests in all: two from the first check (the failing address, then the manifest) and
  // one from the second, which stops at its first address.
  EXPECT_EQ(server.requests().size(), 3u) << "the first answer ends the search";

  const auto failed = fixture.updater({down, refused}).check();
  ASSERT_FALSE(failed);
  // When every address fails, the error reported is the last address's.
  EXPECT_EQ(failed.error(), "Could not check for a launcher update: error sending request for url (" + refused + ")");
}

TEST(UpdaterSetUp, RefusesAnUnusableConfiguration) {
  const Fixture fixture;
  struct Row {
    const char* name;
    UpdaterConfig config;
    std::string error;
  };
  // The key is set to a bare key line rather than a whole key file, which create refuses.
  UpdaterConfig bad_key = fixture.config();
  bad_key.settings.public_key = "RWSLnMyC0/p7Ou5J0GY5ObwbmvSp9XR1dLCOnT9tLNzqSqa+OlKldJxm";
  UpdaterConfig bad_version = fixture.config();
  bad_version.current_version = "0.9";
  const Row rows[] = {
      {"key line instead of the file", bad_key, "The launcher's update key is not a minisign public key."},
      {"own version", bad_version, "The launcher's own version is not a semantic version."},
      {"no address", fixture.config({}), "The self-updater has no update address."},
  };
  for (const Row& row : rows) {
    const auto made = Updater::create(row.config);
    ASSERT_FALSE(made) << row.name;
    EXPECT_EQ(made.error(), row.error) << row.name;
  }
  // The built-in key is a real minisign key file.
  UpdaterConfig built_in = fixture.config();
  // The build's own key must load in the same configured form as the fixture's.
  built_in.settings.public_key = std::string(build_config::updater_public_key);
  EXPECT_TRUE(Updater::create(built_in));
}

TEST(PackageDownload, ReportsEveryPieceAndTheEnd) {
  standin::Server server;
  const TempDir temp;
  core::TemporariesInUse in_use;
  // 700 KiB plus 3 bytes makes the last 64 KiB piece a short one.
  const std::string package = package_bytes(700 * 1024 + 3);
  struct Row {
    const char* name;
    Body body;
    std::optional<std::uint64_t> total;
  };
  // The slow body is sent with its length, the chunked body without one, and the empty body with a
  // length of 0; the reported totals must match.
  const Row rows[] = {
      {"with its length", Body::slow(package, 64 * 1024, 2ms), package.size()},
      {"without a length", Body::chunked(package, 64 * 1024), std::nullopt},
      {"empty", Body::text(""), 0},
  };
  for (const Row& row : rows) {
    server.route(platform, package_path, Reply{.body = row.body});
    Reports reports;
    fs::path folder;
    {
      auto downloaded = download_package(package_url, reports.observer(), in_use, {.temp_parent = temp.path()});
      ASSERT_TRUE(downloaded) << row.name << ": " << downloaded.error();
      const std::string expected = row.body.content;
      EXPECT_EQ(read_file_bytes(downloaded->file), expected) << row.name;
      EXPECT_EQ(downloaded->size, expected.size()) << row.name;
      // The prehash must equal blake2b of the bytes served.
      EXPECT_EQ(downloaded->prehash, blake2b(expected)) << row.name;
      folder = downloaded->folder.path();
      EXPECT_EQ(folder.parent_path(), temp.path()) << row.name;
      struct stat info {};
      ASSERT_EQ(::stat(folder.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u) << row.name << ": only its owner may enter the folder";

      EXPECT_EQ(reports.started_total, row.total) << row.name;
      EXPECT_EQ(reports.received(), expected.size()) << row.name;
      for (const auto& total : reports.chunk_totals) EXPECT_EQ(total, row.total) << row.name;
      // An empty body reports no chunks, so its order lacks the "chunk" entry.
      const std::vector<std::string> order = expected.empty()
                                                 ? std::vector<std::string>{"started", "finished"}
                                                 : std::vector<std::string>{"started", "chunk", "finished"};
      EXPECT_EQ(reports.order, order) << row.name;
    }
    EXPECT_FALSE(fs::exists(folder)) << row.name << ": the package goes with its owner";
  }
  EXPECT_EQ(server.requests().back().header("accept"), "application/octet-stream");
}

// Each failure must report no "finished", must report "started" only when a response body had
// begun, and must leave the temporary parent empty.
TEST(PackageDownload, FailsWithoutFinishingOrLeavingAnything) {
  standin::Server server;
  const standin::Pacer pacer;
  const TempDir temp;
  core::TemporariesInUse in_use;
  const std::string package = package_bytes(200 * 1024);
  struct Row {
    const char* name;
    std::string url;
    Reply reply;
    std::string error;
    bool started;
    http::StallLimits limits = {};
  };
  const Row rows[] = {
      {"error status", package_url, Reply::text(404, "no such build"),
       "Could not download the launcher update: HTTP status client error (404 Not Found) for url (" + package_url + ")",
       false},
      {"cut short", package_url, Reply{.body = Body::cut_short(package.substr(0, 1000), package.size())},
       "Could not download the launcher update: request or response body error for url (" + package_url + ")", true},
      {"unreachable", "https://" + platform + ":1/p", Reply{},
       "Could not download the launcher update: error sending request for url (https://" + platform + ":1/p)", false},
      {"falls silent", package_url, Reply{.body = pacer.falling_silent(package)},
       "Could not download the launcher update: no data arrived for 1 second.", true,
       {.connect = 10min, .head = 10min, .stall = 1s}},
  };
  for (const Row& row : rows) {
    server.route(platform, package_path, row.reply);
    Reports reports;
    const auto downloaded =
        download_package(row.url, reports.observer(), in_use, {.limits = row.limits, .temp_parent = temp.path()});
    ASSERT_FALSE(downloaded) << row.name;
    EXPECT_EQ(downloaded.error(), row.error) << row.name;
    EXPECT_EQ(std::ranges::count(reports.order, "finished"), 0) << row.name;
    EXPECT_EQ(std::ranges::count(reports.order, "started"), row.started ? 1 : 0) << row.name;
    EXPECT_TRUE(fs::is_empty(temp.path())) << row.name << ": nothing is left on disk";
  }
  // As its message says, the updater gave up on the silent package by itself.
  EXPECT_TRUE(pacer.holding()) << "the updater gave up on the silent package by itself";
}

// Only a package signed with the launcher's own key and a modern signature with an intact trusted
// comment replaces the executable. Every refusal leaves the old file, and either way the download
// folder is removed and nothing else is left beside the executable.
TEST(UpdaterInstall, ReplacesTheLauncherOnlyWithAPackageSignedByItsKey) {
  standin::Server server;
  const std::string package = "#!/bin/sh\necho launcher 0.9.1\n" + package_bytes(300 * 1024);
  const TestSigningKey stranger = TestSigningKey::generate();
  struct Row {
    const char* name;
    const TestSigningKey* signer;  // null: the launcher's own key
    SignatureOptions options;
    bool tamper_comment;
    std::string error;  // empty: installed
  };
  const Row rows[] = {
      {"signed by the launcher's key", nullptr, {}, false, ""},
      {"signed by another key", &stranger, {}, false, "The update was signed with another key than the launcher's."},
      {"legacy signature",
       nullptr,
       {.legacy = true},
       false,
       "The update is signed in the legacy minisign form, which is not accepted."},
      {"tampered trusted comment", nullptr, {}, true, "The update's trusted comment does not match its signature."},
  };
  for (const Row& row : rows) {
    // A new Fixture for each row gives every row an untouched old launcher and a new key.
    const Fixture fixture;
    // The body's content is filled in by publish, so only its 32 KiB pacing is used here.
    fixture.publish(server, package, Body::slow("", 32 * 1024, 0ms), row.signer, row.options);
    if (row.tamper_comment) {
      std::string file = minisign_signature_file(row.signer ? *row.signer : fixture.key, package, row.options);
      // The trusted comment is altered after signing, so it no longer matches its signature; the
      // manifest is routed again with the altered file.
      file.replace(file.find("file:rozavudi-launcher"), 22, "file:something-else!!");
      server.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.1", to_base64(file))));
    }
    const Updater updater = fixture.updater();
    const auto update = updater.check();
    ASSERT_TRUE(update && *update) << row.name;
    fs::path folder;
    {
      core::TemporariesInUse in_use;
      // An empty observer: this test checks installation, not reports.
      const auto downloaded = updater.download(**update, {}, in_use);
      ASSERT_TRUE(downloaded) << row.name << ": " << downloaded.error();
      folder = downloaded->folder.path();
      const auto installed = updater.install(**update, *downloaded, in_use);
      if (row.error.empty()) {
        EXPECT_TRUE(installed) << row.name << ": " << installed.error();
      } else {
        ASSERT_FALSE(installed) << row.name;
        EXPECT_EQ(installed.error(), row.error) << row.name;
      }
    }
    EXPECT_FALSE(fs::exists(folder)) << row.name << ": the downloaded package is removed";
    EXPECT_EQ(read_file_bytes(fixture.executable), row.error.empty() ? package : old_launcher) << row.name;
    // Exactly one entry in the launcher's folder means install left no temporary or spare file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fixture.executable.parent_path()), fs::directory_iterator()), 1)
        << row.name;
  }
}

TEST(UpdaterInstall, NeedsTheLaunchersOwnFile) {
  standin::Server server;
  const Fixture fixture;
  fixture.publish(server, "new", Body::text(""));
  UpdaterConfig config = fixture.config();
  // Without the launcher's own path, check and download still work and only install refuses.
  config.own_executable.reset();
  const auto updater = Updater::create(config);
  ASSERT_TRUE(updater);
  const auto update = updater->check();
  ASSERT_TRUE(update && *update);
  core::TemporariesInUse in_use;
  const auto downloaded = updater->download(**update, {}, in_use);
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(updater->install(**update, *downloaded, in_use).error(),
            "Could not install the update: the launcher could not find its own executable file.");
}

// --- The plugin, as the page calls it -----------------------------------------------------------

struct RecordedReply {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<std::pair<bool, std::string>> answer;

  // The reply captures `this`, so the RecordedReply must outlive the call; call() waits on it
  // before returning.
  desktop::Reply reply() {
    return desktop::Reply([this](bool ok, std::string payload) {
      std::lock_guard lock(mutex);
      answer.emplace(ok, std::move(payload));
      answered.notify_all();
    });
  }
  // The predicate guards against spurious wakeups; on timeout the answer is still empty.
  std::optional<std::pair<bool, std::string>> wait(std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(mutex);
    answered.wait_for(lock, timeout, [&] { return answer.has_value(); });
    return answer;
  }
};

// Members are built in declaration order, so fixture_ exists before plugin_ takes its executable
// path. SetUp passes the plugin the fixture's updater settings and version 0.9.0 through an
// AppContext.
class UpdaterPluginTest : public testing::Test {
 protected:
  void SetUp() override {
    AppContext context;
    context.identity.version = "0.9.0";
    context.updater = fixture_.config().settings;
    plugin_.setup(host_, context);
  }

  // Calls the plugin from `window` and waits for the answer: (resolved, JSON text or error).
  std::pair<bool, std::string> call(const std::string& command, Json args, const std::string& window = "main") {
    RecordedReply recorded;
    PluginCall call{host_, command, std::move(args), window, recorded.reply()};
    EXPECT_TRUE(plugin_.handle(call));
    const auto answer = recorded.wait();
    EXPECT_TRUE(answer) << command << " did not answer";
    // A missing answer becomes a failed pair, so the caller's comparison fails instead of reading
    // an empty optional.
    return answer.value_or(std::pair{false, "no answer"});
  }

  standin::Server server_;
  Fixture fixture_;
  std::shared_ptr<FakeHost> host_ = make_fake_host();
  UpdaterPlugin plugin_{fixture_.executable};
};

TEST_F(UpdaterPluginTest, ChecksForThePage) {
  server_.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.0", "c2ln")));
  // No update resolves with the JSON text "null".
  EXPECT_EQ(call("check", Json::object()), (std::pair<bool, std::string>{true, "null"}));
  server_.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.1", "c2ln")));
  EXPECT_EQ(call("check", Json::object()),
            (std::pair<bool, std::string>{true, R"({"version":"0.9.1","currentVersion":"0.9.0",)"
                                                R"("date":"2025-05-01T12:00:00Z","body":"Faster downloads."})"}));
  server_.route(platform, manifest_path, Reply::text(500, ""));
  EXPECT_EQ(call("check", Json::object()).second,
            "Could not check for a launcher update: HTTP status server error (500 Internal Server Error) for url (" +
                manifest_url + ")");
}

TEST_F(UpdaterPluginTest, ReportsTheDownloadToTheCallingWindowAndInstalls) {
  const std::string package = package_bytes(400 * 1024 + 9);
  fixture_.publish(server_, package, Body::slow("", 50 * 1024, 1ms));
  // The event name comes from the call's arguments, and every report goes to the window that made
  // the call.
  const auto answer = call("download_and_install", {{"event", "updater-download-1f"}}, "main");
  EXPECT_EQ(answer, (std::pair<bool, std::string>{true, "null"}));
  EXPECT_EQ(read_file_bytes(fixture_.executable), package);

  const std::vector<RecordedEvent> events = host_->events();
  ASSERT_GE(events.size(), 3u);
  std::uint64_t received = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].target, "main");
    EXPECT_EQ(events[i].event, "updater-download-1f");
    const Json& payload = events[i].payload;
    if (i == 0) {
      // The first event is Started with the full length, the last is Finished, and the Progress
      // events between them must add up to the package size.
      EXPECT_EQ(payload, (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    } else if (i + 1 == events.size()) {
      EXPECT_EQ(payload, (Json{{"event", "Finished"}}));
    } else {
      ASSERT_EQ(payload["event"], "Progress");
      received += payload["data"]["chunkLength"].get<std::uint64_t>();
    }
  }
  EXPECT_EQ(received, package.size());
}

TEST_F(UpdaterPluginTest, ASlowDownloadReportsProgressPerWriteAsItArrives) {
  // Each 16 KiB write goes out only once the page has heard of the one before (the first event
  // is Started): one Progress per write, whatever the machine's speed.
  constexpr std::uint64_t write = 16 * 1024;
  const std::string package = package_bytes(12 * write);
  fixture_.publish(server_, package, Body::paced("", write, [this](std::uint64_t sent) {
    // After `sent` bytes the next write waits for 1 + sent / write events; after two writes, 32
    // KiB, it waits for three: Started and two Progress.
    return host_->wait_for_events(1 + sent / write, 30s);
  }));
  EXPECT_EQ(call("download_and_install", {{"event", "updater-download-2a"}}, "main"),
            (std::pair<bool, std::string>{true, "null"}));

  std::vector<Json> reported;
  for (const RecordedEvent& event : host_->events()) reported.push_back(event.payload);
  std::vector<Json> expected{Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}};
  for (int i = 0; i < 12; ++i) expected.push_back(Json{{"event", "Progress"}, {"data", {{"chunkLength", write}}}});
  expected.push_back(Json{{"event", "Finished"}});
  EXPECT_EQ(reported, expected);
}

TEST_F(UpdaterPluginTest, RefusesWhatCannotBeInstalled) {
  server_.route(platform, manifest_path, Reply::json(200, manifest_json("0.9.0", "c2ln")));
  // A manifest that is not newer refuses the install before anything is downloaded.
  EXPECT_EQ(call("download_and_install", {{"event", "e"}}),
            (std::pair<bool, std::string>{false, "No update is available."}));

  const TestSigningKey stranger = TestSigningKey::generate();
  // A package signed by another key is refused, and the old launcher stays in place.
  fixture_.publish(server_, "evil", Body::text(""), &stranger);
  EXPECT_EQ(call("download_and_install", {{"event", "e"}}).second,
            "The update was signed with another key than the launcher's.");
  EXPECT_EQ(read_file_bytes(fixture_.executable), old_launcher);
}

TEST_F(UpdaterPluginTest, TakesOnlyPlainEventNames) {
  // A missing, null, numeric or empty name is refused, as are a space, quotes or brackets and a
  // 129-character name; 128 characters is the longest accepted.
  const std::string refusal =
      "invalid args `event` for command `download_and_install`: expected an event name of letters, digits, '-', '/', "
      "':' and '_'";
  const Json rows[] = {Json::object(),
                       {{"event", nullptr}},
                       {{"event", 5}},
                       {{"event", ""}},
                       {{"event", "a b"}},
                       {{"event", "x');alert(1);('"}},
                       {{"event", std::string(129, 'e')}}};
  for (const Json& args : rows)
    EXPECT_EQ(call("download_and_install", args), (std::pair{false, refusal})) << args.dump();
  // Refused arguments stop the call before any manifest request.
  EXPECT_TRUE(server_.requests().empty()) << "nothing is fetched for a refused call";
  EXPECT_TRUE(is_valid_event_name("updater-download-0a/b:c_d"));
  EXPECT_TRUE(is_valid_event_name(std::string(128, 'e')));
}

TEST_F(UpdaterPluginTest, LeavesUnknownCommandsToTheFramework) {
  RecordedReply recorded;
  // The plugin's command is download_and_install; a bare "download" is not handled and falls
  // through to the framework.
  PluginCall call{host_, "download", Json::object(), "main", recorded.reply()};
  EXPECT_FALSE(plugin_.handle(call));
}

TEST(UpdaterPluginSetUp, IsNeededBeforeAnyCall) {
  const auto host = make_fake_host();
  // A host the plugin was never set up on yields this error rather than an updater.
  const auto updater = configured_updater(*host);
  ASSERT_FALSE(updater);
  EXPECT_EQ(updater.error(), "The self-updater is not set up.");
}

}  // namespace
