#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "app/reply.h"
#include "platform/app_dirs.h"

namespace kestrova {

/// One command call as the page's bridge script sends it.
struct BridgeCall {
  std::string name;
  nlohmann::json args;
};

/// Reads `{"name": ..., "args": {...}}`; nothing when the text is not such a call.
std::optional<BridgeCall> parse_bridge_call(std::string_view text);

/// The text the page's bridge script turns back into a resolved or rejected promise.
std::string encode_bridge_reply(const Reply& reply);

/// The script injected at document start: defines `window.__KESTROVA__`
/// (invoke, listen, the path service, the media base URL) on top of the
/// script message handler. An empty `media_base` means no media can be served.
std::string bridge_script(const std::optional<AppDirs>& dirs, std::string_view media_base = {});

/// The JavaScript function body the host calls to deliver one event; it takes
/// the arguments `event` (text) and `payload` (the payload's JSON text).
std::string_view event_delivery_function();

/// The name of the script message handler the bridge script posts to.
inline constexpr std::string_view kBridgeHandlerName = "kestrova";

}  // namespace kestrova
