#include "shell/gtk/facilities.h"

#include <glib.h>

#include "shell/arguments.h"
#include "shell/gtk/autostart_entry.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/notification_facility.h"
#include "shell/gtk/secret_store.h"
#include "shell/shell_texts.h"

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

}  // namespace

Facilities::Facilities(GtkShellApp& app) : app_(app) {
  add_window_commands();
  add_app_commands();
  add_event_commands();
  if (app_.has_facility(Facility::kNotifications)) {
    add_notification_facility(app_,
                              [this](const std::string& c, Handler h) { add(c, std::move(h)); });
  }
  if (app_.has_facility(Facility::kUrlOpener)) add_opener_commands();
  if (app_.has_facility(Facility::kAutostart)) add_autostart_commands();
  if (app_.has_facility(Facility::kProcessRestart)) add_process_commands();
  if (app_.has_facility(Facility::kSecretStore)) add_secret_commands();
}

void Facilities::add(const std::string& command, Handler handler) {
  handlers_["shell:" + command] = std::move(handler);
}

bool Facilities::dispatch(const std::string& command, FacilityCall call) {
  auto it = handlers_.find(command);
  if (it == handlers_.end()) return false;
  it->second(call);
  return true;
}

void Facilities::add_window_commands() {
  add("window/show", [](FacilityCall& c) { answer(c, c.window.show()); });
  add("window/hide", [](FacilityCall& c) { answer(c, c.window.hide()); });
  add("window/set_focus", [](FacilityCall& c) { answer(c, c.window.set_focus()); });
  add("window/unminimize", [](FacilityCall& c) { answer(c, c.window.unminimize()); });
  add("window/close", [](FacilityCall& c) { answer(c, c.window.close()); });
  add("window/start_dragging", [](FacilityCall& c) { answer(c, c.window.start_dragging()); });
  add("window/start_resize_dragging",
      [](FacilityCall& c) { answer(c, c.window.start_resize_dragging_south_east()); });
  add("window/set_always_on_top", [](FacilityCall& c) {
    auto enabled = read_argument<bool>(c.args, "shell:window/set_always_on_top", "value");
    if (!enabled) return c.responder->reject(enabled.error());
    answer(c, c.window.set_always_on_top(*enabled));
  });
  add("window/is_visible", [](FacilityCall& c) { answer_value(c, c.window.is_visible()); });
  add("window/scale_factor", [](FacilityCall& c) { answer_value(c, c.window.scale_factor()); });
  add("window/outer_position", [](FacilityCall& c) {
    auto position = c.window.outer_position();
    if (!position) return c.responder->reject(position.error());
    c.responder->resolve({{"x", position->x}, {"y", position->y}});
  });
  add("window/inner_size", [](FacilityCall& c) {
    auto size = c.window.inner_size();
    if (!size) return c.responder->reject(size.error());
    c.responder->resolve({{"width", size->width}, {"height", size->height}});
  });
}

void Facilities::add_app_commands() {
  add("app/version", [this](FacilityCall& c) {
    const auto& version = app_.context().package.version;
    c.responder->resolve(std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                         std::to_string(version.patch));
  });
  add("app/name", [this](FacilityCall& c) { c.responder->resolve(app_.context().package.name); });
  add("app/identifier", [this](FacilityCall& c) {
    c.responder->resolve(app_.context().config.identity.application_identifier);
  });
}

void Facilities::add_event_commands() {
  add("event/listen", [](FacilityCall& c) {
    auto event = read_argument<std::string>(c.args, "shell:event/listen", "event");
    if (!event) return c.responder->reject(event.error());
    c.responder->resolve(c.window.add_listener(*event));
  });
  add("event/unlisten", [](FacilityCall& c) {
    auto it = c.args.find("id");
    if (it == c.args.end() || !it->is_number_unsigned()) {
      return c.responder->reject(argument_error_text("shell:event/unlisten", "id", "값이 없어요."));
    }
    c.window.remove_listener(it->get<uint64_t>());
    c.responder->resolve(nullptr);
  });
}

void Facilities::add_opener_commands() {
  add("opener/open_url", [this](FacilityCall& c) {
    auto url = read_argument<std::string>(c.args, "shell:opener/open_url", "url");
    if (!url) return c.responder->reject(url.error());
    if (c.admission.scope && !config::url_in_scope(*c.admission.scope, *url)) {
      return c.responder->reject(url_not_allowed_text(*url));
    }
    answer(c, app_.open_url(*url));
  });
}

void Facilities::add_autostart_commands() {
  add("autostart/is_enabled", [this](FacilityCall& c) {
    answer_value(c, autostart_is_enabled(app_.context().config.identity.application_identifier));
  });
  add("autostart/enable", [this](FacilityCall& c) {
    const auto& identity = app_.context().config.identity;
    answer(c, autostart_enable(identity.application_identifier, identity.product_name));
  });
  add("autostart/disable", [this](FacilityCall& c) {
    answer(c, autostart_disable(app_.context().config.identity.application_identifier));
  });
}

void Facilities::add_process_commands() {
  add("process/restart", [this](FacilityCall& c) {
    GErrorPtr error;
    char* argv[] = {const_cast<char*>("/proc/self/exe"), nullptr};
    GError* raw = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw)) {
      error.reset(raw);
      return c.responder->reject("프로그램을 다시 시작하지 못했어요.");
    }
    c.responder->resolve(nullptr);
    app_.exit(0);
  });
}

void Facilities::add_secret_commands() {
  auto identifier = [this] { return app_.context().config.identity.application_identifier; };
  add("secret/get_access_code",
      [identifier](FacilityCall& c) { load_access_code(identifier(), c.responder); });
  add("secret/set_access_code", [identifier](FacilityCall& c) {
    auto code = read_argument<std::string>(c.args, "shell:secret/set_access_code", "code");
    if (!code) return c.responder->reject(code.error());
    store_access_code(identifier(), *code, c.responder);
  });
  add("secret/clear_access_code",
      [identifier](FacilityCall& c) { clear_access_code(identifier(), c.responder); });
}

}  // namespace pomizell::shell::gtk
