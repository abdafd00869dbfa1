/*
 * Sends one method call to the notification server without blocking and turns whatever comes back
 * into a ServerReply. The callback and expected type travel through GIO in a heap-allocated
 * CallInFlight, which on_reply takes back and frees. A reply ends with either values or an error
 * set, so callers can test values alone.
 */
#include "shell/gtk/notification_server_call.h"

#include <memory>
#include <utility>

namespace pomizell::shell::gtk {
namespace {

struct CallInFlight {
  std::string reply_type;  // empty: any
  std::function<void(ServerReply)> done;
};

// A reply without values is the empty tuple.
GVariantPtr values_of(GDBusMessage* reply) {
  // The body is borrowed from the message, so a reference is added to let the values outlive it.
  GVariant* body = g_dbus_message_get_body(reply);
  if (body) return GVariantPtr::adopt(g_variant_ref(body));
  return GVariantPtr::sink(g_variant_new_tuple(nullptr, 0));
}

// The sender is filled in before the checks, so an error sent by the server still names who sent
// it.
ServerReply read_reply(GDBusMessage* reply, const std::string& reply_type) {
  ServerReply answer;
  const char* sender = g_dbus_message_get_sender(reply);
  answer.sender = sender ? sender : "";
  GError* raw = nullptr;
  if (g_dbus_message_to_gerror(reply, &raw)) {
    answer.error.reset(raw);
    return answer;
  }
  GVariantPtr values = values_of(reply);
  // The type covers the whole tuple: a reply of "(s)" where "(as)" was asked for becomes an error,
  // so done can unpack the values without checking them again.
  if (!reply_type.empty() &&
      !g_variant_is_of_type(values.get(), G_VARIANT_TYPE(reply_type.c_str()))) {
    answer.error.reset(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT,
                                   "the server answered '%s' where '%s' was asked for",
                                   g_variant_get_type_string(values.get()), reply_type.c_str()));
    return answer;
  }
  answer.values = std::move(values);
  return answer;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CallInFlight> call(static_cast<CallInFlight*>(data));
  GError* raw = nullptr;
  auto reply = GObjectPtr<GDBusMessage>::adopt(
      g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, &raw));
  // No message came back, as on a timeout or cancellation, so the sender stays empty.
  if (!reply) {
    ServerReply failed;
    failed.error.reset(raw);
    return call->done(std::move(failed));
  }
  call->done(read_reply(reply.get(), call->reply_type));
}

}  // namespace

std::string error_text(const GError* error) { return error ? error->message : kNoServerText; }

void call_notification_server(GDBusConnection* bus, GCancellable* cancellable, const char* method,
                              GVariant* parameters, const GVariantType* reply_type, int limit_ms,
                              std::function<void(ServerReply)> done) {
  auto message = GObjectPtr<GDBusMessage>::adopt(g_dbus_message_new_method_call(
      kNotificationServerName, kNotificationServerPath, kNotificationServerInterface, method));
  // The message takes over a floating parameters variant, so the caller does not release it.
  if (parameters) g_dbus_message_set_body(message.get(), parameters);
  // A GVariantType string need not end in a zero byte, hence the explicit length; the copy also
  // lets the caller's type go before the reply arrives.
  auto* call =
      new CallInFlight{reply_type ? std::string(g_variant_type_peek_string(reply_type),
                                                g_variant_type_get_string_length(reply_type))
                                  : std::string(),
                       std::move(done)};
  g_dbus_connection_send_message_with_reply(bus, message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                            limit_ms, nullptr, cancellable, on_reply, call);
}

}  // namespace pomizell::shell::gtk
