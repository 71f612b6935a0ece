// A small window that drags the files named on its command line as a
// text/uri-list, the way a file manager does; the end-to-end test of dropped
// files drives it with xdotool. Never shipped.
#include <gtk/gtk.h>

#include <vector>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto* uris = new std::vector<gchar*>;
  for (int i = 1; i < argc; ++i) uris->push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
  uris->push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "kestrova-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), 1100, 40);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer list) {
                     gtk_selection_data_set_uris(data, static_cast<std::vector<gchar*>*>(list)->data());
                   }),
                   uris);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
