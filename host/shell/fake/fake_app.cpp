/*
 * A pretend App that keeps windows, monitors, tray, opened URLs and the exit code in members,
 * where a test can set them up and read them back. Windows are made, and tray handlers run,
 * through ui_, while mutex_ guards the shared state and is released before a hook or handler is
 * called. Operations that answer a Result or Status ask fault() first, which lets a test inject an
 * error text or an exception for one AppOp.
 */
#include "shell/fake/fake_app.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace pomizell::shell {

namespace {

// Also the fallback in make_window when a test has set an empty monitor list.
Monitor default_monitor() { return Monitor{"fake-0", {0, 0}, {1920, 1080}, 1.0}; }

// Halves round away from zero: 33 at scale 1.5 is 49.5 and becomes 50, and -33 becomes -50.
int32_t to_physical(double logical, double scale) {
  return static_cast<int32_t>(std::lround(logical * scale));
}

// Clamped before the cast, as a negative length would wrap round to a huge unsigned one. The 0L
// matches the long that lround returns, which std::max needs.
uint32_t to_physical_length(double logical, double scale) {
  return static_cast<uint32_t>(std::max(0L, std::lround(logical * scale)));
}

}  // namespace

// data_dir_ is derived from temp_, so temp_ must be declared before it in the class: members are
// initialised in declaration order, whatever this list says.
FakeApp::FakeApp(std::chrono::milliseconds ui_answer_limit)
    : monitors_{default_monitor()}, data_dir_(temp_.path() / "app-data"), ui_(ui_answer_limit) {}

FakeApp::~FakeApp() = default;

WindowPtr FakeApp::window(const std::string& label) { return fake_window(label); }

FakeWindowPtr FakeApp::fake_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  // Null means no such window. The caller gets its own pointer, which stays valid after forget()
  // removes the entry.
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<WindowPtr> FakeApp::windows() {
  std::vector<FakeWindowPtr> fakes = fake_windows();
  return {fakes.begin(), fakes.end()};
}

std::vector<FakeWindowPtr> FakeApp::fake_windows() const {
  std::lock_guard lock(mutex_);
  std::vector<FakeWindowPtr> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<WindowPtr> FakeApp::create_window(const WindowOptions& options) {
  // Asked on the calling thread, so an injected exception is thrown straight to the caller and
  // never enters the UI work.
  if (auto f = fault(AppOp::kCreateWindow)) return pomizell::fail(f->text);
  return ui_.call([&]() -> Result<WindowPtr> {
    // The label check and the insertion in make_window belong to one piece of UI work, so other UI
    // work cannot add the same label in between.
    if (fake_window(options.label)) return pomizell::fail("같은 이름의 창이 이미 있어요.");
    FakeWindowPtr window = make_window(options);
    // Locked only now because fake_window and make_window lock mutex_ themselves.
    std::lock_guard lock(mutex_);
    created_.push_back(options);
    return WindowPtr(window);
  });
}

// Sets a window up directly: it ignores injected faults, leaves no entry in created_windows(), and
// treats a duplicate label as a mistake in the test by throwing.
FakeWindowPtr FakeApp::add_window(const WindowOptions& options) {
  return ui_.call([&] {
    if (fake_window(options.label)) throw std::logic_error("a window with this label exists");
    return make_window(options);
  });
}

// On the UI thread: the window as its WindowOptions asks for it, placed on the primary monitor.
FakeWindowPtr FakeApp::make_window(const WindowOptions& options) {
  const std::vector<Monitor> all = monitors();
  // The first monitor in the list counts as the primary one.
  const Monitor primary = all.empty() ? default_monitor() : all.front();
  const double scale = primary.scale_factor;
  FakeWindowState state;
  state.size = {to_physical_length(options.width, scale),
                to_physical_length(options.height, scale)};
  // Needs both coordinates; if only one is given it is ignored, and the window is centred or put
  // at the monitor's corner.
  if (options.x && options.y) {
    state.position = {to_physical(*options.x, scale), to_physical(*options.y, scale)};
  } else if (options.centered) {
    // An 800x600 window on a 1920x1080 monitor at the origin lands at 560, 240. The 64-bit
    // subtraction allows a window larger than the monitor: a width of 2000 gives -80 / 2 = -40,
    // where unsigned arithmetic would wrap.
    state.position = {
        static_cast<int32_t>(primary.position.x +
                             (static_cast<int64_t>(primary.size.width) - state.size.width) / 2),
        static_cast<int32_t>(primary.position.y +
                             (static_cast<int64_t>(primary.size.height) - state.size.height) / 2)};
  } else {
    state.position = primary.position;
  }
  state.visible = options.visible;
  state.always_on_top = options.always_on_top;
  auto window = std::make_shared<FakeWindow>(*this, options, state);
  // Happens before the window enters windows_, so a lookup by its label finds nothing yet, and
  // mutex_ is not held during the call.
  if (options.visible && options.focused) window->take_focus_on_ui();
  std::lock_guard lock(mutex_);
  windows_.emplace(options.label, window);
  return window;
}

void FakeApp::forget(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Drops just this map's reference; the window object lives on while others hold it.
  windows_.erase(label);
}

void FakeApp::dispatch(FakeWindow& window, WindowEvent& event) {
  WindowEventHook hook;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and called outside it, so the hook may itself use methods of this app
    // that lock mutex_, or even replace the hook.
    hook = hook_;
  }
  if (hook) hook(*this, window, event);
}

void FakeApp::set_window_event_hook(WindowEventHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void FakeApp::emit_all(const std::string& event, const Json& payload) {
  std::lock_guard lock(mutex_);
  emitted_to_all_.push_back({event, payload});
}

void FakeApp::exit(int code) {
  std::lock_guard lock(mutex_);
  // Merely records the request; nothing is stopped here, and a later call overwrites the earlier
  // code.
  exit_code_ = code;
}

bool FakeApp::exit_requested() const {
  std::lock_guard lock(mutex_);
  return exit_code_.has_value();
}

void FakeApp::post_to_ui(std::function<void()> work) { ui_.post(std::move(work)); }

Result<std::filesystem::path> FakeApp::app_data_dir() {
  if (auto f = fault(AppOp::kAppDataDir)) return pomizell::fail(f->text);
  std::lock_guard lock(mutex_);
  return data_dir_;
}

Status FakeApp::open_url(const std::string& url) {
  if (auto f = fault(AppOp::kOpenUrl)) return pomizell::fail(f->text);
  std::lock_guard lock(mutex_);
  opened_urls_.push_back(url);
  return {};
}

Status FakeApp::set_process_identity(const std::string& application_identifier) {
  if (auto f = fault(AppOp::kSetProcessIdentity)) return pomizell::fail(f->text);
  std::lock_guard lock(mutex_);
  process_identity_ = application_identifier;
  return {};
}

Status FakeApp::create_tray(const TrayOptions& options) {
  if (auto f = fault(AppOp::kCreateTray)) return pomizell::fail(f->text);
  std::lock_guard lock(mutex_);
  tray_ = options;
  return {};
}

// Answers false when there is no tray or no menu handler. The id is passed on without comparing it
// to the tray's items, so an unknown id reaches the handler too.
bool FakeApp::choose_tray_item(const std::string& item_id) {
  std::optional<TrayOptions> options = tray();
  if (!options || !options->on_menu_item) return false;
  ui_.call([&] { options->on_menu_item(*this, item_id); });
  return true;
}

bool FakeApp::tray_icon_event(const TrayIconEvent& event) {
  std::optional<TrayOptions> options = tray();
  if (!options || !options->on_icon_event) return false;
  ui_.call([&] { options->on_icon_event(*this, event); });
  return true;
}

void FakeApp::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeApp::set_scale_factor(double scale) {
  std::lock_guard lock(mutex_);
  // Changes the monitors alone; positions and sizes that make_window has already worked out are
  // not recalculated here.
  for (Monitor& monitor : monitors_) monitor.scale_factor = scale;
}

std::vector<Monitor> FakeApp::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

void FakeApp::set_app_data_dir(std::filesystem::path dir) {
  std::lock_guard lock(mutex_);
  data_dir_ = std::move(dir);
}

// One fault is kept per operation, so this replaces an earlier fail() or throw_on(), and it
// applies to each call until clear_failure(). The member's name hides the free function, which is
// why this class writes pomizell::fail.
void FakeApp::fail(AppOp op, std::string text) {
  std::lock_guard lock(mutex_);
  faults_[op] = Fault{std::move(text), false};
}

void FakeApp::throw_on(AppOp op) {
  std::lock_guard lock(mutex_);
  faults_[op] = Fault{"가짜 앱 작업이 예외를 던졌어요.", true};
}

void FakeApp::clear_failure(AppOp op) {
  std::lock_guard lock(mutex_);
  faults_.erase(op);
}

std::optional<FakeApp::Fault> FakeApp::fault(AppOp op) const {
  std::optional<Fault> found;
  {
    std::lock_guard lock(mutex_);
    if (auto it = faults_.find(op); it != faults_.end()) found = it->second;
  }
  // Thrown after the lock is released. A fault that does not throw is returned, and the caller
  // turns its text into a failed result.
  if (found && found->throws) throw std::runtime_error(found->text);
  return found;
}

std::vector<EmittedEvent> FakeApp::emitted_to_all() const {
  std::lock_guard lock(mutex_);
  return emitted_to_all_;
}

std::vector<std::string> FakeApp::opened_urls() const {
  std::lock_guard lock(mutex_);
  return opened_urls_;
}

std::optional<int> FakeApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::vector<WindowOptions> FakeApp::created_windows() const {
  std::lock_guard lock(mutex_);
  return created_;
}

std::optional<std::string> FakeApp::process_identity() const {
  std::lock_guard lock(mutex_);
  return process_identity_;
}

std::optional<TrayOptions> FakeApp::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

}  // namespace pomizell::shell
