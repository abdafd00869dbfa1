#include "app/setup_app.h"

#include "app/sync_clock.h"

namespace pomizell::app {

Status setup_app(shell::App& app) {
  start_sync_clock(app);
  return {};
}

}  // namespace pomizell::app
