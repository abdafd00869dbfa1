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
#include "windows/reply_window.h"
#include "windows/sticky_note_window.h"
#include "windows/window_opacity.h"

namespace pomizell::commands {
namespace {

using shell::Invocation;
using shell::Json;
using shell::read_argument;
using shell::read_optional_argument;

constexpr std::array<std::string_view, 12> kCommands = {
    "http_request",
    "native_notification_available",
    "send_desktop_notification",
    "set_window_opacity",
    "set_current_window_always_on_top",
    "open_external_url",
    "open_link_window",
    "open_game_window",
    "open_reply_window",
    "open_sticky_note",
    "show_current_window_when_ready",
    "close_current_window",
};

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

void dispatch_sync(shell::App& app, Invocation& call) {
  const std::string& name = call.command;
  if (name == "native_notification_available") return call.responder->resolve(true);
  if (name == "show_current_window_when_ready") {
    auto window = calling_window(call);
    if (!window) return call.responder->reject(window.error());
    return answer(call, show_current_window_when_ready(**window));
  }
  if (name == "close_current_window") {
    auto window = calling_window(call);
    if (!window) return call.responder->reject(window.error());
    return answer(call, close_current_window(app, **window));
  }
  if (name == "send_desktop_notification") return send_desktop_notification(app, call);
  if (name == "set_window_opacity") {
    auto window = calling_window(call);
    if (!window) return call.responder->reject(window.error());
    auto opacity = read_argument<double>(call.args, name, "opacity");
    if (!opacity) return call.responder->reject(opacity.error());
    auto* styles = app.state().try_get<windows::WindowOpacityStyles>();
    if (!styles) return call.responder->reject(shell::missing_state_text("opacityStyles"));
    shell::LayeredWindow* layered = (*window)->layered();
    if (!layered) return call.responder->reject(windows::kOpacityChangeFailedText);
    return answer(call, windows::set_window_opacity(*layered, *styles, *opacity));
  }
  if (name == "set_current_window_always_on_top") {
    auto window = calling_window(call);
    if (!window) return call.responder->reject(window.error());
    auto enabled = read_argument<bool>(call.args, name, "enabled");
    if (!enabled) return call.responder->reject(enabled.error());
    return answer(call, set_current_window_always_on_top(app, **window, *enabled));
  }
  if (name == "open_external_url" || name == "open_link_window") {
    auto url = read_argument<std::string>(call.args, name, "url");
    if (!url) return call.responder->reject(url.error());
    return answer(call, open_external_url(app, *url));
  }
  if (name == "open_game_window") return answer(call, open_game_page(app));
}

// `http_request`, on a worker: the shared client, then the request record.
void relay_http_request(shell::App& app, Invocation& call) {
  auto* state = app.state().try_get<relay::HttpState>();
  if (!state) return call.responder->reject(shell::missing_state_text("HttpState"));
  auto raw = read_argument<Json>(call.args, call.command, "request");
  if (!raw) return call.responder->reject(raw.error());
  auto request = relay::read_http_request(raw->dump());
  if (!request) {
    return call.responder->reject(
        shell::argument_error_text(call.command, "request", request.error()));
  }
  auto response = relay::http_request(*state, *request);
  if (!response) return call.responder->reject(response.error());
  call.responder->resolve(Json::parse(*response));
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

void dispatch_async(shell::App& app, TaskPools& pools, Invocation& call) {
  // The task owns the call; the responder answers from whichever thread the task ends on.
  auto task = [&app, call = std::move(call)]() mutable {
    if (call.command == "http_request") return relay_http_request(app, call);
    if (call.command == "open_reply_window") return open_reply_window(app, call);
    open_sticky_note(app, call);
  };
  if (call.command == "http_request") {
    asio::post(pools.workers, std::move(task));
  } else {
    asio::post(pools.blocking, std::move(task));
  }
}

}  // namespace

bool is_host_command(std::string_view name) {
  for (std::string_view command : kCommands) {
    if (command == name) return true;
  }
  return false;
}

bool invoke_dispatch(shell::App& app, TaskPools& pools, Invocation& call) {
  if (!is_host_command(call.command)) return false;
  if (call.command == "http_request" || call.command == "open_reply_window" ||
      call.command == "open_sticky_note") {
    dispatch_async(app, pools, call);
  } else {
    dispatch_sync(app, call);
  }
  return true;
}

}  // namespace pomizell::commands
