#include "shell/gtk/facilities.h"

#include <glib.h>

#include "shell/arguments.h"
#include "shell/gtk/autostart_entry.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/notification_facility.h"
#include "shell/gtk/secret_store.h"
#include "update/process_restart.h"
#include "update/update_commands.h"
#include "update/version_order.h"

namespace pomizell::shell::gtk {
namespace {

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

// The executable is taken at start: an install renames a new file over it, and a restart runs
// that file.
using ExecutablePath = std::shared_ptr<const Result<std::filesystem::path>>;

void add_process_commands(GtkShellApp& app, PageCalls& calls, ExecutablePath executable) {
  calls.add("process/restart", [&app, executable](FacilityCall& c) {
    if (!*executable) return c.responder->reject(executable->error());
    if (Status ready = update::check_restartable(**executable); !ready) {
      return c.responder->reject(ready.error());
    }
    c.responder->resolve(nullptr);
    app.restart_in_place(**executable);
  });
}

void add_updater_commands(GtkShellApp& app, PageCalls& calls, const ExecutablePath& executable) {
  const config::AppContext& context = app.context();
  auto settings = update::read_updater_settings(context.config.updater, context.package.version,
                                                *executable ? **executable : "");
  update::CurlTransportOptions options;
  options.user_agent = "PomizellDesktop/" + update::version_text(context.package.version);
  auto commands = std::make_shared<update::UpdateCommands>(std::make_shared<update::Updater>(
      std::move(settings), update::make_curl_transport(std::move(options))));
  calls.add("updater/check", [commands](FacilityCall& c) { commands->check(c.responder); });
  calls.add("updater/download_and_install", [commands](FacilityCall& c) {
    commands->download_and_install(c.args, c.caller, c.responder);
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
  auto executable =
      std::make_shared<const Result<std::filesystem::path>>(update::running_executable());
  if (app.has_facility(Facility::kProcessRestart)) add_process_commands(app, calls, executable);
  if (app.has_facility(Facility::kUpdater)) add_updater_commands(app, calls, executable);
  if (app.has_facility(Facility::kSecretStore)) add_secret_commands(app, calls);
}

}  // namespace pomizell::shell::gtk
