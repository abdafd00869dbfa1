// The GTK/WebKitGTK shell: the application, its event loop and its windows.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "config/app_context.h"
#include "shell/app_builder.h"
#include "shell/gtk/first_view.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/local_page_queue.h"
#include "shell/page_calls.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk {

class GtkShellWindow;
struct LocalSite;
namespace tray {
class GtkTray;
}

class GtkShellApp final : public App, public AppBuilder {
 public:
  GtkShellApp();
  ~GtkShellApp() override;

  // AppBuilder
  ManagedState& state() override { return state_; }
  void add_facility(Facility facility) override { facilities_.push_back(facility); }
  void on_invoke(InvokeHandler handler) override { invoke_ = std::move(handler); }
  void on_setup(SetupHook hook) override { setup_ = std::move(hook); }
  void on_window_event(WindowEventHook hook) override { window_event_ = std::move(hook); }
  void on_page_calls(PageCallsHook hook) override { page_calls_hooks_.push_back(std::move(hook)); }
  void on_quit(QuitHook hook) override {
    loop_ended_.emplace_back([this, hook = std::move(hook)] { hook(*this); });
  }
  Result<int> run(config::AppContext context) override;
  // Runs once on the UI thread after the setup hook, before the event loop (test builds only).
  void on_started(std::function<void()> started) { started_ = std::move(started); }
  // Runs on the UI thread once the event loop has ended, before the windows go: the last work
  // that needs the loop's thread (telling the desktop what the program leaves behind).
  void on_loop_ended(std::function<void()> ended) { loop_ended_.push_back(std::move(ended)); }

  // App
  WindowPtr window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  void emit_all(const std::string& event, const Json& payload) override;
  void exit(int code) override;
  bool exit_requested() const override;
  void post_to_ui(std::function<void()> work) override;
  bool on_ui_thread() const override;
  Result<std::filesystem::path> app_data_dir() override;
  Status open_url(const std::string& url) override;
  Status set_process_identity(const std::string& application_identifier) override;
  // The tray gets the default window icon when its options bring none; its icons appear once the
  // main window's first page has loaded.
  Status create_tray(const TrayOptions& options) override;

  // Called by windows on the UI thread.
  void dispatch_window_event(GtkShellWindow& window, WindowEvent& event);
  void forget_window(const std::string& label);
  // The view belongs to a window of the shell's own pages.
  bool is_local_view(WebKitWebView* view);
  const PageCalls& page_calls() const { return *page_calls_; }
  const config::AppContext& context() const { return *context_; }
  WebKitWebContext* web_context() const { return web_context_.get(); }
  LocalPageQueue& local_page_queue() { return local_page_queue_; }
  // Test builds only: requests of the local scheme that `hold` keeps go unanswered.
  void hold_local_requests(std::function<bool(WebKitURISchemeRequest*)> hold);
  bool has_facility(Facility facility) const;

 private:
  Status start(config::AppContext context);
  Status start_and_set_up(config::AppContext context);
  Result<WindowPtr> create_window_on_ui(const WindowOptions& options);
  WebKitWebView* process_sharing_view(const WindowOptions& options);
  void register_local_scheme();

  ManagedState state_;
  std::vector<Facility> facilities_;
  InvokeHandler invoke_;
  SetupHook setup_;
  WindowEventHook window_event_;
  std::vector<PageCallsHook> page_calls_hooks_;
  std::function<void()> started_;
  std::vector<std::function<void()>> loop_ended_;
  std::optional<config::AppContext> context_;
  std::unique_ptr<LocalSite> local_site_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::unique_ptr<PageCalls> page_calls_;
  std::unique_ptr<tray::GtkTray> tray_;
  LocalPageQueue local_page_queue_;
  FirstView first_view_;

  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<GtkShellWindow>> windows_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> exit_requested_{false};
};

}  // namespace pomizell::shell::gtk
