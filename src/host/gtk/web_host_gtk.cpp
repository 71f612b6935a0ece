#include "config/csp.h"
#include "config/identity.h"
#include "host/gtk/gtk_host.h"
#include "host/media_csp.h"

namespace kestrova {

std::unique_ptr<WebHost> create_web_host(const AppContext& context, const HostOptions& options) {
  g_set_prgname(std::string(config::kIdentifier).c_str());
  g_set_application_name(std::string(config::kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) throw HostError("无法连接图形显示 (cannot open display)");
  // Here, not in open(): the runtime's threads, which start next, must find
  // the environment settled.
  gtk::choose_paint_mode();
  return std::make_unique<gtk::GtkWebHost>(context, options);
}

namespace gtk {

GtkWebHost::GtkWebHost(const AppContext& context, const HostOptions& options)
    : context_(context), options_(options), csp_(context.csp) {}

void GtkWebHost::allow_local_media(std::string origin, std::string base_url) {
  csp_ = csp_with_media_origin(context_.csp, origin);
  media_base_ = std::move(base_url);
}

GtkWebHost::~GtkWebHost() { events_.detach(); }

WebKitWebContext* GtkWebHost::create_web_context() {
  WebKitWebContext* web_context = webkit_web_context_new();
  install_page_scheme(web_context, *this);
  install_memory_release(web_context);
  return web_context;
}

void GtkWebHost::create_window() {
  const auto& cfg = context_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(cfg.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), cfg.width, cfg.height);
  GdkGeometry limits{};
  limits.min_width = cfg.min_width;
  limits.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  const int side = config::kWindowIconSize;
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, side, side,
                                             side * 4, nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window_), icon);
  g_object_unref(icon);
  // A panel that opens between here and the loop's end must not get the
  // freed window as its parent.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<GtkWebHost*>(self)->window_ = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
}

void GtkWebHost::open(const std::optional<AppDirs>& dirs, CallHandler calls) {
  calls_ = std::move(calls);
  create_window();
  WebKitWebContext* web_context = create_web_context();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  install_bridge(manager, *this, dirs);

  WebKitSettings* settings = webkit_settings_new();
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  // The player starts with sound when the user presses play, but the press is
  // carried to the element through the page's state, not a direct gesture, and
  // WebKitGTK's default policy would refuse playback that has sound.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       manager, "settings", settings, "website-policies", policies,
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(manager);
  if (!view_) throw HostError("无法创建网页视图");
  if (options_.automation) install_automation(web_context, view_);
  g_object_unref(web_context);

  install_navigation_lock(view_);
  // The view shares the window with the notice shown when no web process can.
  GtkWidget* stack = gtk_stack_new();
  gtk_container_add(GTK_CONTAINER(window_), stack);
  gtk_stack_add_named(GTK_STACK(stack), GTK_WIDGET(view_), "page");
  install_process_ended_page(view_, GTK_STACK(stack), page_gone_);
  if (context_.window.file_drop) install_file_drop(view_, events_);
  // The page (or a WebDriver session) may ask to close the window.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(window));
                   }),
                   window_);
  g_signal_connect(view_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* host = static_cast<GtkWebHost*>(self);
                     host->events_.detach();
                     host->view_ = nullptr;
                   }),
                   this);
  events_.attach(view_);
  webkit_web_view_load_uri(view_, (std::string(config::kPageOrigin) + "/").c_str());
  gtk_widget_show_all(window_);
}

void GtkWebHost::run() { gtk_main(); }

void GtkWebHost::release_memory() {
  ui_.post([this] { gtk::release_memory(view_); });
}

}  // namespace gtk
}  // namespace kestrova
