// GtkStatusIcon is deprecated in GTK 3 (GTK 4 dropped it) but is still the only GTK way into the
// XEmbed system tray; the warnings are silenced for this file only. This file can go once no
// supported desktop lacks a StatusNotifierItem host.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "shell/gtk/tray/legacy_status_icon.h"

#include "shell/gtk/tray/tray_menu.h"

namespace pomizell::shell::gtk::tray {
namespace {

TrayMouseButton button_of(guint button) {
  switch (button) {
    case 1:
      return TrayMouseButton::kLeft;
    case 3:
      return TrayMouseButton::kRight;
    default:
      return TrayMouseButton::kMiddle;
  }
}

}  // namespace

LegacyStatusIcon::LegacyStatusIcon(const TrayOptions& options, GdkPixbuf* pixbuf, GtkWidget* menu,
                                   IconEvent on_event)
    : icon_(GObjectPtr<GtkStatusIcon>::adopt(pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf)
                                                    : gtk_status_icon_new())),
      menu_(menu),
      on_event_(std::move(on_event)) {
  gtk_status_icon_set_name(icon_.get(), options.id.c_str());
  gtk_status_icon_set_title(icon_.get(), options.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), options.tooltip.c_str());
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(on_release), this);
}

LegacyStatusIcon::~LegacyStatusIcon() { g_signal_handlers_disconnect_by_data(icon_.get(), this); }

void LegacyStatusIcon::set_visible(bool visible) {
  gtk_status_icon_set_visible(icon_.get(), visible);
}

gboolean LegacyStatusIcon::on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<LegacyStatusIcon*>(data);
  TrayIconEventKind kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEventKind::kDoubleClick
                                                            : TrayIconEventKind::kClick;
  self->on_event_({kind, button_of(event->button), TrayButtonState::kDown});
  // Handled: GTK's own handler would open a menu on the press and activate on a left press.
  return TRUE;
}

gboolean LegacyStatusIcon::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<LegacyStatusIcon*>(data);
  TrayMouseButton button = button_of(event->button);
  self->on_event_({TrayIconEventKind::kClick, button, TrayButtonState::kUp});
  if (button == TrayMouseButton::kRight) {
    popup_at_pointer(self->menu_, reinterpret_cast<GdkEvent*>(event));
  }
  return TRUE;
}

}  // namespace pomizell::shell::gtk::tray
