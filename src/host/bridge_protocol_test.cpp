/*
 * Checks the bridge's text formats. These are which call texts parse and the arguments they carry,
 * and the exact reply text for plain, ordered, failing and non-UTF-8 values. It also checks the
 * not-found message and that the injected script carries folders and the media base as escaped
 * JSON.
 */
#include "host/bridge_protocol.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using nlohmann::json;

TEST(BridgeProtocol, ParsesCalls) {
  struct Case {
    std::string_view text;
    bool ok;
    std::string name;
    json args;
  };
  const std::vector<Case> cases{
      {R"({"name":"path_exists","args":{"path":"/x"}})", true, "path_exists", {{"path", "/x"}}},
      {R"({"name":"check_ffmpeg"})", true, "check_ffmpeg", json::object()},
      {R"({"name":"check_ffmpeg","args":null})", true, "check_ffmpeg", json::object()},
      {R"({"name":"x","args":[1]})", true, "x", json::array({1})},  // the reader reports it
      {R"({"name":5})", false, "", nullptr},
      {R"({"args":{}})", false, "", nullptr},
      {R"(["path_exists"])", false, "", nullptr},
      {"not json", false, "", nullptr},
  };
  for (const auto& c : cases) {
    const auto call = parse_bridge_call(c.text);
    ASSERT_EQ(call.has_value(), c.ok) << c.text;
    if (call) {
      EXPECT_EQ(call->name, c.name);
      EXPECT_EQ(call->args, c.args);
    }
  }
}

TEST(BridgeProtocol, EncodesReplies) {
  EXPECT_EQ(encode_bridge_reply(Reply::success(true)), R"({"ok":true,"value":true})");
  // A success with no value still carries the "value" key, as null.
  EXPECT_EQ(encode_bridge_reply(Reply::success()), R"({"ok":true,"value":null})");
  nlohmann::ordered_json ordered;
  ordered["port"] = 1;
  ordered["addresses"] = json::array();
  // The expected text keeps insertion order, "port" before "addresses", which a sorted JSON object
  // would reverse.
  EXPECT_EQ(encode_bridge_reply(Reply::success_ordered(ordered)), R"({"ok":true,"value":{"port":1,"addresses":[]}})");
  // The failure goes through a plain JSON object, whose keys come out sorted, so "error" precedes
  // "ok".
  EXPECT_EQ(encode_bridge_reply(Reply::failure("读取目录失败: 权限不够")),
            R"({"error":"读取目录失败: 权限不够","ok":false})");
  // A file name that is not UTF-8 must not break the answer.
  EXPECT_EQ(encode_bridge_reply(Reply::success(std::string("a\xff"))), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
}

TEST(BridgeProtocol, NamesACallNobodyTook) {
  EXPECT_EQ(command_not_found_text("no_such_command"), "command no_such_command not found");
}

TEST(BridgeProtocol, ScriptCarriesFoldersAsJson) {
  // The quote inside the data path checks that the folder is escaped as JSON, so it appears as \"
  // within the script.
  const AppDirs dirs{"/home/u\"x/.local/share/com.kestrova.studio", "/home/u/.cache/com.kestrova.studio"};
  const std::string script = bridge_script(dirs);
  EXPECT_NE(script.find(R"("appDataDir":"/home/u\"x/.local/share/com.kestrova.studio")"), std::string::npos);
  EXPECT_EQ(script.find("__CONFIG__"), std::string::npos);
  // Without folders, all three config keys are null and appear in sorted key order.
  EXPECT_NE(bridge_script(std::nullopt).find(R"({"appCacheDir":null,"appDataDir":null,"mediaBase":null})"),
            std::string::npos);
  EXPECT_NE(bridge_script(std::nullopt, "http://127.0.0.1:4242/abc/").find(R"("mediaBase":"http://127.0.0.1:4242/abc/")"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrova
