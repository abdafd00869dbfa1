/*
 * Serves a line-based JSON protocol on a Unix socket, one request object per line in and one
 * answer line out. start_test_control opens the listener and on_incoming makes a Connection per
 * client; read_next, on_line and handle_request then hand control round in a loop, with
 * on_eval_done closing the loop for scripts. The next read starts only after the previous answer
 * is written, so a client gets its answers in the order it asked. The download log and the table
 * of held pages are shared by all connections, without a lock.
 */
#include "shell/gtk/test_control.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "common/startup_trace.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_window.h"

namespace pomizell::shell::gtk {
namespace {

// Kept alive by whichever read or script call is pending; when neither holds it any more, the
// streams are released. `app` is borrowed and must outlive the connection.
struct Connection {
  GtkShellApp* app;
  GObjectPtr<GSocketConnection> socket;
  GObjectPtr<GDataInputStream> input;
};

void read_next(std::shared_ptr<Connection> connection);

void write_line(const std::shared_ptr<Connection>& connection, const Json& answer) {
  // Without indentation the JSON stays on one line, so the newline marks the end of the answer.
  // The replace handler swaps invalid UTF-8 for a substitute character where the default would
  // throw.
  std::string line = answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(connection->socket.get()));
  // Blocks the calling thread until the whole line is written or the write fails.
  g_output_stream_write_all(output, line.data(), line.size(), nullptr, nullptr, nullptr);
}

// Carries the shared pointer through the C callback's data argument, keeping the connection alive
// while the script runs.
struct EvalRequest {
  std::shared_ptr<Connection> connection;
};

// Takes the request back into a unique_ptr first, so it is freed on both paths. A script `return 1
// + 2` arrives here as a value whose JSON is `3` and is answered with ok true and value 3.
void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvalRequest> request(static_cast<EvalRequest*>(data));
  GError* raw = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw);
  if (!value) {
    GErrorPtr error(raw);
    write_line(request->connection, {{"ok", false}, {"error", error ? error->message : "failed"}});
  } else {
    GObjectPtr<JSCValue> owned = GObjectPtr<JSCValue>::adopt(value);
    // Stays null for a script that returns nothing, since undefined has no JSON form.
    Json parsed = nullptr;
    if (!jsc_value_is_undefined(value)) {
      GCharPtr json(jsc_value_to_json(value, 0));
      if (json) parsed = Json::parse(json.get(), nullptr, false);
    }
    write_line(request->connection, {{"ok", true}, {"value", parsed}});
  }
  // Requests sent while the script ran have waited in the stream until now.
  read_next(request->connection);
}

// What became of every download of the run, in the order they started: the address asked for and
// "pending", "finished" (with the file written) or "cancelled" / "failed: <why>".
Json& downloads() {
  static Json all = Json::array();
  return all;
}

// `data` is an index into the log, not a pointer to the entry, because appending can move the
// entries. Index 0 travels as a null pointer and is valid.
void on_download_failed(WebKitDownload*, GError* error, gpointer data) {
  Json& entry = downloads()[GPOINTER_TO_SIZE(data)];
  entry["outcome"] =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
          ? "cancelled"
          : std::string("failed: ") + error->message;
}

void on_download_finished(WebKitDownload* download, gpointer data) {
  Json& entry = downloads()[GPOINTER_TO_SIZE(data)];
  // WebKit emits "finished" after "failed" as well, so an outcome already set must be kept.
  if (entry["outcome"] != "pending") return;
  entry["outcome"] = "finished";
  GCharPtr path(g_filename_from_uri(webkit_download_get_destination(download), nullptr, nullptr));
  entry["file"] = path ? path.get() : "";
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // Taken before the append, so it is the new entry's position: with two downloads logged, the
  // size is 2 and the entry lands at index 2.
  gpointer index = GSIZE_TO_POINTER(downloads().size());
  downloads().push_back({{"uri", uri ? uri : ""}, {"outcome", "pending"}});
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), index);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), index);
}

// Page requests of the local scheme kept unanswered for the rest of the run, and how many more of
// each window's page requests to keep.
struct HeldPages {
  std::map<std::string, int> to_hold;
  std::vector<GObjectPtr<WebKitURISchemeRequest>> held;
};

HeldPages& held_pages() {
  static HeldPages* pages = new HeldPages;  // requests may still arrive while the program exits
  return *pages;
}

// Gives an empty label when no live window shows the view.
std::string label_of_view(GtkShellApp& app, WebKitWebView* view) {
  for (const WindowPtr& window : app.windows()) {
    auto* gtk_window = dynamic_cast<GtkShellWindow*>(window.get());
    if (gtk_window && !gtk_window->destroyed() && gtk_window->web_view() == view)
      return window->label();
  }
  return {};
}

// The next `count` page loads of the window `label` never finish.
void hold_page_loads(GtkShellApp& app, const std::string& label, int count) {
  // Replaces what was left of an earlier hold and does not add to it.
  held_pages().to_hold[label] = count;
  app.hold_local_requests([&app](WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Only the page itself counts; its scripts and styles pass and do not use up the count.
    if (!path || std::string_view(path) != "/index.html") return false;
    const std::string owner = label_of_view(app, webkit_uri_scheme_request_get_web_view(request));
    auto it = held_pages().to_hold.find(owner);
    if (it == held_pages().to_hold.end() || it->second <= 0) return false;
    // With a count of 2, the first two loads bring it to 1 and 0, and the third is let through by
    // the check above.
    --it->second;
    // The extra reference keeps the unanswered request alive after this callback returns.
    held_pages().held.push_back(GObjectPtr<WebKitURISchemeRequest>::ref(request));
    startup_trace::mark("held the page of " + owner);
    return true;
  });
}

// The next quit stops for `ms` once its loop has ended, after the program's own quit work, as a
// teardown that waits for something would; it says so on stderr when it starts waiting.
void hold_quit(GtkShellApp& app, int ms) {
  app.on_loop_ended([ms] {
    std::fprintf(stderr, "test control: the quit is held for %d ms\n", ms);
    // Flushed before the sleep, so a test waiting for this line sees it when the wait begins.
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });
}

// Each branch must write one answer and then call read_next once; without that call the connection
// would be dropped. Only a started eval leaves both to on_eval_done.
void handle_request(const std::shared_ptr<Connection>& connection, const std::string& line) {
  // Parsing does not throw: text that is not JSON gives a non-object, hence an empty op and the
  // "unknown op" answer.
  Json request = Json::parse(line, nullptr, false);
  std::string op = request.is_object() ? request.value("op", "") : "";
  if (op == "windows") {
    Json windows = Json::array();
    for (const WindowPtr& window : connection->app->windows()) {
      auto visible = window->is_visible();
      // A window whose visibility cannot be told is listed as not visible.
      windows.push_back({{"label", window->label()}, {"visible", visible && *visible}});
    }
    write_line(connection, {{"ok", true}, {"value", windows}});
    return read_next(connection);
  }
  if (op == "trace") {
    Json marks = Json::array();
    for (const auto& mark : startup_trace::marks()) {
      marks.push_back({{"what", mark.what}, {"at", mark.at_ms}});
    }
    write_line(connection, {{"ok", true}, {"value", marks}});
    return read_next(connection);
  }
  if (op == "hold-page-loads") {
    hold_page_loads(*connection->app, request.value("window", ""), request.value("count", 1));
    write_line(connection, {{"ok", true}});
    return read_next(connection);
  }
  if (op == "hold-quit") {
    hold_quit(*connection->app, request.value("ms", 0));
    write_line(connection, {{"ok", true}});
    return read_next(connection);
  }
  if (op == "downloads") {
    // Sends the log as it stands, pending entries included, so a test can ask again until an
    // outcome appears.
    write_line(connection, {{"ok", true}, {"value", downloads()}});
    return read_next(connection);
  }
  if (op == "eval") {
    WindowPtr window = connection->app->window(request.value("window", "main"));
    auto* gtk_window = dynamic_cast<GtkShellWindow*>(window.get());
    if (!gtk_window) {
      write_line(connection, {{"ok", false}, {"error", "no such window"}});
      return read_next(connection);
    }
    std::string body = request.value("script", "");
    // The script is run as the body of an async function, so it needs `return` to give a value and
    // may use `await`. The new EvalRequest belongs to on_eval_done from here.
    webkit_web_view_call_async_javascript_function(gtk_window->web_view(), body.c_str(), -1,
                                                   nullptr, nullptr, nullptr, nullptr, on_eval_done,
                                                   new EvalRequest{connection});
    return;
  }
  write_line(connection, {{"ok", false}, {"error", "unknown op"}});
  read_next(connection);
}

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Connection>> holder(
      static_cast<std::shared_ptr<Connection>*>(data));
  gsize length = 0;
  GCharPtr line(g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result,
                                                          &length, nullptr));
  // A read error or a line that is not UTF-8 also ends here; `holder` then lets go of the
  // connection. An empty line is not null and is handled as a request.
  if (!line) return;  // closed
  handle_request(*holder, line.get());
}

void read_next(std::shared_ptr<Connection> connection) {
  // Fetched before the call below, because the move there empties `connection` and the order in
  // which arguments are evaluated is not fixed.
  GDataInputStream* input = connection->input.get();
  g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, on_line,
                                      new std::shared_ptr<Connection>(std::move(connection)));
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto connection = std::make_shared<Connection>();
  connection->app = static_cast<GtkShellApp*>(data);
  // The service drops its own reference once this handler returns, so the connection needs one.
  connection->socket = GObjectPtr<GSocketConnection>::ref(socket);
  connection->input = GObjectPtr<GDataInputStream>::adopt(
      g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket))));
  read_next(std::move(connection));
  return TRUE;
}

}  // namespace

// The old file has to go before the address is added, as binding to an existing path fails.
// Returns false, with the reason on stderr, when the socket cannot be opened.
bool start_test_control(GtkShellApp& app, const std::string& socket_path) {
  // A program restarted in place finds the socket file of its former self.
  (void)g_unlink(socket_path.c_str());
  auto service = GObjectPtr<GSocketService>::adopt(g_socket_service_new());
  GObjectPtr<GSocketAddress> address =
      GObjectPtr<GSocketAddress>::adopt(g_unix_socket_address_new(socket_path.c_str()));
  GError* raw = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(),
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, &raw)) {
    GErrorPtr error(raw);
    std::fprintf(stderr, "test control: %s\n", error->message);
    return false;
  }
  g_signal_connect(service.get(), "incoming", G_CALLBACK(on_incoming), &app);
  // Downloads started before this point are not in the log.
  g_signal_connect(app.web_context(), "download-started", G_CALLBACK(on_download_started), nullptr);
  g_socket_service_start(service.get());
  // The service lives for the rest of the run.
  (void)service.release();
  return true;
}

std::unique_ptr<AppBuilder> make_gtk_app_builder_with_test_control(std::string socket_path) {
  auto app = std::make_unique<GtkShellApp>();
  GtkShellApp* shell = app.get();
  // The raw pointer stays valid when `app` is returned, since only ownership moves. The result is
  // ignored, so the program runs on without the channel if the socket cannot be opened.
  shell->on_started([shell, path = std::move(socket_path)] { start_test_control(*shell, path); });
  return app;
}

}  // namespace pomizell::shell::gtk
