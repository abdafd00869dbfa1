// An in-memory window for unit tests. Every operation runs on the fake UI thread (carried there and
// waited for when called from another thread), like the real shell's. Besides the shell's interface
// it offers what a test needs: its state, the operations called on it, the events sent to its page,
// failures to inject, and user actions (a drag, a focus change, a click on the close button) that
// reach the window-event hook the way the desktop's events do.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace pomizell::shell {

class FakeApp;

enum class WindowOp : std::size_t {
  kShow,
  kHide,
  kSetFocus,
  kUnminimize,
  kClose,
  kDestroy,
  kCenter,
  kStartDragging,
  kStartResizeDragging,
  kIsVisible,
  kScaleFactor,
  kOuterPosition,
  kInnerSize,
  kCurrentMonitor,
  kSetOuterPosition,
  kSetInnerSize,
  kSetAlwaysOnTop,
  kEmit,
  kPageLoad,
  kLoadPageAgain,
};

// The name a call of the operation has in FakeWindow::calls(), e.g. "set_outer_position".
const char* window_op_name(WindowOp op);

struct FakeWindowState {
  PhysicalPosition position;  // outer frame
  PhysicalSize size;          // inner area
  bool visible = true;
  bool minimized = false;
  bool always_on_top = false;
  bool focused = false;
  bool destroyed = false;
  PageLoad page_load = PageLoad::kLoaded;
};

struct EmittedEvent {
  std::string event;
  Json payload;
  friend bool operator==(const EmittedEvent&, const EmittedEvent&) = default;
};

class FakeWindow final : public Window, public std::enable_shared_from_this<FakeWindow> {
 public:
  FakeWindow(FakeApp& app, WindowOptions options, FakeWindowState initial);

  // The shell's interface.
  const std::string& label() const override { return options_.label; }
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
  // A page given up (kFailed) goes back to kLoading, as show() does with it.
  Status load_page_again() override;
  Status set_outer_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_always_on_top(bool enabled) override;
  Status emit(const std::string& event, const Json& payload) override;
  uint64_t add_page_listener(const std::string& event) override;
  void remove_page_listener(uint64_t id) override;

  // The events the page listens to, by listener id.
  std::map<uint64_t, std::string> page_listeners() const;

  // Failure injection: the operation answers with the text, and changes nothing, until cleared.
  void fail(WindowOp op, std::string text = "가짜 창 작업이 실패했어요.");
  void clear_failure(WindowOp op);

  // What a test inspects. Safe from any thread.
  FakeWindowState state() const;
  const WindowOptions& options() const { return options_; }
  std::vector<std::string> calls() const;  // operation names, in call order, failed ones too
  std::vector<EmittedEvent> emitted() const;

  // User actions, run on the UI thread and waited for; each reaches the window-event hook.
  void user_move_to(PhysicalPosition position);
  void user_resize_to(PhysicalSize size);
  void user_minimize();
  void user_focus();
  void user_unfocus();
  // The close button: a close request that the hook may refuse. True when the window stays open.
  bool user_close();
  // The main frame finished loading: runs the WindowOptions's on_page_load.
  void finish_page_load();
  // Where the page stands, as page_load() answers it.
  void set_page_load(PageLoad page_load);

 private:
  friend class FakeApp;

  // Runs the body on the UI thread under the state lock, unless a failure is injected or the
  // window is gone. The body returns the operation's Result.
  template <class F>
  auto operate(WindowOp op, F&& body);
  static std::optional<Monitor> monitor_under(const FakeWindowState& state,
                                              const std::vector<Monitor>& monitors);
  // On the UI thread: the hook's verdict on a close request, then the removal unless refused.
  bool request_close_on_ui();
  void remove_on_ui();
  void take_focus_on_ui();
  void raise_later(WindowEventKind kind);

  FakeApp& app_;
  const WindowOptions options_;
  mutable std::mutex mutex_;
  FakeWindowState state_;
  std::map<WindowOp, std::string> failures_;
  std::vector<std::string> calls_;
  std::vector<EmittedEvent> emitted_;
  uint64_t next_listener_ = 1;
  std::map<uint64_t, std::string> listeners_;
};

using FakeWindowPtr = std::shared_ptr<FakeWindow>;

}  // namespace pomizell::shell
