#include "runtime/pool_job.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {

void GtkUiThread::post(std::function<void()> work) {
  if (std::this_thread::get_id() == main_) {
    run_guarded(work);
    return;
  }
  // An idle source rather than g_main_context_invoke: that one runs the work
  // on the calling thread when no loop holds the main context at the moment.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        run_guarded(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace kestrova::gtk
