#include "shell/gtk/facilities.h"

#include <glib.h>

#include "shell/arguments.h"
#include "shell/gtk/autostart_entry.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/notification_facility.h"
#include "shell/gtk/secret_store.h"

namespace pomizell::shell::gtk {
namespace {

void answer(FacilityCall& call, const Status& status) {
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

void add_autostart_commands(GtkShellApp& app, PageCalls& calls) {
  calls.add("autostart/is_enabled", [&app](FacilityCall& c) {
    answer_value(c, autostart_is_enabled(app.context().config.identity.application_identifier));
  });
  calls.add("autostart/enable", [&app](FacilityCall& c) {
    const auto& identity = app.context().config.identity;
    answer(c, autostart_enable(identity.application_identifier, identity.product_name));
  });
  calls.add("autostart/disable", [&app](FacilityCall& c) {
    answer(c, autostart_disable(app.context().config.identity.application_identifier));
  });
}

void add_process_commands(GtkShellApp& app, PageCalls& calls) {
  calls.add("process/restart", [&app](FacilityCall& c) {
    char* argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
    GError* raw = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw)) {
      GErrorPtr error(raw);
      return c.responder->reject("프로그램을 다시 시작하지 못했어요.");
    }
    c.responder->resolve(nullptr);
    app.exit(0);
  });
}

void add_secret_commands(GtkShellApp& app, PageCalls& calls) {
  auto identifier = [&app] { return app.context().config.identity.application_identifier; };
  calls.add("secret/get_access_code",
            [identifier](FacilityCall& c) { load_access_code(identifier(), c.responder); });
  calls.add("secret/set_access_code", [identifier](FacilityCall& c) {
    auto code = read_argument<std::string>(c.args, "shell:secret/set_access_code", "code");
    if (!code) return c.responder->reject(code.error());
    store_access_code(identifier(), *code, c.responder);
  });
  calls.add("secret/clear_access_code",
            [identifier](FacilityCall& c) { clear_access_code(identifier(), c.responder); });
}

}  // namespace

void add_desktop_facilities(GtkShellApp& app, PageCalls& calls) {
  if (app.has_facility(Facility::kNotifications)) {
    add_notification_facility(app, [&calls](const std::string& command, FacilityHandler handler) {
      calls.add(command, std::move(handler));
    });
  }
  if (app.has_facility(Facility::kAutostart)) add_autostart_commands(app, calls);
  if (app.has_facility(Facility::kProcessRestart)) add_process_commands(app, calls);
  if (app.has_facility(Facility::kSecretStore)) add_secret_commands(app, calls);
}

}  // namespace pomizell::shell::gtk
