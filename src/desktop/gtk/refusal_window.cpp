#include "desktop/refusal_window.hpp"

#include <gtk/gtk.h>

#include "desktop/gtk/main_thread.hpp"

namespace desktop {

namespace {

// The sentence may end in a command to paste into a shell (a chown that gives folders back).
void make_text_selectable(GtkMessageDialog* dialog) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* child = children; child; child = child->next)
    if (GTK_IS_LABEL(child->data)) gtk_label_set_selectable(GTK_LABEL(child->data), TRUE);
  g_list_free(children);
}

}  // namespace

bool show_refusal_window(const std::string& sentence) {
  mark_main_thread();
  // Only a display of the player's desktop. Where none opens, GDK would go on to its remote HTML
  // backend (broadway), which makes ~/.cache where XDG_RUNTIME_DIR is not set: a start as root
  // with a player's home would leave a folder of root's there.
  gdk_set_allowed_backends("wayland,x11");
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Rozavudi");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  make_text_selectable(GTK_MESSAGE_DIALOG(dialog));
  // A selectable label that takes the first focus shows all its text selected; the button has it,
  // so that Return or Escape closes the window at once.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return true;
}

}  // namespace desktop
