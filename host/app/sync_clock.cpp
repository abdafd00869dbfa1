/*
 * Broadcasts a sync request after each full pause on a named thread, which ends once a pause is
 * cut short.
 */
#include "app/sync_clock.h"

#include "common/named_thread.h"

namespace pomizell::app {

bool start_sync_clock(shell::App& app, std::chrono::milliseconds interval) {
  return spawn_named_thread("pomizell-desktop-sync-clock", [&app, interval] {
    while (pause_named_thread(interval)) app.emit_all("desktop-sync-request", nullptr);
  });
}

}  // namespace pomizell::app
