#include "shell/gtk/gtk_responder.h"

#include "shell/gtk/ui_thread.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kDropped = "명령이 답하지 못하고 끝났어요.";

void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GObjectPtr<JSCValue> value =
      GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

GtkResponder::GtkResponder(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(GObjectPtr<JSCContext>::ref(context)) {}

GtkResponder::~GtkResponder() {
  // Nobody answered: the page's promise must still settle.
  answer({{"ok", false}, {"error", kDropped}});
  if (reply_) {
    WebKitScriptMessageReply* reply = reply_;
    if (UiThread::is_current()) {
      webkit_script_message_reply_unref(reply);
    } else {
      UiThread::post([reply] { webkit_script_message_reply_unref(reply); });
    }
  }
}

void GtkResponder::resolve(const Json& value) { answer({{"ok", true}, {"value", value}}); }

void GtkResponder::reject(const std::string& text) { answer({{"ok", false}, {"error", text}}); }

void GtkResponder::answer(Json envelope) {
  if (answered_.exchange(true)) return;
  std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
  GObjectPtr<JSCContext> context = context_;
  auto deliver = [reply, context, text] {
    send(reply, context.get(), text);
    webkit_script_message_reply_unref(reply);
  };
  if (UiThread::is_current()) {
    deliver();
  } else {
    UiThread::post(deliver);
  }
}

}  // namespace pomizell::shell::gtk
