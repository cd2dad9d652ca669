// A player with a full account walks through every screen of the real window at its smallest
// size (860x600) and at its default size (1180x760): nothing may scroll sideways, no text may run
// out of its box, no word may be cut where it would fit, and no field or disc may vanish.
// Runs inside the stand-in's private network, which answers for the platform and the code host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <thread>
#include <tuple>

#include "build_config.hpp"
#include "platform/manifest_test_key.hpp"
#include "support/inspector.hpp"
#include "support/launcher_process.hpp"
#include "support/layout_faults.hpp"
#include "support/standin/standin_server.hpp"
#include "test_keyed_launcher.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::Body;
using standin::Reply;

const std::string platform(build_config::platform_host);
const std::string code_host(build_config::code_host);
const std::string code_api(build_config::code_api_host);
const std::string storage(build_config::object_storage_host);
// Generous: CI may run this on two cores beside other windows.
constexpr auto patience = 60s;

// A player's name with no place to break, and purchases whose ids have none either.
const std::string player = "Quintessentially_Unbreakable_Marguerite_Okonkwo_Villanueva_2026";
const std::string long_entitlement = "founderseditionsignedartbookandsoundtrackbundle2026limitedrun";

const std::string qhr_notes = "https://" + code_host + "/rozavudi/qhr-client/releases/tag/v2.11.0";
// A broken download's address comes back in its error sentence, unbroken.
const std::string missing_build_path =
    "/builds/tower-field/1.2.0/linux/TowerField-1.2.0-x86_64-desktop-build-signed-for-this-account.AppImage";

const std::string missing_package_path =
    "/rozavudi/qhr-client/releases/download/v2.11.0/qhr-client_2.11.0_amd64-desktop-package-for-debian-and-ubuntu.deb";

std::string sha_of(char c) { return std::string(64, c); }

Json artifact(const std::string& name, const std::string& url, char digest) {
  return Json{{"name", name}, {"kind", "appimage"}, {"url", url}, {"size", 285710840}, {"sha256", sha_of(digest)}};
}

std::string release_manifest() {
  const std::string qhr_files = "https://" + code_host + "/rozavudi/qhr-client/releases/download/";
  return to_json_text(Json{
      {"schema", 1},
      {"channel", "stable"},
      {"generatedAt", "2026-11-12T06:00:00Z"},
      {"products",
       {{"qhr",
         {{"name", "Rarod Aruruz"},
          {"version", "2.11.0"},
          {"tag", "v2.11.0"},
          {"publishedAt", "2026-11-12T05:07:02Z"},
          {"notesUrl", qhr_notes},
          {"artifacts",
           {{"linux-x64", artifact("QHRClient_2.11.0_amd64.AppImage", qhr_files + "v2.11.0/QHRClient_2.11.0_amd64.AppImage",
                                   'a')},
            {"linux-deb", {{"name", "qhr-client_2.11.0_amd64.deb"},
                           {"kind", "deb"},
                           {"url", "https://" + code_host + missing_package_path},
                           {"sha256", sha_of('e')}}}}}}},
        {"vadu-zodid-desktop",
         {{"name", "Long Reign"},
          {"version", "1.4.0"},
          {"tag", "v1.4.0"},
          {"artifacts",
           {{"linux-x64", artifact("LongReign-1.4.0.AppImage",
                                   "https://" + code_host + "/rozavudi/long-reign/releases/download/v1.4.0/LongReign-1.4.0.AppImage",
                                   'b')}}}}}}},
      {"previews",
       {{"qhr",
         {{"name", "Rarod Aruruz"},
          {"version", "2.12.0-preview.3"},
          {"tag", "v2.12.0-preview.3"},
          {"artifacts",
           {{"linux-x64", artifact("QHRClient_2.12.0-preview.3_amd64.AppImage",
                                   qhr_files + "v2.12.0-preview.3/QHRClient_2.12.0-preview.3_amd64.AppImage", 'c')}}}}}}}});
}

std::string patch_notes() {
  Json releases = Json::array();
  const std::string bodies[] = {
      "## Changes\n- Coalition talks no longer stall when a party leader resigns mid-negotiation.\n"
      "- Ballot counts on the results map refresh without reopening the district view.\n"
      "- **Sandbox** scenarios keep their custom rules after a save and reload.\n"
      "Full changelog: https://" + std::string(build_config::code_host) + "/rozavudi/qhr-client/compare/v2.10.4...v2.11.0",
      "- Fixed a crash when joining a lobby from an invitation link.",
      "- Faster start-up on machines with many saved campaigns.",
  };
  const char* versions[] = {"v2.11.0", "v2.10.4", "v2.10.3"};
  const char* dates[] = {"2026-11-12T05:07:02Z", "2026-11-04T05:00:00Z", "2026-10-28T05:00:00Z"};
  for (int i = 0; i < 3; ++i)
    releases.push_back(Json{{"tag_name", versions[i]}, {"published_at", dates[i]}, {"body", bodies[i]}});
  return to_json_text(releases);
}

// The built launcher with the manifest key swapped for the test's, as a release engineer's key
// would sign the manifest; the product carries no test seam.
class ManifestKeyedLauncher {
 public:
  explicit ManifestKeyedLauncher(const ManifestTestKey& key) {
    std::string binary = read_file_bytes(launcher_executable());
    const std::string built_in(build_config::manifest_public_key);
    const std::string replacement = key.public_base64();
    const std::size_t at = binary.find(built_in);
    EXPECT_TRUE(at != std::string::npos && binary.find(built_in, at + 1) == std::string::npos &&
                replacement.size() == built_in.size())
        << "the built-in manifest key could not be swapped in the copied launcher";
    if (at != std::string::npos) binary.replace(at, built_in.size(), replacement);
    executable_ = dir_.write("bin/rozavudi-launcher", binary);
    fs::permissions(executable_, fs::perms::owner_all);
  }
  const fs::path& executable() const { return executable_; }

 private:
  TempDir dir_;
  fs::path executable_;
};

// Resizes the launcher's window from outside, as a window manager would (Xvfb has none).
// libX11 is loaded at run time, as the other window tests do.
class WindowSizer {
 public:
  WindowSizer() : library_(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {}
  ~WindowSizer() {
    if (library_) dlclose(library_);
  }
  WindowSizer(const WindowSizer&) = delete;
  WindowSizer& operator=(const WindowSizer&) = delete;

  Result<void> resize(const std::string& title, int width, int height) {
    if (!library_) return fail("libX11 is not available");
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(library_, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(library_, "XCloseDisplay"));
    auto resize_window = reinterpret_cast<int (*)(Display*, Window, unsigned, unsigned)>(dlsym(library_, "XResizeWindow"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(library_, "XSync"));
    if (!open || !close || !resize_window || !sync) return fail("libX11 lacks a function");
    Display* display = open(nullptr);
    if (!display) return fail("cannot open the display");
    const Window window = find(display, title);
    if (window != 0) {
      resize_window(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
      sync(display, False);
    }
    close(display);
    if (window == 0) return fail("no window is titled " + title);
    return {};
  }

 private:
  Window find(Display* display, const std::string& title) {
    auto root_of = reinterpret_cast<Window (*)(Display*)>(dlsym(library_, "XDefaultRootWindow"));
    auto query_tree =
        reinterpret_cast<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(dlsym(library_, "XQueryTree"));
    auto fetch_name = reinterpret_cast<Status (*)(Display*, Window, char**)>(dlsym(library_, "XFetchName"));
    auto free_memory = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XFree"));
    if (!root_of || !query_tree || !fetch_name || !free_memory) return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!query_tree(display, root_of(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      if (fetch_name(display, children[i], &name) && name) {
        if (title == name) found = children[i];
        free_memory(name);
      }
    }
    if (children) free_memory(children);
    return found;
  }

  void* library_;
};

struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize smallest{860, 600};
constexpr WindowSize default_size{1180, 760};

class SmallWindowJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started()) << server_.start_error();
    route_platform();
    place_installed_games();
    // The browser of this machine: it follows the sign-in start page back to the launcher's
    // listener with a code, as the platform would after the player logs in, and opens nothing else.
    const fs::path browser = bin_.write(
        "xdg-open",
        "#!/bin/sh\ncase \"$1\" in *'/account/launcher/start?'*) ;; *) exit 0 ;; esac\n"
        "port=$(printf '%s' \"$1\" | sed -n 's/.*[?&]port=\\([0-9]*\\).*/\\1/p')\n"
        "state=$(printf '%s' \"$1\" | sed -n 's/.*[?&]state=\\([^&]*\\).*/\\1/p')\n"
        "exec /usr/bin/curl -s -o /dev/null \"http://127.0.0.1:$port/callback?state=$state&code=journey-code\"\n");
    fs::permissions(browser, fs::perms::owner_all);

    launcher_ = std::make_unique<LauncherProcess>(LauncherOptions{
        .environment = {{"XDG_CONFIG_HOME", (home_ / "config").string()},
                        {"XDG_DATA_HOME", (home_ / "data").string()},
                        {"PATH", bin_.path().string() + ":/usr/bin:/bin"}},
        .executable = keyed_.executable(),
        .inspector = true});
    auto connected = InspectorSession::connect(launcher_->inspector_port(), "/socket/1/1/WebPage", patience);
    ASSERT_TRUE(connected) << connected.error();
    page_ = std::move(*connected);
    ASSERT_TRUE(page_->wait_until("document.querySelector('.top') != null", patience));
  }

  void route_platform() {
    server_.route(platform, "/download/launcher/manifest.json", Reply::json(200, release_manifest()));
    server_.route(platform, "/download/launcher/manifest.json.sig", Reply::text(200, key_.sign_base64(release_manifest())));
    server_.route(update_host, manifest_path,
                  Reply::json(200, to_json_text(Json{
                                       {"version", "0.9.1"},
                                       {"notes", "Faster downloads, a steadier install queue and clearer messages when "
                                                 "the platform cannot be reached."},
                                       {"pub_date", "2026-11-20T12:00:00Z"},
                                       {"platforms", {{"linux-x86_64", {{"signature", "c2ln"}, {"url", package_url}}}}}})));
    server_.route(platform, "/account/launcher/session", [](const standin::RecordedRequest& request) {
      if (request.body != R"({"code":"journey-code"})") return Reply::text(400, "unknown code");
      return Reply::json(200, to_json_text(Json{
                                  {"token", "journey-token"},
                                  {"session", {{"username", player}, {"provider", "qhr"}, {"email", player + "@example.com"}}}}));
    });
    server_.route(platform, "/account/launcher/entitlements",
                  Reply::json(200, to_json_text(Json{{"entitlements",
                                                      {{"qhr-singleplayer", "owned"},
                                                       {"boardroom-gambit", "owned"},
                                                       {"tower-field", "owned"},
                                                       {"almanac", "owned"},
                                                       {long_entitlement, "owned"},
                                                       {"backer-wall-" + long_entitlement, "owned"}}}})));
    for (const auto& [id, name, version] : {std::tuple{"boardroom-gambit", "BoardroomGambit", "1.9.0"},
                                             std::tuple{"tower-field", "TowerField", "1.2.0"}}) {
      server_.route(platform, std::string("/account/api/downloads/") + id,
                    Reply::json(200, to_json_text(Json{{"version", version},
                                                       {"files",
                                                        {{{"platform", "linux-x86_64"},
                                                          {"name", std::string(name) + ".AppImage"},
                                                          {"sha256", sha_of('d')},
                                                          {"installer", "appimage"},
                                                          {"size", 67062558}}}}})));
    }
    server_.route(code_api, "/repos/rozavudi/qhr-client/releases", Reply::json(200, patch_notes()));
    // Boardroom Gambit downloads for the whole journey; Tower Field's build is gone.
    server_.route(platform, "/account/launcher/download/boardroom-gambit/linux-x86_64",
                  Reply::redirect(302, standin::Server::url(storage, "/builds/boardroom-gambit/BoardroomGambit.AppImage")));
    server_.route(storage, "/builds/boardroom-gambit/BoardroomGambit.AppImage",
                  Reply{.body = Body{.generated_size = 67062558, .piece_size = 16 * 1024,
                                     .pause_between_pieces = 250ms}});
    server_.route(platform, "/account/launcher/download/tower-field/linux-x86_64",
                  Reply::redirect(302, standin::Server::url(storage, missing_build_path)));
    server_.route(storage, missing_build_path, Reply::text(404, "Not Found"));
    server_.route(code_host, missing_package_path, Reply::text(404, "Not Found"));
  }

  // Installed by the launcher into its default install folder: Rarod Aruruz 2.10.4, whose folder
  // the launcher does not manage on this system, and Long Reign's desktop app 1.3.0.
  void place_installed_games() {
    const fs::path config = fs::path("config") / std::string(build_config::identifier);
    const fs::path data = fs::path("data") / std::string(build_config::identifier);
    home_.write((config / "installs.json").string(),
                R"({"qhr":{"version":"2.10.4","executable":"QHRClient/qhrclient.AppImage","installedAt":1731387000000},)"
                R"("vadu-zodid-desktop":{"version":"1.3.0","executable":"LongReign/LongReign.AppImage",)"
                R"("installedAt":1731387000000}})");
    home_.write((data / "products/QHRClient/qhrclient.AppImage").string(), std::string(64 * 1024, 'x'));
    home_.write((data / "products/LongReign/LongReign.AppImage").string(), std::string(64 * 1024, 'x'));
  }

  Evaluation evaluate(const std::string& expression) {
    auto outcome = page_->evaluate(expression, patience);
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : Evaluation{true, "inspector failure"};
  }

  // Waits until the page shows what `condition` (a script expression) tests for.
  void wait_for(const std::string& condition, const std::string& what) {
    const auto waited = page_->wait_until(condition, patience);
    ASSERT_TRUE(waited) << "the page never showed " << what;
  }

  void wait_for_text(const std::string& text) {
    wait_for("(document.querySelector('.app') || document.body).innerText.includes(" + to_json_text(Json(text)) + ")",
             "\"" + text + "\"");
  }

  // Clicks the button that a player would call `name` (its accessible name, its text without a
  // count beside it, or else the one text holding it), inside the first element matching
  // `within`, once it is there and enabled.
  void click(const std::string& name, const std::string& within = "body") {
    const std::string find =
        "((name, within) => {"
        "  const scope = document.querySelector(within);"
        "  const buttons = scope ? [...scope.querySelectorAll('button')] : [];"
        "  const label = (b) => (b.getAttribute('aria-label') || b.textContent).replace(/\\s+/g, ' ').trim();"
        "  const button = buttons.find((b) => label(b) === name) ||"
        "                 buttons.find((b) => label(b).replace(/\\s*\\d+$/, '') === name) ||"
        "                 buttons.find((b) => label(b).includes(name));"
        "  return button && !button.disabled ? button : null;"
        "})(" + to_json_text(Json(name)) + ", " + to_json_text(Json(within)) + ")";
    wait_for("(" + find + ") != null", "an enabled button \"" + name + "\" in " + within);
    const Evaluation clicked =
        evaluate("((button) => { button.scrollIntoView({block: 'center'}); button.click(); return true; })(" + find + ")");
    ASSERT_EQ(clicked.value, true) << "could not click \"" << name << "\"";
  }

  void resize(WindowSize size) {
    const auto done = sizer_.resize("Rozavudi", size.width, size.height);
    ASSERT_TRUE(done) << done.error();
    wait_for("innerWidth === " + std::to_string(size.width) + " && innerHeight === " + std::to_string(size.height),
             "the window at " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }

  // Measures the screen as shown now; every fault is reported with where the player was.
  void expect_sound_layout(const std::string& where) {
    const Evaluation size = evaluate("innerWidth + 'x' + innerHeight");
    const std::string at = where + " at " + (size.value.is_string() ? size.value.get<std::string>() : "?");
    const auto faults = layout_faults(*page_);
    ASSERT_TRUE(faults) << at << ": " << faults.error();
    for (const std::string& fault : *faults) ADD_FAILURE() << at << ": " << fault;
    if (const char* folder = std::getenv("ROZAVUDI_LAYOUT_SHOTS")) {
      std::string name = at;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
      const std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
      static_cast<void>(std::system(command.c_str()));
    }
  }

  void open_tab(const std::string& tab) { click(tab, "nav[aria-label=\"Launcher\"]"); }

  // Every screen of a signed-in player, each once its content has loaded.
  void walk_every_screen() {
    open_tab("Home");
    wait_for_text("Jump back in");
    expect_sound_layout("the home screen");

    open_tab("Library");
    wait_for("document.querySelector('.library-grid') != null", "the library's games");
    expect_sound_layout("the library");

    click("Details for Rarod Aruruz");
    wait_for_text("Desktop builds");
    wait_for_text("Coalition talks no longer stall");
    wait_for_text("Add-ons and editions");
    wait_for_text("Managed by the launcher");
    expect_sound_layout("the game page of an installed game");

    // The Debian package is gone too; its address comes back in the toast, unbroken.
    click("Download .deb", ".gamehead");
    wait_for("(document.querySelector('.toast') || {}).textContent?.includes('" + missing_package_path + "') === true",
             "the toast of the failed download");
    expect_sound_layout("a long toast");

    click("Library", ".crumbs");
    click("Details for Long Reign");
    wait_for("[...document.querySelectorAll('.facts dd')].some((dd) => dd.textContent.includes('LongReign'))",
             "the install folder of Long Reign");
    expect_sound_layout("the game page of a browser game with its desktop app");

    click("Library", ".crumbs");
    click("Details for Swing District");
    wait_for_text("Where you can play");
    expect_sound_layout("the game page of a browser game");

    open_tab("Store");
    wait_for_text("Support the studio");
    expect_sound_layout("the store");

    click(player, ".top");
    wait_for_text("Sign-in methods");
    wait_for_text(long_entitlement);
    expect_sound_layout("the account screen");

    open_tab("Downloads");
    wait_for_text("Where files go");
    wait_for("document.querySelector('.folder-row input') != null", "the install-folder field");
    expect_sound_layout("the Downloads screen");
  }

  const ManifestTestKey key_;
  const ManifestKeyedLauncher keyed_{key_};
  const TempDir home_;
  const TempDir bin_;
  standin::Server server_;
  WindowSizer sizer_;
  std::unique_ptr<LauncherProcess> launcher_;
  std::unique_ptr<InspectorSession> page_;
};

TEST_F(SmallWindowJourney, EveryScreenFitsTheSmallestAndTheDefaultWindow) {
  // Signed out and new: the sign-in screen, at both sizes.
  wait_for_text("Playable without an account");
  wait_for_text("Rozavudi 0.9.1 is available.");
  expect_sound_layout("the sign-in screen");
  resize(smallest);
  expect_sound_layout("the sign-in screen");

  click("Sign in with Rozavudi Games", ".signin");
  wait_for_text("Signed in as " + player + ".");
  expect_sound_layout("the sign-in toast");

  // Queue what fills the Downloads screen: a build that is gone (it fails at once), an install
  // that runs throughout and an update that waits behind it.
  open_tab("Library");
  click("Details for Tower Field");
  click("Install", ".gamehead");
  wait_for_text(missing_build_path);
  click("Library", ".crumbs");
  click("Details for Boardroom Gambit");
  click("Install", ".gamehead");
  wait_for_text("Installing");
  click("Library", ".crumbs");
  click("Details for Long Reign");
  click("Update", ".gamehead");
  open_tab("Downloads");
  wait_for_text("1 running, 1 waiting");

  walk_every_screen();
  resize(default_size);
  walk_every_screen();
}

}  // namespace
