/*
 * Runs the self-update without a window: it checks, downloads and installs through the configured
 * updater, printing each step as a line on standard output. TRY returns the first failure, which
 * run_headless_update prints on standard error before it asks the app to exit.
 */
#include "app/headless_update.hpp"

#include <cstdio>
#include <string>

#include "desktop/plugins/updater/updater.hpp"

namespace app {

namespace {

// One call per line: the stream's lock keeps it whole next to other threads' lines.
void print_line(std::FILE* stream, const std::string& text) {
  // The newline is joined first, so the text and its end go out in one fputs call. The flush lets
  // a reader on a pipe see each line at once.
  const std::string line = text + "\n";
  std::fputs(line.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

core::Result<void> headless_update(const desktop::AppHandle& app) {
  const desktop::Updater updater = TRY(desktop::configured_updater(*app));
  const std::optional<desktop::Update> update = TRY(updater.check());
  if (!update) {
    print_line(stdout, "update-none");
    return {};
  }
  const std::string version = desktop::to_text(update->version);
  print_line(stdout, "update-available " + version);
  const desktop::DownloadObserver observer{
      .chunk =
          [](std::size_t chunk, std::optional<std::uint64_t> total) {
            std::string line = "update-progress " + std::to_string(chunk);
            // A chunk of 4096 with a total of 10000 prints "update-progress 4096/10000". With no
            // known total, it prints "update-progress 4096".
            if (total) line += "/" + std::to_string(*total);
            print_line(stdout, line);
          },
      .finished = [] { print_line(stdout, "update-download-finished"); },
  };
  core::TemporariesInUse& in_use = app->runtime().temporaries();
  const desktop::DownloadedPackage package = TRY(updater.download(*update, observer, in_use));
  TRY_VOID(updater.install(*update, package, in_use));
  print_line(stdout, "update-installed " + version);
  return {};
}

void run_headless_update(const desktop::AppHandle& app) {
  if (const auto done = headless_update(app); !done) print_line(stderr, "update-error " + done.error());
  app->request_exit(0);
}

}  // namespace app
