#pragma once
#include <gtk/gtk.h>

#include "host/process_ended_page.h"

namespace kestrova::gtk {

/// The window's own notice after a web process ended, for when the notice
/// page cannot be shown (its own process ended too): the same texts on the
/// same dark palette, drawn by GTK, with a "重新加载" button. Owned by the
/// container it is added to.
struct ProcessEndedNotice {
  GtkWidget* root = nullptr;
  GtkLabel* heading = nullptr;
  GtkWidget* reload = nullptr;
};

ProcessEndedNotice build_process_ended_notice();

/// Says why the process ended.
void set_notice_cause(const ProcessEndedNotice& notice, ProcessEnd why);

}  // namespace kestrova::gtk
