#include "host/bridge_protocol.h"

namespace kestrova {
namespace {

// Page-side half of the bridge. Calls travel as JSON text so nothing depends on
// how the web view converts JavaScript objects; answers come back the same way.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const config = __CONFIG__;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestrova;
  const listeners = new Map();
  const invoke = (name, args) => {
    if (!channel) return Promise.reject("原生接口不可用");
    return channel.postMessage(JSON.stringify({ name, args: args ?? {} })).then((text) => {
      const reply = JSON.parse(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  };
  const listen = (event, handler) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (e) => handler(e);
    set.add(entry);
    return () => set.delete(entry);
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {
      try { handler({ event, payload }); } catch (err) { console.error(err); }
    }
  };
  const folder = (path) => (path == null ? Promise.reject("无法确定用户主目录") : Promise.resolve(path));
  const host = Object.freeze({
    invoke,
    listen,
    appDataDir: () => folder(config.appDataDir),
    appCacheDir: () => folder(config.appCacheDir),
    mediaBase: () => (config.mediaBase == null ? Promise.reject("媒体服务不可用") : Promise.resolve(config.mediaBase)),
  });
  Object.defineProperty(window, "__KESTROVA__", { value: host, enumerable: false });
  Object.defineProperty(window, "__KESTROVA_EMIT__", { value: emit, enumerable: false });
})();
)JS";

std::string dump(const nlohmann::json& value) {
  // Paths are bytes on Linux; a name that is not UTF-8 must not abort the reply.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<BridgeCall> parse_bridge_call(std::string_view text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::nullopt;
  BridgeCall call{name->get<std::string>(), nlohmann::json::object()};
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) call.args = *args;
  return call;
}

std::string encode_bridge_reply(const Reply& reply) {
  if (reply.ok && reply.value_text) return R"({"ok":true,"value":)" + *reply.value_text + "}";
  nlohmann::json out = nlohmann::json::object();
  out["ok"] = reply.ok;
  if (reply.ok) {
    out["value"] = reply.value;
  } else {
    out["error"] = reply.error;
  }
  return dump(out);
}

std::string bridge_script(const std::optional<AppDirs>& dirs, std::string_view media_base) {
  nlohmann::json config = {{"appDataDir", nullptr}, {"appCacheDir", nullptr}, {"mediaBase", nullptr}};
  if (dirs) {
    config["appDataDir"] = dirs->data.string();
    config["appCacheDir"] = dirs->cache.string();
  }
  if (!media_base.empty()) config["mediaBase"] = media_base;
  std::string script(kScript);
  constexpr std::string_view kSlot = "__CONFIG__";
  script.replace(script.find(kSlot), kSlot.size(), dump(config));
  return script;
}

std::string_view event_delivery_function() {
  return "const emit = window.__KESTROVA_EMIT__; if (emit) emit(event, JSON.parse(payload));";
}

}  // namespace kestrova
