// What the test hosts register as the launcher does: its plugins, its setup hook and its command
// dispatcher, built from the launcher's own libraries. Each host adds what it varies.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "app/hooks.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/application.hpp"
#include "desktop/plugins/process/launch_command.hpp"

inline desktop::Builder launcher_builder(int argc, char** argv) {
  const auto launch =
      desktop::capture_launch_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  desktop::Builder builder;
  for (auto& plugin : app::launcher_plugins(launch ? std::optional(launch->executable) : std::nullopt,
                                            std::make_shared<desktop::RestartRequest>()))
    builder.plugin(std::move(plugin));
  builder.setup(app::setup_launcher);
  builder.invoke_handler(commands::dispatch_command);
  return builder;
}

// Ends a host as the launcher's own main ends: detached workers may still be inside a request,
// and the exit handlers (OpenSSL's clean-up among them) would free what they use under them.
[[noreturn]] inline void end_as_the_launcher_does(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}
