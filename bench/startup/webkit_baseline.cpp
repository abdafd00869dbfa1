// The baselines of the start-up and idle benchmarks: bare WebKitGTK windows with nothing of the
// program in them.
//   bench_webkit_baseline                  a trivial page in a plain window
//   bench_webkit_baseline --page DIR       the program's built page (DIR: the page build output) in
//                                          a window with the main widget's options: RGBA visual,
//                                          transparent, undecorated, kept above, 430 x 690
// Either is served from memory through the program's custom scheme, as the platform offers it.
// There is no host here, so the built page reaches the game server with its own requests, as in a
// browser; run inside the fake server's namespace, it shows what the program shows.
//
// Each time a page load finishes, one line goes to the standard output: "loaded main " and the
// marks of the start-up trace as JSON, as the program's test build reports its loads. Lines on the
// standard input drive the window, one answer line each:
//   eval SCRIPT    SCRIPT (a JSON string) runs as the body of an async function in the page;
//                  "result " and its value as JSON, or "error " and the message
//   hide / show    hides or shows the window; "ok"
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kScheme = "pomizell";
constexpr const char* kPageOrigin = "pomizell://localhost/";

constexpr const char* kTrivialPage =
    "<!doctype html><html><head><meta charset=utf-8><title>baseline</title></head><body>"
    "<div id=root>baseline</div></body></html>";

// The same marks as the program's start-up trace, printed at each finished load.
std::vector<std::pair<std::string, double>> g_marks;

void mark(const std::string& what) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  g_marks.emplace_back(what, std::chrono::duration<double, std::milli>(now).count());
}

std::string marks_json() {
  std::string json = "[";
  for (const auto& [what, at] : g_marks) {
    if (json.size() > 1) json += ",";
    json += "{\"what\":\"" + what + "\",\"at\":" + std::to_string(at) + "}";
  }
  return json + "]";
}

void answer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The page build output. Each request maps its file afresh (warm in the page cache) and hands
// WebKit the mapping itself, released once WebKit has read it: the served bytes cost no copy, and
// no memory once served, so this is the least the platform needs to show the page.
std::filesystem::path g_page_dir;

GBytes* page_file(const std::string& key) {
  if (g_page_dir.empty()) {
    return key == "/index.html" ? g_bytes_new_static(kTrivialPage, std::strlen(kTrivialPage))
                                : nullptr;
  }
  GMappedFile* mapped = g_mapped_file_new((g_page_dir / key.substr(1)).c_str(), FALSE, nullptr);
  if (!mapped) return nullptr;
  GBytes* bytes = g_mapped_file_get_bytes(mapped);
  g_mapped_file_unref(mapped);
  return bytes;
}

const char* type_of(const std::string& key) {
  if (key.ends_with(".html")) return "text/html";
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  return "application/font-sfnt";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string key = path && std::strcmp(path, "/") != 0 ? path : "/index.html";
  mark(std::string("request ") + (path ? path : ""));
  GBytes* bytes = key.find("..") == std::string::npos ? page_file(key) : nullptr;
  if (!bytes) bytes = page_file(key = "/index.html");
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type_of(key));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  mark("served " + key);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  mark("load finished main");
  answer("loaded main " + marks_json());
}

void on_evaluated(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::string message = error ? error->message : "?";
    g_clear_error(&error);
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    answer("error " + message);
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  answer(std::string("result ") + (json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

struct Window {
  GtkWidget* window;
  WebKitWebView* view;
};

void run_command(Window& window, const std::string& line) {
  if (line == "hide") {
    gtk_widget_hide(window.window);
    answer("ok");
  } else if (line == "show") {
    gtk_widget_show(window.window);
    answer("ok");
  } else if (line.starts_with("eval ")) {
    gsize length = 0;
    guchar* script = g_base64_decode(line.c_str() + 5, &length);
    std::string body(reinterpret_cast<const char*>(script), length);
    g_free(script);
    webkit_web_view_call_async_javascript_function(window.view, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, on_evaluated, nullptr);
  } else {
    answer("error unknown command");
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  gchar* text = nullptr;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_free(text);
    return G_SOURCE_REMOVE;
  }
  if (text) {
    std::string line(text, length);
    g_free(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) run_command(*static_cast<Window*>(data), line);
  }
  return G_SOURCE_CONTINUE;
}

// The main widget's window: an RGBA visual under a transparent page, no decorations, kept above
// the other windows and out of the task bar.
void dress_as_widget(GtkWidget* window, WebKitWebView* view) {
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

}  // namespace

int main(int argc, char** argv) {
  mark("main");
  gtk_init(&argc, &argv);
  mark("gtk initialised");
  const bool same_page = argc == 3 && std::strcmp(argv[1], "--page") == 0;
  if (same_page) {
    g_page_dir = argv[2];
    if (GBytes* page = page_file("/index.html")) {
      g_bytes_unref(page);
    } else {
      std::fprintf(stderr, "no index.html in the page build output %s\n", argv[2]);
      return 1;
    }
  }

  // Web storage on disk as a desktop program keeps it, in the session's data folder.
  std::string data = std::string(g_get_user_data_dir()) + "/bench-baseline";
  std::string cache = std::string(g_get_user_cache_dir()) + "/bench-baseline";
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 430, 690);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);
  if (same_page) {
    dress_as_widget(window, view);
    // The page's own server requests stand in for the host's relay.
    webkit_settings_set_disable_web_security(webkit_web_view_get_settings(view), TRUE);
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, kPageOrigin);
  mark("main window created");

  Window handles{window, view};
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &handles);
  g_io_channel_unref(input);

  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
