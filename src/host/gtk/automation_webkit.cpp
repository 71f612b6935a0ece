/*
 * Lets WebDriver automation drive the host's existing web view. Automation is enabled on the
 * context. Each started session gets the package name and version as application info, and every
 * request to create a view is answered with the main view.
 */
#include "config/identity.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {
namespace {

WebKitWebView* hand_main_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  // WebKitWebDriver matches this name against the session's browserName.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kPackageName).c_str());
  // The version is given as three numbers: 0, 3 and 0.
  webkit_application_info_set_version(info, 0, 3, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Every create-web-view request returns the same main view, not a new one.
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_main_view), view);
}

}  // namespace

void install_automation(WebKitWebContext* web_context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace kestrova::gtk
