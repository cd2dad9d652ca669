// The launcher in smoke mode whose main window asks for a page that the embedded table does not
// hold, so that its load fails, built from the launcher's own libraries (plugins, hooks, context,
// command dispatcher, framework). WebKit ends the failed load, then shows its error page as a
// load of its own; once both have ended, this program runs the smoke timer's report at once, as
// the 90-second limit would. A smoke hook that took either for a loaded page ends it first.
#include <chrono>

#include "app/app_context.hpp"
#include "app/run_modes.hpp"
#include "core/http/global_init.hpp"
#include "launcher_builder.hpp"

using namespace core;
using namespace desktop;
using namespace app;

int main(int argc, char** argv) {
  if (!http::init_http()) return 101;
  Builder builder = launcher_builder(argc, argv);
  builder.on_page_load([report = report_smoke_loaded(), ended = 0](const AppHandle& app,
                                                                    const PageLoadEvent& event) mutable {
    report(app, event);
    if (event.window_label == "main" && event.kind != PageLoadEvent::Kind::started && ++ended == 2)
      enforce_smoke_timeout(std::chrono::nanoseconds(0));
  });

  AppContext context = build_app_context();
  context.windows.front().url = "missing.html";
  auto application = builder.build(std::move(context));
  if (!application) return 101;
  end_as_the_launcher_does(application->run(on_run_event));
}
