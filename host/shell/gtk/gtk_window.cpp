/*
 * Builds a top-level GTK window around one WebKit view and carries out window operations for
 * callers on other threads. Operations go through while_open to the UI thread, where destroyed_ is
 * checked, and come back as a value or a text. GTK and WebKit signals enter through static
 * handlers that get the object as their data pointer and pass events to the app. Local pages load
 * through the app's queue and get a script bridge; remote pages load directly. on_destroy ends it:
 * it sets destroyed_, disconnects the handlers and defers the app's release of the window.
 */
#include "shell/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <random>

#include "common/startup_trace.h"
#include "config/shell_origins.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_responder.h"
#include "shell/gtk/navigation_guard.h"
#include "shell/gtk/shell_scripts.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/webkit_ptr.h"
#include "shell/gtk/x11_window_id.h"
#include "url/url.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kWindowGone = "창이 이미 닫혔어요.";
// Must stay equal to the detail after the colons in the script-message signal that build connects;
// with another name there the page's messages would not reach on_script_message.
constexpr const char* kMessageHandler = "pomizell";

// Runs a window operation on the UI thread; a window that is gone, or a loop that ended before the
// work ran, answers with a text instead of a value.
template <class F>
auto on_ui(F&& work) -> std::invoke_result_t<F> {
  try {
    return UiThread::run(std::forward<F>(work));
  } catch (const std::future_error&) {
    // The result type of the work must be constructible from fail(), so this wrapper takes Status
    // and Result operations; those that return a plain value catch the exception themselves.
    return fail(kWindowGone);
  }
}

// A window operation on the UI thread that fails with the same text once the window is gone.
template <class F>
auto while_open(const bool& destroyed, F&& work) -> std::invoke_result_t<F> {
  return on_ui([&]() -> std::invoke_result_t<F> {
    // Read here and not on the calling thread: on_destroy sets the flag on the UI thread too, so
    // the window cannot go between this check and the work. That is also why the flag comes in by
    // reference, as a copy could be out of date by now.
    if (destroyed) return fail(kWindowGone);
    return work();
  });
}

// A JSON string, quotes and escapes included, can stand as a literal in a script: a name with a
// quotation mark in it stays one argument.
std::string quote_js(const std::string& text) { return Json(text).dump(); }

// The script runs in the top frame only, before the document's own scripts, so what it defines is
// there when they start. The manager keeps its own reference, so the local one may go at the end.
void add_script(WebKitUserContentManager* manager, const std::string& source) {
  UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

bool is_local_uri(const char* uri) {
  if (!uri) return false;
  std::string_view text(uri);
  std::string origin(config::kLocalOrigin);
  // The slash is part of the prefix so that a longer host name that merely begins with the
  // origin's text does not count as local.
  return text == origin || text.starts_with(origin + "/");
}

// 128 random bits as hex: the key of one window's bridge.
std::string new_bridge_key() {
  std::random_device random;
  std::string key;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the closing NUL. The zero padding keeps each part at full width, so 0x1f
    // gives 0000001f and the key is 32 characters whatever the values are.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    key += part;
  }
  return key;
}

std::string home_origin_of(const std::variant<LocalPage, RemotePage>& page) {
  if (std::holds_alternative<LocalPage>(page)) return std::string(config::kLocalOrigin);
  std::optional<url::Url> address = url::parse(std::get<RemotePage>(page).url);
  // An address that does not parse gives an empty origin, not an error; the window is built all
  // the same.
  return address ? address->origin() : std::string();
}

// At least 1, because the setters divide by it to get from physical pixels to GTK's logical ones.
int scale_of(GtkWidget* widget) { return std::max(1, gtk_widget_get_scale_factor(widget)); }

}  // namespace

std::shared_ptr<GtkShellWindow> GtkShellWindow::create(GtkShellApp& app, WebKitWebContext* context,
                                                       WebKitWebView* related,
                                                       const WindowOptions& options) {
  // The object has a shared owner before build hands its bare address to the signal handlers.
  // on_destroy takes those handlers away again.
  std::shared_ptr<GtkShellWindow> window(new GtkShellWindow(app, options.label));
  window->build(context, related, options);
  return window;
}

GtkShellWindow::~GtkShellWindow() = default;

// The order matters: the visual is chosen before the window is first shown, the content manager is
// filled before the view is made with it, and the signals are connected before the load starts, so
// that its first events are not missed.
void GtkShellWindow::build(WebKitWebContext* context, WebKitWebView* related,
                           const WindowOptions& options) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_resizable(window, options.resizable);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_focus_on_map(window, options.focused);
  gtk_window_set_default_size(window, static_cast<int>(std::lround(options.width)),
                              static_cast<int>(std::lround(options.height)));
  // One given limit is enough; the other then counts as 0, which leaves that direction without a
  // lower bound from here.
  if (options.min_width || options.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(std::lround(options.min_width.value_or(0)));
    geometry.min_height = static_cast<int>(std::lround(options.min_height.value_or(0)));
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (options.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // A position needs both coordinates; with only one of them given it is ignored.
  if (options.x && options.y) {
    gtk_window_move(window, static_cast<int>(std::lround(*options.x)),
                    static_cast<int>(std::lround(*options.y)));
  }
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    // Without an RGBA visual the screen has no alpha channel to offer, and the window keeps its
    // default visual.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  auto content_manager =
      GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = content_manager.get();
  // Fixed for the window's life by the page it was made with. What the view shows at a given
  // moment is a separate question, answered by has_local_page.
  local_page_ = std::holds_alternative<LocalPage>(options.page);
  home_origin_ = home_origin_of(options.page);
  if (local_page_) {
    // Only the embedded page gets the bridge; a remote page gets no message handler at all.
    bridge_key_ = new_bridge_key();
    add_script(content, bridge_script(label_, bridge_key_));
    add_script(content, link_click_script());
    if (app_.has_facility(Facility::kNotifications)) add_script(content, notification_script());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::pomizell",
                     G_CALLBACK(on_script_message), this);
  }
  // These go to local and remote pages alike, and are added after the bridge scripts, so on a
  // local page the bridge comes first.
  for (const std::string& script : options.main_frame_scripts) add_script(content, script);

  auto view_settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* settings = view_settings.get();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A related view takes its web context from the view it is related to.
  view_ = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                 "user-content-manager", content, "settings",
                                                 settings, nullptr))
                  : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", content, "settings",
                                                 settings, nullptr));
  if (options.transparent) {
    // Made only for transparent windows; on_destroy resets it before the view is torn down.
    opaque_fallback_ = std::make_unique<OpaqueFallback>(window_, view_, content);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Set before the signals are connected, as on_load_changed calls it when a load ends.
  on_page_load_ = options.on_page_load;
  connect_signals();

  if (auto* local = std::get_if<LocalPage>(&options.page)) {
    // Kept beyond this first load: it is what load_given_up_page loads, and what a reload after a
    // lost web process falls back to when the view has no usable address.
    page_uri_ = std::string(config::kLocalOrigin) + "/" + local->path;
    app_.local_page_queue().load(view_, page_uri_);
  } else {
    page_uri_ = std::get<RemotePage>(options.page).url;
    webkit_web_view_load_uri(view_, page_uri_.c_str());
  }
  // The view is shown even in a window that stays hidden, so that a later show() only has to show
  // the window itself.
  gtk_widget_show(GTK_WIDGET(view_));
  if (options.visible) gtk_widget_show(window_);
  if (options.visible && options.focused) gtk_window_present(window);
}

void GtkShellWindow::connect_signals() {
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

// Handlers are found by their data pointer, so everything connected with this object goes at once,
// on the window, the view and the content manager. A handler connected with other data would stay.
// The second call does nothing.
void GtkShellWindow::disconnect_signals() {
  if (signals_disconnected_) return;
  signals_disconnected_ = true;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
}

bool GtkShellWindow::has_local_page() const {
  // destroyed_ comes first so that the view is not touched after its teardown. The address is
  // looked at on each call because a window made for a local page can hold another one later.
  return !destroyed_ && local_page_ && is_local_uri(webkit_web_view_get_uri(view_));
}

// Each registration gets its own id, so two listeners for the same event are separate and removing
// one leaves the other. The map is changed on the calling thread, while deliver_event walks it on
// the UI thread, so call this and remove_page_listener there.
uint64_t GtkShellWindow::add_page_listener(const std::string& event) {
  uint64_t id = next_listener_++;
  listeners_[id] = event;
  return id;
}

void GtkShellWindow::remove_page_listener(uint64_t id) { listeners_.erase(id); }

Status GtkShellWindow::show() {
  return while_open(destroyed_, [this]() -> Status {
    // Before the show, because the move request has to be in place when the window manager maps
    // the window. A window already visible stays where it is.
    if (!gtk_widget_get_visible(window_)) put_back_place();
    gtk_widget_show(window_);
    load_given_up_page();
    return {};
  });
}

Status GtkShellWindow::load_page_again() {
  return while_open(destroyed_, [this]() -> Status {
    load_given_up_page();
    return {};
  });
}

// Acts only on a local page the queue has given up on; in other cases it does nothing, so show()
// can call it every time. The queue's record of the view is dropped before the page is queued
// again.
void GtkShellWindow::load_given_up_page() {
  if (!local_page_ || !app_.local_page_queue().given_up(view_)) return;
  app_.local_page_queue().forget(view_);
  app_.local_page_queue().load(view_, page_uri_);
}

Status GtkShellWindow::hide() {
  return while_open(destroyed_, [this]() -> Status {
    // Before the hide, since the frame can be measured only while the window is mapped.
    if (gtk_widget_get_visible(window_)) remember_place();
    gtk_widget_hide(window_);
    return {};
  });
}

// GTK forgets where an unmapped window was: shown again, it would go wherever the window manager
// places new windows. The place it had is kept here until the window is shown again.
void GtkShellWindow::remember_place() {
  GdkWindow* native = gtk_widget_get_window(window_);
  // While a restored window waits to be mapped, its measured frame need not be the place asked
  // for, so hiding it again at that moment keeps the place remembered earlier.
  if (!native || !gtk_widget_get_mapped(window_) || awaiting_placement_) return;
  GdkRectangle frame;
  // The frame includes the window manager's decorations, and gtk_window_move places that same
  // outer corner. Measuring the inner area instead would shift a decorated window at each hide and
  // show.
  gdk_window_get_frame_extents(native, &frame);
  remembered_place_ = Place{frame.x, frame.y};
}

// Asks for the remembered place before the window is mapped again, and answers it as the window's
// position until the window manager has mapped the window there.
void GtkShellWindow::put_back_place() {
  // Nothing is remembered before the first hide or a move made while hidden; placement is then
  // left to the window manager.
  if (!remembered_place_) return;
  gtk_window_move(gtk_window(), remembered_place_->x, remembered_place_->y);
  awaiting_placement_ = true;
}

Status GtkShellWindow::set_focus() {
  return while_open(destroyed_, [this]() -> Status {
    gtk_window_present_with_time(gtk_window(), GDK_CURRENT_TIME);
    // Presenting activates the window; the view needs the focus inside it as well for keys to
    // reach the page.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  });
}

Status GtkShellWindow::unminimize() {
  return while_open(destroyed_, [this]() -> Status {
    gtk_window_deiconify(gtk_window());
    return {};
  });
}

Status GtkShellWindow::close() {
  return while_open(destroyed_, [this]() -> Status {
    // Goes through delete-event, so on_delete runs and a listener can keep the window open.
    // destroy() asks nobody.
    gtk_window_close(gtk_window());
    return {};
  });
}

Status GtkShellWindow::destroy() {
  return while_open(destroyed_, [this]() -> Status {
    gtk_widget_destroy(window_);
    return {};
  });
}

Status GtkShellWindow::center() {
  return while_open(destroyed_, [this]() -> Status {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor; the first one then serves.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return fail("화면을 찾지 못했어요.");
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    // The work area leaves out panels and docks, and its own origin must be added. With an area of
    // 1920 by 1040 at (0, 40) and a window of 400 by 300, the window goes to (0 + 760, 40 + 370),
    // which is (760, 410).
    gtk_window_move(gtk_window(), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
    return {};
  });
}

Status GtkShellWindow::start_dragging() {
  return while_open(destroyed_, [this]() -> Status {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    // Button 1 is the primary button, taken to be held down while the page asks for this. From
    // here the window manager moves the window until the button is released.
    gtk_window_begin_move_drag(gtk_window(), 1, x, y, GDK_CURRENT_TIME);
    return {};
  });
}

Status GtkShellWindow::start_resize_dragging_south_east() {
  return while_open(destroyed_, [this]() -> Status {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_resize_drag(gtk_window(), GDK_WINDOW_EDGE_SOUTH_EAST, 1, x, y,
                                 GDK_CURRENT_TIME);
    return {};
  });
}

Result<bool> GtkShellWindow::is_visible() {
  return while_open(destroyed_, [this]() -> Result<bool> {
    return static_cast<bool>(gtk_widget_get_visible(window_));
  });
}

Result<double> GtkShellWindow::scale_factor() {
  return while_open(destroyed_,
                    [this]() -> Result<double> { return static_cast<double>(scale_of(window_)); });
}

// The answer is in physical pixels, while GTK counts in logical ones: at scale 2 a frame at (100,
// 50) is answered as (200, 100). set_outer_position divides by the same scale.
Result<PhysicalPosition> GtkShellWindow::outer_position() {
  return while_open(destroyed_, [this]() -> Result<PhysicalPosition> {
    int scale = scale_of(window_);
    GdkWindow* native = gtk_widget_get_window(window_);
    int x = 0, y = 0;
    // Hidden, or shown but not yet mapped by the window manager: where it was or is going.
    if (remembered_place_ && (awaiting_placement_ || !gtk_widget_get_visible(window_))) {
      x = remembered_place_->x;
      y = remembered_place_->y;
    } else if (native && gtk_widget_get_visible(window_)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(native, &frame);
      x = frame.x;
      y = frame.y;
    } else {
      // A window hidden with no remembered place, or one with no native window yet, has no frame
      // to measure, so GTK's own idea of the position is used.
      gtk_window_get_position(gtk_window(), &x, &y);
    }
    return PhysicalPosition{x * scale, y * scale};
  });
}

Result<PhysicalSize> GtkShellWindow::inner_size() {
  return while_open(destroyed_, [this]() -> Result<PhysicalSize> {
    int scale = scale_of(window_);
    int width = 0, height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    // Clamped before the cast, because a negative value would turn into a huge unsigned one.
    return PhysicalSize{static_cast<uint32_t>(std::max(0, width * scale)),
                        static_cast<uint32_t>(std::max(0, height * scale))};
  });
}

Result<std::optional<Monitor>> GtkShellWindow::current_monitor() {
  return while_open(destroyed_, [this]() -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(window_);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    gtk_window_get_size(gtk_window(), &width, &height);
    // Sizes of at least 1 keep the area from being empty, as an empty rectangle would overlap no
    // monitor.
    GdkRectangle window_area{x, y, std::max(1, width), std::max(1, height)};
    // The monitor that shows most of the window.
    GdkMonitor* best = nullptr;
    GdkRectangle best_area{};
    int64_t best_shown = 0;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      GdkRectangle overlap;
      if (!gdk_rectangle_intersect(&area, &window_area, &overlap)) continue;
      // Widened before multiplying so the product cannot overflow an int. For a window of 800 by
      // 600 at x 1720 over two monitors 1920 wide, side by side, the first shows 200 * 600 =
      // 120000 and the second 600 * 600 = 360000, so the second is chosen.
      const int64_t shown = int64_t{overlap.width} * overlap.height;
      // An equal share does not replace the earlier monitor, so a window split evenly belongs to
      // the one listed first.
      if (shown <= best_shown) continue;
      best = monitor;
      best_area = area;
      best_shown = shown;
    }
    // A window that lies outside every monitor gets an empty value, which is a success and not a
    // failure.
    if (!best) return std::optional<Monitor>();
    // The monitor's own scale, not the window's, turns its logical geometry into physical pixels.
    int scale = std::max(1, gdk_monitor_get_scale_factor(best));
    const char* model = gdk_monitor_get_model(best);
    return std::optional<Monitor>(Monitor{model ? model : "",
                                          {best_area.x * scale, best_area.y * scale},
                                          {static_cast<uint32_t>(best_area.width * scale),
                                           static_cast<uint32_t>(best_area.height * scale)},
                                          static_cast<double>(scale)});
  });
}

Result<PageLoad> GtkShellWindow::page_load() {
  return while_open(destroyed_, [this]() -> Result<PageLoad> {
    // Given up after a load that had shown (its web process ended since) is blank as well.
    if (local_page_ && app_.local_page_queue().given_up(view_)) return PageLoad::kFailed;
    // Stays true once set, as the start of a later load does not clear it. For a remote page it is
    // set even when the load failed.
    if (page_loaded_) return PageLoad::kLoaded;
    return PageLoad::kLoading;
  });
}

Status GtkShellWindow::set_outer_position(PhysicalPosition position) {
  return while_open(destroyed_, [this, position]() -> Status {
    int scale = scale_of(window_);
    // Whole-number division: at scale 2, (301, 200) becomes (150, 100) and would be read back as
    // (300, 200).
    gtk_window_move(gtk_window(), position.x / scale, position.y / scale);
    // A hidden window takes the new place when it is shown again.
    if (!gtk_widget_get_visible(window_))
      remembered_place_ = Place{position.x / scale, position.y / scale};
    return {};
  });
}

Status GtkShellWindow::set_inner_size(PhysicalSize size) {
  return while_open(destroyed_, [this, size]() -> Status {
    int scale = scale_of(window_);
    // GTK takes no size below 1. At scale 2 a width of 1 divides to 0 and is raised to 1.
    gtk_window_resize(gtk_window(), std::max(1, static_cast<int>(size.width) / scale),
                      std::max(1, static_cast<int>(size.height) / scale));
    return {};
  });
}

Status GtkShellWindow::set_always_on_top(bool enabled) {
  return while_open(destroyed_, [this, enabled]() -> Status {
    gtk_window_set_keep_above(gtk_window(), enabled);
    return {};
  });
}

Status GtkShellWindow::emit(const std::string& event, const Json& payload) {
  return while_open(destroyed_, [this, event, payload]() -> Status {
    // Success means that the window was open, not that the page got the event: deliver_event drops
    // it quietly when nobody listens.
    deliver_event(event, payload);
    return {};
  });
}

// Calls UiThread::run itself instead of while_open because its answer carries no error text: a
// window that is gone and a loop that has ended both give an empty value.
std::optional<NativeWindowHandle> GtkShellWindow::native_handle() {
  try {
    return UiThread::run([this]() -> std::optional<NativeWindowHandle> {
      if (destroyed_) return std::nullopt;
      return x11_window_id(window_);
    });
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

std::uint32_t GtkShellWindow::extended_style() {
  try {
    return UiThread::run([this] { return extended_style_; });
  } catch (const std::future_error&) {
    return 0;
  }
}

void GtkShellWindow::set_extended_style(std::uint32_t style) {
  try {
    UiThread::run([this, style] {
      extended_style_ = style;
      // Without the layered bit set_layered_alpha no longer acts, so the opacity it last set is
      // undone here; otherwise the window would stay see-through. The style itself is stored even
      // after the window is gone.
      if (!destroyed_ && !(style & kLayeredWindowStyle)) gtk_widget_set_opacity(window_, 1.0);
    });
  } catch (const std::future_error&) {
    // The loop has ended; the window goes with it.
  }
}

bool GtkShellWindow::set_layered_alpha(std::uint8_t alpha) {
  try {
    return UiThread::run([this, alpha] {
      // The layered bit must have been set through set_extended_style first; without it the call
      // changes nothing and answers false.
      if (destroyed_ || !(extended_style_ & kLayeredWindowStyle)) return false;
      // Maps 0 to 255 onto GTK's 0.0 to 1.0: 255 is fully opaque and 51 gives 0.2.
      gtk_widget_set_opacity(window_, alpha / 255.0);
      return true;
    });
  } catch (const std::future_error&) {
    return false;
  }
}

void GtkShellWindow::deliver_event(const std::string& event, const Json& payload) {
  if (!has_local_page()) return;
  bool listened = false;
  // Several listeners for one event still mean one delivery to the page, since only the question
  // whether there is any counts here.
  for (const auto& [id, name] : listeners_) listened = listened || name == event;
  if (!listened) return;
  // The check in front lets the script do nothing on a document where the bridge object is not
  // defined, instead of raising an error there.
  std::string script = "window.__POMIZELL_IPC__&&window.__POMIZELL_IPC__.deliver(" +
                       quote_js(event) + "," + payload.dump() + ");";
  // A length of -1 means the text ends at its NUL. No callback is given, so the script's outcome
  // is not looked at.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// GTK sends this for moves and resizes alike, also when neither value has changed, so each is
// compared with the last one seen and reported on its own.
gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  auto position = self->outer_position();
  auto size = self->inner_size();
  if (position && *position != self->last_position_) {
    // INT32_MIN marks that no position has been seen yet. The first one is only recorded, as the
    // initial placement is not a move. For the size, 0 by 0 plays the same part.
    bool first = self->last_position_.x == INT32_MIN;
    self->last_position_ = *position;
    if (!first) {
      WindowEvent event(WindowEventKind::kMoved);
      self->app_.dispatch_window_event(*self, event);
    }
  }
  if (size && *size != self->last_size_) {
    bool first = self->last_size_.width == 0 && self->last_size_.height == 0;
    self->last_size_ = *size;
    if (!first) {
      WindowEvent event(WindowEventKind::kResized);
      self->app_.dispatch_window_event(*self, event);
    }
  }
  return FALSE;
}

gboolean GtkShellWindow::on_map(GtkWidget*, GdkEvent*, gpointer data) {
  // The window manager has mapped the window: from here on its position is read from the server.
  static_cast<GtkShellWindow*>(data)->awaiting_placement_ = false;
  return FALSE;
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent event(WindowEventKind::kCloseRequested);
  self->app_.dispatch_window_event(*self, event);
  if (!event.close_prevented()) self->deliver_event("shell:close-requested", nullptr);
  // TRUE stops GTK's default handling and keeps the window; FALSE lets GTK go on and destroy it,
  // which leads to on_destroy.
  return event.close_prevented() ? TRUE : FALSE;
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent event(WindowEventKind::kFocused);
  self->app_.dispatch_window_event(*self, event);
  return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent event(WindowEventKind::kUnfocused);
  self->app_.dispatch_window_event(*self, event);
  return FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // GTK may emit destroy more than once for a widget; the teardown and the event to the app happen
  // only the first time.
  if (self->destroyed_) return;
  // Set before anything else, so that a listener of the event below that calls back into this
  // window gets the closed-window text instead of reaching a dying widget.
  self->destroyed_ = true;
  // GTK tears the view down after this handler, and its last signals must not find this object.
  self->disconnect_signals();
  self->opaque_fallback_.reset();
  self->app_.local_page_queue().forget(self->view_);
  WindowEvent event(WindowEventKind::kDestroyed);
  self->app_.dispatch_window_event(*self, event);
  // The app's map may hold the last reference: it is dropped from the main loop, once this
  // emission is over.
  std::string label = self->label_;
  // The deferred work takes the app and a copy of the label, not this object, which may be gone by
  // the time it runs.
  GtkShellApp* app = &self->app_;
  UiThread::defer([app, label] { app->forget_window(label); });
}

void GtkShellWindow::on_scale_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent event(WindowEventKind::kScaleFactorChanged);
  self->app_.dispatch_window_event(*self, event);
}

void GtkShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  if (load == WEBKIT_LOAD_STARTED) {
    // Each load starts with a clean record; a failure left over from the load before would
    // otherwise be counted against this one.
    self->load_failed_ = false;
    self->load_replaced_ = false;
    self->load_error_.clear();
    self->app_.local_page_queue().started(self->view_);
    return;
  }
  if (load != WEBKIT_LOAD_FINISHED) return;
  using End = LocalPageQueue::End;
  // WebKit reports a failed load by load-failed first and then by this finish, so the flags set
  // there decide here: no failure is kShown, a cancelled load is kReplaced, another error is
  // kFailed.
  const End end = !self->load_failed_    ? End::kShown
                  : self->load_replaced_ ? End::kReplaced
                                         : End::kFailed;
  self->app_.local_page_queue().finished(self->view_, end, self->load_error_);
  // Checked again because the queue has just been called, and the window may have been destroyed
  // in the course of it.
  if (self->destroyed_) return;
  // A web page's window shows whatever its load ended with; one of the shell's own pages counts
  // as loaded only when it was.
  if (!self->local_page_ || !self->load_failed_) self->page_loaded_ = true;
  if (startup_trace::enabled()) startup_trace::mark("load finished " + self->label_);
  // Runs for failed loads as well; page_load() tells the callback how a local page stands.
  if (self->on_page_load_) self->on_page_load_(*self);
}

gboolean GtkShellWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                        gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->load_failed_ = true;
  // WebKit reports a load that was stopped or overtaken by another navigation as cancelled, which
  // is told apart here from a page that could not be loaded.
  self->load_replaced_ =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) != FALSE;
  self->load_error_ = error && error->message ? error->message : "";
  return FALSE;  // WebKit's own handling goes on
}

// A web process that ends under its windows (a crash, or WebKit's memory limit) leaves them blank:
// each loads its page again in a new one, at most a few times a minute, so that a page that takes
// its process down at every load does not keep the machine busy.
void GtkShellWindow::on_web_process_terminated(WebKitWebView*,
                                               WebKitWebProcessTerminationReason reason,
                                               gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // An end the program asked for through the API is not a crash and calls for no reload.
  if (self->destroyed_ || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // A load it was running never finishes: the next page of the app may load.
  self->app_.local_page_queue().forget(self->view_);
  constexpr std::size_t kMostReloadsAMinute = 3;
  const auto now = std::chrono::steady_clock::now();
  // Holds the times of recent reloads, oldest first, so dropping from the front is enough to leave
  // only the last minute.
  auto& recent = self->reloads_after_process_end_;
  while (!recent.empty() && now - recent.front() > std::chrono::minutes(1)) recent.pop_front();
  // With reloads at 0, 10 and 20 s, an end at 30 s finds three entries and the page stays blank.
  // Had it come at 61 s, the first entry would have been dropped and the page loaded again.
  if (recent.size() >= kMostReloadsAMinute) {
    std::fprintf(stderr, "%s: the web process ended again; the page is not loaded again\n",
                 self->label_.c_str());
    return;
  }
  recent.push_back(now);
  std::fprintf(stderr, "%s: the web process ended; loading the page again\n", self->label_.c_str());
  // The address the view last showed is preferred to the page the window began with, so that the
  // user comes back to where they were.
  const char* shown = webkit_web_view_get_uri(self->view_);
  if (self->local_page_) {
    // A local window returns to its last address only if that is a local one, and otherwise to its
    // first page. It goes through the queue like its other loads.
    self->app_.local_page_queue().load(
        self->view_, shown && is_local_uri(shown) ? std::string(shown) : self->page_uri_);
  } else {
    webkit_web_view_load_uri(self->view_, shown ? shown : self->page_uri_.c_str());
  }
}

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Pages of this program never open further web views of their own.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // The guard answers whether it has decided the navigation itself; if not, FALSE leaves the
    // decision to WebKit.
    return guard_navigation(*self, WEBKIT_NAVIGATION_POLICY_DECISION(decision)) ? TRUE : FALSE;
  }
  return FALSE;
}

gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Made before the message is looked at, so that each way out of here settles the page's promise:
  // a responder dropped without an answer rejects it.
  auto responder = std::make_shared<GtkResponder>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    responder->reject(std::string(kMalformedCallText));
    return TRUE;
  }
  // The whole text, NUL bytes included, so that none can hide the rest of a message.
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // Whether the page is local is asked anew for each message, as the view may have moved on since
  // the handler was registered. The key goes along for the call handler to use.
  PageMessageSource source{self->app_.window(self->label_), self->has_local_page(),
                           self->bridge_key_};
  // The view points into bytes, which are released when this handler returns.
  self->app_.page_calls().handle(source, std::string_view(data_bytes ? data_bytes : "", size),
                                 std::move(responder));
  // Tells WebKit that the message is taken. The answer may come later, because the responder holds
  // its own reference to the reply.
  return TRUE;
}

}  // namespace pomizell::shell::gtk
