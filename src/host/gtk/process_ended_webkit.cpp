#include "config/csp.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/process_ended_notice_gtk.h"
#include "host/page_life.h"
#include "host/process_ended_page.h"

namespace kestrova::gtk {
namespace {

struct Watch {
  WebKitWebView* view = nullptr;
  GtkStack* stack = nullptr;
  std::function<void()> page_gone;
  PageLife life;
  /// Built the first time it is needed; the stack owns its widgets.
  std::optional<ProcessEndedNotice> notice;
};

void on_reload_clicked(GtkButton*, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  gtk_stack_set_visible_child(watch.stack, GTK_WIDGET(watch.view));
  gtk_widget_grab_focus(GTK_WIDGET(watch.view));
  // The one place after a failed notice where a web process starts: a
  // process that cannot start costs one try per click.
  webkit_web_view_load_uri(watch.view, (std::string(config::kPageOrigin) + "/").c_str());
}

void show_own_notice(Watch& watch, ProcessEnd why) {
  if (!watch.notice) {
    watch.notice = build_process_ended_notice();
    g_signal_connect(watch.notice->reload, "clicked", G_CALLBACK(on_reload_clicked), &watch);
    gtk_stack_add_named(watch.stack, watch.notice->root, "process-ended");
  }
  set_notice_cause(*watch.notice, why);
  gtk_widget_show_all(watch.notice->root);
  gtk_stack_set_visible_child(watch.stack, watch.notice->root);
  // Enter reloads too, as on any dialog with one button.
  gtk_widget_grab_focus(watch.notice->reload);
}

void follow(Watch& watch, const PageSteps& steps, ProcessEnd why) {
  if (steps.page_gone && watch.page_gone) watch.page_gone();
  switch (steps.notice) {
    case Notice::None:
      break;
    case Notice::Page:
      // A new web process shows it; the view would otherwise stay blank.
      webkit_web_view_load_alternate_html(watch.view, process_ended_page(why).c_str(), process_ended_uri().c_str(),
                                          nullptr);
      break;
    case Notice::Native:
      // The notice page's own process ended, or a reload's before the studio
      // showed: a web process that cannot start would end again under a new
      // notice page, and again. The window says it without one.
      show_own_notice(watch, why);
      break;
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  // Ended on purpose by this process, never by the user's machine: nothing to say.
  const bool by_host = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
  const ProcessEnd why =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? ProcessEnd::OutOfMemory : ProcessEnd::Crashed;
  follow(watch, watch.life.process_ended(by_host), why);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& watch = *static_cast<Watch*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  follow(watch, watch.life.committed(uri && uri == process_ended_uri()), ProcessEnd::Crashed);
}

}  // namespace

void install_process_ended_page(WebKitWebView* view, GtkStack* stack, std::function<void()> page_gone) {
  auto* watch = new Watch{view, stack, std::move(page_gone)};
  g_object_set_data_full(G_OBJECT(view), "kestrova-process-ended", watch,
                         [](gpointer data) { delete static_cast<Watch*>(data); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), watch);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
}

}  // namespace kestrova::gtk
