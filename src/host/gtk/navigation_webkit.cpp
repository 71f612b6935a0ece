/*
 * Every navigation the view asks about goes through judge_navigation, and its verdict is applied:
 * allow it, ignore it, or ignore it after handing the URL to the desktop's default handler.
 * Response decisions are left to WebKit. A Ctrl- or Shift-click on a link counts as a new-window
 * request. The "create" handler returns null, so no second view is ever made.
 */
#include "host/gtk/gtk_host.h"
#include "host/navigation_policy.h"

namespace kestrova::gtk {
namespace {

void open_with_system(const char* uri) {
  // GIO hands the URL to the desktop's handler as one argument; no shell.
  GError* error = nullptr;
  // A failed launch is dropped; the error is cleared so it is not leaked, and the caller still
  // ignores the navigation.
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves response decisions to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  // A null URI is judged as the empty string.
  const char* uri = webkit_uri_request_get_uri(request);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // For example, a Ctrl-click on a link is a plain navigation to WebKit, but it is judged here as
  // a new window.
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                          (link_click && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0);
  switch (judge_navigation(uri ? uri : "", new_window)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::OpenWithSystem:
      open_with_system(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE tells WebKit the decision is made, so its default handling does not run after it.
  return TRUE;
}

}  // namespace

void install_navigation_lock(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // No second window, ever: window.open and friends get nothing.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
}

}  // namespace kestrova::gtk
