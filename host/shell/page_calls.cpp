/*
 * Takes a raw message through a fixed row of gates: bridge key, window and local page, JSON,
 * command name, permission, arguments, then routing to a facility or the host's commands. A gate
 * that fails rejects through the responder and returns, so each step can rely on the ones before
 * it.
 */
#include "shell/page_calls.h"

#include "common/json_reader.h"
#include "shell/shell_texts.h"

namespace pomizell::shell {
namespace {

std::string text_of(std::string_view text) { return std::string(text); }

std::string unreadable_text(JsonReadError error) {
  return error == JsonReadError::kTooDeep ? text_of(kTooDeepCallText) : text_of(kMalformedCallText);
}

}  // namespace

PageCalls::PageCalls(App& app, const config::AppContext& context, bool url_opener)
    : app_(app), context_(context) {
  add_window_commands();
  add_app_commands();
  add_event_commands();
  if (url_opener) add_opener_commands();
}

void PageCalls::add(const std::string& command, FacilityHandler handler) {
  // Assignment replaces an earlier handler of the same name, so a later add overrides one
  // registered by the constructor.
  facilities_[std::string(config::kFacilityPrefix) + command] = std::move(handler);
}

void PageCalls::handle(const PageMessageSource& source, std::string_view message,
                       std::shared_ptr<Responder> responder) const {
  // Nothing of the message is read before the window and its frame may call at all.
  if (source.bridge_key.empty() || !message.starts_with(source.bridge_key)) {
    return responder->reject(text_of(kNotMainFrameText));
  }
  message.remove_prefix(source.bridge_key.size());
  if (!source.window || !source.local_page) {
    // A page from elsewhere can call nothing; its message is refused before it is parsed.
    return responder->reject(text_of(kForeignPageText));
  }

  JsonRead<Json> read = read_json(message, {.mark_lone_surrogates = true});
  if (!read.ok()) return responder->reject(unreadable_text(read.error));
  Json& parsed = *read.value;
  // A message that is not an object yields end() here and is refused below like one without a
  // command.
  auto command_field = parsed.is_object() ? parsed.find("command") : parsed.end();
  if (command_field == parsed.end() || !command_field->is_string() ||
      holds_lone_surrogate(*command_field)) {
    return responder->reject(text_of(kMalformedCallText));
  }
  const std::string command = command_field->get<std::string>();

  const config::Admission admission =
      context_.permissions.admit(command, source.window->label(), source.local_page);
  if (!admission.admitted()) return responder->reject(not_allowed_text(command));

  // Missing args count as an empty object, while an explicit null is kept and fails the object
  // test.
  auto args_field = parsed.find("args");
  Json args = args_field == parsed.end() ? Json::object() : std::move(*args_field);
  if (!args.is_object()) return responder->reject("명령 인자는 객체여야 해요: " + command);
  for (const auto& [key, value] : args.items()) {
    // The key is wrapped in a Json so that the same check covers names as well as values.
    if (holds_lone_surrogate(value) || holds_lone_surrogate(Json(key))) {
      return responder->reject(
          argument_error_text(command, key, "짝이 없는 서로게이트 문자가 있어요."));
    }
  }

  if (config::is_facility_command(command)) {
    auto facility = facilities_.find(command);
    if (facility == facilities_.end()) return responder->reject(not_found_text(command));
    // The call refers to args and admission, which are locals of this function: a handler that
    // answers later must copy what it needs and keep the responder.
    FacilityCall call{*source.window, source.window, args, admission, responder};
    facility->second(call);
    return;
  }
  Invocation invocation{command, std::move(args), source.window, responder};
  // A false return is answered here, so a host handler may return it only for a command it has not
  // answered itself.
  if (!host_commands_ || !host_commands_(app_, invocation)) {
    responder->reject(not_found_text(command));
  }
}

}  // namespace pomizell::shell
