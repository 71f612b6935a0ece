#include "platform/file_dialogs_gtk.h"

#include <chrono>
#include <future>
#include <memory>

#include "platform/filter_pattern.h"

namespace kestrova {
namespace {

using Answer = std::promise<std::optional<PanelAnswer>>;

GtkFileChooserAction action_of(PanelKind kind) {
  switch (kind) {
    case PanelKind::open_file: return GTK_FILE_CHOOSER_ACTION_OPEN;
    case PanelKind::choose_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case PanelKind::save_file: return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

std::optional<PanelAnswer> chosen(GtkFileChooser* chooser) {
  if (gchar* path = gtk_file_chooser_get_filename(chooser)) {
    PanelAnswer answer{PanelAnswer::Kind::path, path};
    g_free(path);
    return answer;
  }
  // A location without a local path (a remote share, say) only has a URI.
  if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
    PanelAnswer answer{PanelAnswer::Kind::url, uri};
    g_free(uri);
    return answer;
  }
  return std::nullopt;
}

/// Settles and frees the answer the panel was opened with.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  answer->set_value(response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog)) : std::nullopt);
  g_object_unref(dialog);
}

/// Main thread: builds the panel and shows it; the response takes over `answer`.
void open_panel(const PanelRequest& request, GtkWindow* parent, Answer* answer) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, action_of(request.kind), nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (request.filter) gtk_file_chooser_add_filter(chooser, make_gtk_filter(*request.filter));
  if (request.start_folder) gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
  if (request.kind == PanelKind::save_file) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.file_name.value_or("").c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), answer);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

GtkFileFilter* make_gtk_filter(const FileFilter& filter) {
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  for (const auto& extension : filter.extensions) {
    gtk_file_filter_add_pattern(gtk_filter, case_insensitive_glob(extension).c_str());
  }
  return gtk_filter;
}

GtkFileDialogs::GtkFileDialogs(UiThread& ui, std::function<GtkWindow*()> parent)
    : ui_(ui), parent_(std::move(parent)) {}

std::optional<PanelAnswer> GtkFileDialogs::show(const PanelRequest& request) {
  auto* answer = new Answer();
  auto result = answer->get_future();
  if (g_main_context_is_owner(g_main_context_default())) {
    // Called by the main loop itself: waiting for the loop would wait for
    // ever, so the panel runs here while the loop is turned by hand.
    open_panel(request, parent_ ? parent_() : nullptr, answer);
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) g_main_context_iteration(nullptr, TRUE);
    return result.get();
  }
  ui_.post([this, request, answer] { open_panel(request, parent_ ? parent_() : nullptr, answer); });
  return result.get();
}

}  // namespace kestrova
