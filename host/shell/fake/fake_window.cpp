/*
 * Keeps one window's state in memory and changes it on the app's UI thread. The shell's operations
 * pass through operate(), which records the call, answers for an injected failure or a closed
 * window, and otherwise runs a small body under the window's mutex. Moves, resizes and focus
 * changes made by the program post their events for later, while a simulated drag or resize
 * dispatches its event before returning. Events are dispatched with the window's mutex released,
 * so the hook can call back into the window.
 */
#include "shell/fake/fake_window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "shell/fake/fake_app.h"

namespace pomizell::shell {

namespace {

constexpr std::array kWindowOpNames = {
    "show",
    "hide",
    "set_focus",
    "unminimize",
    "close",
    "destroy",
    "center",
    "start_dragging",
    "start_resize_dragging_south_east",
    "is_visible",
    "scale_factor",
    "outer_position",
    "inner_size",
    "current_monitor",
    "set_outer_position",
    "set_inner_size",
    "set_always_on_top",
    "emit",
    "page_load",
    "load_page_again",
};
// Compares the table's length with the last enumerator, so this line must name a new last one. The
// order is not checked, although names are looked up by enum value.
static_assert(kWindowOpNames.size() == static_cast<std::size_t>(WindowOp::kLoadPageAgain) + 1);

// A page the shell gave up goes back on its way when it is asked for again.
void ask_for_page_again(FakeWindowState& state) {
  // A loading or loaded page keeps its state, so showing a window again does not restart it.
  if (state.page_load == PageLoad::kFailed) state.page_load = PageLoad::kLoading;
}

constexpr const char* kGoneText = "창이 이미 닫혔어요.";

// Works in 64 bits so that start plus length cannot overflow. The spans 1900 to 2200 and 0 to 1920
// share 20. Disjoint spans give 0 rather than a negative length, since two negatives would
// multiply into a positive area.
int64_t overlap(int64_t a_start, int64_t a_length, int64_t b_start, int64_t b_length) {
  const int64_t start = std::max(a_start, b_start);
  const int64_t end = std::min(a_start + a_length, b_start + b_length);
  return std::max<int64_t>(0, end - start);
}

// Widening to signed 64 bits before subtracting lets a window larger than the monitor get a
// negative offset: 1200 wide on a 1000 wide monitor starts 100 left of its edge.
PhysicalPosition centred_on(const Monitor& monitor, PhysicalSize size) {
  return {static_cast<int32_t>(monitor.position.x +
                               (static_cast<int64_t>(monitor.size.width) - size.width) / 2),
          static_cast<int32_t>(monitor.position.y +
                               (static_cast<int64_t>(monitor.size.height) - size.height) / 2)};
}

}  // namespace

const char* window_op_name(WindowOp op) { return kWindowOpNames.at(static_cast<std::size_t>(op)); }

FakeWindow::FakeWindow(FakeApp& app, WindowOptions options, FakeWindowState initial)
    : app_(app), options_(std::move(options)), state_(initial) {}

// The result type comes from the body, which is why the bodies spell out their return types. The
// body runs with the mutex held and must not call anything that locks it again, such as state();
// raise_later() is fine because it only posts.
template <class F>
auto FakeWindow::operate(WindowOp op, F&& body) {
  using R = decltype(body(state_));
  return app_.ui().call([&]() -> R {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(window_op_name(op));
    // Tested before the closed state, so an injected text wins even on a window that is gone.
    if (auto it = failures_.find(op); it != failures_.end()) return pomizell::fail(it->second);
    if (state_.destroyed) return pomizell::fail(kGoneText);
    return body(state_);
  });
}

// Events that the desktop reports for a change a program made arrive later, through the loop.
void FakeWindow::raise_later(WindowEventKind kind) {
  // Callers hold the window's mutex, so the hook must not run here; posting delays it until the
  // lock is free. The weak pointer keeps a queued event from extending the window's life.
  app_.ui().post([weak = weak_from_this(), kind] {
    auto self = weak.lock();
    // Judged when the event's turn comes: a move queued just before the window is destroyed is
    // dropped.
    if (!self || self->state().destroyed) return;
    WindowEvent event(kind);
    self->app_.dispatch(*self, event);
  });
}

Status FakeWindow::show() {
  return operate(WindowOp::kShow, [](FakeWindowState& state) -> Status {
    state.visible = true;
    ask_for_page_again(state);
    return {};
  });
}

Status FakeWindow::hide() {
  return operate(WindowOp::kHide, [this](FakeWindowState& state) -> Status {
    state.visible = false;
    // Only a window that had the focus reports losing it.
    if (std::exchange(state.focused, false)) raise_later(WindowEventKind::kUnfocused);
    return {};
  });
}

Status FakeWindow::set_focus() {
  // The empty body only records the call and checks for failures. The focus change follows as a
  // second call, after operate() has released the mutex that take_focus_on_ui() locks itself.
  Status status = operate(WindowOp::kSetFocus, [](FakeWindowState&) -> Status { return {}; });
  if (status) app_.ui().call([this] { take_focus_on_ui(); });
  return status;
}

void FakeWindow::take_focus_on_ui() {
  // The other windows lose the focus first, so their kUnfocused is queued ahead of this window's
  // kFocused. Each window's mutex is released before the next is taken, so no lock order between
  // windows is needed.
  for (const FakeWindowPtr& other : app_.fake_windows()) {
    if (other.get() == this) continue;
    std::lock_guard lock(other->mutex_);
    if (std::exchange(other->state_.focused, false))
      other->raise_later(WindowEventKind::kUnfocused);
  }
  std::lock_guard lock(mutex_);
  if (!std::exchange(state_.focused, true)) raise_later(WindowEventKind::kFocused);
}

Status FakeWindow::unminimize() {
  return operate(WindowOp::kUnminimize, [](FakeWindowState& state) -> Status {
    state.minimized = false;
    return {};
  });
}

Status FakeWindow::close() {
  Status status = operate(WindowOp::kClose, [](FakeWindowState&) -> Status { return {}; });
  // The hook's verdict is not part of the status: a refused close still returns success.
  if (status) app_.ui().call([this] { request_close_on_ui(); });
  return status;
}

Status FakeWindow::destroy() {
  Status status = operate(WindowOp::kDestroy, [](FakeWindowState&) -> Status { return {}; });
  // Sends no close request, so the hook cannot refuse and only learns of the removal.
  if (status) app_.ui().call([this] { remove_on_ui(); });
  return status;
}

bool FakeWindow::request_close_on_ui() {
  WindowEvent event(WindowEventKind::kCloseRequested);
  app_.dispatch(*this, event);
  if (event.close_prevented()) return false;
  remove_on_ui();
  return true;
}

void FakeWindow::remove_on_ui() {
  // The app may drop its reference in forget(); this one keeps the members valid until dispatch
  // has returned.
  const FakeWindowPtr keep_alive = shared_from_this();
  {
    std::lock_guard lock(mutex_);
    // A hook that destroys the window while answering the close request brings control here twice.
    // Only the first pass goes on, so kDestroyed is dispatched once.
    if (std::exchange(state_.destroyed, true)) return;
    state_.visible = false;
    state_.focused = false;
  }
  app_.forget(label());
  // Dispatched directly, because raise_later() drops events of a destroyed window.
  WindowEvent event(WindowEventKind::kDestroyed);
  app_.dispatch(*this, event);
}

Status FakeWindow::center() {
  // Copied first, so the list is not requested while the window's mutex is held.
  const std::vector<Monitor> monitors = app_.monitors();
  // Like the desktop backend: always on the primary monitor.
  return operate(WindowOp::kCenter, [&](FakeWindowState& state) -> Status {
    if (monitors.empty()) return {};
    const PhysicalPosition centre = centred_on(monitors.front(), state.size);
    // The old position is compared with the new one, so centring a centred window raises no event.
    if (std::exchange(state.position, centre) != centre) raise_later(WindowEventKind::kMoved);
    return {};
  });
}

Status FakeWindow::start_dragging() {
  return operate(WindowOp::kStartDragging, [](FakeWindowState&) -> Status { return {}; });
}

Status FakeWindow::start_resize_dragging_south_east() {
  return operate(WindowOp::kStartResizeDragging, [](FakeWindowState&) -> Status { return {}; });
}

Result<bool> FakeWindow::is_visible() {
  return operate(WindowOp::kIsVisible,
                 [](FakeWindowState& state) -> Result<bool> { return state.visible; });
}

Result<PageLoad> FakeWindow::page_load() {
  return operate(WindowOp::kPageLoad,
                 [](FakeWindowState& state) -> Result<PageLoad> { return state.page_load; });
}

Status FakeWindow::load_page_again() {
  return operate(WindowOp::kLoadPageAgain, [](FakeWindowState& state) -> Status {
    ask_for_page_again(state);
    return {};
  });
}

// Bypasses operate(): the change is not listed in calls() and injected failures do not affect it.
void FakeWindow::set_page_load(PageLoad page_load) {
  std::lock_guard lock(mutex_);
  state_.page_load = page_load;
}

Result<double> FakeWindow::scale_factor() {
  const std::vector<Monitor> monitors = app_.monitors();
  return operate(WindowOp::kScaleFactor, [&](FakeWindowState& state) -> Result<double> {
    if (auto monitor = monitor_under(state, monitors)) return monitor->scale_factor;
    return monitors.empty() ? 1.0 : monitors.front().scale_factor;
  });
}

Result<PhysicalPosition> FakeWindow::outer_position() {
  return operate(WindowOp::kOuterPosition,
                 [](FakeWindowState& state) -> Result<PhysicalPosition> { return state.position; });
}

Result<PhysicalSize> FakeWindow::inner_size() {
  return operate(WindowOp::kInnerSize,
                 [](FakeWindowState& state) -> Result<PhysicalSize> { return state.size; });
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() {
  const std::vector<Monitor> monitors = app_.monitors();
  return operate(WindowOp::kCurrentMonitor,
                 [&](FakeWindowState& state) -> Result<std::optional<Monitor>> {
                   return monitor_under(state, monitors);
                 });
}

Status FakeWindow::set_outer_position(PhysicalPosition position) {
  return operate(WindowOp::kSetOuterPosition, [&](FakeWindowState& state) -> Status {
    if (std::exchange(state.position, position) != position) raise_later(WindowEventKind::kMoved);
    return {};
  });
}

Status FakeWindow::set_inner_size(PhysicalSize size) {
  return operate(WindowOp::kSetInnerSize, [&](FakeWindowState& state) -> Status {
    if (std::exchange(state.size, size) != size) raise_later(WindowEventKind::kResized);
    return {};
  });
}

Status FakeWindow::set_always_on_top(bool enabled) {
  return operate(WindowOp::kSetAlwaysOnTop, [&](FakeWindowState& state) -> Status {
    state.always_on_top = enabled;
    return {};
  });
}

Status FakeWindow::emit(const std::string& event, const Json& payload) {
  return operate(WindowOp::kEmit, [&](FakeWindowState&) -> Status {
    // Reached only when operate() lets the call through, so a failed emit appears in calls() but
    // not here.
    emitted_.push_back({event, payload});
    return {};
  });
}

// Ids count up from 1 and are not reused after a removal, so removing an old id twice cannot hit a
// newer listener.
uint64_t FakeWindow::add_page_listener(const std::string& event) {
  std::lock_guard lock(mutex_);
  listeners_[next_listener_] = event;
  return next_listener_++;
}

void FakeWindow::remove_page_listener(uint64_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

std::map<uint64_t, std::string> FakeWindow::page_listeners() const {
  std::lock_guard lock(mutex_);
  return listeners_;
}

// The monitor that holds the largest part of the window; none when it lies outside all of them.
std::optional<Monitor> FakeWindow::monitor_under(const FakeWindowState& state,
                                                 const std::vector<Monitor>& monitors) {
  std::optional<Monitor> best;
  int64_t best_area = 0;
  // An empty window counts as one pixel, so it still has a monitor under it.
  const int64_t width = std::max<uint32_t>(state.size.width, 1);
  const int64_t height = std::max<uint32_t>(state.size.height, 1);
  for (const Monitor& monitor : monitors) {
    const int64_t area = overlap(state.position.x, width, monitor.position.x, monitor.size.width) *
                         overlap(state.position.y, height, monitor.position.y, monitor.size.height);
    // The strict comparison keeps the earlier monitor on a tie and leaves the result empty when
    // nothing overlaps. A 300x200 window reaching 100 pixels into one monitor and 200 into the
    // next compares 20000 with 40000 and takes the second.
    if (area > best_area) {
      best_area = area;
      best = monitor;
    }
  }
  return best;
}

void FakeWindow::fail(WindowOp op, std::string text) {
  std::lock_guard lock(mutex_);
  failures_[op] = std::move(text);
}

void FakeWindow::clear_failure(WindowOp op) {
  std::lock_guard lock(mutex_);
  failures_.erase(op);
}

FakeWindowState FakeWindow::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::vector<std::string> FakeWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<EmittedEvent> FakeWindow::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

void FakeWindow::user_move_to(PhysicalPosition position) {
  // Unlike set_outer_position(), this raises the event even when the position is unchanged, and
  // injected failures do not apply. The inner block ends the lock before the hook runs. Capturing
  // by reference works because call() waits.
  app_.ui().call([&] {
    {
      std::lock_guard lock(mutex_);
      state_.position = position;
    }
    WindowEvent event(WindowEventKind::kMoved);
    app_.dispatch(*this, event);
  });
}

void FakeWindow::user_resize_to(PhysicalSize size) {
  app_.ui().call([&] {
    {
      std::lock_guard lock(mutex_);
      state_.size = size;
    }
    WindowEvent event(WindowEventKind::kResized);
    app_.dispatch(*this, event);
  });
}

void FakeWindow::user_minimize() {
  app_.ui().call([&] {
    bool was_focused = false;
    {
      std::lock_guard lock(mutex_);
      state_.minimized = true;
      was_focused = std::exchange(state_.focused, false);
    }
    // Minimizing has no event of its own here; the hook only hears of a lost focus.
    if (!was_focused) return;
    WindowEvent event(WindowEventKind::kUnfocused);
    app_.dispatch(*this, event);
  });
}

void FakeWindow::user_focus() {
  app_.ui().call([&] { take_focus_on_ui(); });
  // The focus events were only queued, so this lets them reach the hook before returning.
  app_.drain_ui();
}

void FakeWindow::user_unfocus() {
  app_.ui().call([&] {
    {
      std::lock_guard lock(mutex_);
      if (!std::exchange(state_.focused, false)) return;
    }
    WindowEvent event(WindowEventKind::kUnfocused);
    app_.dispatch(*this, event);
  });
}

bool FakeWindow::user_close() {
  // request_close_on_ui() tells whether the window went; the caller wants to know whether it
  // stayed.
  return !app_.ui().call([&] { return request_close_on_ui(); });
}

void FakeWindow::finish_page_load() {
  app_.ui().call([&] {
    // Runs without the mutex, so the callback can use the window's operations. The stored
    // page_load value is left alone.
    if (options_.on_page_load) options_.on_page_load(*this);
  });
}

}  // namespace pomizell::shell
