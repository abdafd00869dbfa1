// What the host registers with the shell before the event loop starts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/shell.h"

namespace pomizell::shell {

class PageCalls;

// Adds the page calls of facilities that the host builds itself, on no backend, to the shell's
// page-call table. Runs once on the UI thread, when the table is built, before the event loop.
using PageCallsHook = std::function<void(App&, const config::AppContext&, PageCalls&)>;
// Runs on the UI thread once the event loop has ended, while every window still exists: the last
// work of an orderly quit, whoever asked for it (the tray's quit item, the desktop's signals).
using QuitHook = std::function<void(App&)>;

// The shell facilities the host can switch on, each with its defaults. The commands of process
// restart and the updater are built by the host itself and added through on_page_calls.
enum class Facility {
  kNotifications,
  kProcessRestart,
  kUpdater,
  kUrlOpener,
  kAutostart,
  kSecretStore,
};

class AppBuilder {
 public:
  virtual ~AppBuilder() = default;

  template <class T>
  void manage(std::shared_ptr<T> value, std::string name) {
    state().manage<T>(std::move(value), std::move(name));
  }
  virtual ManagedState& state() = 0;
  virtual void add_facility(Facility facility) = 0;
  virtual void on_invoke(InvokeHandler handler) = 0;
  virtual void on_setup(SetupHook hook) = 0;
  virtual void on_window_event(WindowEventHook hook) = 0;
  virtual void on_page_calls(PageCallsHook hook) = 0;
  virtual void on_quit(QuitHook hook) = 0;

  // Builds the application from the context and runs its event loop on this thread until the
  // application exits; answers the exit code, or the shell's text when it cannot be built.
  virtual Result<int> run(config::AppContext context) = 0;
};

}  // namespace pomizell::shell
