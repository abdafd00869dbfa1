/*
 * Builds one popup menu and one pixbuf, then hangs up to two icons on them: create makes the
 * shared parts, show_icons makes the icons, and the registered callback switches the legacy icon
 * on or off. Clicks and menu choices from either icon meet in icon_event and menu_item, which pass
 * them to the handlers in options_ when those are set.
 */
#include "shell/gtk/tray/gtk_tray.h"

#include "shell/gtk/tray/tray_menu.h"

namespace pomizell::shell::gtk::tray {
namespace {

// g_bytes_new copies the pixels, so the pixbuf does not need icon.rgba afterwards. Rows are
// packed: 32 by 32 gives a stride of 128 and 4096 bytes.
GObjectPtr<GdkPixbuf> pixbuf_of(const IconPixels& icon) {
  if (!icon.rgba || icon.width == 0 || icon.height == 0) return {};
  GBytesPtr bytes(g_bytes_new(icon.rgba, static_cast<gsize>(icon.width) * icon.height * 4));
  return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
}

}  // namespace

Result<std::unique_ptr<GtkTray>> GtkTray::create(App& app, TrayOptions options) {
  std::unique_ptr<GtkTray> tray(new GtkTray(app, std::move(options)));
  GtkTray* self = tray.get();
  // The menu comes with its floating reference sunk: this holder owns it.
  self->menu_ = GObjectPtr<GtkWidget>::adopt(build_gtk_menu(
      self->options_.menu, [self](const std::string& item_id) { self->menu_item(item_id); }));
  if (!self->menu_) return fail("알림 영역 메뉴를 만들지 못했어요.");
  if (self->options_.icon) self->pixbuf_ = pixbuf_of(*self->options_.icon);
  return tray;
}

void GtkTray::show_icons() {
  if (legacy_) return;
  // Built first, and hidden, because the registered callback below dereferences legacy_.
  legacy_ =
      std::make_unique<LegacyStatusIcon>(options_, pixbuf_.get(), menu_.get(),
                                         [this](const TrayIconEvent& event) { icon_event(event); });
  StatusNotifierItem::Handlers handlers;
  handlers.icon_event = [this](const TrayIconEvent& event) { icon_event(event); };
  handlers.menu_item = [this](const std::string& item_id) { menu_item(item_id); };
  handlers.context_menu = [this] { popup_at_pointer(menu_.get(), nullptr); };
  handlers.registered = [this](bool registered) { legacy_->set_visible(!registered); };
  auto item = StatusNotifierItem::create(options_, std::move(handlers));
  if (item) {
    item_ = std::move(*item);
  } else {
    legacy_->set_visible(true);
  }
}

GtkTray::~GtkTray() {
  // The item goes first, since its handlers use legacy_ and menu_; the legacy icon goes next,
  // since it is only lent the menu.
  item_.reset();
  legacy_.reset();
  if (menu_) gtk_widget_destroy(menu_.get());
}

void GtkTray::icon_event(const TrayIconEvent& event) {
  if (options_.on_icon_event) options_.on_icon_event(app_, event);
}

void GtkTray::menu_item(const std::string& item_id) {
  if (options_.on_menu_item) options_.on_menu_item(app_, item_id);
}

}  // namespace pomizell::shell::gtk::tray
