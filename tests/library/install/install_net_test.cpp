// The install pipeline against the platform stand-in: direct and account-gated downloads,
// verification, placement, records and progress.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "build_config.hpp"
#include "core/http/global_init.hpp"
#include "install_support.hpp"
#include "library/install/game_download.hpp"
#include "library/install/install_records.hpp"
#include "library/install/install_release.hpp"
#include "platform/session_store.hpp"
#include "support/fake_host.hpp"
#include "support/fake_opener.hpp"
#include "support/file_facts.hpp"
#include "support/standin/body_pacer.hpp"
#include "support/standin/standin_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

using namespace core;
using namespace platform;
using namespace library;

namespace {

namespace fs = std::filesystem;
using standin::Body;
using standin::Reply;

// One home, temporary folder, end-to-end log and file manager for the whole program, set before
// any thread starts: packages land in the download folder that the player's folder settings name
// in their language, and a fake xdg-open alone in PATH records the folders it was asked to open.
struct Sandbox {
  // One temporary folder holds the home, temporary and log paths below, so deleting it clears them
  // all.
  TempDir dir;
  FakeOpener file_manager;
  fs::path home() const { return dir / "home"; }
  // The download folder's name comes from the user-dirs file written in setup, so packages must
  // land here and never in a folder called Downloads.
  fs::path downloads() const { return home() / "Téléchargements"; }
  fs::path temporary() const { return dir / "tmp"; }
  fs::path e2e_log() const { return dir / "e2e.log"; }
};
// Set by the environment before any test runs and cleared after all of them; tests reach the
// sandbox only through this pointer.
Sandbox* sandbox = nullptr;

class InstallEnvironment : public testing::Environment {
  void SetUp() override {
    // HTTP setup must succeed once before any download runs.
    ASSERT_TRUE(http::init_http());
    sandbox = new Sandbox;
    fs::create_directories(sandbox->downloads());
    // The $HOME in this line is expanded by the program against the HOME set below.
    sandbox->dir.write("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    // The temporary folder has to exist before TMPDIR names it; the lines below point HOME, the
    // config folder, TMPDIR, PATH and the end-to-end log into the sandbox, with PATH holding only
    // the fake file manager.
    fs::create_directories(sandbox->temporary());
    ::setenv("HOME", sandbox->home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (sandbox->home() / ".config").c_str(), 1);
    ::setenv("TMPDIR", sandbox->temporary().c_str(), 1);
    ::setenv("PATH", sandbox->file_manager.folder().c_str(), 1);
    ::setenv("ROZAVUDI_E2E_LOG", sandbox->e2e_log().c_str(), 1);
  }
  // The global is nulled before the sandbox is deleted.
  void TearDown() override { delete std::exchange(sandbox, nullptr); }
};
// Registering in a namespace-scope initializer happens before main, and googletest owns the
// environment from then on.
[[maybe_unused]] testing::Environment* const install_environment =
    testing::AddGlobalTestEnvironment(new InstallEnvironment);

// Host names come from the build configuration, so routes and allow-list checks use the same names
// the program does.
const std::string platform(build_config::platform_host);
const std::string storage(build_config::object_storage_host);
const std::string code_content(build_config::code_content_host);
// The session token; the account tests check that it reaches the platform host and never the
// storage host.
const std::string token = "install-token-456";

// A log that was never written reads as empty, so searches in it simply find nothing.
std::string read_log(const fs::path& path) { return fs::exists(path) ? read_file_bytes(path) : ""; }

// The fake file manager runs detached: wait for its record.
bool folder_opened(const fs::path& folder) {
  // The opener runs detached, so this polls until the folder shows up in its record or wait_until
  // gives up.
  return wait_until([&] {
    const auto opened = sandbox->file_manager.opened();
    return std::ranges::find(opened, folder.string()) != opened.end();
  });
}

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.started()) << server.start_error();
    // Truncating the log gives each test only its own lines.
    std::ofstream(sandbox->e2e_log(), std::ios::trunc).flush();
    sandbox->file_manager.clear();
    // Emptying downloads keeps one test's package from shifting the numbered names a later test
    // expects.
    for (const auto& entry : fs::directory_iterator(sandbox->downloads())) fs::remove_all(entry.path());
  }
  void TearDown() override {
    // Staging folders never outlive an AppImage install, failed or not.
    const std::vector<std::string> left = staging_entries();
    // The leftovers are removed after the check, so one failing test does not fail every test
    // after it.
    EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << testing::PrintToString(left);
    for (const std::string& entry : staging_entries()) fs::remove_all(sandbox->temporary() / entry);
  }

  void sign_in() {
    // Writing the session file is the whole of signing in here.
    ASSERT_TRUE(write_session(*host, StoredSession{token, {"player", std::nullopt, "discord", std::nullopt}}));
  }

  Result<InstallResult> install_direct(std::string product, std::string version, std::string url, std::string sha256,
                                       std::string file_name, std::string kind,
                                       TargetSystem system = TargetSystem::linux) {
    // The direct path fills only the page's fields; the account fields keep their defaults.
    return install_release(*host,
                           InstallRequest{.product_id = std::move(product), .version = std::move(version),
                                          .url = std::move(url), .sha256 = std::move(sha256),
                                          .file_name = std::move(file_name), .kind = std::move(kind)},
                           system);
  }

  // Progress events are filtered by product id, since several products' events can share one host.
  std::vector<Json> progress_of(std::string_view product) const {
    std::vector<Json> payloads;
    for (const RecordedEvent& event : host->events()) {
      if (event.event == "install-progress" && event.payload["productId"] == product) payloads.push_back(event.payload);
    }
    return payloads;
  }

  fs::path root() const { return host->data_dir() / "products"; }

  // What downloads staged in the temporary folder (the fake host keeps its own folders there too).
  static std::vector<std::string> staging_entries() {
    std::vector<std::string> entries = tree_of(sandbox->temporary());
    // Only entries with the download staging prefix count; the fake host's own folders there are
    // ignored.
    std::erase_if(entries, [](const std::string& entry) { return !entry.starts_with("rozavudi-launcher-downloads-"); });
    return entries;
  }

  standin::Server server;
  // Each test gets a fresh host, and with it its own data, config and event record.
  std::shared_ptr<FakeHost> host = make_fake_host();
};

// The AppImage body is (3 << 20) + 4321 = 3,145,728 + 4,321 = 3,150,049 bytes, the total the
// progress checks expect.
const std::string appimage_bytes = standin::generated_bytes(0, (3 << 20) + 4321);
const std::string appimage_sha = sha256_hex(appimage_bytes);
const std::string deb_bytes = standin::generated_bytes(77, 150'000);
const std::string deb_sha = sha256_hex(deb_bytes);

// Folding success and failure into one string lets each check compare a single value; a package
// install has an empty executable, as in "1||opened".
std::string describe(const Result<InstallResult>& result) {
  if (!result) return result.error();
  return result->version + "|" + result->executable + "|" + result->action;
}

TEST_F(InstallTest, ADirectAppImageIsPlacedRecordedAndReported) {
  server.route(storage, "/tf/TowerField.AppImage", Reply{.body = Body::generated(appimage_bytes.size())});
  const std::string url = standin::Server::url(storage, "/tf/TowerField.AppImage");

  // The asset name carries folders, yet the file is placed under its bare name inside the product
  // folder.
  const auto first = install_direct("tower-field", "1.0.0", url, appimage_sha, "builds/linux/TowerField.AppImage", "appimage");
  ASSERT_EQ(describe(first), "1.0.0|TowerField/TowerField.AppImage|install");
  const fs::path placed = root() / "TowerField/TowerField.AppImage";
  // The placed AppImage must be executable.
  EXPECT_EQ(mode_of(placed), 0755u);
  EXPECT_TRUE(read_file_bytes(placed) == appimage_bytes);
  EXPECT_EQ(tree_of(root()), (std::vector<std::string>{"TowerField", "TowerField/TowerField.AppImage"}));
  const InstallState records = read_install_state(*host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.at("tower-field").version, "1.0.0");
  EXPECT_EQ(records.at("tower-field").executable, "TowerField/TowerField.AppImage");

  const std::vector<Json> progress = progress_of("tower-field");
  ASSERT_FALSE(progress.empty());
  // Every event carries the full length as total, and downloaded rises strictly from one event to
  // the next, ending at the full size.
  std::uint64_t previous = 0;
  for (const Json& event : progress) {
    EXPECT_EQ(event["total"], appimage_bytes.size());
    EXPECT_GT(event["downloaded"].get<std::uint64_t>(), previous);
    previous = event["downloaded"].get<std::uint64_t>();
  }
  EXPECT_EQ(progress.back()["downloaded"], appimage_bytes.size());
  // The payload keys come out compact and in a fixed order.
  EXPECT_EQ(to_json_text(progress.back()), R"({"productId":"tower-field","downloaded":3150049,"total":3150049})");

  // The same version again is a reinstall and a higher one an update; both replace the one file,
  // so the tree stays the same.
  EXPECT_EQ(describe(install_direct("tower-field", "1.0.0", url, appimage_sha, "TowerField.AppImage", "appimage")),
            "1.0.0|TowerField/TowerField.AppImage|reinstall");
  EXPECT_EQ(describe(install_direct("tower-field", "1.1.0", url, appimage_sha, "TowerField.AppImage", "appimage")),
            "1.1.0|TowerField/TowerField.AppImage|update");
  EXPECT_EQ(read_install_state(*host).at("tower-field").version, "1.1.0");
  EXPECT_EQ(tree_of(root()), (std::vector<std::string>{"TowerField", "TowerField/TowerField.AppImage"}));

  const std::string log = read_log(sandbox->e2e_log());
  // The log carries only the first 12 hex digits of the digest.
  EXPECT_NE(log.find(" checksum ok product=tower-field kind=appimage sha256=" + appimage_sha.substr(0, 12) + "\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" installer finished product=tower-field kind=appimage ok=true\n"), std::string::npos) << log;
}

TEST_F(InstallTest, AWrongDigestLeavesNothingPlacedAndLogsTheMismatch) {
  server.route(storage, "/lr/LongReign.AppImage", Reply{.body = Body::generated(appimage_bytes.size())});
  // Sixty-four hex digits pass the format check, so the download runs and the mismatch is found
  // only after it.
  const std::string wrong(64, 'e');
  const auto result = install_direct("vadu-zodid-desktop", "1.0.0", standin::Server::url(storage, "/lr/LongReign.AppImage"),
                                     wrong, "LongReign.AppImage", "appimage");
  EXPECT_EQ(describe(result), "Download did not match the signed release manifest.");
  // Not even the products folder is made when verification fails.
  EXPECT_FALSE(fs::exists(root()));
  EXPECT_TRUE(read_install_state(*host).empty());
  const std::string log = read_log(sandbox->e2e_log());
  EXPECT_NE(log.find(" checksum MISMATCH product=vadu-zodid-desktop\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("checksum ok"), std::string::npos) << log;
  EXPECT_EQ(log.find("installer finished"), std::string::npos) << log;
}

TEST_F(InstallTest, AWrongDigestKeepsAnEarlierGoodCopyInDownloads) {
  // A file already holding the package's name must survive a failed install untouched.
  write_file_bytes(sandbox->downloads() / "Game.deb", "the earlier good copy");
  server.route(storage, "/g/Game.deb", Reply::text(200, deb_bytes));
  const auto result = install_direct("some-game", "2.0.0", standin::Server::url(storage, "/g/Game.deb"),
                                     std::string(64, '0'), "Game.deb", "deb");
  EXPECT_EQ(describe(result), "Download did not match the signed release manifest.");
  // No numbered copy appears either, so the bad download never reached the downloads folder.
  EXPECT_EQ(tree_of(sandbox->downloads()), std::vector<std::string>{"Game.deb"});
  EXPECT_EQ(read_file_bytes(sandbox->downloads() / "Game.deb"), "the earlier good copy");
  EXPECT_NE(read_log(sandbox->e2e_log()).find(" checksum MISMATCH product=some-game\n"), std::string::npos);
}

TEST_F(InstallTest, HostsOutsideTheDownloadListAreRefusedBeforeAndAfterRedirects) {
  server.route(storage, "/to-evil", Reply::redirect(302, "https://evil.example/TowerField.AppImage"));
  server.route(storage, "/to-evil-404", Reply::redirect(302, "https://evil.example/missing"));
  server.route("evil.example", "/TowerField.AppImage", Reply::text(200, appimage_bytes));
  server.route(code_content, "/hop", Reply::redirect(301, standin::Server::url(storage, "/tf/TowerField.AppImage")));
  server.route(storage, "/tf/TowerField.AppImage", Reply::text(200, appimage_bytes));
  struct Row {
    std::string url;
    std::string outcome;
    std::size_t requests;
  };
  // Rows expecting 0 requests are refused from the address alone: a host outside the list even
  // when it begins with the platform name, plain http, embedded credentials, or text that is no
  // URL. Redirects are followed and their targets checked, and a redirect to an allowed host
  // completes the install.
  const Row rows[] = {
      {"https://evil.example/TowerField.AppImage", "evil.example is not a Rozavudi host.", 0},
      {"https://" + platform + ".evil.example/x", platform + ".evil.example is not a Rozavudi host.", 0},
      {"http://" + storage + "/tf/TowerField.AppImage", "Only https addresses are allowed.", 0},
      {"https://user@" + storage + "/tf/TowerField.AppImage", "Addresses with embedded credentials are not allowed.", 0},
      {"not an address", "That address is not a valid URL.", 0},
      {standin::Server::url(storage, "/to-evil"), "evil.example is not a Rozavudi host.", 2},
      {standin::Server::url(storage, "/to-evil-404"),
       "Game download returned HTTP status client error (404 Not Found) for url (https://evil.example/missing)", 2},
      {standin::Server::url(code_content, "/hop"), "1.0.0|TowerField/TowerField.AppImage|install", 2},
  };
  for (const Row& row : rows) {
    server.clear_requests();
    const auto result = install_direct("tower-field", "1.0.0", row.url, appimage_sha, "TowerField.AppImage", "appimage");
    EXPECT_EQ(describe(result), row.outcome) << row.url;
    // The server records every request it received, so this counts how far each attempt went.
    EXPECT_EQ(server.requests().size(), row.requests) << row.url;
    if (!result) {
      EXPECT_FALSE(fs::exists(root())) << row.url;
    }
  }
}

TEST_F(InstallTest, DownloadFailuresKeepAnEarlierFileAndLeaveNothingNew) {
  write_file_bytes(sandbox->downloads() / "Game.deb", "earlier");
  server.route(storage, "/missing.deb", Reply::text(404, "no"));
  // The body is cut after 1000 bytes while promising the full length, which the client sees as a
  // body error.
  server.route(storage, "/broken.deb", Reply{.body = Body::cut_short(deb_bytes.substr(0, 1000), deb_bytes.size())});
  struct Row {
    std::string path;
    std::string outcome;
  };
  const std::string base = "https://" + storage;
  // Each expected message names the address without its query, so a signed parameter such as sig
  // never shows in the error text; /nowhere.deb has no route and also answers 404.
  const Row rows[] = {
      {"/missing.deb?sig=secret",
       "Game download returned HTTP status client error (404 Not Found) for url (" + base + "/missing.deb)"},
      {"/broken.deb?sig=secret", "Game download stopped: request or response body error for url (" + base + "/broken.deb)"},
      {"/nowhere.deb", "Game download returned HTTP status client error (404 Not Found) for url (" + base + "/nowhere.deb)"},
  };
  for (const Row& row : rows) {
    const auto result = install_direct("some-game", "1", base + row.path, deb_sha, "Game.deb", "deb");
    EXPECT_EQ(describe(result), row.outcome) << row.path;
    // After every failure, downloads holds only the earlier file, unchanged.
    EXPECT_EQ(tree_of(sandbox->downloads()), std::vector<std::string>{"Game.deb"}) << row.path;
    EXPECT_EQ(read_file_bytes(sandbox->downloads() / "Game.deb"), "earlier") << row.path;
  }
  // A file manager started by any of them would be running or recorded by now.
  ASSERT_TRUE(wait_until([] { return !sandbox->file_manager.running(); }));
  EXPECT_TRUE(sandbox->file_manager.calls().empty());
}

TEST_F(InstallTest, ASlowDownloadReportsEachWriteAsItArrives) {
  // Twelve writes of 16 KiB, each sent only once the page has heard of the one before: one event
  // per write shows the progress moving with the bytes, whatever the machine's speed.
  constexpr std::uint64_t write = 16 * 1024;
  const std::string bytes = standin::generated_bytes(5, 12 * write);
  // Each write of the body waits until the host has sent as many progress events as writes already
  // sent: after the first 16 KiB it waits for one event, after 32 KiB for two.
  const auto heard_of = [this](std::uint64_t sent) { return host->wait_for_events(sent / write, std::chrono::seconds(30)); };
  server.route(storage, "/tf/TowerField.AppImage", Reply{.body = Body::paced(bytes, write, heard_of)});
  const auto result = install_direct("tower-field", "1.0.0", standin::Server::url(storage, "/tf/TowerField.AppImage"),
                                     sha256_hex(bytes), "TowerField.AppImage", "appimage");
  ASSERT_EQ(describe(result), "1.0.0|TowerField/TowerField.AppImage|install");
  std::vector<std::string> reported, expected;
  for (const Json& event : progress_of("tower-field")) reported.push_back(to_json_text(event));
  for (std::uint64_t downloaded = write; downloaded <= bytes.size(); downloaded += write)
    expected.push_back(R"({"productId":"tower-field","downloaded":)" + std::to_string(downloaded) + R"(,"total":196608})");
  EXPECT_EQ(reported, expected);
}

TEST_F(InstallTest, ADownloadWhoseServerFallsSilentStopsOnceTheStallLimitHasPassed) {
  const standin::Pacer pacer;
  server.route(storage, "/Game.deb", Reply{.body = pacer.falling_silent(deb_bytes)});
  const std::string url = standin::Server::url(storage, "/Game.deb");
  // download_to_file is called directly so the limits can be set; the connect and header limits
  // are ten minutes, leaving the one-second stall limit as the only one that can end the download.
  const auto downloaded = download_to_file(*host, "studio-game", DirectSource{url},
                                           DownloadTarget{sandbox->downloads(), "Game.deb"},
                                           {.connect = std::chrono::minutes(10), .head = std::chrono::minutes(10),
                                            .stall = std::chrono::seconds(1)});
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(), "Game download stopped: no data arrived for 1 second.");
  EXPECT_TRUE(pacer.holding()) << "the launcher gave up by itself";
  EXPECT_EQ(progress_of("studio-game").size(), 1u) << "the first piece arrived before the silence";
  // The stalled download leaves no file in downloads.
  EXPECT_TRUE(tree_of(sandbox->downloads()).empty());
}

TEST_F(InstallTest, ADebLandsInDownloadsBesideTheFileThatHasItsNameAndItsFolderOpens) {
  write_file_bytes(sandbox->downloads() / "Game-1.2.deb", "an older download");
  server.route(code_content, "/r/Game-1.2.deb", Reply{.body = Body::chunked(deb_bytes, 40'000)});
  // The digest arrives with a leading space, uppercase digits and a trailing newline, and is still
  // accepted.
  const auto result = install_direct("studio-game", "1.2", standin::Server::url(code_content, "/r/Game-1.2.deb"),
                                     " " + [] { std::string upper = deb_sha; for (char& c : upper) c = std::toupper(c); return upper; }() + "\n",
                                     "builds/linux/Game-1.2.deb", "deb");
  // A package is neither placed nor recorded: the executable is empty and the action is opening
  // the folder.
  ASSERT_EQ(describe(result), "1.2||opened");
  // The existing file keeps its name and the new one gets " (1)" before the extension.
  EXPECT_EQ(tree_of(sandbox->downloads()), (std::vector<std::string>{"Game-1.2 (1).deb", "Game-1.2.deb"}));
  EXPECT_EQ(read_file_bytes(sandbox->downloads() / "Game-1.2.deb"), "an older download") << "the player's file stays";
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game-1.2 (1).deb") == deb_bytes);
  EXPECT_TRUE(folder_opened(sandbox->downloads()));
  EXPECT_FALSE(fs::exists(host->config_dir() / "installs.json"));
  for (const Json& event : progress_of("studio-game")) EXPECT_EQ(event["total"], nullptr);  // chunked: no length
  // The last event still reports every byte received.
  EXPECT_EQ(progress_of("studio-game").back()["downloaded"], deb_bytes.size());
  const std::string log = read_log(sandbox->e2e_log());
  EXPECT_NE(log.find(" checksum ok product=studio-game kind=deb sha256=" + deb_sha.substr(0, 12) + "\n"), std::string::npos);
  EXPECT_NE(log.find(" installer finished product=studio-game kind=deb ok=true\n"), std::string::npos) << log;
}

TEST_F(InstallTest, APackageNeverFallsBackToTheTemporaryFolder) {
  server.route(storage, "/Game.deb", Reply::text(200, deb_bytes));
  const std::string url = standin::Server::url(storage, "/Game.deb");
  // The downloads folder is missing: it is made. Something else holds its name: the install fails.
  fs::remove_all(sandbox->downloads());
  const auto made = install_direct("studio-game", "1", url, deb_sha, "Game.deb", "deb");
  ASSERT_EQ(describe(made), "1||opened");
  EXPECT_EQ(tree_of(sandbox->downloads()), std::vector<std::string>{"Game.deb"});
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game.deb") == deb_bytes);
  EXPECT_TRUE(folder_opened(sandbox->downloads()));
  // The package went to the folder named in the user-dirs file, and no fallback folder was made.
  EXPECT_FALSE(fs::exists(sandbox->home() / "Downloads"));

  fs::remove_all(sandbox->downloads());
  // A regular file now holds the downloads name, so the folder cannot be made.
  write_file_bytes(sandbox->downloads(), "not a folder");
  const auto blocked = install_direct("studio-game", "1", url, deb_sha, "Game.deb", "deb");
  // The folder is put back in place of the file so later setup can list and empty it.
  fs::remove(sandbox->downloads());
  fs::create_directories(sandbox->downloads());
  EXPECT_TRUE(describe(blocked).starts_with("Could not create the download directory: ")) << describe(blocked);
  // The failed install still removes its staging folder.
  EXPECT_TRUE(staging_entries().empty());
}

TEST_F(InstallTest, AFileManagerThatCannotStartFailsTheInstallButKeepsTheFile) {
  server.route(storage, "/Game.deb", Reply::text(200, deb_bytes));
  ::chmod(sandbox->file_manager.program().c_str(), 0644);
  // With the opener's program stripped of its execute bits the folder cannot be opened; the bits
  // are restored straight after so later tests can start it.
  const auto result = install_direct("studio-game", "1", standin::Server::url(storage, "/Game.deb"), deb_sha, "Game.deb", "deb");
  ::chmod(sandbox->file_manager.program().c_str(), 0755);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Could not open the folder: ")) << result.error();
  // The download itself completed, so the package stays in downloads though the install failed.
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game.deb") == deb_bytes);
  EXPECT_NE(read_log(sandbox->e2e_log()).find(" installer finished product=studio-game kind=deb ok=false\n"),
            std::string::npos);
}

TEST_F(InstallTest, TwoDownloadsOfOneFileTakeTurns) {
  // The slow body stretches each download so the two run at the same time.
  server.route(storage, "/Game.deb", Reply{.body = Body::slow(deb_bytes, 30'000, std::chrono::milliseconds(5))});
  const std::string url = standin::Server::url(storage, "/Game.deb");
  // Both start as failures, so a thread that never assigned its result would show.
  Result<InstallResult> first = fail("not run");
  Result<InstallResult> second = fail("not run");
  {
    std::jthread a([&] { first = install_direct("studio-game", "1", url, deb_sha, "Game.deb", "deb"); });
    std::jthread b([&] { second = install_direct("studio-game", "1", url, deb_sha, "Game.deb", "deb"); });
  }
  EXPECT_EQ(describe(first), "1||opened");
  EXPECT_EQ(describe(second), "1||opened");
  // Both succeed with full contents under distinct names, the second getting " (1)".
  EXPECT_EQ(tree_of(sandbox->downloads()), (std::vector<std::string>{"Game (1).deb", "Game.deb"}));
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game.deb") == deb_bytes);
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game (1).deb") == deb_bytes);
}

TEST_F(InstallTest, ChecksBeforeTheDownloadMakeNoRequestAndNoFile) {
  struct Row {
    std::string product;
    std::string sha256;
    std::string file_name;
    std::string kind;
    std::string outcome;
  };
  // Shared tail of the refusal for kinds that exist but cannot be installed automatically on this
  // system.
  const std::string gate = " package is not available on this system. Download the installer from the game's release page.";
  // Product ids that are empty, hold a space or run to 65 characters are refused; kinds match
  // case-sensitively, so DEB is unsupported; a digest one character short, holding a non-hex
  // digit, or empty counts as none; asset names that are empty, end in .., or reach 201 characters
  // are refused.
  const Row rows[] = {
      {"", deb_sha, "Game.deb", "deb", "Invalid product id."},
      {"bad id", deb_sha, "Game.deb", "deb", "Invalid product id."},
      {std::string(65, 'a'), deb_sha, "Game.deb", "deb", "Invalid product id."},
      {"g", deb_sha, "Game.deb", "DEB", "Automatic installation does not support the DEB package format yet."},
      {"g", deb_sha, "Game.rpm", "rpm", "Automatic installation does not support the rpm package format yet."},
      {"g", deb_sha, "Game.dmg", "dmg", "Automatic installation of the dmg" + gate},
      {"g", deb_sha, "Setup.exe", "nsis", "Automatic installation of the nsis" + gate},
      {"g", deb_sha, "Setup.exe", "inno", "Automatic installation of the inno" + gate},
      {"g", deb_sha.substr(1), "Game.deb", "deb", "The signed release manifest has no checksum for this download."},
      {"g", deb_sha.substr(1) + "g", "Game.deb", "deb", "The signed release manifest has no checksum for this download."},
      {"g", "", "Game.deb", "deb", "The signed release manifest has no checksum for this download."},
      {"g", deb_sha, "", "deb", "The release asset name is invalid."},
      {"g", deb_sha, "builds/..", "deb", "The release asset name is invalid."},
      {"g", deb_sha, std::string(201, 'n'), "deb", "The release asset name is invalid."},
      {"qhr", deb_sha, "Q.AppImage", "appimage", "Automatic installation is not configured for this product."},
  };
  for (const Row& row : rows) {
    const auto result = install_direct(row.product, "1", standin::Server::url(storage, "/Game.deb"), row.sha256,
                                       row.file_name, row.kind);
    EXPECT_EQ(describe(result), row.outcome) << row.product << " " << row.kind << " " << row.file_name;
  }
  // None of these rows reached the server or wrote a file.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(tree_of(sandbox->downloads()).empty());
}

// Account-gated installs.

std::string account_file(std::string_view platform_key, std::string_view name, std::string_view sha256,
                         std::string_view installer) {
  // Builds one entry of the release's files list as JSON text.
  return R"({"platform":")" + std::string(platform_key) + R"(","name":")" + std::string(name) + R"(","sha256":")" +
         std::string(sha256) + R"(","installer":")" + std::string(installer) + R"("})";
}

class AccountInstallTest : public InstallTest {
 protected:
  void SetUp() override {
    // Base setup runs first, then the session is written; a fatal failure while signing in stops
    // the test.
    InstallTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(sign_in());
  }

  void publish(std::string_view product, std::string_view version, std::string files) {
    // Serves the release details for a product at this path, with the given version and files.
    server.route(platform, "/account/api/downloads/" + std::string(product),
                 Reply::json(200, R"({"version":")" + std::string(version) + R"(","files":[)" + files + "]}"));
  }

  Result<InstallResult> install_account(std::string product, std::string version,
                                        std::optional<std::string> package = std::nullopt,
                                        TargetSystem system = TargetSystem::linux,
                                        platform::BuildChannel channel = platform::BuildChannel::full) {
    // The page's own digest, name and kind are not used for an account-gated game.
    return install_release(*host,
                           InstallRequest{.product_id = product, .version = std::move(version), .url = "",
                                          .sha256 = "", .file_name = "", .kind = "",
                                          .commercial_id = product, .package = std::move(package), .channel = channel},
                           system);
  }
};

TEST_F(AccountInstallTest, FollowsThePlatformsRedirectWithoutTheToken) {
  // Two files are published, and the linux-x86_64 entry is the one chosen for a Linux install.
  publish("boardroom-gambit", "2.0.0",
          account_file("macos-universal", "BG.dmg", deb_sha, "dmg") + "," +
              account_file("linux-x86_64", "BoardroomGambit.AppImage", appimage_sha, "appimage"));
  server.route(platform, "/account/launcher/download/boardroom-gambit/linux-x86_64",
               Reply::redirect(302, standin::Server::url(storage, "/signed/bg.AppImage?token=signed-secret")));
  server.route(storage, "/signed/bg.AppImage", Reply::text(200, appimage_bytes));

  ASSERT_EQ(describe(install_account("boardroom-gambit", "2.0.0")),
            "2.0.0|BoardroomGambit/BoardroomGambit.AppImage|install");
  EXPECT_EQ(mode_of(root() / "BoardroomGambit/BoardroomGambit.AppImage"), 0755u);
  EXPECT_EQ(read_install_state(*host).at("boardroom-gambit").version, "2.0.0");

  // Three requests: the release details and the launcher download on the platform host, both with
  // the bearer token, then the signed file on the storage host.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/account/api/downloads/boardroom-gambit");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(requests[1].target, "/account/launcher/download/boardroom-gambit/linux-x86_64");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer " + token);
  EXPECT_EQ(requests[2].host, storage);
  EXPECT_EQ(requests[2].target, "/signed/bg.AppImage?token=signed-secret");
  // The token appears nowhere in the storage request, neither in a header nor in the address.
  EXPECT_FALSE(requests[2].mentions(token));
}

TEST_F(AccountInstallTest, APathOnlyRedirectStaysOnThePlatformHost) {
  // The full-channel details are published, but the preview install asks for the preview paths
  // routed below.
  publish("tower-field", "1.0.0", account_file("linux-x86_64", "TowerField.AppImage", appimage_sha, "appimage"));
  server.route(platform, "/account/launcher/download/tower-field/preview/linux-x86_64", Reply::redirect(302, "/files/tf"));
  server.route(platform, "/account/api/downloads/tower-field/preview",
               Reply::json(200, R"({"version":"1.0.0","files":[)" +
                                    account_file("linux-x86_64", "TowerField.AppImage", appimage_sha, "appimage") + "]}"));
  // The path-only redirect is resolved against the platform host.
  server.route(platform, "/files/tf", Reply::text(200, appimage_bytes));
  ASSERT_EQ(describe(install_account("tower-field", "1.0.0", std::nullopt, TargetSystem::linux,
                                     platform::BuildChannel::preview)),
            "1.0.0|TowerField/TowerField.AppImage|install");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].target, "/files/tf");
  // Even on the platform host, the followed redirect carries no authorization header.
  EXPECT_FALSE(requests[2].header("authorization"));
}

TEST_F(AccountInstallTest, TheDebPackageAsksForItsOwnFile) {
  // The deb package selects the linux-x86_64-deb entry, and the folder part of its name is dropped
  // when saved.
  publish("studio-game", "3", account_file("linux-x86_64", "G.AppImage", appimage_sha, "appimage") + "," +
                                  account_file("linux-x86_64-deb", "studio/Game.deb", deb_sha, "deb"));
  server.route(platform, "/account/launcher/download/studio-game/linux-x86_64-deb",
               Reply::redirect(307, standin::Server::url(code_content, "/Game.deb")));
  server.route(code_content, "/Game.deb", Reply::text(200, deb_bytes));
  ASSERT_EQ(describe(install_account("studio-game", "3", "deb")), "3||opened");
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "Game.deb") == deb_bytes);
  EXPECT_TRUE(folder_opened(sandbox->downloads()));
}

TEST_F(AccountInstallTest, AnswersEachAccountDownloadOutcome) {
  publish("tower-field", "1.0.0", account_file("linux-x86_64", "TowerField.AppImage", appimage_sha, "appimage"));
  const std::string download = "/account/launcher/download/tower-field/linux-x86_64";
  server.route(storage, "/empty", Reply::text(200, ""));
  server.route(storage, "/empty-chunked", Reply{.body = Body::chunked("", 10)});
  server.route(storage, "/no-content", Reply::text(204, ""));
  server.route(storage, "/again", Reply::redirect(302, standin::Server::url(storage, "/tf")));
  server.route(storage, "/gone", Reply::text(404, "gone"));
  server.route(storage, "/tf", Reply::text(200, appimage_bytes));
  struct Row {
    Reply reply;
    std::string outcome;
  };
  const std::string storage_base = "https://" + storage;
  // The launcher download must answer with a redirect; a 200 carrying the file is itself an error.
  // 401 asks for sign-in, and 403 and 404 mean no download. A redirect with no address, to another
  // host, to http, to an unparsable address, or to a target that redirects again is refused. An
  // empty, empty chunked or 204 body counts as no file, and 303 is accepted.
  const Row rows[] = {
      {Reply::text(200, appimage_bytes), "The Rozavudi platform returned 200 OK."},
      {Reply::text(401, ""), "Sign in to Rozavudi to download this game."},
      {Reply::text(403, ""), "This account does not have a download for this game."},
      {Reply::text(404, ""), "This account does not have a download for this game."},
      {Reply::text(500, ""), "The Rozavudi platform returned 500 Internal Server Error."},
      {Reply{.status = 302}, "The download redirect had no address."},
      {Reply::redirect(302, "https://evil.example/tf"), "evil.example is not a Rozavudi host."},
      {Reply::redirect(302, "http://" + storage + "/tf"), "Only https addresses are allowed."},
      {Reply::redirect(302, "https://[::1"), "The download redirect was not a valid address."},
      {Reply::redirect(302, storage_base + "/gone?token=signed-secret"),
       "Game download returned HTTP status client error (404 Not Found) for url (" + storage_base + "/gone)"},
      {Reply::redirect(302, storage_base + "/again"), "The download redirect led to another redirect."},
      {Reply::redirect(302, storage_base + "/empty"), "The download server sent no file."},
      {Reply::redirect(302, storage_base + "/empty-chunked"), "The download server sent no file."},
      {Reply::redirect(302, storage_base + "/no-content"), "The download server sent no file."},
      {Reply::redirect(303, storage_base + "/tf"), "1.0.0|TowerField/TowerField.AppImage|install"},
  };
  for (const Row& row : rows) {
    // Each row replaces the reply on the same route, and the request record is cleared so the
    // check below sees only this row.
    server.route(platform, download, row.reply);
    server.clear_requests();
    const auto result = install_account("tower-field", "1.0.0");
    EXPECT_EQ(describe(result), row.outcome) << "status " << row.reply.status;
    if (!result) {
      EXPECT_FALSE(fs::exists(root())) << row.outcome;
    }
    // No row, not even the refused redirects, sent a request to the outside host.
    for (const auto& request : server.requests()) EXPECT_NE(request.host, "evil.example");
  }
}

TEST_F(AccountInstallTest, ChecksTheReleaseBeforeDownloading) {
  publish("tower-field", "1.4.0", account_file("linux-x86_64", "TowerField.AppImage", appimage_sha, "appimage"));
  publish("qhr", "1", account_file("macos-universal", "Q.dmg", deb_sha, "dmg"));
  // The requested version must equal the published one exactly; a prefix or a trailing space means
  // the page is out of date.
  EXPECT_EQ(describe(install_account("tower-field", "v1.4.0")), "A new build was published. Refresh the launcher to download it.");
  EXPECT_EQ(describe(install_account("tower-field", "1.4.0 ")), "A new build was published. Refresh the launcher to download it.");
  // The first id here publishes only a macOS build, and the second has no details route, which
  // reads as the account having no download.
  EXPECT_EQ(describe(install_account("qhr", "1")), "No build is published for this system yet.");
  EXPECT_EQ(describe(install_account("boardroom-gambit", "1")), "This account does not have a download for this game.");
  // Four requests, two for the first product and one for each other, all of them release-details
  // lookups.
  EXPECT_EQ(server.requests().size(), 4u);  // release details only
  for (const auto& request : server.requests()) EXPECT_TRUE(request.target.starts_with("/account/api/downloads/"));

  server.clear_requests();
  // An unknown package, or a deb asked for on macOS, is refused before any request.
  EXPECT_EQ(describe(install_account("tower-field", "1.4.0", "rpm")), "Unknown package kind rpm.");
  EXPECT_EQ(describe(install_account("tower-field", "1.4.0", "deb", TargetSystem::macos)), "Unknown package kind deb.");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountInstallTest, NotSignedInMakesNoRequest) {
  // Signed out, or with a session file that cannot be parsed, no request is made at all.
  ASSERT_TRUE(platform_sign_out(*host));
  EXPECT_EQ(describe(install_account("tower-field", "1")), "Sign in to Rozavudi to download this game.");
  host->root().write("config/session.json", "{");
  EXPECT_TRUE(describe(install_account("tower-field", "1")).starts_with("The stored session is unreadable: "));
  EXPECT_TRUE(server.requests().empty());
}

// The macOS rules, selectable in this build.

TEST_F(AccountInstallTest, OnMacosADiskImageIsSavedAndOpened) {
  // The macOS file has a folder in its name; only its last part lands in downloads.
  publish("boardroom-gambit", "2.0.0",
          account_file("linux-x86_64", "BG.AppImage", appimage_sha, "appimage") + "," +
              account_file("macos-universal", "mac/BoardroomGambit-2.0.0.dmg", deb_sha, "dmg"));
  server.route(platform, "/account/launcher/download/boardroom-gambit/macos-universal",
               Reply::redirect(302, standin::Server::url(storage, "/bg.dmg")));
  server.route(storage, "/bg.dmg", Reply::text(200, deb_bytes));
  ASSERT_EQ(describe(install_account("boardroom-gambit", "2.0.0", std::nullopt, TargetSystem::macos)), "2.0.0||opened");
  EXPECT_TRUE(read_file_bytes(sandbox->downloads() / "BoardroomGambit-2.0.0.dmg") == deb_bytes);
  EXPECT_TRUE(folder_opened(sandbox->downloads()));
  // Like a deb, the disk image is opened, not recorded.
  EXPECT_FALSE(fs::exists(host->config_dir() / "installs.json"));
}

TEST_F(InstallTest, OnMacosOnlyTheDiskImageGoesOn) {
  server.route(storage, "/G.dmg", Reply::text(200, deb_bytes));
  const std::string url = standin::Server::url(storage, "/G.dmg");
  // On macOS an AppImage or a deb is refused without a request; only the dmg goes on to download
  // and open.
  EXPECT_EQ(describe(install_direct("tower-field", "1", url, appimage_sha, "T.AppImage", "appimage", TargetSystem::macos)),
            "Automatic installation of the appimage package is not available on this system. Download the installer "
            "from the game's release page.");
  EXPECT_EQ(describe(install_direct("g", "1", url, deb_sha, "G.deb", "deb", TargetSystem::macos)),
            "Automatic installation of the deb package is not available on this system. Download the installer from "
            "the game's release page.");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(describe(install_direct("g", "1", url, deb_sha, "G.dmg", "dmg", TargetSystem::macos)), "1||opened");
}

}  // namespace
