#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "platform/ui_thread.h"
#include "platform/file_dialogs.h"

namespace kestrova {

/// File panels as GTK file choosers (the desktop portal's where GTK uses
/// one). Each panel is modal for the main window; the caller's thread waits
/// while the main thread runs it.
class GtkFileDialogs final : public FileDialogs {
 public:
  /// `parent` names the window the panels belong to; it is asked on the main
  /// thread each time a panel opens and may answer null.
  GtkFileDialogs(UiThread& ui, std::function<GtkWindow*()> parent);
  std::optional<PanelAnswer> show(const PanelRequest& request) override;

 private:
  UiThread& ui_;
  std::function<GtkWindow*()> parent_;
};

/// The GTK filter a panel gets for `filter`, as a floating reference.
GtkFileFilter* make_gtk_filter(const FileFilter& filter);

}  // namespace kestrova
