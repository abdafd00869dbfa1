#include "shell/gtk/local_scheme.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/asset_server.h"
#include "common/startup_trace.h"
#include "config/shell_origins.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/navigation_rule.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kNotFoundBody = "not found";
constexpr const char* kRefusedBody = "not served here";

struct ServeWork {
  LocalSite site;
  std::string path;
  std::optional<assets::ServedAsset> served;
};

// The decoded bytes go to WebKit as they are: the GBytes owns the buffer they were decoded into.
GBytesPtr bytes_owning(std::vector<uint8_t> decoded) {
  auto* owned = new std::vector<uint8_t>(std::move(decoded));
  return GBytesPtr(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); }, owned));
}

// An entry stored as is goes to WebKit where the program's image holds it. Once WebKit has read
// it, its whole pages leave this process's memory again, as a file mapped for one answer would:
// they stay in the page cache and come back from the program's file when read again (the image's
// read-only pages are never written, so nothing of them is lost).
GBytesPtr bytes_in_image(std::span<const uint8_t> stored) {
  auto* range = new std::span<const uint8_t>(stored);
  return GBytesPtr(g_bytes_new_with_free_func(
      stored.data(), stored.size(),
      [](gpointer data) {
        std::unique_ptr<std::span<const uint8_t>> read(
            static_cast<std::span<const uint8_t>*>(data));
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<uintptr_t>(read->data());
        const uintptr_t first = (start + page - 1) & ~(page - 1);
        const uintptr_t end = (start + read->size()) & ~(page - 1);
        // The page-aligned start as a pointer into the entry itself, not one made from a number.
        auto* const first_page = const_cast<uint8_t*>(read->data()) + (first - start);
        if (end > first) madvise(first_page, end - first, MADV_DONTNEED);
      },
      range));
}

void finish(WebKitURISchemeRequest* request, std::optional<assets::ServedAsset> served) {
  if (!served) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, kNotFoundBody));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  GBytesPtr body = served->stored.empty() ? bytes_owning(std::move(served->bytes))
                                          : bytes_in_image(served->stored);
  GObjectPtr<GInputStream> stream =
      GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response =
      GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(
          stream.get(), static_cast<gint64>(g_bytes_get_size(body.get()))));
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (served->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->content_security_policy->c_str());
  }
  // The response takes over the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
  if (startup_trace::enabled()) startup_trace::mark("served " + served->key);
}

void decode_on_task_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* work = static_cast<ServeWork*>(data);
  work->served = assets::serve_asset(work->site.assets, work->path, work->site.policy);
  g_task_return_boolean(task, TRUE);
}

// Back on the UI thread, whose main context the task was made in.
void on_decoded(GObject* request, GAsyncResult* result, gpointer) {
  auto* work = static_cast<ServeWork*>(g_task_get_task_data(G_TASK(result)));
  finish(WEBKIT_URI_SCHEME_REQUEST(request), std::move(work->served));
}

}  // namespace

void serve_local_request(WebKitURISchemeRequest* request, gpointer local_site) {
  const auto& site = *static_cast<const LocalSite*>(local_site);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!uri || !is_within_origin(uri, config::kLocalOrigin) || !view || !site.is_local_view ||
      !site.is_local_view(view)) {
    if (startup_trace::enabled()) startup_trace::mark(std::string("refused ") + (uri ? uri : ""));
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, kRefusedBody));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  if (site.hold && site.hold(request)) return;
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const char* path = raw_path ? raw_path : "/";
  if (startup_trace::enabled()) startup_trace::mark(std::string("request ") + path);
  // The first view's files are stored as they are served: answered at once, with nothing to wait
  // for on another thread.
  if (assets::serves_as_stored(site.assets, path)) {
    finish(request, assets::serve_asset(site.assets, path, site.policy));
    return;
  }
  // A font takes milliseconds to decode; the UI thread goes on with the pages' calls meanwhile.
  auto* work = new ServeWork{site, path, std::nullopt};
  GObjectPtr<GTask> task =
      GObjectPtr<GTask>::adopt(g_task_new(request, nullptr, on_decoded, nullptr));
  g_task_set_task_data(task.get(), work,
                       [](gpointer data) { delete static_cast<ServeWork*>(data); });
  g_task_run_in_thread(task.get(), decode_on_task_thread);
}

}  // namespace pomizell::shell::gtk
