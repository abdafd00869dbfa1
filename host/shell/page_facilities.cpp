// The shell's facilities whose work is only calls of the shell's interface: the calling window, the
// application's record, the page's event listeners and the URL opener.
#include "shell/arguments.h"
#include "shell/page_calls.h"
#include "shell/shell_texts.h"

namespace pomizell::shell {

void PageCalls::add_window_commands() {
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

void PageCalls::add_app_commands() {
  add("app/version", [this](FacilityCall& c) {
    const auto& version = context_.package.version;
    c.responder->resolve(std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                         std::to_string(version.patch));
  });
  add("app/name", [this](FacilityCall& c) { c.responder->resolve(context_.package.name); });
  add("app/identifier", [this](FacilityCall& c) {
    c.responder->resolve(context_.config.identity.application_identifier);
  });
}

void PageCalls::add_event_commands() {
  add("event/listen", [](FacilityCall& c) {
    auto event = read_argument<std::string>(c.args, "shell:event/listen", "event");
    if (!event) return c.responder->reject(event.error());
    c.responder->resolve(c.window.add_page_listener(*event));
  });
  add("event/unlisten", [](FacilityCall& c) {
    auto it = c.args.find("id");
    if (it == c.args.end() || !it->is_number_unsigned()) {
      return c.responder->reject(argument_error_text("shell:event/unlisten", "id", "값이 없어요."));
    }
    c.window.remove_page_listener(it->get<uint64_t>());
    c.responder->resolve(nullptr);
  });
}

namespace {

Status open_in_scope(App& app, const config::Admission& admission, const std::string& url) {
  if (admission.scope && !config::url_in_scope(*admission.scope, url)) {
    return fail(url_not_allowed_text(url));
  }
  return app.open_url(url);
}

}  // namespace

void PageCalls::add_opener_commands() {
  add("opener/open_url", [this](FacilityCall& c) {
    auto url = read_argument<std::string>(c.args, "shell:opener/open_url", "url");
    if (!url) return c.responder->reject(url.error());
    answer(c, open_in_scope(app_, c.admission, *url));
  });
}

Status PageCalls::open_url_for_page(const Window& window, bool local_page,
                                    const std::string& url) const {
  const std::string command = std::string(config::kFacilityPrefix) + "opener/open_url";
  if (!facilities_.contains(command)) return fail(not_found_text(command));
  const config::Admission admission =
      context_.permissions.admit(command, window.label(), local_page);
  if (!admission.admitted()) return fail(not_allowed_text(command));
  return open_in_scope(app_, admission, url);
}

}  // namespace pomizell::shell
