// The launcher, built from its own libraries, with one command more: `progress_burst`, which emits
// `install-progress` from a run-time worker through the same Host::emit that the install pipeline
// calls after every piece it reads, at a steady rate. The pipeline reports once per 512 KiB piece,
// so 1,000 events a second would take a 512 MB/s download: the benchmark asks for its burst here.
//
//   progress_burst_host --burst-product=ID [--burst-rate=PER_SECOND] [--burst-seconds=S]
//
// The payloads are those of progress_burst.hpp. The reply comes after the last payload:
// { emitted, seconds, behindMs } (the worst lag behind the schedule).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_context.hpp"
#include "app/hooks.hpp"
#include "commands/dispatcher.hpp"
#include "core/http/global_init.hpp"
#include "desktop/application.hpp"
#include "desktop/plugins/process/launch_command.hpp"
#include "progress_burst.hpp"

using namespace core;
using namespace desktop;
using namespace commands;
using namespace app;

namespace {

struct BurstSettings {
  std::string product_id;
  double per_second = 1000;
  double seconds = 5;
};

BurstSettings read_settings(std::span<const char* const> arguments) {
  BurstSettings settings;
  for (const char* argument : arguments) {
    const std::string_view text(argument);
    const auto value = [&](std::string_view flag) -> const char* {
      return text.starts_with(flag) ? argument + flag.size() : nullptr;
    };
    if (const char* v = value("--burst-product=")) settings.product_id = v;
    if (const char* v = value("--burst-rate=")) settings.per_second = std::atof(v);
    if (const char* v = value("--burst-seconds=")) settings.seconds = std::atof(v);
  }
  return settings;
}

void run_burst(const AppHandle& app, const BurstSettings& settings, Reply reply) {
  using Clock = std::chrono::steady_clock;
  const auto count = static_cast<std::uint64_t>(settings.per_second * settings.seconds);
  const auto period = std::chrono::duration<double>(1.0 / settings.per_second);
  const std::uint64_t total = progress_burst::total(count);
  const auto start = Clock::now();
  double behind_ms = 0;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(i - 1));
    std::this_thread::sleep_until(due);
    behind_ms = std::max(behind_ms, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    app->emit("install-progress", Json{{"productId", settings.product_id},
                                       {"downloaded", progress_burst::downloaded(i)},
                                       {"total", total}});
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  reply.resolve(Json{{"emitted", count}, {"seconds", took}, {"behindMs", behind_ms}});
}

}  // namespace

int main(int argc, char** argv) {
  if (!http::init_http()) return 101;
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  const BurstSettings settings = read_settings(arguments);
  if (settings.product_id.empty() || !(settings.per_second > 0) || !(settings.seconds > 0)) return 2;
  const auto launch = capture_launch_command(arguments);
  Builder builder;
  for (auto& plugin :
       launcher_plugins(launch ? std::optional(launch->executable) : std::nullopt, std::make_shared<RestartRequest>()))
    builder.plugin(std::move(plugin));
  builder.setup(setup_launcher);
  builder.invoke_handler([settings](CommandCall& call) {
    if (call.name != "progress_burst") return dispatch_command(call);
    call.app->runtime().spawn([app = call.app, settings, reply = std::move(call.reply)]() mutable {
      run_burst(app, settings, std::move(reply));
    });
    return true;
  });

  auto application = builder.build(build_app_context());
  if (!application) return 101;
  return application->run(on_run_event);
}
