#include "config/csp.h"
#include "host/bridge_protocol.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {
namespace {

// Only the top frame's relay can post, and it holds back off the page's origin;
// this second guard refuses a call that arrives while the window shows anything else.
bool from_page_origin(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string origin = std::string(config::kPageOrigin) + "/";
  return uri && std::string_view(uri).starts_with(origin);
}

/// Answers one call on the main thread; the reply and its JavaScript context
/// are kept alive until then.
void answer(UiThread& ui, WebKitScriptMessageReply* reply, JSCContext* js, std::string text) {
  ui.post([reply, js, text = std::move(text)] {
    JSCValue* value = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_object_unref(js);
    webkit_script_message_reply_unref(reply);
  });
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& host = *static_cast<GtkWebHost*>(data);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);

  if (!from_page_origin(host.view())) {
    answer(host.ui(), reply, js, encode_bridge_reply(Reply::failure("call refused: not the application page")));
    return TRUE;
  }
  std::optional<BridgeCall> call;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    call = parse_bridge_call(text);
    g_free(text);
  }
  if (!call) {
    answer(host.ui(), reply, js, encode_bridge_reply(Reply::failure("malformed command call")));
    return TRUE;
  }
  UiThread& ui = host.ui();
  const bool taken = host.calls()(call->name, std::move(call->args), [&ui, reply, js](Reply result) {
    answer(ui, reply, js, encode_bridge_reply(result));
  });
  if (!taken) answer(ui, reply, js, encode_bridge_reply(Reply::failure(command_not_found_text(call->name))));
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, GtkWebHost& host, const std::optional<AppDirs>& dirs) {
  // The message does not say which frame sent it, so the handler lives only in
  // a world that exists nowhere but in the top frame, where the relay alone uses it.
  const std::string handler(kBridgeHandlerName);
  const std::string world(kBridgeWorldName);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_call), &host);

  const std::string relay_source = bridge_relay_script();
  WebKitUserScript* relay = webkit_user_script_new_for_world(relay_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(),
                                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);

  const std::string source = bridge_script(dirs, host.media_base());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace kestrova::gtk
