#include "desktop/page_bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_host.hpp"

using namespace core;
using namespace desktop;

namespace {

using Answer = std::pair<bool, std::string>;  // (resolved, JSON text of the value or the error)

struct Answers {
  std::shared_ptr<std::vector<Answer>> all = std::make_shared<std::vector<Answer>>();
  Reply reply() const {
    return Reply([all = all](bool ok, std::string payload) { all->emplace_back(ok, std::move(payload)); });
  }
  Answer only() const {
    EXPECT_EQ(all->size(), 1u);
    return all->empty() ? Answer{} : all->front();
  }
};

// A plugin that answers the commands it knows with what it was called with.
class EchoPlugin : public Plugin {
 public:
  EchoPlugin(std::string name, std::vector<std::string> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  void setup(const AppHandle&, const AppContext&) override { ++setups; }
  bool handle(PluginCall& call) override {
    if (std::find(commands_.begin(), commands_.end(), call.command) == commands_.end()) return false;
    call.reply.resolve(Json{{"command", call.command}, {"args", call.args}, {"window", call.window_label}});
    return true;
  }
  int setups = 0;

 private:
  std::string name_;
  std::vector<std::string> commands_;
};

struct Bridge {
  Bridge() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<EchoPlugin>("updater", std::vector<std::string>{"check"}));
    updater = static_cast<EchoPlugin*>(plugins.back().get());
    std::vector<Capability> capabilities{
        {"main-capability", {"main"}, {"updater:check", "updater:install", "nothing:here"}}};
    // The launcher's commands stand in as one: "known" answers with what it was called with.
    bridge.emplace(std::move(capabilities), std::move(plugins), [](CommandCall& call) {
      if (call.name != "known") return false;
      call.reply.resolve(Json{{"args", call.args}, {"window", call.window_label}});
      return true;
    });
  }

  Answer call(std::string_view message, std::string window = "main",
              std::string uri = "rozavudi://localhost/index.html", bool app_window = true) {
    const Answers answers;
    bridge->handle(host, PageCaller{std::move(window), std::move(uri), app_window}, message, answers.reply());
    return answers.only();
  }

  std::shared_ptr<FakeHost> host = make_fake_host();
  EchoPlugin* updater = nullptr;
  std::optional<PageBridge> bridge;
};

Answer refused(std::string text) { return {false, std::move(text)}; }
Answer resolved(const Json& value) { return {true, to_json_text(value)}; }

TEST(PageMessage, IsReadAsTheBridgeScriptWritesIt) {
  const std::string malformed = "The launcher received a malformed call.";
  const std::string not_object = "The command arguments must be an object.";
  // Arguments nested `depth` levels below the message.
  const auto nested = [](int depth) {
    return R"({"kind":"command","command":"c","args":{"a":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}}";
  };

  struct Row {
    std::string text;
    std::string outcome;  // "command C ARGS", "plugin P C ARGS" or the refusal
  };
  const Row rows[] = {
      {R"({"kind":"command","command":"playtime","args":{"a":1}})", R"(command playtime {"a":1})"},
      {R"({"kind":"command","command":"playtime"})", "command playtime {}"},
      {R"({"kind":"plugin","plugin":"updater","command":"check","args":{}})", "plugin updater check {}"},
      {R"( {"args":{"b":[1,{"c":null}]},"command":"x","kind":"command","extra":5} )",
       R"(command x {"b":[1,{"c":null}]})"},
      // Of two equal keys the later wins, inside the arguments too, as the page's calls always were.
      {R"({"kind":"plugin","kind":"command","command":"a","command":"b","args":5,"args":{"k":1,"k":2,"j":3}})",
       R"(command b {"k":2,"j":3})"},
      {"\xEF\xBB\xBF{\"kind\":\"command\",\"command\":\"c\"}", "command c {}"},
      {R"({"kind":"command","command":"c","args":{"n":-0,"f":1.0,"big":18446744073709551616}})",
       R"(command c {"n":0,"f":1.0,"big":1.8446744073709552e+19})"},
      {nested(127), "command c {\"a\":" + std::string(126, '[') + std::string(126, ']') + "}"},
      // Deeper nesting is refused like any other malformed text, before it reaches a reader: a
      // call nested 100,000 deep used to overflow the main thread's stack copying its arguments.
      {nested(128), malformed},
      {nested(100'000), malformed},
      // The record reader's array form in writer order is no call.
      {R"(["command","plugin","c",{}])", malformed},
      {R"(["command"])", malformed},
      {"", malformed},
      {"not json", malformed},
      {R"({"kind":"command","command":"c"} x)", malformed},
      {"[object Object]", malformed},
      {R"("text")", malformed},
      {"{}", malformed},
      {R"({"kind":null,"command":"c"})", malformed},
      {R"({"kind":5,"command":"c"})", malformed},
      {R"({"kind":"command"})", malformed},
      {R"({"kind":"command","command":null})", malformed},
      {R"({"kind":"command","command":["c"]})", malformed},
      {R"({"kind":"event","command":"c"})", malformed},
      {R"({"kind":"plugin","command":"check"})", malformed},
      {R"({"kind":"plugin","plugin":7,"command":"check"})", malformed},
      {R"({"kind":"plugin","plugin":"updater"})", malformed},
      // The arguments are looked at before the names, but after the kind.
      {R"({"kind":"command","command":"c","args":null})", not_object},
      {R"({"kind":"command","command":"c","args":[]})", not_object},
      {R"({"kind":"command","command":"c","args":"{}"})", not_object},
      {R"({"kind":"plugin","args":5})", not_object},
      {R"({"kind":"event","args":5})", not_object},
      {R"({"args":5})", malformed},
  };
  for (const Row& row : rows) {
    const auto message = read_page_message(row.text);
    std::string outcome;
    if (!message) outcome = message.error();
    else if (message->kind == PageMessage::Kind::plugin)
      outcome = "plugin " + message->plugin + " " + message->command + " " + to_json_text(message->args);
    else outcome = "command " + message->command + " " + to_json_text(message->args);
    EXPECT_EQ(outcome, row.outcome) << row.text.substr(0, 100);
  }
}

TEST(PageBridge, OnlyTheAppsOwnPagesMayCall) {
  Bridge bridge;
  const std::string call = R"({"kind":"command","command":"known","args":{"x":1}})";
  const std::string refusal = "This page may not call the launcher.";
  EXPECT_EQ(bridge.call(call, "game-1", "https://game.example/", false), refused(refusal));
  EXPECT_EQ(bridge.call(call, "main", "https://rozavudi.com/", true), refused(refusal));
  EXPECT_EQ(bridge.call(call, "main", "rozavudi://localhost.evil/index.html", true), refused(refusal));
  EXPECT_EQ(bridge.call(call, "main", "", true), refused(refusal));
  // A window made for remote pages never calls, even once it shows an app address.
  EXPECT_EQ(bridge.call(call, "game-1", "rozavudi://localhost/index.html", false), refused(refusal));
  // The origin is checked before anything of the message is read.
  EXPECT_EQ(bridge.call("not json", "main", "https://rozavudi.com/", true), refused(refusal));
  // Any window with an app page may call the launcher's commands.
  EXPECT_EQ(bridge.call(call, "settings"), resolved(Json{{"args", {{"x", 1}}}, {"window", "settings"}}));
}

TEST(PageBridge, HandsCommandsToTheHandler) {
  Bridge bridge;
  EXPECT_EQ(bridge.call(R"({"kind":"command","command":"known"})"),
            resolved(Json{{"args", Json::object()}, {"window", "main"}}));
  EXPECT_EQ(bridge.call(R"({"kind":"command","command":"Known","args":{}})"), refused("command Known not found"));
  EXPECT_EQ(bridge.call(R"({"kind":"command","command":"known","args":[]})"),
            refused("The command arguments must be an object."));
  EXPECT_EQ(bridge.call(R"({"kind":"command"})"), refused("The launcher received a malformed call."));

  PageBridge without_handler({}, {}, nullptr);
  const Answers answers;
  without_handler.handle(bridge.host, PageCaller{"main", "rozavudi://localhost/", true},
                         R"({"kind":"command","command":"known"})", answers.reply());
  EXPECT_EQ(answers.only(), refused("command known not found"));
}

TEST(PageBridge, PluginCallsNeedTheWindowsGrant) {
  Bridge bridge;
  struct Row {
    std::string window;
    std::string plugin, command;
    Answer answer;
  };
  const Row rows[] = {
      {"main", "updater", "check", resolved(Json{{"command", "check"}, {"args", {{"n", 1}}}, {"window", "main"}})},
      {"settings", "updater", "check", refused("plugin:updater|check is not allowed in this window")},
      {"main", "updater", "download", refused("plugin:updater|download is not allowed in this window")},
      {"main", "shell", "open", refused("plugin:shell|open is not allowed in this window")},
      // Granted, but the plugin does not know the command, or there is no such plugin.
      {"main", "updater", "install", refused("command plugin:updater:install not found")},
      {"main", "nothing", "here", refused("plugin nothing not found")},
  };
  for (const Row& row : rows) {
    const Json message{{"kind", "plugin"}, {"plugin", row.plugin}, {"command", row.command}, {"args", {{"n", 1}}}};
    EXPECT_EQ(bridge.call(to_json_text(message), row.window), row.answer) << row.window << " " << row.command;
  }
  // A grant is for plugin calls only: a command of that name is the handler's.
  EXPECT_EQ(bridge.call(R"({"kind":"command","command":"updater:check"})"), refused("command updater:check not found"));
}

TEST(PageBridge, SetsUpEachPluginOnce) {
  Bridge bridge;
  bridge.bridge->setup_plugins(bridge.host, AppContext{});
  EXPECT_EQ(bridge.updater->setups, 1);
}

}  // namespace
