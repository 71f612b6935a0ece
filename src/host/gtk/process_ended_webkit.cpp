#include "host/gtk/gtk_host.h"
#include "host/process_ended_page.h"

namespace kestrova::gtk {
namespace {

struct Shown {
  /// The page has been shown and no page of the studio has loaded since.
  bool pending = false;
};

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended on purpose by this process, never by the user's machine: nothing to say.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& shown = *static_cast<Shown*>(data);
  // A web process that cannot even start (WebKit aborts one without a usable
  // EGL) would end again under this page, and again: once is enough.
  if (shown.pending) return;
  shown.pending = true;
  const ProcessEnd why =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? ProcessEnd::OutOfMemory : ProcessEnd::Crashed;
  // A new web process shows it; the view would otherwise stay blank.
  webkit_web_view_load_alternate_html(view, process_ended_page(why).c_str(), process_ended_uri().c_str(), nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && uri != process_ended_uri()) static_cast<Shown*>(data)->pending = false;
}

}  // namespace

void install_process_ended_page(WebKitWebView* view) {
  auto* shown = new Shown();
  g_object_set_data_full(G_OBJECT(view), "kestrova-process-ended", shown,
                         [](gpointer data) { delete static_cast<Shown*>(data); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shown);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), shown);
}

}  // namespace kestrova::gtk
