#include <gtk/gtk.h>

#include "shell/gtk/display.h"
#include "shell/gtk/gtk_backend.h"

namespace pomizell::shell::gtk {

void show_fatal_error(const std::string& reason) {
  // Started from a desktop's menu, the user sees nothing else; without a display, stderr is all.
  if (!open_display()) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "%s", "포미젤을 시작하지 못했어요.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "닫기", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "포미젤");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace pomizell::shell::gtk
