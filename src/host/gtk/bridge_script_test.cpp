// The two halves of the page's bridge, run in JavaScriptCore over a small
// stand-in for the window: one event target, a location and the handler.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "host/bridge_protocol.h"

namespace kestrova {
namespace {

// Dispatch is synchronous and reports a cancelled event, as the DOM does; the
// handler keeps every posted text and the functions that settle its answer.
constexpr const char* kWindow = R"JS(
  globalThis.window = globalThis;
  globalThis.CustomEvent = class {
    constructor(type, init = {}) {
      this.type = type;
      this.detail = init.detail ?? null;
      this.cancelable = !!init.cancelable;
      this.defaultPrevented = false;
    }
    preventDefault() { if (this.cancelable) this.defaultPrevented = true; }
  };
  const targets = new Map();
  window.addEventListener = (type, fn) => {
    if (!targets.has(type)) targets.set(type, []);
    targets.get(type).push(fn);
  };
  window.dispatchEvent = (e) => {
    for (const fn of targets.get(e.type) ?? []) fn(e);
    return !e.defaultPrevented;
  };
  window.location = { protocol: "kestrova:", host: "localhost" };
  globalThis.posted = [];
  window.webkit = { messageHandlers: { kestrova: {
    postMessage: (text) => new Promise((resolve, reject) => posted.push({ text, resolve, reject })),
  } } };
  globalThis.settled = [];
  globalThis.call = (name, args) => window.__KESTROVA__.invoke(name, args).then(
    (value) => settled.push({ name, value }), (error) => settled.push({ name, error }));
)JS";

class BridgeScript : public ::testing::Test {
 protected:
  void SetUp() override { run(kWindow); }
  void TearDown() override { g_object_unref(js_); }
  void start_over() {
    g_object_unref(js_);
    js_ = jsc_context_new();
    run(kWindow);
  }

  /// Runs `code` and returns its value as JSON text; a thrown exception fails the test.
  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(js_, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* error = jsc_context_get_exception(js_)) {
      ADD_FAILURE() << jsc_exception_report(error);
      jsc_context_clear_exception(js_);
    }
    char* json = jsc_value_to_json(value, 0);
    std::string out = json ? json : "undefined";
    g_free(json);
    g_object_unref(value);
    return out;
  }

  JSCContext* js_ = jsc_context_new();
};

TEST_F(BridgeScript, EachAnswerSettlesTheCallItAnswers) {
  run(bridge_relay_script());
  run(bridge_script(std::nullopt));
  run(R"JS(call("path_exists", { path: "/" }); call("check_ffmpeg");)JS");
  EXPECT_EQ(run("posted.map((p) => p.text)"),
            R"(["{\"name\":\"path_exists\",\"args\":{\"path\":\"/\"}}","{\"name\":\"check_ffmpeg\",\"args\":{}}"])");
  // Answered out of order: the second call's answer must not reach the first.
  run(R"JS(posted[1].resolve('{"ok":false,"error":"ffmpeg 不可用"}'))JS");
  run(R"JS(posted[0].resolve('{"ok":true,"value":true}'))JS");
  EXPECT_EQ(run("settled"),
            R"([{"name":"check_ffmpeg","error":"ffmpeg 不可用"},{"name":"path_exists","value":true}])");
}

TEST_F(BridgeScript, WithoutTheRelayACallIsRefusedAtOnce) {
  run(bridge_script(std::nullopt));
  run(R"JS(call("path_exists", { path: "/" }))JS");
  EXPECT_EQ(run("settled"), R"([{"name":"path_exists","error":"原生接口不可用"}])");
  EXPECT_EQ(run("posted.length"), "0");
}

TEST_F(BridgeScript, TheRelayHoldsBackOffThePageOrigin) {
  for (const char* place : {R"({ protocol: "kestrova:", host: "evil" })", R"({ protocol: "https:", host: "localhost" })"}) {
    SCOPED_TRACE(place);
    start_over();
    run(std::string("window.location = ") + place);
    run(bridge_relay_script());
    run(bridge_script(std::nullopt));
    run(R"JS(call("path_exists", { path: "/" }))JS");
    EXPECT_EQ(run("settled"), R"([{"name":"path_exists","error":"原生接口不可用"}])");
    EXPECT_EQ(run("posted.length"), "0");
  }
}

}  // namespace
}  // namespace kestrova
