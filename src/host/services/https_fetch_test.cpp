#include "host/services/https_fetch.h"

#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "host/services/host_services.h"

namespace kestrova {
namespace {

using nlohmann::json;

/// Answers each request with the next scripted answer and keeps what it was sent.
struct ScriptedTransport : HttpsTransport {
  HttpsAnswer send(const HttpsExchange& exchange) override {
    sent.push_back(exchange);
    HttpsAnswer next = script.at(0);
    script.erase(script.begin());
    return next;
  }
  std::vector<HttpsAnswer> script;
  std::vector<HttpsExchange> sent;
};

const HttpsAllowList kAllow{{"api.kestrova.example", "api2.kestrova.example"}};

/// Headers as the page sends them: a list of [name, value] pairs.
json pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
  json out = json::array();
  for (const auto& [name, value] : list) out.push_back(json::array({name, value}));
  return out;
}

TEST(HttpsFetch, RefusesMalformedRequests) {
  const std::vector<json> bad{
      json::array(),
      {{"method", "GET"}},
      {{"url", "https://api.kestrova.example/"}, {"method", "GET /x HTTP/1.1\r\nHost: evil"}},
      {{"url", "https://api.kestrova.example/"}, {"headers", pairs({{"X-A", "1\r\nHost: evil"}})}},
      {{"url", "https://api.kestrova.example/"}, {"headers", pairs({{"Bad Name", "1"}})}},
      {{"url", "https://api.kestrova.example/"}, {"headers", {{"X-A", "1"}}}},
      {{"url", "https://api.kestrova.example/"}, {"body", {{"a", 1}}}},
  };
  for (const auto& args : bad) {
    const auto parsed = parse_fetch_request(args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << args.dump();
    EXPECT_TRUE(std::get<std::string>(parsed).starts_with("invalid https request: ")) << args.dump();
  }
}

TEST(HttpsFetch, FollowsRedirectsOnlyToAllowedHostsAndKeepsCredentialsHome) {
  ScriptedTransport transport;
  transport.script = {{303, "https://api2.kestrova.example/done", "", {}}, {200, {}, "{\"ok\":1}", {}}};
  FetchRequest request{"https://api.kestrova.example/start", "POST",
                       {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}}, "{}"};
  const auto answer = fetch_https(request, transport, kAllow);
  ASSERT_TRUE(std::holds_alternative<json>(answer)) << std::get<std::string>(answer);
  EXPECT_EQ(std::get<json>(answer), json({{"status", 200}, {"ok", true}, {"body", "{\"ok\":1}"}}));
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[1].method, "GET");
  EXPECT_FALSE(transport.sent[1].body);
  EXPECT_TRUE(transport.sent[1].headers.empty());

  transport.sent.clear();
  transport.script = {{302, "https://evil.example/", "", {}}};
  EXPECT_EQ(std::get<std::string>(fetch_https(request, transport, kAllow)), "url not allowed: https://evil.example/");
  EXPECT_EQ(transport.sent.size(), 1u);

  transport.script.assign(11, {307, "https://api.kestrova.example/again", "", {}});
  EXPECT_EQ(std::get<std::string>(fetch_https(request, transport, kAllow)),
            "https request failed: too many redirects");
}

TEST(HttpsFetch, IsAHostServiceOutsideTheCommandTable) {
  EXPECT_EQ(find_command(kHttpsFetchService), nullptr);
  Runtime runtime{1, 1};
  ScriptedTransport transport;
  HostServices services(runtime, transport, kAllow);
  EXPECT_FALSE(services.take("path_exists", {{"path", "/"}}, [](Reply) { ADD_FAILURE(); }));

  std::promise<Reply> answer;
  ASSERT_TRUE(services.take(kHttpsFetchService, {{"url", "http://api.kestrova.example/"}, {"method", "GET"}},
                            [&](Reply r) { answer.set_value(std::move(r)); }));
  EXPECT_EQ(answer.get_future().get().error, "url not allowed: http://api.kestrova.example/");
  EXPECT_TRUE(transport.sent.empty());
}

TEST(HttpsFetch, AFetchThatThrowsFailsAloneAndTheServiceGoesOn) {
  Runtime runtime{1, 1};  // one blocking thread: it must survive to serve the second fetch
  ScriptedTransport transport;  // an empty script throws on the first send
  HostServices services(runtime, transport, kAllow);
  const json args{{"url", "https://api.kestrova.example/x"}, {"method", "GET"}};
  std::promise<Reply> failed;
  ASSERT_TRUE(services.take(kHttpsFetchService, args, [&](Reply r) { failed.set_value(std::move(r)); }));
  auto first = failed.get_future();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(first.get().error.starts_with("命令执行失败: "));

  transport.script = {{200, {}, "{}", {}}};
  std::promise<Reply> served;
  ASSERT_TRUE(services.take(kHttpsFetchService, args, [&](Reply r) { served.set_value(std::move(r)); }));
  auto second = served.get_future();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(second.get().ok);
}

}  // namespace
}  // namespace kestrova
