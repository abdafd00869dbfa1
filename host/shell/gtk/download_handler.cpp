/*
 * Filters downloads in two steps and lets the user place those that pass. When a download starts,
 * its address and its window are checked; one that fails is cancelled, one that passes gets a
 * handler for choosing its destination. That handler checks the window again, opens a save dialog
 * and returns at once. The dialog's response then either sets the destination or cancels, so a
 * waiting download ends in one or the other. A heap-allocated SaveChoice carries the download and
 * the dialog between the last two steps.
 */
#include "shell/gtk/download_handler.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "config/shell_origins.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kSaveDialogTitle = "어디에 저장할까?";
constexpr const char* kSaveLabel = "저장";
constexpr const char* kCancelLabel = "취소";
constexpr const char* kFallbackFileName = "download";

// A document or a blob of the local origin; a blob's address carries the origin that made it.
bool from_local_origin(const char* uri) {
  if (!uri) return false;
  std::string_view address(uri);
  if (address.starts_with("blob:")) address.remove_prefix(5);
  const std::string_view origin = config::kLocalOrigin;
  return address.starts_with(origin) &&
         (address.size() == origin.size() || address[origin.size()] == '/');
}

// The program's window whose local page started `download`, or null.
std::shared_ptr<GtkShellWindow> local_window_of(GtkShellApp& app, WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view) return nullptr;
  for (const WindowPtr& window : app.windows()) {
    auto shell_window = std::dynamic_pointer_cast<GtkShellWindow>(window);
    if (shell_window && shell_window->web_view() == view) {
      // A matching view settles the answer: if its window shows no local page the result is null,
      // and no further window is tried.
      return shell_window->has_local_page() ? shell_window : nullptr;
    }
  }
  return nullptr;
}

// The user's download folder when it exists, else the home folder.
std::string start_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

// The suggested name as a plain file name: no folder part.
std::string file_name_from(const char* suggested) {
  // "reports/week.json" becomes "week.json"; a null or empty suggestion becomes the fallback name.
  // The check below catches what the base name leaves for paths such as ".." or "/", which name
  // folders.
  GCharPtr base(g_path_get_basename(suggested && *suggested ? suggested : kFallbackFileName));
  std::string name = base.get();
  if (name == "." || name == ".." || name == G_DIR_SEPARATOR_S) return kFallbackFileName;
  return name;
}

// Keeps both objects alive while the dialog is open; a native dialog is not kept alive by GTK, so
// dropping this reference would end it.
struct SaveChoice {
  GObjectPtr<WebKitDownload> download;
  GObjectPtr<GtkFileChooserNative> dialog;
};

// Takes ownership of the SaveChoice and frees it on return, whichever way it leaves, so it must
// run once for each choice.
void on_save_response(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<SaveChoice> choice(static_cast<SaveChoice*>(data));
  WebKitDownload* download = choice->download.get();
  GCharPtr uri(response == GTK_RESPONSE_ACCEPT
                   ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(choice->dialog.get()))
                   : nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return;
  }
  // The dialog has already asked before replacing a file that is there.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
}

// Answers later: the download waits until the user has chosen a place or cancelled.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  // Looked up again, since the window may have closed or left its local page after the download
  // started.
  std::shared_ptr<GtkShellWindow> window =
      local_window_of(*static_cast<GtkShellApp*>(data), download);
  if (!window) {
    webkit_download_cancel(download);
    return TRUE;
  }
  auto dialog = GObjectPtr<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(kSaveDialogTitle, window->gtk_window(),
                                  GTK_FILE_CHOOSER_ACTION_SAVE, kSaveLabel, kCancelLabel));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, start_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, file_name_from(suggested).c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
  auto* choice = new SaveChoice{GObjectPtr<WebKitDownload>::ref(download), std::move(dialog)};
  g_signal_connect(choice->dialog.get(), "response", G_CALLBACK(on_save_response), choice);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(choice->dialog.get()));
  // TRUE tells WebKit the signal is handled, so its default handler does not pick a destination
  // itself.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<GtkShellApp*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!from_local_origin(uri) || !local_window_of(*app, download)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
}

}  // namespace

void handle_downloads(GtkShellApp& app, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace pomizell::shell::gtk
