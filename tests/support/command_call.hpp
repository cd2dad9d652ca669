// Calling one command through the dispatcher, as a page does, and waiting for its answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatcher.hpp"
#include "support/fake_host.hpp"

struct CommandAnswer {
  bool ok = false;
  std::string payload;  // the JSON text of the value, or the error text
};

// Nothing when the dispatcher does not handle the name or no answer comes in time.
inline std::optional<CommandAnswer> call_command(const std::shared_ptr<FakeHost>& host, std::string name,
                                                 core::Json args, std::string window = "main",
                                                 std::chrono::seconds timeout = std::chrono::seconds(30)) {
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  desktop::CommandCall call{host, std::move(name), std::move(args), std::move(window),
                            desktop::Reply([promise](bool ok, std::string payload) {
                              promise->set_value({ok, std::move(payload)});
                            })};
  if (!commands::dispatch_command(call)) return std::nullopt;
  if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

// "ok <value>", "error <text>" or "(no answer)", for comparisons that print well.
inline std::string describe_answer(const std::optional<CommandAnswer>& answer) {
  if (!answer) return "(no answer)";
  return (answer->ok ? "ok " : "error ") + answer->payload;
}
