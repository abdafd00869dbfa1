// The baselines of the start-up benchmark: bare WebKitGTK windows with nothing of the program in
// them.
//   bench_webkit_baseline                  a trivial page
//   bench_webkit_baseline --page DIR       the program's built page (DIR: the page build output)
// Either is served from memory through the program's custom scheme, as the platform offers it.
// Once the page's load event has passed (and its fonts are in), one line goes to the standard
// output: "timings " followed by the page's navigation times as JSON, in epoch milliseconds.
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

// Run in the page once it has loaded; the same probe the benchmark runs in the program's page.
constexpr const char* kTimingProbe = R"js(
  if (document.readyState !== "complete")
    await new Promise((resolve) => addEventListener("load", resolve, { once: true }));
  // Two frames after the load the first view has been laid out and has asked for its fonts.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await document.fonts.ready;
  const fontsReady = performance.now();
  await new Promise((resolve) => setTimeout(resolve, 0));
  const n = performance.getEntriesByType("navigation")[0];
  return JSON.stringify({
    domContentLoaded: performance.timeOrigin + n.domContentLoadedEventStart,
    load: performance.timeOrigin + n.loadEventEnd,
    fontsReady: performance.timeOrigin + fontsReady,
    fonts: [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family),
  });
)js";

// The same marks as the program's start-up trace, printed with the timings.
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

void on_timings(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::fprintf(stderr, "the timing probe failed: %s\n", error ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  char* text = jsc_value_to_string(value);
  std::printf("trace %s\ntimings %s\n", marks_json().c_str(), text);
  std::fflush(stdout);
  g_free(text);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, kTimingProbe, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_timings, nullptr);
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
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, kPageOrigin);
  mark("main window created");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
