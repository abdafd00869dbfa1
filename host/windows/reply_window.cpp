/*
 * Opens the reply page in its own window and hands it the access code through an injected script.
 * Everything that can be refused from the input alone is checked before the earlier window is
 * touched; then the old window is destroyed, the new one is built hidden, and the watchdog is
 * started for its label. The page's finished load is what shows the window, and a window still
 * hidden when the watchdog looks is removed.
 */
#include "windows/reply_window.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "url/url.h"
#include "windows/load_watchdog.h"

namespace pomizell::windows {
namespace {

// JSON output doubles as a quoted, escaped script literal, so quotes or backslashes in the text
// cannot end it early. A code such as 012345 stays a string and keeps its leading zero. Text that
// is not valid UTF-8 makes dump throw.
std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The shell forgets a destroyed window from its UI thread; building under the same label before
// then would be refused, so the new window waits a moment for the old one to go.
void wait_until_gone(shell::App& app, const std::string& label) {
  // Waiting on the UI thread would block the very thread that has to forget the window.
  if (app.on_ui_thread()) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // After two seconds it gives up silently, and the caller finds out from the window creation that
  // follows.
  while (app.window(label) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool is_access_code(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The origin is compared as text, so it needs the form the browser reports, with no trailing
// slash; otherwise the script returns without setting anything.
std::string reply_code_script(std::string_view server_origin, std::string_view code) {
  return "(function () {\n"
         "  if (window.location.origin !== " +
         js_string(server_origin) +
         ") return;\n"
         "  Object.defineProperty(window, " +
         js_string(kReplyCodeVariable) +
         ", {\n"
         "    value: " +
         js_string(code) +
         ",\n"
         "    writable: false,\n"
         "    configurable: false,\n"
         "    enumerable: false,\n"
         "  });\n"
         "})();\n";
}

shell::WindowOptions reply_window_options(std::string address, std::string script) {
  shell::WindowOptions options;
  options.label = kReplyWindowLabel;
  options.title = kReplyWindowTitle;
  options.page = shell::RemotePage{std::move(address)};
  options.width = 1180;
  options.height = 820;
  options.min_width = 820;
  options.min_height = 620;
  options.centered = true;
  options.resizable = true;
  options.decorations = true;
  options.transparent = false;
  options.always_on_top = false;
  options.skip_taskbar = false;
  // Must start hidden: the load watchdog takes a window still hidden at its look for one whose
  // page never came.
  options.visible = false;
  options.main_frame_scripts = {std::move(script)};
  options.on_page_load = on_reply_page_load;
  return options;
}

void on_reply_page_load(shell::Window& window) {
  (void)window.show();
  (void)window.set_focus();
}

Status open_reply_popup(shell::App& app, std::string_view access_code,
                        std::string_view server_origin) {
  // Checked first, so a mistyped code leaves an open reply window as it is.
  if (!is_access_code(access_code)) return fail(kAccessCodeInvalidText);

  std::string address = std::string(server_origin) + kReplyPagePath;
  std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return fail(kReplyAddressInvalidText);

  std::string script = reply_code_script(server_origin, access_code);

  if (shell::WindowPtr earlier = app.window(kReplyWindowLabel)) {
    // Nothing is saved for the window being replaced.
    if (!earlier->destroy()) return fail(kOldReplyWindowText);
    // Lets go of this function's own hold on the old window before waiting for it to disappear.
    earlier.reset();
    wait_until_gone(app, kReplyWindowLabel);
  }

  auto window = app.create_window(reply_window_options(parsed->href(), std::move(script)));
  if (!window) return fail(kReplyWindowFailedText);

  // Started only once the new window exists, since a look that finds no window under the label
  // ends the watch.
  spawn_load_watchdog(app, kReplyWindowLabel);
  return {};
}

Status open_reply_popup(shell::App& app, std::string_view access_code) {
  return open_reply_popup(app, access_code, build_settings::kServerOrigin);
}

Status open_reply_window(shell::App& app, std::string_view access_code) {
  try {
    return open_reply_popup(app, access_code);
  } catch (...) {
    return fail(kReplyTaskFailedText);
  }
}

}  // namespace pomizell::windows
