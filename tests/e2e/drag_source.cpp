// A small window that drags the files named on its command line as a
// text/uri-list, the way a file manager does; the end-to-end tests drive it
// with xdotool. Never shipped.
//
// It reports on stdout, one line each, what it learns of the drag: "action
// copy" or "action none" whenever the window under the pointer accepts or
// refuses the files, then "failed <reason>" if the drop did not happen, and
// "ended". A test waits for these instead of guessing how long the target
// takes to answer: a button released before the target accepted cancels the
// drag, and a source that quits before the target read the files drops
// nothing.
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

namespace {

void report(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_action_changed(GdkDragContext*, GdkDragAction action, gpointer) {
  report(action == 0 ? "action none" : "action copy");
}

}  // namespace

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
  g_signal_connect(area, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                     g_signal_connect(context, "action-changed", G_CALLBACK(on_action_changed), nullptr);
                   }),
                   nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
                     const gchar* reason = result == GTK_DRAG_RESULT_NO_TARGET ? "no-target"
                                           : result == GTK_DRAG_RESULT_TIMEOUT_EXPIRED ? "timeout"
                                                                                        : "other";
                     std::printf("failed %s\n", reason);
                     std::fflush(stdout);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { report("ended"); }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
