#include "platform/file_dialogs_gtk.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

#include "platform/filter_pattern.h"

namespace kestrova {
namespace {

using Answer = std::promise<std::optional<PanelAnswer>>;

/// One call of `show`, from its first panel to its answer: a save panel may
/// be followed by a question and shown again before the caller gets one.
struct PanelCall {
  PanelRequest request;
  std::function<GtkWindow*()> parent;
  Answer answer;
  std::optional<PanelAnswer> pending;  ///< the completed name, while the question is open

  GtkWindow* parent_window() const { return parent ? parent() : nullptr; }
};

void open_panel(PanelCall* call);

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

/// Hands the caller its answer and ends the call.
void settle(PanelCall* call, std::optional<PanelAnswer> answer) {
  std::unique_ptr<PanelCall> owned(call);
  owned->answer.set_value(std::move(answer));
}

/// True when something, even a dangling link, has that name: writing there
/// would replace it.
bool is_taken(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string display_basename(const std::string& path) {
  gchar* name = g_filename_display_basename(path.c_str());
  std::string text = name;
  g_free(name);
  return text;
}

void on_replace_answer(GtkDialog* question, gint response, gpointer data) {
  auto* call = static_cast<PanelCall*>(data);
  gtk_widget_destroy(GTK_WIDGET(question));
  std::optional<PanelAnswer> completed = std::move(call->pending);
  call->pending.reset();
  if (response == GTK_RESPONSE_ACCEPT) return settle(call, std::move(completed));
  // Declining the panel's own question goes back to the panel; so does this
  // one, with the completed name proposed where the user was.
  gchar* folder = g_path_get_dirname(completed->text.c_str());
  call->request.start_folder = folder;
  g_free(folder);
  call->request.file_name = display_basename(completed->text);
  open_panel(call);
}

/// Asks, as the panel itself does for a name typed in full, before the
/// completed name of an existing file becomes the answer.
void ask_to_replace(PanelCall* call, PanelAnswer completed) {
  const std::string name = display_basename(completed.text);
  gchar* folder_path = g_path_get_dirname(completed.text.c_str());
  const std::string folder = display_basename(folder_path);
  g_free(folder_path);
  call->pending = std::move(completed);
  GtkWidget* question = gtk_message_dialog_new(call->parent_window(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "“%s”已存在。要替换它吗？", name.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "文件夹“%s”中已有同名文件，替换会覆盖它的内容。",
                                           folder.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(question), "取消(_C)", GTK_RESPONSE_CANCEL, "替换(_R)", GTK_RESPONSE_ACCEPT, nullptr);
  // Return alone must not destroy a file.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  g_signal_connect(question, "response", G_CALLBACK(on_replace_answer), call);
  gtk_widget_show(question);
}

/// Settles the call with the panel's answer. A save panel's filter names the
/// kind of file the caller writes, so a name typed without its extension
/// stands for the name with it; the panel's own overwrite question only saw
/// the name as typed, so the completed one is asked about here.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* call = static_cast<PanelCall*>(data);
  std::optional<PanelAnswer> answer = response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog)) : std::nullopt;
  g_object_unref(dialog);
  if (answer && answer->kind == PanelAnswer::Kind::path && call->request.kind == PanelKind::save_file &&
      call->request.filter) {
    std::string completed = with_filter_extension(answer->text, call->request.filter->extensions);
    if (completed != answer->text) {
      answer->text = std::move(completed);
      if (is_taken(answer->text)) return ask_to_replace(call, std::move(*answer));
    }
  }
  settle(call, std::move(answer));
}

/// Main thread: builds the panel and shows it; its answer settles `call`.
void open_panel(PanelCall* call) {
  const PanelRequest& request = call->request;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, call->parent_window(), action_of(request.kind), nullptr, nullptr);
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
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), call);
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
  auto* call = new PanelCall{request, parent_, {}, {}};
  auto result = call->answer.get_future();
  if (g_main_context_is_owner(g_main_context_default())) {
    // Called by the main loop itself: waiting for the loop would wait for
    // ever, so the panel runs here while the loop is turned by hand.
    open_panel(call);
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) g_main_context_iteration(nullptr, TRUE);
    return result.get();
  }
  ui_.post([call] { open_panel(call); });
  return result.get();
}

}  // namespace kestrova
