/*
 * Settles the page's promise for one call. Whichever of resolve, resolve_ordered or reject comes
 * first flips answered_ and goes through deliver to send on the UI thread; later answers are
 * dropped. When none has come, the destructor rejects with kDropped.
 */
#include "shell/gtk/gtk_responder.h"

#include <optional>

#include "shell/gtk/ui_thread.h"
#include "shell/gtk/webkit_ptr.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kDropped = "명령이 답하지 못하고 끝났어요.";

// The page's promise of the call settles with the value, or is rejected with the text.
struct Answer {
  std::optional<std::string> value_json;
  std::string error;
};

void send(WebKitScriptMessageReply* reply, JSCContext* context, const Answer& answer) {
  if (!answer.value_json) {
    webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
    return;
  }
  GObjectPtr<JSCValue> value =
      GObjectPtr<JSCValue>::adopt(jsc_value_new_from_json(context, answer.value_json->c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

template <class JsonType>
std::string serialise(const JsonType& value) {
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // and leave the call unanswered.
  return value.dump(-1, ' ', false, JsonType::error_handler_t::replace);
}

}  // namespace

GtkResponder::GtkResponder(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply), ScriptReplyDeleter()),
      context_(GObjectPtr<JSCContext>::ref(context)) {}

GtkResponder::~GtkResponder() {
  // Nobody answered: the page's promise must still settle.
  reject(kDropped);
  // The last reference may be this one, so it is moved into work that lets go of it on the UI
  // thread.
  if (!UiThread::is_current()) UiThread::post([reply = std::move(reply_)] {});
}

void GtkResponder::resolve(const Json& value) {
  if (!answered_.exchange(true)) deliver(serialise(value), "");
}

void GtkResponder::resolve_ordered(const nlohmann::ordered_json& value) {
  if (!answered_.exchange(true)) deliver(serialise(value), "");
}

void GtkResponder::reject(const std::string& text) {
  if (!answered_.exchange(true)) deliver(std::nullopt, text);
}

void GtkResponder::deliver(std::optional<std::string> value_json, std::string error) {
  // The closure holds its own references and text, because the destructor also comes through here
  // and the responder is gone before posted work runs.
  auto send_now = [reply = reply_, context = context_,
                   answer = Answer{std::move(value_json), std::move(error)}] {
    send(reply.get(), context.get(), answer);
  };
  if (UiThread::is_current()) {
    send_now();
  } else {
    UiThread::post(send_now);
  }
}

}  // namespace pomizell::shell::gtk
