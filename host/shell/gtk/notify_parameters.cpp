#include "shell/gtk/notify_parameters.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kDefaultActionLabel = "열기";
constexpr unsigned char kNormalUrgency = 1;

}  // namespace

std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

GVariant* notify_parameters(const std::string& application_identifier, const Toast& toast,
                            const Capabilities& capabilities) {
  // Without actions on the server a click cannot be told apart; the notification still shows,
  // and its closing still counts as dismissal.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (has_capability(capabilities, "actions")) {
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", kDefaultActionLabel);
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(kNormalUrgency));
  g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(application_identifier.c_str()));
  // The summary is plain text by the protocol; the body only where the server does not read
  // markup in it.
  const std::string body =
      has_capability(capabilities, "body-markup") ? escape_markup(toast.body) : toast.body;
  const char* app = application_identifier.c_str();
  return g_variant_new("(susssasa{sv}i)", app, 0u, app, toast.title.c_str(), body.c_str(), &actions,
                       &hints, static_cast<int>(kDisplayTime.count()));
}

}  // namespace pomizell::shell::gtk
