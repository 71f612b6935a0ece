// Files dragged onto the window. WebKit's own drop handling gives the page no
// paths (and would try to open the file), so drags of files from other
// applications are taken here, before WebKit sees them, and reach the page as
// drag-and-drop events. Drags that start inside the page stay WebKit's.
#include "host/drop_session.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/uri_list_paths.h"

namespace kestrova::gtk {
namespace {

struct FileDrop {
  explicit FileDrop(EventSink& e) : events(e) {}
  EventSink& events;
  DropSession session;
  guint settle_source = 0;
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool carries_outside_files(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

DropPoint device_point(GtkWidget* widget, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(widget);
  return {static_cast<double>(x) * scale, static_cast<double>(y) * scale};
}

void apply(FileDrop& drop, GtkWidget* widget, GdkDragContext* context, guint time, const DropSession::Step& step) {
  if (step.payload) drop.events.emit(kDragDropEvent, *step.payload);
  if (step.request_paths) gtk_drag_get_data(widget, context, uri_list(), time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  if (!carries_outside_files(context)) return FALSE;
  auto& drop = *static_cast<FileDrop*>(data);
  apply(drop, widget, context, time, drop.session.motion(device_point(widget, x, y)));
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;  // WebKit never sees the drag
}

gboolean settle_leave(gpointer data) {
  auto& drop = *static_cast<FileDrop*>(data);
  drop.settle_source = 0;
  if (const auto step = drop.session.settle_leave(); step.payload) drop.events.emit(kDragDropEvent, *step.payload);
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  if (!carries_outside_files(context)) return;
  auto& drop = *static_cast<FileDrop*>(data);
  g_signal_stop_emission_by_name(widget, "drag-leave");
  drop.session.leave();
  // A drop arrives as this leave and the drop in the same turn of the main
  // loop; only a leave that nothing followed is a real one.
  if (!drop.settle_source) drop.settle_source = g_idle_add(settle_leave, &drop);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  if (!carries_outside_files(context)) return FALSE;
  auto& drop = *static_cast<FileDrop*>(data);
  apply(drop, widget, context, time, drop.session.drop(device_point(widget, x, y)));
  return TRUE;  // so WebKit neither handles the drop nor navigates to the file
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  if (!carries_outside_files(context)) return;
  auto& drop = *static_cast<FileDrop*>(data);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const gint length = gtk_selection_data_get_length(selection);
  const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(selection));
  const std::string_view text = length > 0 && bytes ? std::string_view(bytes, static_cast<std::size_t>(length)) : "";
  const auto step = drop.session.paths_arrived(paths_from_uri_list(text));
  apply(drop, widget, context, time, step);
  if (step.finish_drop) gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

void install_file_drop(WebKitWebView* view, EventSink& events) {
  auto* drop = new FileDrop(events);
  g_object_set_data_full(G_OBJECT(view), "kestrova-file-drop", drop, [](gpointer data) {
    auto* d = static_cast<FileDrop*>(data);
    if (d->settle_source) g_source_remove(d->settle_source);
    delete d;
  });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), drop);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), drop);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), drop);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), drop);
}

}  // namespace kestrova::gtk
