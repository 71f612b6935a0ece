#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "command/reply.h"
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

/// The host's answer to a call that neither a host service nor a command took.
std::string command_not_found_text(std::string_view name);

/// The script injected into the page's world of the top frame at document
/// start: defines `window.__KESTROVA__` (invoke, listen, the path service, the
/// media base URL) on top of the relay. An empty `media_base` means no media
/// can be served.
std::string bridge_script(const std::optional<AppDirs>& dirs, std::string_view media_base = {});

/// The script injected into `kBridgeWorldName` of the top frame at document
/// start: the one holder of the script message handler, passing the page's
/// calls to it and its answers back while the top document is the page's origin.
std::string bridge_relay_script();

/// The JavaScript function body the host calls to deliver one event; it takes
/// the arguments `event` (text) and `payload` (the payload's JSON text).
std::string_view event_delivery_function();

/// The name of the script message handler the relay posts to.
inline constexpr std::string_view kBridgeHandlerName = "kestrova";

/// The isolated script world that alone holds the handler: frames cannot
/// enter it, so no frame but the top one can post to the host.
inline constexpr std::string_view kBridgeWorldName = "kestrova-bridge";

}  // namespace kestrova
