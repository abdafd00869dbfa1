// One top-level GTK window with its WebKit web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "shell/gtk/opaque_fallback.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk {

class GtkShellApp;

class GtkShellWindow final : public Window,
                             public LayeredWindow,
                             public std::enable_shared_from_this<GtkShellWindow> {
 public:
  // Creates the native window and its web view on the UI thread; `context` is shared by all
  // windows. With a `related` view the new view runs in that view's web process (and context).
  static std::shared_ptr<GtkShellWindow> create(GtkShellApp& app, WebKitWebContext* context,
                                                WebKitWebView* related,
                                                const WindowOptions& options);
  ~GtkShellWindow() override;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status close() override;
  Status destroy() override;
  Status center() override;
  Status start_dragging() override;
  Status start_resize_dragging_south_east() override;
  Result<bool> is_visible() override;
  Result<double> scale_factor() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<PageLoad> page_load() override;
  Status load_page_again() override;
  Status set_outer_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_always_on_top(bool enabled) override;
  Status emit(const std::string& event, const Json& payload) override;
  LayeredWindow* layered() override { return this; }

  // The translucency layer: the style word is kept here, the alpha becomes the window's opacity.
  std::optional<NativeWindowHandle> native_handle() override;
  std::uint32_t extended_style() override;
  void set_extended_style(std::uint32_t style) override;
  bool set_layered_alpha(std::uint8_t alpha) override;

  // UI thread only.
  WebKitWebView* web_view() const { return view_; }
  bool destroyed() const { return destroyed_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  bool has_local_page() const;
  // The window was made for the shell's own pages (the bridge's windows), not for a web page.
  bool shows_local_pages() const { return local_page_; }
  // The origin the window's main frame belongs to: the local origin, or its web page's origin.
  const std::string& home_origin() const { return home_origin_; }
  GtkShellApp& app() const { return app_; }
  uint64_t add_page_listener(const std::string& event) override;
  void remove_page_listener(uint64_t id) override;
  // No signal of the window or its view reaches this object from now on: done when the window is
  // destroyed, and by the app for the windows that outlive its loop. UI thread.
  void disconnect_signals();

 private:
  GtkShellWindow(GtkShellApp& app, std::string label) : app_(app), label_(std::move(label)) {}
  void build(WebKitWebContext* context, WebKitWebView* related, const WindowOptions& options);
  void connect_signals();
  void deliver_event(const std::string& event, const Json& payload);
  void remember_place();
  void put_back_place();
  // Loads the window's own page once more where the local page queue gave it up.
  void load_given_up_page();

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  GtkShellApp& app_;
  std::string label_;
  GtkWidget* window_ = nullptr;  // owned by GTK as a toplevel until destroyed
  WebKitWebView* view_ = nullptr;
  bool destroyed_ = false;
  bool signals_disconnected_ = false;
  bool local_page_ = false;
  bool load_failed_ = false;  // the main frame's current load
  // That load was cancelled: a later navigation of the view (the page's own reload, say) took its
  // place.
  bool load_replaced_ = false;
  std::string load_error_;
  bool page_loaded_ = false;  // a load of the main frame has finished (for the shell's own pages:
                              // without failure)
  std::string home_origin_;
  // Held only by the bridge script of the main frame; see PageMessageSource.
  std::string bridge_key_;
  std::uint32_t extended_style_ = 0;
  std::unique_ptr<OpaqueFallback> opaque_fallback_;  // transparent windows only
  std::function<void(Window&)> on_page_load_;
  std::string page_uri_;  // the page the window was made to show
  // When the page was loaded again after its web process ended, within the last minute.
  std::deque<std::chrono::steady_clock::time_point> reloads_after_process_end_;
  PhysicalPosition last_position_{INT32_MIN, INT32_MIN};
  // Where a hidden window goes back to (logical pixels, frame included); see remember_place.
  struct Place {
    int x = 0;
    int y = 0;
  };
  std::optional<Place> remembered_place_;
  bool awaiting_placement_ = false;
  PhysicalSize last_size_{0, 0};
  uint64_t next_listener_ = 1;
  std::map<uint64_t, std::string> listeners_;
};

}  // namespace pomizell::shell::gtk
