/*
 * Drives dispatch_command directly, with a Reply that fills a promise. It checks which names the
 * dispatcher claims, the answers of its two own commands, and how the Arguments reader turns JSON
 * values into typed results or into messages that name the key and the command. The dispatch
 * helper waits up to ten seconds for the reply, so a handled call that never answers shows up as
 * an empty answer instead of a hang.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>

#include "commands/arguments.hpp"
#include "core/target_system.hpp"
#include "support/fake_host.hpp"

using namespace core;
using namespace desktop;
using namespace commands;

namespace {

// The ok flag and payload text that a Reply was called with.
struct Answer {
  bool ok = false;
  std::string payload;
};

// Dispatches one call and waits for its answer (sync or async).
struct Dispatched {
  // handled is what dispatch_command returned; answer stays empty when the call was not handled or
  // when no reply came within the wait.
  bool handled = false;
  std::optional<Answer> answer;
};

Dispatched dispatch(const std::shared_ptr<FakeHost>& host, std::string name, Json args, std::string window = "main") {
  // The Reply closure holds the promise through a shared pointer, so it stays alive even if the
  // reply comes after this frame returns. A second reply to the same call would make set_value
  // throw std::future_error.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  CommandCall call{host, std::move(name), std::move(args), std::move(window),
                   Reply([promise](bool ok, std::string payload) { promise->set_value({ok, std::move(payload)}); })};
  Dispatched result;
  // Only a handled call is waited on; an unhandled name returns at once with no answer.
  result.handled = dispatch_command(call);
  if (result.handled && future.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
    result.answer = future.get();
  return result;
}

TEST(Dispatcher, LeavesUnknownNamesToTheFramework) {
  auto host = make_fake_host();
  // Names must match exactly. Different case, a trailing space, the empty name and a name one
  // letter short all fall through to the framework.
  for (const char* name : {"Playtime", "playtime ", "", "launcher_capabilitie", "nonsense"})
    EXPECT_FALSE(dispatch(host, name, Json::object()).handled) << name;
}

TEST(Dispatcher, AnswersItsOwnTwoCommands) {
  auto host = make_fake_host();
  // Unknown argument keys are ignored by launcher_capabilities.
  const auto capabilities = dispatch(host, "launcher_capabilities", Json{{"ignored", 1}});
  ASSERT_TRUE(capabilities.answer);
  EXPECT_TRUE(capabilities.answer->ok);
  // The folder actions this build's system supports (none under the macOS rules).
  EXPECT_EQ(capabilities.answer->payload, build_target_system == TargetSystem::linux
                                              ? R"(["install_details","open_install_folder","set_install_root"])"
                                              : "[]");

  // Detection finds nothing for this product on the fake host and answers JSON null; a missing
  // productId fails while the arguments are read.
  const auto detected = dispatch(host, "detect_desktop_app", Json{{"productId", "qhr"}});
  ASSERT_TRUE(detected.answer);
  EXPECT_TRUE(detected.answer->ok);
  EXPECT_EQ(detected.answer->payload, "null");

  const auto missing = dispatch(host, "detect_desktop_app", Json::object());
  ASSERT_TRUE(missing.answer);
  EXPECT_FALSE(missing.answer->ok);
  EXPECT_EQ(missing.answer->payload,
            "invalid args `productId` for command `detect_desktop_app`: command detect_desktop_app missing "
            "required key productId");
}

TEST(Arguments, ReadTheirTypesAndNameKeyAndCommandOnError) {
  // Parsing the text makes 5, 256 and 255 unsigned integers and -1 a signed one, so the rows below
  // cover both kinds of integer for optional_u8.
  const Json args = Json::parse(R"({"s":"x","n":5,"nul":null,"big":256,"neg":-1,"frac":2.5,"u":255,"obj":{}})");
  const Arguments read("demo", args);
  EXPECT_EQ(read.text("s").value(), "x");
  EXPECT_EQ(read.text("n").error(), "invalid args `n` for command `demo`: invalid type: integer `5`, expected a string");
  // For text, null counts as a missing key, while optional_text treats null and absence alike as
  // no value.
  EXPECT_EQ(read.text("nul").error(), "invalid args `nul` for command `demo`: command demo missing required key nul");
  EXPECT_EQ(read.optional_text("absent").value(), std::nullopt);
  EXPECT_EQ(read.optional_text("nul").value(), std::nullopt);
  EXPECT_EQ(read.optional_text("s").value(), "x");
  // A present value of the wrong type is still an error, even for an optional reader.
  EXPECT_FALSE(read.optional_text("obj"));
  EXPECT_EQ(Arguments("demo", Json{{"limit", 3}}).optional_u8("limit").value(), 3);  // a signed integer in code
  const Json flag_args = Json::parse(R"({"yes":true,"no":false,"nul":null,"one":1})");
  const Arguments flags("demo", flag_args);
  EXPECT_EQ(flags.optional_bool("yes").value(), true);
  EXPECT_EQ(flags.optional_bool("no").value(), false);
  EXPECT_EQ(flags.optional_bool("nul").value(), std::nullopt);
  EXPECT_EQ(flags.optional_bool("absent").value(), std::nullopt);
  // optional_bool accepts only true and false, so the integer 1 is not read as true.
  EXPECT_EQ(flags.optional_bool("one").error(),
            "invalid args `one` for command `demo`: invalid type: integer `1`, expected a boolean");

  struct Row {
    const char* key;
    bool accepted;
    std::optional<std::uint8_t> value;
    const char* reason;
  };
  // Each row names a key of args, whether optional_u8 accepts it, the value on success, and the
  // reason that follows the shared prefix on failure.
  const Row rows[] = {
      {"u", true, 255, ""},
      {"absent", true, std::nullopt, ""},
      {"nul", true, std::nullopt, ""},
      {"big", false, {}, "invalid value: integer `256`, expected u8"},
      {"neg", false, {}, "invalid value: integer `-1`, expected u8"},
      {"frac", false, {}, "invalid type: floating point `2.5`, expected u8"},
      {"s", false, {}, "invalid type: string \"x\", expected u8"},
  };
  for (const Row& row : rows) {
    const auto outcome = read.optional_u8(row.key);
    ASSERT_EQ(outcome.has_value(), row.accepted) << row.key;
    if (row.accepted) EXPECT_EQ(*outcome, row.value) << row.key;
    else EXPECT_EQ(outcome.error(), std::string("invalid args `") + row.key + "` for command `demo`: " + row.reason);
  }
}

}  // namespace
