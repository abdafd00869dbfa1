// The legacy system tray (the XEmbed tray of older panels) through GtkStatusIcon, for desktops
// that offer no StatusNotifierItem host.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk::tray {

class LegacyStatusIcon {
 public:
  using IconEvent = std::function<void(const TrayIconEvent&)>;

  // `menu` is lent and must outlive the icon; `pixbuf` may be null (an icon without an image).
  LegacyStatusIcon(const TrayOptions& options, GdkPixbuf* pixbuf, GtkWidget* menu,
                   IconEvent on_event);
  ~LegacyStatusIcon();
  LegacyStatusIcon(const LegacyStatusIcon&) = delete;
  LegacyStatusIcon& operator=(const LegacyStatusIcon&) = delete;

  void set_visible(bool visible);

 private:
  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);

  GObjectPtr<GtkStatusIcon> icon_;
  GtkWidget* menu_ = nullptr;
  IconEvent on_event_;
};

}  // namespace pomizell::shell::gtk::tray
