/*
 * Puts a tray icon and its menu on the session bus as two D-Bus objects and offers them to the
 * desktop's watcher. create exports the objects, takes a bus name and watches for the watcher;
 * each time the watcher appears the item registers with it, and the outcome goes to
 * handlers_.registered. From then on the work is driven by incoming calls: property reads and
 * layout requests are answered from copies made in the constructor, while clicks and menu events
 * are answered first and then passed to the handlers. GDBus hands the object back to its static
 * callbacks as a raw pointer, so the destructor has to end every source of such calls.
 */
#include "shell/gtk/tray/status_notifier_item.h"

#include <unistd.h>

#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/session_bus.h"

namespace pomizell::shell::gtk::tray {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
// The menu is copied at construction and not changed afterwards, so one revision number serves for
// the whole life of the item.
constexpr uint32_t kMenuRevision = 1;

// GDBus checks incoming calls against this description before it calls the vtable functions. The
// format strings in on_menu_call rely on that, so a signature changed here must be changed there
// too.
constexpr char kIntrospection[] = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// With no children to infer a type from, the element type must be given. The result is a floating
// reference, which the container or reply it is put into takes over.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The bytes are copied into the variant, so the vector may change or go afterwards.
GVariant* byte_array(const std::vector<uint8_t>& bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

}  // namespace

// Moves alpha from the end of each pixel to the front, as bytes, so the result does not depend on
// the machine's byte order. The RGBA pixel 10, 20, 30, 255 becomes 255, 10, 20, 30. Null pixels or
// a zero side give an empty vector, which item_property reports as no pixmap.
std::vector<uint8_t> argb32_network_order(const IconPixels& icon) {
  std::vector<uint8_t> out;
  if (!icon.rgba) return out;
  const std::size_t pixels = static_cast<std::size_t>(icon.width) * icon.height;
  out.reserve(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = icon.rgba + i * 4;
    out.insert(out.end(), {p[3], p[0], p[1], p[2]});
  }
  return out;
}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(const TrayOptions& options,
                                                                       Handlers handlers) {
  // Owned from the start, so that when export_objects fails halfway the destructor undoes the
  // steps that did succeed.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(options, std::move(handlers)));
  if (Status exported = item->export_objects(); !exported) return exported.failure();
  return item;
}

StatusNotifierItem::StatusNotifierItem(const TrayOptions& options, Handlers handlers)
    : id_(options.id),
      title_(options.tooltip),
      menu_(options.menu),
      handlers_(std::move(handlers)) {
  // The pixels are converted once and kept, so options and its icon need not outlive the
  // constructor. Without an icon pixmap_ stays empty and the sizes are not used.
  if (options.icon && options.icon->rgba) {
    pixmap_ = argb32_network_order(*options.icon);
    icon_width_ = static_cast<int32_t>(options.icon->width);
    icon_height_ = static_cast<int32_t>(options.icon->height);
  }
}

StatusNotifierItem::~StatusNotifierItem() {
  // A registration call may still be in flight with this object as its data. Cancelling makes it
  // finish with the cancelled error, on which on_registered returns before it touches the object.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (name_id_) g_bus_unown_name(name_id_);
  // An id of zero means that export_objects did not get that far, so there is nothing to
  // unregister. Both objects carry a raw pointer to this item and must leave the bus before it is
  // freed.
  if (bus_) {
    if (item_object_) g_dbus_connection_unregister_object(bus_.get(), item_object_);
    if (menu_object_) g_dbus_connection_unregister_object(bus_.get(), menu_object_);
  }
}

// The order matters: the objects are exported before the name is requested and the watcher is
// told, so a host that reads the item at once finds it there.
Status StatusNotifierItem::export_objects() {
  bus_ = session_bus();
  if (!bus_) return fail("세션 버스에 연결하지 못했어요.");
  GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  if (!node) return fail("알림 영역 아이콘을 내보내지 못했어요.");

  // The null entry is the property setter; every property in the introspection is read-only.
  static const GDBusInterfaceVTable item_vtable = {on_item_call, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable = {on_menu_call, on_menu_property, nullptr, {}};
  // The connection keeps its own reference to the interface description, so node may be freed when
  // this function returns.
  item_object_ = g_dbus_connection_register_object(
      bus_.get(), kItemPath, g_dbus_node_info_lookup_interface(node.get(), kItemInterface),
      &item_vtable, this, nullptr, nullptr);
  menu_object_ = g_dbus_connection_register_object(
      bus_.get(), kMenuPath, g_dbus_node_info_lookup_interface(node.get(), kMenuInterface),
      &menu_vtable, this, nullptr, nullptr);
  // If just one of the two was registered, the destructor of the failed item takes it off the bus
  // again.
  if (!item_object_ || !menu_object_) return fail("알림 영역 아이콘을 내보내지 못했어요.");

  // The process id keeps the names of different processes apart: process 4321 asks for
  // org.kde.StatusNotifierItem-4321-1.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  name_id_ =
      g_bus_own_name_on_connection(bus_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  // Must exist before the watch starts, because register_with_watcher passes it to the call.
  cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // GDBus reports the initial state as well: with no watcher on the bus on_watcher_vanished is
  // called, so the owner hears false even if no watcher ever turns up.
  watch_id_ =
      g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return {};
}

void StatusNotifierItem::register_with_watcher() {
  // Asynchronous, so a slow watcher does not block the UI thread; -1 is GDBus's default timeout.
  // The bus name is sent rather than an object path, and the reply arrives in on_registered.
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_registered,
                         this);
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const char*, const char*,
                                             gpointer data) {
  // Runs again whenever the watcher name gets a new owner, so a restarted panel gets the item
  // without any help from the rest of the program.
  static_cast<StatusNotifierItem*>(data)->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (self->handlers_.registered) self->handlers_.registered(false);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw = nullptr;
  GVariantPtr reply =
      GVariantPtr::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  GErrorPtr error(raw);
  // Has to come before data is used: a cancelled call means the destructor has run and the pointer
  // is dangling. Any other error is a real answer and counts as not registered.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<StatusNotifierItem*>(data);
  // A successful call yields a reply even when it carries no values, so a null reply means that
  // the watcher refused, timed out or went away.
  if (self->handlers_.registered) self->handlers_.registered(reply != nullptr);
}

// Returns a new floating variant for each read, which GDBus takes over. The type must match the
// one declared in the introspection for that property, which is why the pixmap, boolean and path
// properties have branches of their own before the string fallback.
GVariant* StatusNotifierItem::item_property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") return g_variant_new_string(title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // Tells the host that the item is more than a menu, so a plain click should arrive as Activate.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  if (name == "IconPixmap") {
    if (pixmap_.empty()) return empty_pixmaps();
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    // The property is a list, so that an item can offer several sizes; this one offers a single
    // size. The @ in the format takes the byte array as a ready-made variant.
    g_variant_builder_add(&pixmaps, "(ii@ay)", icon_width_, icon_height_, byte_array(pixmap_));
    return g_variant_builder_end(&pixmaps);
  }
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), title_.c_str(), "");
  }
  // IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName.
  return g_variant_new_string("");
}

GVariant* StatusNotifierItem::on_item_property(GDBusConnection*, const char*, const char*,
                                               const char*, const char* property, GError**,
                                               gpointer data) {
  return static_cast<StatusNotifierItem*>(data)->item_property(property);
}

void StatusNotifierItem::on_item_call(GDBusConnection*, const char*, const char*, const char*,
                                      const char* method, GVariant*,
                                      GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Copied before the reply, because replying gives up this call's hold on the invocation that the
  // method name belongs to.
  std::string name(method);
  // Answer first: the handlers may run a while, and the host waits for the reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Activate" && self->handlers_.icon_event) {
    // The host reports a finished click, so it is turned into a press and a release, the same pair
    // the legacy icon gives for a real click.
    self->handlers_.icon_event(
        {TrayIconEventKind::kClick, TrayMouseButton::kLeft, TrayButtonState::kDown});
    self->handlers_.icon_event(
        {TrayIconEventKind::kClick, TrayMouseButton::kLeft, TrayButtonState::kUp});
  } else if (name == "SecondaryActivate" && self->handlers_.icon_event) {
    // The middle button is reported by its release alone. Scroll matches no branch here: it is
    // answered above and has no further effect.
    self->handlers_.icon_event(
        {TrayIconEventKind::kClick, TrayMouseButton::kMiddle, TrayButtonState::kUp});
  } else if (name == "ContextMenu" && self->handlers_.context_menu) {
    self->handlers_.context_menu();
  }
}

// Entry 0 is the root; entry i (1-based) is the menu's i-th item.
GVariant* StatusNotifierItem::menu_entry(int32_t id) const {
  // The result has the shape (ia{sv}av): id, properties, children. The id must lie between 0 and
  // the number of items; nothing here checks it, so callers that take ids from the bus do so
  // first.
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0) {
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
    // The recursion is one level deep, since child ids start at 1 and take the other branch. A
    // menu of three items gives a root with children 1, 2 and 3, each wrapped in a variant as the
    // av type requires.
    for (int32_t child = 1; child <= static_cast<int32_t>(menu_.size()); ++child) {
      g_variant_builder_add(&children, "v", menu_entry(child));
    }
  } else {
    // Ids are shifted by one because 0 is the root: id 1 is menu_[0].
    const TrayMenuItem& item = menu_[static_cast<std::size_t>(id - 1)];
    if (item.separator) {
      g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
    } else {
      g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item.text.c_str()));
      g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    }
    // Set for separators too, but not for the root.
    g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  // The id echoes the argument, and the @ formats take over the variants that the two builders
  // produce.
  return g_variant_new("(i@a{sv}@av)", id, g_variant_builder_end(&properties),
                       g_variant_builder_end(&children));
}

GVariant* StatusNotifierItem::menu_layout() const {
  return g_variant_new("(u@(ia{sv}av))", kMenuRevision, menu_entry(0));
}

void StatusNotifierItem::menu_event(int32_t id, const std::string& event_id) {
  // Other events, such as hovering or opening, need no action, and neither do the root or unknown
  // ids. With three items, id 3 picks menu_[2] and id 4 is dropped.
  if (event_id != "clicked" || id < 1 || id > static_cast<int32_t>(menu_.size())) return;
  const TrayMenuItem& item = menu_[static_cast<std::size_t>(id - 1)];
  // A separator has an id on the bus as well, so a click on it has to be filtered out here.
  if (!item.separator && handlers_.menu_item) handlers_.menu_item(item.id);
}

void StatusNotifierItem::on_menu_call(GDBusConnection*, const char*, const char*, const char*,
                                      const char* method, GVariant* parameters,
                                      GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // The highest valid id, not just a count, because items are numbered from 1.
  const int32_t entries = static_cast<int32_t>(self->menu_.size());
  std::string name(method);
  if (name == "GetLayout") {
    // The menu is flat and small: every request gets the whole tree.
    g_dbus_method_invocation_return_value(invocation, self->menu_layout());
  } else if (name == "GetGroupProperties") {
    GVariantIter* raw_ids = nullptr;
    // The null skips the list of wanted property names; the reply carries all properties of each
    // entry. The iterator is allocated by g_variant_get and freed by its holder.
    g_variant_get(parameters, "(aias)", &raw_ids, nullptr);
    GVariantIterPtr ids(raw_ids);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    int32_t id = 0;
    while (g_variant_iter_next(ids.get(), "i", &id)) {
      // Unknown ids are left out of the reply instead of failing the whole request. The root, 0,
      // is a valid id here.
      if (id < 0 || id > entries) continue;
      // menu_entry returns a floating reference, so it is sunk to be owned here; the child value
      // comes with a reference of its own and is adopted. Child 1 is the property dictionary.
      GVariantPtr entry = GVariantPtr::sink(self->menu_entry(id));
      GVariantPtr properties = GVariantPtr::adopt(g_variant_get_child_value(entry.get(), 1));
      g_variant_builder_add(&result, "(i@a{sv})", id, properties.get());
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&result)));
  } else if (name == "GetProperty") {
    int32_t id = 0;
    const char* property = nullptr;
    // With &s the string is borrowed from parameters, so it is not freed.
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariantPtr value;
    if (id >= 0 && id <= entries) {
      GVariantPtr entry = GVariantPtr::sink(self->menu_entry(id));
      GVariantPtr properties = GVariantPtr::adopt(g_variant_get_child_value(entry.get(), 1));
      // Null when the entry has no such property, for example the label of a separator. That case
      // and an id out of range share the error reply below.
      value = GVariantPtr::adopt(g_variant_lookup_value(properties.get(), property, nullptr));
    }
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                 "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
  } else if (name == "Event") {
    int32_t id = 0;
    const char* event_id = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event_id, nullptr, nullptr);
    // The borrowed text is copied before the reply, so menu_event does not depend on the call's
    // parameters still being there.
    std::string event(event_id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    self->menu_event(id, event);
  } else if (name == "EventGroup") {
    GVariantIter* raw_events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &raw_events);
    GVariantIterPtr events(raw_events);
    // The events are copied out first, so the host can be answered before any handler runs, as
    // with a single Event.
    std::vector<std::pair<int32_t, std::string>> chosen;
    int32_t id = 0;
    const char* event_id = nullptr;
    while (g_variant_iter_next(events.get(), "(i&svu)", &id, &event_id, nullptr, nullptr)) {
      chosen.emplace_back(id, event_id);
    }
    // The list of failed ids is empty whatever was sent; menu_event simply ignores ids it does not
    // know.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    // Handlers run in the order in which the host listed the events.
    for (const auto& [entry, event] : chosen) self->menu_event(entry, event);
  } else if (name == "AboutToShow") {
    // The menu does not change, so the host need not fetch the layout again before showing it.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    // Two empty lists: no menu needs an update and no id is reported as wrong.
    GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    GVariant* errors = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", none, errors));
  } else {
    // The branches above cover every method declared for this interface, and GDBus refuses
    // undeclared ones itself. This answer keeps a caller from waiting for a reply if a method is
    // added to the introspection without a branch.
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

GVariant* StatusNotifierItem::on_menu_property(GDBusConnection*, const char*, const char*,
                                               const char*, const char* property, GError**,
                                               gpointer) {
  // Every value is fixed, so the item passed as user data is not needed. The last line serves the
  // one declared property without a branch, and its type must stay a string array.
  std::string name(property);
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

}  // namespace pomizell::shell::gtk::tray
