#include "library/play/game_watch.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/detached_thread.hpp"
#include "core/process.hpp"
#include "library/play/activity.hpp"
#include "library/play/activity_key.hpp"

namespace library {

void watch_process(desktop::Host& app, std::string_view product_id, pid_t process) {
  std::string key = activity_key(product_id);
  const auto state = app.state().get<Activity>();
  if (state) state->start(key);
  // The ledger is held weakly, as by the flush thread; the child is reaped either way.
  auto started = core::start_detached_thread([weak = std::weak_ptr<Activity>(state), key = std::move(key), process] {
    (void)core::wait_for_process(process);
    if (const auto kept = weak.lock()) kept->finish(key);
  });
  // A game whose end is never noticed would count as played for ever: better to end here.
  if (!started) {
    std::fprintf(stderr, "failed to spawn the game watch thread: %s\n", started.error().c_str());
    std::abort();
  }
}

}  // namespace library
