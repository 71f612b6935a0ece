/*
 * These functions build the GTK fallback notice for an ended web process. It is a root box, styled
 * by a stylesheet added for the whole screen, that holds a centred, fixed-width column. The column
 * holds a heading, a detail line and a reload button. build_process_ended_notice adds the
 * stylesheet on its first call and hands back the widget pointers. The caller adds root to a
 * container and wires the button. Only set_notice_cause changes the heading afterwards; the detail
 * text stays as built.
 */
#include "host/gtk/process_ended_notice_gtk.h"

#include <string>

namespace kestrova::gtk {
namespace {

// The notice page's palette and sizes (process_ended_page.cpp), for the same
// look without a web process. Scoped by the notice's class, so installing
// it for the whole screen touches nothing else.
constexpr const char* kStyle = R"(
.process-ended { background-color: #111827; }
.process-ended label { font-family: "Noto Sans CJK SC", "Noto Sans", sans-serif; }
.process-ended .heading { color: #e5e7eb; font-size: 20px; font-weight: bold; }
.process-ended .detail { color: #9ca3af; font-size: 14px; }
.process-ended button.reload { background-image: none; background-color: #3b82f6; border: none; border-radius: 6px;
  box-shadow: none; padding: 8px 20px; min-height: 0; }
.process-ended button.reload:hover { background-color: #2563eb; }
.process-ended button.reload label { color: #ffffff; font-size: 14px; text-shadow: none; }
)";

// The page's column: 520 px wide, 22 % of the window's usual height from the top.
constexpr int kColumnWidth = 520;
// 176 px is 22 % of an 800 px high window (0.22 × 800 = 176). It is a fixed margin and does not
// follow the real window's height.
constexpr int kColumnTop = 176;

void install_style_once() {
  // Later builds skip this step, so the screen never gets a second copy of the provider.
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  // Parse errors are not reported, because no GError is passed.
  gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference, so dropping this one leaves the style installed.
  g_object_unref(provider);
}

GtkWidget* text(const char* css_class, std::string_view words) {
  GtkWidget* label = gtk_label_new(std::string(words).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // WORD_CHAR also breaks inside a word that is longer than a line, so a long unbroken run wraps
  // instead of widening the column.
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  // A wrapping label asks for the width of this many characters, so the column keeps its width.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 36);
  // This class is what the .heading and .detail rules in kStyle match.
  gtk_style_context_add_class(gtk_widget_get_style_context(label), css_class);
  return label;
}

}  // namespace

ProcessEndedNotice build_process_ended_notice() {
  install_style_once();
  ProcessEndedNotice notice;
  notice.root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(notice.root), "process-ended");

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  // Aligning to the start, together with the top margin, places the column at a fixed distance
  // from the top instead of centring it vertically.
  gtk_widget_set_valign(column, GTK_ALIGN_START);
  gtk_widget_set_size_request(column, kColumnWidth, -1);
  gtk_widget_set_margin_top(column, kColumnTop);
  // The column takes all of the root's space; its own halign keeps it centred inside that space.
  gtk_box_pack_start(GTK_BOX(notice.root), column, TRUE, TRUE, 0);

  // The crashed wording is only a starting text; set_notice_cause replaces it before the notice is
  // shown.
  GtkWidget* heading = text("heading", process_ended_heading(ProcessEnd::Crashed));
  gtk_widget_set_margin_bottom(heading, 12);
  notice.heading = GTK_LABEL(heading);
  gtk_box_pack_start(GTK_BOX(column), heading, FALSE, FALSE, 0);
  GtkWidget* detail = text("detail", process_ended_detail());
  gtk_widget_set_margin_bottom(detail, 24);
  gtk_box_pack_start(GTK_BOX(column), detail, FALSE, FALSE, 0);

  notice.reload = gtk_button_new_with_label(std::string(kReloadLabel).c_str());
  // START keeps the button at its natural width on the column's left edge instead of stretching it
  // across the column.
  gtk_widget_set_halign(notice.reload, GTK_ALIGN_START);
  gtk_style_context_add_class(gtk_widget_get_style_context(notice.reload), "reload");
  gtk_box_pack_start(GTK_BOX(column), notice.reload, FALSE, FALSE, 0);
  return notice;
}

void set_notice_cause(const ProcessEndedNotice& notice, ProcessEnd why) {
  gtk_label_set_text(notice.heading, std::string(process_ended_heading(why)).c_str());
}

}  // namespace kestrova::gtk
