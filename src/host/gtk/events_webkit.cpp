#include "host/bridge_protocol.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {

void WebKitEventSink::emit(std::string_view event, const nlohmann::json& payload) {
  std::string name(event);
  // The payload crosses as JSON text made by the JSON library and is parsed in
  // the page; no script is ever assembled from data.
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  ui_.post([this, name = std::move(name), text = std::move(text)] {
    if (!view_) return;
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "event", "s", name.c_str());
    g_variant_dict_insert(&args, "payload", "s", text.c_str());
    const auto body = event_delivery_function();
    webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                   g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  });
}

}  // namespace kestrova::gtk
