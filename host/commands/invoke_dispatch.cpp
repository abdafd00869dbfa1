#include "commands/invoke_dispatch.h"

#include <array>

#include <asio/post.hpp>

#include "commands/link_commands.h"
#include "commands/window_commands.h"
#include "notifications/desktop_notification.h"
#include "relay/http_relay.h"
#include "relay/http_request_reader.h"
#include "relay/http_state.h"
#include "shell/arguments.h"
#include "shell/shell_texts.h"
#include "storage/web_storage_check.h"
#include "windows/reply_window.h"
#include "windows/sticky_note_window.h"
#include "windows/window_opacity.h"

namespace pomizell::commands {
namespace {

using shell::Invocation;
using shell::Json;
using shell::read_argument;
using shell::read_optional_argument;

void answer(Invocation& call, const Status& status) {
  if (status) {
    call.responder->resolve(nullptr);
  } else {
    call.responder->reject(status.error());
  }
}

// The calling window, a hidden input the shell supplies.
Result<shell::WindowPtr> calling_window(const Invocation& call) {
  if (!call.window) {
    return fail(shell::argument_error_text(call.command, "window", "호출한 창을 찾지 못했어요."));
  }
  return call.window;
}

// `send_desktop_notification`: `app`, then the title, the body and the alert id.
void send_desktop_notification(shell::App& app, Invocation& call) {
  auto title = read_argument<std::string>(call.args, call.command, "title");
  if (!title) return call.responder->reject(title.error());
  auto body = read_argument<std::string>(call.args, call.command, "body");
  if (!body) return call.responder->reject(body.error());
  auto alert_id = read_argument<std::string>(call.args, call.command, "alertId");
  if (!alert_id) return call.responder->reject(alert_id.error());
  notifications::send_desktop_notification(
      app, app.state().try_get<shell::NotificationServer>(),
      {std::move(*title), std::move(*body), std::move(*alert_id)}, call.responder);
}

// Runs the body on the calling window; without one the call fails with the argument error.
template <class Body>
void with_calling_window(Invocation& call, Body&& body) {
  auto window = calling_window(call);
  if (!window) return call.responder->reject(window.error());
  body(**window);
}

void native_notification_available(shell::App&, Invocation& call) { call.responder->resolve(true); }

void show_when_ready(shell::App&, Invocation& call) {
  with_calling_window(
      call, [&](shell::Window& window) { answer(call, show_current_window_when_ready(window)); });
}

void close_current(shell::App& app, Invocation& call) {
  with_calling_window(
      call, [&](shell::Window& window) { answer(call, close_current_window(app, window)); });
}

// `set_window_opacity`: `window`, `opacity`, then `opacityStyles`.
void set_opacity(shell::App& app, Invocation& call) {
  with_calling_window(call, [&](shell::Window& window) {
    auto opacity = read_argument<double>(call.args, call.command, "opacity");
    if (!opacity) return call.responder->reject(opacity.error());
    auto* styles = app.state().try_get<windows::WindowOpacityStyles>();
    if (!styles) return call.responder->reject(shell::missing_state_text("opacityStyles"));
    shell::LayeredWindow* layered = window.layered();
    if (!layered) return call.responder->reject(windows::kOpacityChangeFailedText);
    answer(call, windows::set_window_opacity(*layered, *styles, *opacity));
  });
}

void set_always_on_top(shell::App& app, Invocation& call) {
  with_calling_window(call, [&](shell::Window& window) {
    auto enabled = read_argument<bool>(call.args, call.command, "enabled");
    if (!enabled) return call.responder->reject(enabled.error());
    // Answered once the save is written, on the layout writer thread.
    set_current_window_always_on_top(app, window, *enabled,
                                     [responder = call.responder](const Status& saved) {
                                       if (saved) return responder->resolve(nullptr);
                                       responder->reject(saved.error());
                                     });
  });
}

void open_link(shell::App& app, Invocation& call) {
  auto url = read_argument<std::string>(call.args, call.command, "url");
  if (!url) return call.responder->reject(url.error());
  answer(call, open_external_url(app, *url));
}

void open_game(shell::App& app, Invocation& call) { answer(call, open_game_page(app)); }

// `http_request`: the shared client, then the request record; the relay thread answers.
void relay_http_request(shell::App& app, Invocation& call) {
  auto* state = app.state().try_get<relay::HttpState>();
  if (!state) return call.responder->reject(shell::missing_state_text("HttpState"));
  auto raw = read_argument<Json>(call.args, call.command, "request");
  if (!raw) return call.responder->reject(raw.error());
  auto request = relay::read_http_request_value(*raw);
  if (!request) {
    return call.responder->reject(
        shell::argument_error_text(call.command, "request", request.error()));
  }
  relay::start_http_request(*state, *request,
                            [responder = call.responder](relay::HttpAnswer response) {
                              if (!response) return responder->reject(response.error());
                              responder->resolve_ordered(*response);
                            });
}

// `open_reply_window`, on the blocking pool: `app` (the task's own), then the code.
void open_reply_window(shell::App& app, Invocation& call) {
  auto code = read_argument<std::string>(call.args, call.command, "accessCode");
  if (!code) return call.responder->reject(code.error());
  answer(call, windows::open_reply_window(app, *code));
}

// `open_sticky_note`, on the blocking pool: `app`, then the note id, x, y and the pin.
void open_sticky_note(shell::App& app, Invocation& call) {
  auto note_id = read_argument<std::string>(call.args, call.command, "noteId");
  if (!note_id) return call.responder->reject(note_id.error());
  auto x = read_optional_argument<double>(call.args, call.command, "x");
  if (!x) return call.responder->reject(x.error());
  auto y = read_optional_argument<double>(call.args, call.command, "y");
  if (!y) return call.responder->reject(y.error());
  auto always_on_top = read_argument<bool>(call.args, call.command, "alwaysOnTop");
  if (!always_on_top) return call.responder->reject(always_on_top.error());
  answer(call, windows::open_sticky_note(app, *note_id, *x, *y, *always_on_top));
}

// `check_web_storage`, on the blocking pool (the look flushes a file): {state, firstState} of the
// web storage folder, now and at the run's first check, each "ok", "full", "read-only" or
// "unwritable". It reads no arguments.
void check_web_storage(shell::App& app, Invocation& call) {
  const storage::StorageState state = storage::check_web_storage(app);
  const storage::StorageState first = storage::run_first_storage_state().keep(state);
  call.responder->resolve({{"state", storage::storage_state_name(state)},
                           {"firstState", storage::storage_state_name(first)}});
}

// The commands: each name once, where it runs and its handler.
constexpr std::array<HostCommand, 13> kHostCommands = {{
    {"http_request", RunsOn::kRelayThread, relay_http_request},
    {"native_notification_available", RunsOn::kUiThread, native_notification_available},
    {"send_desktop_notification", RunsOn::kUiThread, send_desktop_notification},
    {"set_window_opacity", RunsOn::kUiThread, set_opacity},
    {"set_current_window_always_on_top", RunsOn::kUiThread, set_always_on_top},
    {"open_external_url", RunsOn::kUiThread, open_link},
    {"open_link_window", RunsOn::kUiThread, open_link},
    {"open_game_window", RunsOn::kUiThread, open_game},
    {"open_reply_window", RunsOn::kBlockingPool, open_reply_window},
    {"open_sticky_note", RunsOn::kBlockingPool, open_sticky_note},
    {"show_current_window_when_ready", RunsOn::kUiThread, show_when_ready},
    {"close_current_window", RunsOn::kUiThread, close_current},
    {"check_web_storage", RunsOn::kBlockingPool, check_web_storage},
}};

constexpr const char* kTaskFailedText = "명령을 처리하다 멈췄어요.";

// Runs the handler; an exception becomes the call's failure instead of leaving the thread.
void run_guarded(const HostCommand& command, shell::App& app, Invocation& call) {
  try {
    command.run(app, call);
  } catch (const std::exception&) {
    call.responder->reject(kTaskFailedText);
  }
}

}  // namespace

const HostCommand* find_host_command(std::string_view name) {
  for (const HostCommand& command : kHostCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool is_host_command(std::string_view name) { return find_host_command(name) != nullptr; }

bool invoke_dispatch(shell::App& app, TaskPools& pools, Invocation& call) {
  const HostCommand* command = find_host_command(call.command);
  if (!command) return false;
  if (command->runs_on != RunsOn::kBlockingPool) {
    run_guarded(*command, app, call);
    return true;
  }
  // The task owns the call; the responder answers from whichever thread the task ends on.
  asio::post(pools.blocking, [command, &app, call = std::move(call)]() mutable {
    run_guarded(*command, app, call);
  });
  return true;
}

}  // namespace pomizell::commands
