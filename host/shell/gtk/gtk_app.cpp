/*
 * Carries the program from start to exit code: `run` opens the display, claims the UI thread,
 * builds page calls, web context and main window, runs the setup hook, and stays in the GTK loop
 * until `exit` ends it. Creating windows, the tray and the desktop identity goes through UiThread,
 * so other threads can ask for them. The window map is shared between threads under
 * windows_mutex_, which is not recursive; code that may call back into the app therefore runs on
 * copies or after the lock is released.
 */
#include "shell/gtk/gtk_app.h"

#include <gtk/gtk.h>

#include "common/private_folder.h"
#include "common/startup_trace.h"
#include "config/shell_origins.h"
#include "shell/gtk/desktop_proxy.h"
#include "shell/gtk/display.h"
#include "shell/gtk/download_handler.h"
#include "shell/gtk/facilities.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/local_scheme.h"
#include "shell/gtk/quit_signals.h"
#include "shell/gtk/tray/gtk_tray.h"
#include "shell/gtk/tray/process_identity.h"
#include "shell/gtk/ui_thread.h"
#include "shell/shell_texts.h"
#include "shell/web_link.h"

namespace pomizell::shell::gtk {
namespace {

// The pages of this program use no frames; none may be loaded into them either.
constexpr const char* kNoFramesPolicy = "; frame-src 'none'";

// Leaves on_page_load unset; `start` adds it before the window is created.
WindowOptions main_window_options(const config::WindowDefinition& definition) {
  WindowOptions options;
  options.label = definition.label;
  options.title = definition.title;
  options.page = LocalPage{definition.page};
  options.width = definition.width;
  options.height = definition.height;
  options.min_width = definition.min_width;
  options.min_height = definition.min_height;
  options.centered = definition.centered;
  options.resizable = definition.resizable;
  options.decorations = definition.decorations;
  options.transparent = definition.transparent;
  options.shadow = definition.shadow;
  options.always_on_top = definition.always_on_top;
  options.skip_taskbar = definition.skip_taskbar;
  options.visible = definition.visible;
  options.focused = definition.focused;
  options.main_frame_scripts = definition.main_frame_scripts;
  return options;
}

}  // namespace

std::unique_ptr<AppBuilder> make_gtk_app_builder() { return std::make_unique<GtkShellApp>(); }

GtkShellApp::GtkShellApp() = default;

// Drops windows still in the map while the other members, such as the web context they were
// created with, exist.
GtkShellApp::~GtkShellApp() {
  std::lock_guard lock(windows_mutex_);
  windows_.clear();
}

// `start` asks this while it builds the page calls, so a facility added after that brings no
// commands.
bool GtkShellApp::has_facility(Facility facility) const {
  for (Facility registered : facilities_) {
    if (registered == facility) return true;
  }
  return false;
}

Result<int> GtkShellApp::run(config::AppContext context) {
  // Opened already where the instance was claimed; not for a run that claims none.
  if (!open_display()) return fail("cannot open the display");
  startup_trace::mark("gtk initialised");
  // Comes before start-up because the setup hook may already call `exit`, `create_window` or
  // `create_tray`, which all go through UiThread.
  UiThread::claim_current();
  // From here on the desktop's requests to end take the quit path, once the loop runs.
  QuitSignals quit_signals([this] { exit(0); });
  Status ready = start_and_set_up(std::move(context));
  if (ready) {
    if (started_) started_();
    startup_trace::mark("event loop");
    gtk_main();
    // Runs only after a loop that really ran; a failed start skips these hooks but still goes
    // through the clean-up below.
    for (const auto& ended : loop_ended_) ended();
  }
  // Nothing runs on this thread any more: whoever still waits for it hears so at once.
  UiThread::close();
  {
    std::lock_guard lock(windows_mutex_);
    // Signals go first: a handler that reached forget_window or is_local_view from here would lock
    // the mutex this thread already holds.
    for (const auto& [label, window] : windows_) window->disconnect_signals();
    windows_.clear();
  }
  if (!ready) return ready.failure();
  return exit_code_.load();
}

Status GtkShellApp::start_and_set_up(config::AppContext context) {
  if (Status started = start(std::move(context)); !started) return started;
  startup_trace::mark("main window created");
  if (setup_) {
    if (Status setup = setup_(*this); !setup) return fail("setup failed: " + setup.error());
  }
  startup_trace::mark("setup done");
  return {};
}

// Builds things in the order they depend on each other: the context first, as the page calls refer
// to it, then the commands, then the web context with its scheme and download handling, and the
// main window last. Its page thus finds the commands and the local scheme in place when it loads.
// The first failure returns at once, and `run` cleans up.
Status GtkShellApp::start(config::AppContext context) {
  context_.emplace(std::move(context));
  page_calls_ = std::make_unique<PageCalls>(*this, *context_, has_facility(Facility::kUrlOpener));
  page_calls_->set_host_commands(invoke_);
  add_desktop_facilities(*this, *page_calls_);
  for (const PageCallsHook& hook : page_calls_hooks_) hook(*this, *context_, *page_calls_);

  // One web context for every window, so all pages share one web storage that outlives the run.
  auto data_dir = app_data_dir();
  if (!data_dir) return data_dir.failure();
  std::string storage = (*data_dir / kWebStorageFolder).string();
  std::string cache = (std::filesystem::path(g_get_user_cache_dir()) /
                       context_->config.identity.application_identifier)
                          .string();
  GObjectPtr<WebKitWebsiteDataManager> data_manager =
      GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
          "base-data-directory", storage.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  hand_desktop_proxy_to(data_manager.get());
  // The web context keeps its own reference to the data manager, so the local one may go at the
  // end of this function.
  web_context_ = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_local_scheme();
  handle_downloads(*this, web_context_.get());

  WindowOptions main_options = main_window_options(context_->config.main_window);
  // Set before the window exists, so that the first load cannot finish unnoticed.
  main_options.on_page_load = [this](Window&) { first_view_.shown(); };
  auto main_window = create_window_on_ui(main_options);
  if (!main_window) return main_window.failure();
  // If the page has already loaded, this starts no timer.
  first_view_.wait();
  return {};
}

void GtkShellApp::register_local_scheme() {
  const std::string scheme(config::kLocalScheme);
  // The frame rule is appended to the configured policy: "default-src 'self'" becomes "default-src
  // 'self'; frame-src 'none'". It counts only while that policy has no frame-src of its own, since
  // the first of two equal directives wins.
  local_site_ = std::make_unique<LocalSite>(
      LocalSite{context_->assets,
                context_->config.security.content_security_policy + kNoFramesPolicy,
                [this](WebKitWebView* view) { return is_local_view(view); },
                {}});
  // WebKit gets a bare pointer and, with no destroy function, never frees it. local_site_ is
  // declared before web_context_, so it is destroyed after the app's reference to the context is
  // dropped; keep that order.
  webkit_web_context_register_uri_scheme(web_context_.get(), scheme.c_str(), serve_local_request,
                                         local_site_.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Needs register_local_scheme to have run, because local_site_ is null until then.
void GtkShellApp::hold_local_requests(std::function<bool(WebKitURISchemeRequest*)> hold) {
  local_site_->hold = std::move(hold);
}

WindowPtr GtkShellApp::window(const std::string& label) {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Returns a copy, so callers can loop without the lock, and a window removed meanwhile stays alive
// until they let go of it.
std::vector<WindowPtr> GtkShellApp::windows() {
  std::lock_guard lock(windows_mutex_);
  std::vector<WindowPtr> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<WindowPtr> GtkShellApp::create_window(const WindowOptions& options) {
  try {
    // Capturing `options` by reference works because this waits for the result. A future_error
    // means the UI thread gave none, as when it closes first; it becomes an ordinary failure.
    return UiThread::run([this, &options] { return create_window_on_ui(options); });
  } catch (const std::future_error&) {
    return fail("창을 만들지 못했어요.");
  }
}

Result<WindowPtr> GtkShellApp::create_window_on_ui(const WindowOptions& options) {
  {
    // Held for the check alone, since process_sharing_view below takes the same mutex. The name
    // stays free meanwhile because windows are added on the UI thread only.
    std::lock_guard lock(windows_mutex_);
    if (windows_.count(options.label))
      return fail("같은 이름의 창이 이미 있어요: " + options.label);
  }
  auto window =
      GtkShellWindow::create(*this, web_context_.get(), process_sharing_view(options), options);
  std::lock_guard lock(windows_mutex_);
  // Until this line `window`, `windows` and is_local_view do not know the new window.
  windows_[options.label] = window;
  return WindowPtr(window);
}

WebKitWebView* GtkShellApp::process_sharing_view(const WindowOptions& options) {
  // Every further window of the app's own page (the sticky notes) runs in the main window's web
  // process: one more page there, not one more process that loads the page and its fonts again.
  // A remote page (the reply window) gets a process of its own.
  if (!std::holds_alternative<LocalPage>(options.page)) return nullptr;
  const std::string& main_label = context_->config.main_window.label;
  // The main window is the one the others share with, so it has no view to pass itself.
  if (options.label == main_label) return nullptr;
  std::lock_guard lock(windows_mutex_);
  auto main = windows_.find(main_label);
  if (main == windows_.end() || main->second->destroyed()) return nullptr;
  return main->second->web_view();
}

bool GtkShellApp::is_local_view(WebKitWebView* view) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& [label, window] : windows_) {
    // A view found in the map still counts as not local once its window is destroyed; an unknown
    // view gives false as well.
    if (window->web_view() == view) return !window->destroyed() && window->shows_local_pages();
  }
  return false;
}

void GtkShellApp::forget_window(const std::string& label) {
  // Declared outside the locked block so that the last reference, if this is it, goes after the
  // mutex is free; the window's destructor can then call back into the app. The caller must not
  // count on the window living past this call.
  std::shared_ptr<GtkShellWindow> removed;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    removed = std::move(it->second);
    windows_.erase(it);
  }
}

void GtkShellApp::emit_all(const std::string& event, const Json& payload) {
  // A failed emit is ignored so that the remaining windows still get the event.
  for (const WindowPtr& window : windows()) (void)window->emit(event, payload);
}

// Stores the code before asking the loop to quit, as `run` reads it afterwards: exit(3) makes
// `run` return 3. With several calls before that read, the last code wins.
void GtkShellApp::exit(int code) {
  exit_code_ = code;
  exit_requested_ = true;
  UiThread::post([] { gtk_main_quit(); });
}

bool GtkShellApp::exit_requested() const { return exit_requested_; }

void GtkShellApp::post_to_ui(std::function<void()> work) { UiThread::post(std::move(work)); }

bool GtkShellApp::on_ui_thread() const { return UiThread::is_current(); }

Result<std::filesystem::path> GtkShellApp::app_data_dir() {
  std::filesystem::path dir = std::filesystem::path(g_get_user_data_dir()) /
                              context_->config.identity.application_identifier;
  if (!create_private_folders(dir)) return fail("앱 데이터 폴더를 만들지 못했어요.");
  return dir;
}

Status GtkShellApp::open_url(const std::string& url) {
  std::optional<std::string> link = web_link(url);
  if (!link) return fail(url_not_allowed_text(url));
  GError* raw = nullptr;
  // Launches the address web_link returned, not the text passed in.
  if (!g_app_info_launch_default_for_uri(link->c_str(), nullptr, &raw)) {
    GErrorPtr error(raw);
    return fail("링크를 열 프로그램을 찾지 못했어요.");
  }
  return {};
}

Status GtkShellApp::set_process_identity(const std::string& application_identifier) {
  return UiThread::run([&]() -> Status {
    tray::set_desktop_identity(application_identifier);
    return {};
  });
}

// Needs the context that `start` stores, so the setup hook is the earliest place to call it.
Status GtkShellApp::create_tray(const TrayOptions& options) {
  return UiThread::run([&]() -> Status {
    TrayOptions with_icon = options;
    const config::IconView& icon = context_->default_window_icon;
    // Without pixels in the default icon, the options go on with no icon.
    if (!with_icon.icon && icon.rgba)
      with_icon.icon = IconPixels{icon.rgba, icon.width, icon.height};
    auto created = tray::GtkTray::create(*this, std::move(with_icon));
    if (!created) return created.failure();
    tray_ = std::move(*created);
    // Looks at tray_ when it runs, not now, so it shows whichever tray the app holds by then.
    first_view_.after([this] {
      if (tray_) tray_->show_icons();
    });
    return {};
  });
}

void GtkShellApp::dispatch_window_event(GtkShellWindow& window, WindowEvent& event) {
  // The hook gets the caller's own event object, so its changes are visible to the window on
  // return; without a hook the event stays as it was.
  if (window_event_) window_event_(*this, window, event);
}

}  // namespace pomizell::shell::gtk
