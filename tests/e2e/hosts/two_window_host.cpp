// The launcher with a second window that shows the launcher's own page, built from the
// launcher's own libraries (plugins, context, command dispatcher, framework). Nothing in the
// product opens such a window, yet the framework must refuse plugin calls from any window but
// `main`; this program lets the end-to-end tests ask from one.
#include <span>

#include "app/app_context.hpp"
#include "app/hooks.hpp"
#include "commands/dispatcher.hpp"
#include "core/http/global_init.hpp"
#include "desktop/application.hpp"
#include "desktop/plugins/process/launch_command.hpp"

int main(int argc, char** argv) {
  if (!http::init_http()) return 101;
  const auto launch = capture_launch_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  Builder builder;
  for (auto& plugin :
       launcher_plugins(launch ? std::optional(launch->executable) : std::nullopt, std::make_shared<RestartRequest>()))
    builder.plugin(std::move(plugin));
  builder.setup(setup_launcher);
  builder.invoke_handler(dispatch_command);

  AppContext context = build_app_context();
  WindowSpec second = context.windows.front();
  second.label = "second";
  second.url = "index.html?window=second";
  context.windows.push_back(second);
  auto application = builder.build(std::move(context));
  if (!application) return 101;
  return application->run(on_run_event);
}
