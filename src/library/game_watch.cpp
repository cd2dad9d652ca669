#include "library/game_watch.hpp"

#include "core/process.hpp"
#include "library/activity.hpp"
#include "library/activity_key.hpp"
#include "library/detached_thread.hpp"

namespace activity {

void watch_process(Host& app, std::string_view product_id, pid_t process) {
  std::string key = activity_key(product_id);
  const auto state = app.state().get<Activity>();
  if (state) state->start(key);
  // The ledger is held weakly, as by the flush thread; the child is reaped either way.
  start_detached_or_abort(
      [weak = std::weak_ptr<Activity>(state), key = std::move(key), process] {
        (void)wait_for_process(process);
        if (const auto kept = weak.lock()) kept->finish(key);
      },
      "game watch");
}

}  // namespace activity
