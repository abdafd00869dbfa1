#include "app/run.h"

#include "app/setup_app.h"
#include "app/update_facilities.h"
#include "commands/invoke_dispatch.h"
#include "common/named_thread.h"
#include "common/startup_trace.h"
#include "layout/window_layout_debouncer.h"
#include "layout/window_layout_events.h"
#include "layout/window_layout_file.h"
#include "relay/http_state.h"
#include "update/self_check.h"
#include "windows/window_opacity_styles.h"

namespace pomizell::app {
namespace {

class FatalStop {
 public:
  explicit FatalStop(const RunDependencies& dependencies)
      : errors_(dependencies.errors), show_(dependencies.show_fatal) {}

  int operator()(const std::string& message) const {
    std::fprintf(errors_, "%s\n", message.c_str());
    std::fflush(errors_);
    if (show_) show_(message);
    return kFatalExitCode;
  }

 private:
  std::FILE* errors_;
  std::function<void(const std::string&)> show_;
};

// After the loop: waits for the UI thread already fail at once (the shell has closed it), relay
// calls in flight end with their failure texts, and the pool takes no new task before it is
// joined, so nothing holds the process back.
void stop_background_work(relay::HttpState& http, commands::TaskPools& pools) {
  http.stop();
  pools.blocking.stop();
  pools.blocking.join();
}

// Then what the layout savers and the quit itself queued for the layout file is written before the
// process ends. A saver that still reads its window hears at once that the UI thread is gone.
void wait_for_layout_writes(const layout::WindowLayoutDebouncer& debouncer,
                            layout::WindowLayoutIo& io) {
  (void)debouncer.wait_until_no_saver(layout::kLayoutWriteWait);
  (void)io.writes().wait_until_idle(layout::kLayoutWriteWait);
}

}  // namespace

std::vector<std::string_view> arguments_of(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int run_with(RunDependencies dependencies) {
  // Before any display, bus, lock or file: an update asks a new build this to see that it starts.
  if (update::asks_for_self_check(dependencies.arguments)) {
    return update::answer_self_check(dependencies.output);
  }
  std::FILE* errors = dependencies.errors;
  const FatalStop fatal(dependencies);

  startup_trace::mark("run");
  // One instance per user session: a later start hands over before it opens anything.
  shell::InstanceStart instance =
      dependencies.claim_instance ? dependencies.claim_instance() : shell::InstanceStart{};
  if (instance.handed_over) {
    std::fprintf(errors, "Pomizell already runs in this session: handed over to it\n");
    return 0;
  }
  if (!instance.not_handed_over.empty()) return fatal(instance.not_handed_over);
  std::shared_ptr<shell::InstanceClaim> claim = std::move(instance.claim);
  startup_trace::mark("instance claimed");

  // 1. The one HTTP client of the run.
  auto http = dependencies.make_http_state();
  startup_trace::mark("http client built");
  if (!http) return fatal("failed to create http client: " + http.error());

  // 2. The shell's application builder.
  std::unique_ptr<shell::AppBuilder> builder = dependencies.make_builder();

  // 3. Managed state, in this order.
  std::shared_ptr<relay::HttpState> http_state = *http;
  builder->manage<relay::HttpState>(std::move(*http), "HttpState");
  auto layout_savers = std::make_shared<layout::WindowLayoutDebouncer>();
  auto layout_io = std::make_shared<layout::WindowLayoutIo>();
  builder->manage(layout_savers, "WindowLayoutDebouncer");
  builder->manage(layout_io, "WindowLayoutIo");
  builder->manage(std::make_shared<windows::WindowOpacityStyles>(), "WindowOpacityStyles");

  // 4. Facilities, in this order.
  builder->add_facility(shell::Facility::kNotifications);
  builder->add_facility(shell::Facility::kProcessRestart);
  builder->add_facility(shell::Facility::kUpdater);
  builder->add_facility(shell::Facility::kUrlOpener);
  builder->add_facility(shell::Facility::kAutostart);
  builder->add_facility(shell::Facility::kSecretStore);
  // The restart and updater commands need no backend: the host builds them itself.
  auto updates = std::make_shared<UpdateFacilities>();
  builder->on_page_calls(
      [updates](shell::App& app, const config::AppContext& context, shell::PageCalls& calls) {
        updates->add_page_calls(app, context, calls);
      });

  // 5. Hooks: the command dispatcher, the setup hook, the window-event hook.
  auto pools = std::make_shared<commands::TaskPools>();
  builder->on_invoke([pools](shell::App& app, shell::Invocation& call) {
    return commands::invoke_dispatch(app, *pools, call);
  });
  builder->on_setup([claim](shell::App& app) {
    Status set_up = setup_app(app);
    if (set_up && claim) claim->on_handover([&app] { handle_handover(app); });
    return set_up;
  });
  builder->on_window_event(layout::handle_window_event);
  builder->on_quit([claim](shell::App& app) {
    // A later start now waits for this one to end rather than hand over to it.
    if (claim) claim->quitting();
    // A move just before the quit is saved now rather than after its quiet interval.
    layout::save_pending_layouts(app);
  });

  // 6. The application context, built on a thread with a large stack.
  ContextThreadOutcome outcome = build_context_on_thread(
      dependencies.asset_table(), dependencies.build_context, dependencies.context_stack);
  switch (outcome.error) {
    case ContextThreadError::kCannotCreateThread:
      return fatal("unable to create thread with 8MiB stack: " + outcome.reason);
    case ContextThreadError::kBuildFailed:
      return fatal("failed to build the generated application context: " + outcome.reason);
    case ContextThreadError::kNone:
      break;
  }

  startup_trace::mark("context built");

  // 7. and 8. The application and its event loop, until it exits.
  Result<int> exit_code = builder->run(std::move(*outcome.context));
  stop_background_work(*http_state, *pools);
  wait_for_layout_writes(*layout_savers, *layout_io);
  updates->finish();
  // The named threads (the sync clock, sticky-note restores, load watchdogs, layout savers,
  // notification work) end before the application goes, so that none of them can reach it after.
  // One that still waits for something else keeps it for the rest of the process.
  if (!stop_named_threads(kThreadStopLimit)) (void)builder.release();
  if (!exit_code) return fatal("error while running Pomizell: " + exit_code.error());
  return *exit_code;
}

}  // namespace pomizell::app
