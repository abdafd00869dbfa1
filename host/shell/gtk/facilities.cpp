/*
 * Registers page commands for the desktop facilities the program enabled; a facility not enabled
 * leaves its commands unregistered. Each handler passes its call's responder on to the code that
 * does the work, which answers through it.
 */
#include "shell/gtk/facilities.h"

#include <glib.h>

#include "shell/arguments.h"
#include "shell/gtk/autostart_calls.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/notification_facility.h"
#include "shell/gtk/secret_store.h"

namespace pomizell::shell::gtk {
namespace {

void add_autostart_commands(GtkShellApp& app, PageCalls& calls) {
  const auto& identity = app.context().config.identity;
  // Shared by the three handlers below, whose copies keep it alive after this function returns.
  auto autostart = std::make_shared<AutostartCalls>(
      autostart_work(identity.application_identifier, identity.product_name));
  calls.add("autostart/is_enabled",
            [autostart](FacilityCall& c) { autostart->is_enabled(c.responder); });
  calls.add("autostart/enable", [autostart](FacilityCall& c) { autostart->enable(c.responder); });
  calls.add("autostart/disable", [autostart](FacilityCall& c) { autostart->disable(c.responder); });
}

void add_secret_commands(GtkShellApp& app, PageCalls& calls) {
  // Reads the identifier from the app on each call, so the handlers hold a reference to `app` and
  // must not outlive it.
  auto identifier = [&app] { return app.context().config.identity.application_identifier; };
  calls.add("secret/get_access_code",
            [identifier](FacilityCall& c) { load_access_code(identifier(), c.responder); });
  calls.add("secret/set_access_code", [identifier](FacilityCall& c) {
    auto code = read_argument<std::string>(c.args, "shell:secret/set_access_code", "code");
    // A missing or unreadable code is rejected here, before the store is touched.
    if (!code) return c.responder->reject(code.error());
    store_access_code(identifier(), *code, c.responder);
  });
  calls.add("secret/clear_access_code",
            [identifier](FacilityCall& c) { clear_access_code(identifier(), c.responder); });
}

}  // namespace

void add_desktop_facilities(GtkShellApp& app, PageCalls& calls) {
  if (app.has_facility(Facility::kNotifications)) {
    // Borrows `calls` by reference, so this adder is valid only as long as that object is.
    add_notification_facility(app, [&calls](const std::string& command, FacilityHandler handler) {
      calls.add(command, std::move(handler));
    });
  }
  if (app.has_facility(Facility::kAutostart)) add_autostart_commands(app, calls);
  if (app.has_facility(Facility::kSecretStore)) add_secret_commands(app, calls);
}

}  // namespace pomizell::shell::gtk
