/*
 * Looks up, stores and clears one access code per application identifier through libsecret's
 * asynchronous calls. Each call hands a heap-allocated Pending to its callback, which takes
 * ownership, finishes the libsecret call and then resolves or rejects the responder. All three
 * find the item by the same two attributes, the application and a fixed kind, so these must stay
 * alike.
 */
#include "shell/gtk/secret_store.h"

#include <libsecret/secret.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/session_bus.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kReadFailed = "보관함에서 메시지 번호를 읽지 못했어요.";
constexpr const char* kWriteFailed = "보관함에 메시지 번호를 저장하지 못했어요.";
constexpr const char* kClearFailed = "보관함에서 메시지 번호를 지우지 못했어요.";
constexpr const char* kInvalidCode = "메시지 번호는 숫자 여섯 자리까지예요.";

// libsecret speaks on GLib's shared session-bus connection, which it would otherwise make with
// exit-on-close on; made here first, the bus going away ends nothing.
void share_session_bus() { (void)session_bus(); }

// With SECRET_SCHEMA_NONE the schema's name takes part in matching, so codes stored under one name
// are not found under another. The entry with a null name ends the attribute list.
const SecretSchema* access_code_schema() {
  static const SecretSchema schema = {"example.orilune.pomizell.AccessCode",
                                      SECRET_SCHEMA_NONE,
                                      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

struct Pending {
  std::shared_ptr<Responder> responder;
};

void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  gchar* code = secret_password_lookup_finish(result, &raw);
  GErrorPtr error(raw);
  if (error) return pending->responder->reject(kReadFailed);
  // No code and no error means that the keyring has no such item, which is answered with null, not
  // as a failure.
  if (!code) return pending->responder->resolve(nullptr);
  std::string text(code);
  secret_password_free(code);
  // The stored text is checked again on its way out: 1234567 or 12a is answered with null, like a
  // missing code.
  pending->responder->resolve(is_storable_access_code(text) ? Json(text) : Json(nullptr));
}

void on_store(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  gboolean stored = secret_password_store_finish(result, &raw);
  GErrorPtr error(raw);
  if (!stored || error) return pending->responder->reject(kWriteFailed);
  pending->responder->resolve(nullptr);
}

void on_clear(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  // The result is false when nothing was removed; it is ignored, so clearing a code that does not
  // exist succeeds.
  secret_password_clear_finish(result, &raw);
  GErrorPtr error(raw);
  if (error) return pending->responder->reject(kClearFailed);
  pending->responder->resolve(nullptr);
}

}  // namespace

bool is_storable_access_code(const std::string& code) {
  // The code is text, so leading zeros count: 000123 passes, 0001234 is too long.
  if (code.empty() || code.size() > 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void load_access_code(const std::string& application_identifier,
                      std::shared_ptr<Responder> responder) {
  share_session_bus();
  // The attributes follow as pairs of name and value, and the last null ends the variadic list.
  secret_password_lookup(access_code_schema(), nullptr, on_lookup,
                         new Pending{std::move(responder)}, "application",
                         application_identifier.c_str(), "kind", "access-code", nullptr);
}

void store_access_code(const std::string& application_identifier, const std::string& code,
                       std::shared_ptr<Responder> responder) {
  // An empty code is rejected here as well, before the keyring is asked; removing one takes
  // clear_access_code().
  if (!is_storable_access_code(code)) return responder->reject(kInvalidCode);
  share_session_bus();
  // An item with the same attributes is replaced, so storing 12 and afterwards 123 leaves a single
  // item, 123.
  secret_password_store(access_code_schema(), SECRET_COLLECTION_DEFAULT, "포미젤 메시지 번호",
                        code.c_str(), nullptr, on_store, new Pending{std::move(responder)},
                        "application", application_identifier.c_str(), "kind", "access-code",
                        nullptr);
}

void clear_access_code(const std::string& application_identifier,
                       std::shared_ptr<Responder> responder) {
  share_session_bus();
  secret_password_clear(access_code_schema(), nullptr, on_clear, new Pending{std::move(responder)},
                        "application", application_identifier.c_str(), "kind", "access-code",
                        nullptr);
}

}  // namespace pomizell::shell::gtk
