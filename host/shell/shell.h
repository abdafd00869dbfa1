// The host's whole view of the desktop shell: windows by label, their operations and events, page
// events, paths, the URL opener and the managed state. The GTK/WebKitGTK backend implements it; an
// in-memory fake implements it for unit tests. Host code never includes GTK or WebKit headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/layered_window.h"
#include "shell/managed_state.h"

namespace pomizell::shell {

using Json = nlohmann::json;

class App;

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

enum class WindowEventKind {
  kMoved,
  kResized,
  kCloseRequested,
  kFocused,
  kUnfocused,
  kScaleFactorChanged,
  kDestroyed,
};

class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  // Only meaningful for a close request: the window stays open.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  WindowEventKind kind_;
  bool close_prevented_ = false;
};

// How far a window's page has come: still on its way, finished, or given up by the shell (it never
// finished within the shell's limits, also when loaded once more; it stays so until the window is
// shown or asked to load it again).
enum class PageLoad { kLoading, kLoaded, kFailed };

// A window with its web view. Every operation may be called from any thread: off the UI thread it
// is carried to the UI thread and waited for, so a caller must hold no lock that the UI thread may
// need.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  // Shows the window; a page of the shell's own that it gave up (PageLoad::kFailed) loads again.
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status unminimize() = 0;
  // A close request: the window-event hook sees it first and may keep the window open.
  virtual Status close() = 0;
  // Removes the window at once, without a close request.
  virtual Status destroy() = 0;
  virtual Status center() = 0;
  virtual Status start_dragging() = 0;
  virtual Status start_resize_dragging_south_east() = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<PageLoad> page_load() = 0;
  // A page of the shell's own that it gave up loads again; any other page is left as it is.
  virtual Status load_page_again() = 0;

  virtual Status set_outer_position(PhysicalPosition position) = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  virtual Status set_always_on_top(bool enabled) = 0;

  // Sends a page event to this window's page (only to listeners the page registered).
  virtual Status emit(const std::string& event, const Json& payload) = 0;

  // The page's listeners of page events, as the event facility registers them. UI thread only.
  virtual uint64_t add_page_listener(const std::string& event) = 0;
  virtual void remove_page_listener(uint64_t id) = 0;

  // The window's translucency layer; none where the backend has no native window for it.
  virtual LayeredWindow* layered() { return nullptr; }
};

using WindowPtr = std::shared_ptr<Window>;

// Where a window's web view gets its page.
struct LocalPage {
  std::string path;  // e.g. "index.html" or "index.html#sticky/a1", served from the embedded assets
};
struct RemotePage {
  std::string url;  // an absolute web address; such a page gets no bridge at all
};

struct WindowOptions {
  std::string label;
  std::string title;
  std::variant<LocalPage, RemotePage> page;
  double width = 800;  // logical pixels
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> x;  // logical; absent: the shell's default place
  std::optional<double> y;
  bool centered = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  bool focused = true;
  // Scripts run in the main frame before the page's own scripts, after the shell's own.
  std::vector<std::string> main_frame_scripts;
  // Called on the UI thread each time the main frame finishes loading a document.
  std::function<void(Window&)> on_page_load;
};

// Pixel bytes the program keeps for the whole run: 8-bit RGBA, rows top to bottom.
struct IconPixels {
  const uint8_t* rgba = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct TrayMenuItem {
  std::string id;    // empty for a separator
  std::string text;  // empty for a separator
  bool separator = false;
};

enum class TrayMouseButton { kLeft, kRight, kMiddle };
enum class TrayButtonState { kDown, kUp };
enum class TrayIconEventKind { kClick, kDoubleClick, kEnter, kLeave, kMove };

struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::kClick;
  TrayMouseButton button = TrayMouseButton::kLeft;
  TrayButtonState state = TrayButtonState::kUp;
};

struct TrayOptions {
  std::string id;
  std::string tooltip;
  std::optional<IconPixels> icon;
  std::vector<TrayMenuItem> menu;
  // Off: a left click reaches on_icon_event and opens no menu; a right click opens the menu.
  bool menu_on_left_click = false;
  // Called on the UI thread.
  std::function<void(App&, const std::string& item_id)> on_menu_item;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
};

// The folder in the application's data folder where the web views keep their storage.
inline constexpr std::string_view kWebStorageFolder = "webview";

// The application as the host's commands, hooks and threads see it. Thread-safe.
class App {
 public:
  virtual ~App() = default;

  virtual WindowPtr window(const std::string& label) = 0;
  virtual std::vector<WindowPtr> windows() = 0;
  // Creates a window; off the UI thread the work is carried to the UI thread.
  virtual Result<WindowPtr> create_window(const WindowOptions& options) = 0;

  // Sends a page event to every page of every window.
  virtual void emit_all(const std::string& event, const Json& payload) = 0;
  // Ends the event loop; the process then exits with this code.
  virtual void exit(int code) = 0;
  // Whether exit has been asked for, though the loop may not have ended yet: from then on nothing
  // starts that the quit would not wait for.
  virtual bool exit_requested() const = 0;
  // Runs work on the UI thread without waiting for it.
  virtual void post_to_ui(std::function<void()> work) = 0;
  virtual bool on_ui_thread() const = 0;

  // The application's data folder: the user's data folder followed by the application identifier.
  // The web views keep their storage in `kWebStorageFolder` there.
  virtual Result<std::filesystem::path> app_data_dir() = 0;
  // Hands a link to the desktop's default browser: http and https only (shell/web_link.h), other
  // schemes are refused.
  virtual Status open_url(const std::string& url) = 0;

  // The process's identity towards the desktop (program, window class and desktop-entry name; the
  // AppUserModelID on Windows).
  virtual Status set_process_identity(const std::string& application_identifier) {
    (void)application_identifier;
    return fail("이 환경에서는 프로그램 이름을 정할 수 없어요.");
  }
  // Builds the tray icon with its menu; the shell keeps it for the rest of the run.
  virtual Status create_tray(const TrayOptions& options) {
    (void)options;
    return fail("이 환경에는 알림 영역이 없어요.");
  }

  virtual ManagedState& state() = 0;
  template <class T>
  T& state() {
    return state().get<T>();
  }
};

// One page call of a command. The responder answers exactly once; a call dropped without an answer
// is rejected with a text, so no page promise is left pending.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const Json& value) = 0;
  // A value whose keys keep their order.
  virtual void resolve_ordered(const nlohmann::ordered_json& value) { resolve(Json(value)); }
  virtual void reject(const std::string& text) = 0;
};

struct Invocation {
  std::string command;
  Json args;  // always an object
  WindowPtr window;
  std::shared_ptr<Responder> responder;
};

using InvokeHandler = std::function<bool(App&, Invocation&)>;
using SetupHook = std::function<Status(App&)>;
using WindowEventHook = std::function<void(App&, Window&, WindowEvent&)>;

}  // namespace pomizell::shell
