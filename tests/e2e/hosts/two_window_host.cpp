// The launcher with a second window that shows the launcher's own page, built from the
// launcher's own libraries (plugins, context, command dispatcher, framework). Nothing in the
// product opens such a window, yet the framework must refuse plugin calls from any window but
// `main`; this program lets the end-to-end tests ask from one.
#include "app/app_context.hpp"
#include "core/http/global_init.hpp"
#include "launcher_builder.hpp"

using namespace core;
using namespace desktop;
using namespace app;

int main(int argc, char** argv) {
  if (!http::init_http()) return 101;
  Builder builder = launcher_builder(argc, argv);

  AppContext context = build_app_context();
  WindowSpec second = context.windows.front();
  second.label = "second";
  second.url = "index.html?window=second";
  context.windows.push_back(second);
  auto application = builder.build(std::move(context));
  if (!application) return 101;
  end_as_the_launcher_does(application->run(on_run_event));
}
