// The page-call protocol of every backend: read one raw message {command, args} of a window's page,
// admit it by the window's permission sets and the page's origin at that moment, route it to a
// facility of the shell or to the host's commands, and answer it exactly once. A backend only
// receives the message and sends the answer. Construct and add facilities before the event loop
// starts; handle() runs on the UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "config/permissions.h"
#include "shell/shell.h"

namespace pomizell::shell {

// The texts of a message the protocol cannot read.
inline constexpr std::string_view kMalformedCallText = "명령 형식이 올바르지 않아요.";
inline constexpr std::string_view kTooDeepCallText =
    "명령이 너무 깊이 중첩되어 있어요. 64단계까지만 읽어요.";
inline constexpr std::string_view kForeignPageText =
    "이 페이지에서는 프로그램의 명령을 쓸 수 없어요.";
inline constexpr std::string_view kNotMainFrameText =
    "이 페이지의 틀에서는 프로그램의 명령을 쓸 수 없어요.";

// One admitted call of a shell facility, on the UI thread.
struct FacilityCall {
  Window& window;  // the calling window
  WindowPtr caller;
  const Json& args;
  const config::Admission& admission;
  std::shared_ptr<Responder> responder;
};

using FacilityHandler = std::function<void(FacilityCall&)>;

// Answers a facility call from what its operation gave: null for a plain success, the value of a
// result, or the failure's user-facing text.
inline void answer(FacilityCall& call, const Status& status) {
  if (status) {
    call.responder->resolve(nullptr);
  } else {
    call.responder->reject(status.error());
  }
}

template <class T>
void answer_value(FacilityCall& call, const Result<T>& result) {
  if (result) {
    call.responder->resolve(*result);
  } else {
    call.responder->reject(result.error());
  }
}

// Where one raw message comes from, as the backend saw it when it arrived.
struct PageMessageSource {
  WindowPtr window;
  // The window's main frame shows the embedded page right now.
  bool local_page = false;
  // The key that only the bridge script of the window's main frame holds; every message starts
  // with it. Messages of other frames do not know it.
  std::string_view bridge_key;
};

class PageCalls {
 public:
  // The window, application and event facilities are always there; the URL opener when the host
  // asked for it.
  PageCalls(App& app, const config::AppContext& context, bool url_opener);

  // Adds the facility command "shell:" + `command` (for example "notification/notify").
  void add(const std::string& command, FacilityHandler handler);
  void set_host_commands(InvokeHandler handler) { host_commands_ = std::move(handler); }

  // Reads, admits and routes one raw message; the responder answers it exactly once.
  void handle(const PageMessageSource& source, std::string_view message,
              std::shared_ptr<Responder> responder) const;

  // Opens the URL as the window's page would through the URL opener: admitted by the window's
  // permission sets for the page it shows (`local_page`), and within the opener's scope.
  Status open_url_for_page(const Window& window, bool local_page, const std::string& url) const;

 private:
  void add_window_commands();
  void add_app_commands();
  void add_event_commands();
  void add_opener_commands();

  App& app_;
  const config::AppContext& context_;
  InvokeHandler host_commands_;
  std::map<std::string, FacilityHandler, std::less<>> facilities_;
};

}  // namespace pomizell::shell
