// An in-memory application for unit tests of host code: windows by label on a simulated UI thread,
// a configurable monitor list, page events, opened links, the exit code, an application data
// folder inside a temporary folder of its own, and failures to inject per operation.
//
// Typical use:
//   FakeApp app;
//   app.set_window_event_hook(handle_window_event);
//   FakeWindowPtr main = app.add_window(options);  // as the shell makes it from the configuration
//   main->fail(WindowOp::kOuterPosition);         // reading its position now fails
//   main->user_move_to({10, 20});                 // a drag: the hook sees a move on the UI thread
//   app.drain_ui();                               // events raised by operations have run
//
// Destroy the app only after every thread that uses it has ended.
#pragma once

#include <chrono>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/fake/fake_ui_thread.h"
#include "shell/fake/fake_window.h"
#include "shell/fake/temp_dir.h"
#include "shell/shell.h"

namespace pomizell::shell {

enum class AppOp { kCreateWindow, kAppDataDir, kOpenUrl, kSetProcessIdentity, kCreateTray };

class FakeApp final : public App {
 public:
  // A wait for the UI thread longer than the limit aborts the test (see FakeUiThread).
  explicit FakeApp(std::chrono::milliseconds ui_answer_limit = std::chrono::seconds(10));
  ~FakeApp() override;

  // The shell's interface.
  WindowPtr window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  void emit_all(const std::string& event, const Json& payload) override;
  void exit(int code) override;
  bool exit_requested() const override;
  void post_to_ui(std::function<void()> work) override;
  bool on_ui_thread() const override { return ui_.on_ui_thread(); }
  Result<std::filesystem::path> app_data_dir() override;
  Status open_url(const std::string& url) override;
  Status set_process_identity(const std::string& application_identifier) override;
  Status create_tray(const TrayOptions& options) override;
  ManagedState& state() override { return state_; }
  using App::state;

  // Set-up. A window added here is one the shell made itself (as from the configuration); it is
  // not listed among created_windows().
  FakeWindowPtr add_window(const WindowOptions& options);
  FakeWindowPtr fake_window(const std::string& label);
  void set_window_event_hook(WindowEventHook hook);
  // The first monitor is the primary one. Default: one 1920x1080 monitor at (0, 0), scale 1.
  // A window's scale factor is that of the monitor holding most of it, else the primary one's.
  void set_monitors(std::vector<Monitor> monitors);
  std::vector<Monitor> monitors() const;
  // Gives every monitor this scale factor.
  void set_scale_factor(double scale);
  void set_app_data_dir(std::filesystem::path dir);
  // A temporary folder removed with the app; the default data folder lies inside it.
  const std::filesystem::path& temp_root() const { return temp_.path(); }

  // Failure injection: the operation answers with the text until cleared; throw_on makes it throw
  // std::runtime_error instead, to test that host code survives a misbehaving shell.
  void fail(AppOp op, std::string text = "가짜 앱 작업이 실패했어요.");
  void throw_on(AppOp op);
  void clear_failure(AppOp op);

  // Records. emitted_to_all() lists the calls of emit_all; a window's emitted() lists only what
  // was emitted to that window itself.
  std::vector<EmittedEvent> emitted_to_all() const;
  std::vector<std::string> opened_urls() const;
  std::optional<int> exit_code() const;
  std::vector<WindowOptions> created_windows() const;
  std::optional<std::string> process_identity() const;
  std::optional<TrayOptions> tray() const;

  // The user at the tray icon, on the UI thread and waited for: a menu item chosen, an icon event.
  // False when there is no tray or it has no handler.
  bool choose_tray_item(const std::string& item_id);
  bool tray_icon_event(const TrayIconEvent& event);

  // The simulated UI thread.
  FakeUiThread& ui() { return ui_; }
  // Runs the work on the UI thread and waits for it.
  template <class F>
  auto run_on_ui(F&& work) {
    return ui_.call(std::forward<F>(work));
  }
  // Waits until the UI thread has run everything posted so far (events raised by operations too).
  void drain_ui() { ui_.drain(); }

 private:
  friend class FakeWindow;

  struct Fault {
    std::string text;
    bool throws = false;
  };

  std::optional<Fault> fault(AppOp op) const;
  FakeWindowPtr make_window(const WindowOptions& options);
  // On the UI thread: the hook's answer to one event of the window.
  void dispatch(FakeWindow& window, WindowEvent& event);
  void forget(const std::string& label);
  std::vector<FakeWindowPtr> fake_windows() const;

  TempDir temp_;
  ManagedState state_;
  mutable std::mutex mutex_;
  std::map<std::string, FakeWindowPtr> windows_;
  WindowEventHook hook_;
  std::vector<Monitor> monitors_;
  std::filesystem::path data_dir_;
  std::map<AppOp, Fault> faults_;
  std::vector<EmittedEvent> emitted_to_all_;
  std::vector<std::string> opened_urls_;
  std::optional<int> exit_code_;
  std::vector<WindowOptions> created_;
  std::optional<std::string> process_identity_;
  std::optional<TrayOptions> tray_;
  // Last, so that it ends first: no posted work runs once the rest is gone.
  FakeUiThread ui_;
};

}  // namespace pomizell::shell
