#include "host/bridge_protocol.h"

#include "config/csp.h"

namespace kestrova {
namespace {

// Page-side half of the bridge, in the page's own world. It has no handler
// of its own: calls go to the relay as DOM events on the top window, whose
// details are JSON text because strings are all a world hands to another
// unchanged. The relay takes a call by cancelling its event; dispatch is
// synchronous, so an untaken call is known at once.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const config = __CONFIG__;
  const listeners = new Map();
  const pending = new Map();
  let lastId = 0;
  window.addEventListener(__REPLY_EVENT__, (e) => {
    if (typeof e.detail !== "string") return;
    const { id, text, failure } = JSON.parse(e.detail);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (typeof text === "string") call.resolve(text);
    else call.reject(failure);
  });
  const invoke = (name, args) => {
    const id = ++lastId;
    const detail = JSON.stringify({ id, call: JSON.stringify({ name, args: args ?? {} }) });
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      const taken = !window.dispatchEvent(new CustomEvent(__CALL_EVENT__, { detail, cancelable: true }));
      if (!taken) {
        pending.delete(id);
        reject("原生接口不可用");
      }
    }).then((text) => {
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

// The only holder of the command handler: it runs in the bridge's own world of
// the top frame, where no script of any frame can reach it, and relays only
// while the top document is the application page. Calls are sent as JSON text
// so nothing depends on how the web view converts JavaScript objects; answers
// come back the same way.
constexpr std::string_view kRelayScript = R"JS((() => {
  "use strict";
  if (location.protocol + "//" + location.host !== __ORIGIN__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestrova;
  if (!channel) return;
  window.addEventListener(__CALL_EVENT__, (e) => {
    if (typeof e.detail !== "string") return;
    let message;
    try { message = JSON.parse(e.detail); } catch { return; }
    if (!message || !Number.isSafeInteger(message.id) || typeof message.call !== "string") return;
    e.preventDefault();
    const answer = (body) =>
      window.dispatchEvent(new CustomEvent(__REPLY_EVENT__, { detail: JSON.stringify({ id: message.id, ...body }) }));
    channel.postMessage(message.call).then((text) => answer({ text }), (err) => answer({ failure: String(err) }));
  });
})();
)JS";

constexpr std::string_view kCallEvent = "kestrova-bridge:call";
constexpr std::string_view kReplyEvent = "kestrova-bridge:reply";

std::string dump(const nlohmann::json& value) {
  // Paths are bytes on Linux; a name that is not UTF-8 must not abort the reply.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void fill(std::string& script, std::string_view slot, std::string_view value) {
  for (auto at = script.find(slot); at != std::string::npos; at = script.find(slot, at + value.size())) {
    script.replace(at, slot.size(), value);
  }
}

std::string with_event_names(std::string_view source) {
  std::string script(source);
  fill(script, "__CALL_EVENT__", dump(kCallEvent));
  fill(script, "__REPLY_EVENT__", dump(kReplyEvent));
  return script;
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
  std::string script = with_event_names(kScript);
  fill(script, "__CONFIG__", dump(config));
  return script;
}

std::string bridge_relay_script() {
  std::string script = with_event_names(kRelayScript);
  fill(script, "__ORIGIN__", dump(config::kPageOrigin));
  return script;
}

std::string_view event_delivery_function() {
  return "const emit = window.__KESTROVA_EMIT__; if (emit) emit(event, JSON.parse(payload));";
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

}  // namespace kestrova
