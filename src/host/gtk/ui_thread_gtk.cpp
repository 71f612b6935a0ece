#include "app/pool_job.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {

void GtkUiThread::post(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_guarded(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kestrova::gtk
