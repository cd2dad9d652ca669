// The yardstick of the home-screen memory benchmark: the smallest WebKitGTK window, the launcher's
// size, showing a one-line page from a custom scheme. Prints "loaded" once the page has loaded.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char page[] = "<!doctype html><p>bare</p>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(page, std::strlen(page), nullptr);
  webkit_uri_scheme_request_finish(request, stream, std::strlen(page), "text/html");
  g_object_unref(stream);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::puts("loaded");
  std::fflush(stdout);
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("cannot open the display\n", stderr);
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 760);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/");
  gtk_main();
  return 0;
}
