/*
 * Exercises parse_fetch_request, fetch_https and HostServices with fake transports.
 * ScriptedTransport replays canned answers and records each request. StalledTransport blocks every
 * send on a shared gate, and a throwing transport exercises the failure path. The tests cover
 * refused inputs, how redirects are rewritten and capped, routing through HostServices rather than
 * the command table, and stalled fetches staying on the service's own threads.
 */
#include "host/services/https_fetch.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <new>

#include "app/command_table.h"
#include "runtime/runtime.h"
#include "host/services/host_services.h"

namespace kestrova {
namespace {

using nlohmann::json;

/// Answers each request with the next scripted answer and keeps what it was sent.
struct ScriptedTransport : HttpsTransport {
  HttpsAnswer send(const HttpsRequest& request) override {
    sent.push_back(request);
    // script.at(0) throws std::out_of_range once the script is used up, so an unexpected extra
    // send shows as an error.
    HttpsAnswer next = script.at(0);
    script.erase(script.begin());
    return next;
  }
  std::vector<HttpsAnswer> script;
  std::vector<HttpsRequest> sent;
};

const HttpsAllowList kAllow{{"api.kestrova.example", "api2.kestrova.example"}};

/// Headers as the page sends them: a list of [name, value] pairs.
json pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
  json out = json::array();
  for (const auto& [name, value] : list) out.push_back(json::array({name, value}));
  return out;
}

TEST(HttpsFetch, RefusesMalformedRequests) {
  // In order: not an object, no url, CRLF in the method, CRLF in a header value, a space in a
  // header name, headers given as an object rather than pairs, and a body that is not text.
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
  // The POST goes to one allowed host with a credential and a body header; the 303 sends it on to
  // the other allowed host.
  FetchRequest request{"https://api.kestrova.example/start", "POST",
                       {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}}, "{}"};
  const auto answer = fetch_https(request, transport, kAllow);
  ASSERT_TRUE(std::holds_alternative<json>(answer)) << std::get<std::string>(answer);
  EXPECT_EQ(std::get<json>(answer), json({{"status", 200}, {"ok", true}, {"body", "{\"ok\":1}"}}));
  ASSERT_EQ(transport.sent.size(), 2u);
  // Under the 303 the POST became a GET without a body and lost Content-Type. Because the host
  // changed, Authorization went too, which leaves no headers.
  EXPECT_EQ(transport.sent[1].method, "GET");
  EXPECT_FALSE(transport.sent[1].body);
  EXPECT_TRUE(transport.sent[1].headers.empty());

  transport.sent.clear();
  transport.script = {{302, "https://evil.example/", "", {}}};
  // The target fails the allow-list before the second send, so only the first request went out,
  // and the error names the target.
  EXPECT_EQ(std::get<std::string>(fetch_https(request, transport, kAllow)), "url not allowed: https://evil.example/");
  EXPECT_EQ(transport.sent.size(), 1u);

  // A 307 keeps the method and the body, so only the count stops this chain: ten redirects are
  // followed, and the 11th answer hits the limit.
  transport.script.assign(11, {307, "https://api.kestrova.example/again", "", {}});
  EXPECT_EQ(std::get<std::string>(fetch_https(request, transport, kAllow)),
            "网络请求失败：重定向次数过多");
}

TEST(HttpsFetch, IsAHostServiceOutsideTheCommandTable) {
  // The service name has no entry in the command table, so the dispatcher cannot pick it up.
  EXPECT_EQ(find_command(kHttpsFetchService), nullptr);
  ScriptedTransport transport;
  HostServices services(transport, kAllow);
  // A name that is not a service is declined at once; ADD_FAILURE would flag any call to respond.
  EXPECT_FALSE(services.take("path_exists", {{"path", "/"}}, [](Reply) { ADD_FAILURE(); }));

  std::promise<Reply> answer;
  ASSERT_TRUE(services.take(kHttpsFetchService, {{"url", "http://api.kestrova.example/"}, {"method", "GET"}},
                            [&](Reply r) { answer.set_value(std::move(r)); }));
  // take returned true for the http URL, the refusal arrives later from a network thread, and the
  // transport was never called.
  EXPECT_EQ(answer.get_future().get().error, "url not allowed: http://api.kestrova.example/");
  EXPECT_TRUE(transport.sent.empty());
}

/// Holds every request until `open` is called, like a link that went dead.
struct StalledTransport : HttpsTransport {
  HttpsAnswer send(const HttpsRequest&) override {
    gate.wait();
    return {200, {}, "late", {}};
  }
  void open() { opened.set_value(); }
  std::promise<void> opened;
  std::shared_future<void> gate = opened.get_future().share();
};

TEST(HttpsFetch, StalledRequestsLeaveTheBlockingPoolFree) {
  Runtime runtime{1, 1};
  StalledTransport transport;
  std::vector<std::future<Reply>> replies;
  {
    HostServices services(transport, kAllow);
    // Sixteen requests exceed the default four network threads, so four block in send and the rest
    // wait in the service's pool.
    for (int i = 0; i < 16; ++i) {
      auto answer = std::make_shared<std::promise<Reply>>();
      replies.push_back(answer->get_future());
      ASSERT_TRUE(services.take(kHttpsFetchService, {{"url", "https://api.kestrova.example/"}},
                                [answer](Reply r) { answer->set_value(std::move(r)); }));
    }
    // File work, the player's bytes and uploads still get the blocking pool.
    auto file_work = boost::asio::co_spawn(runtime.executor(), runtime.run_blocking([] { return 7; }),
                                           boost::asio::use_future);
    // Had the fetches used the blocking pool, this job would wait behind the stalled sends and the
    // 20-second wait would run out.
    const auto status = file_work.wait_for(std::chrono::seconds(20));
    // The gate opens before the assertion, because a failed ASSERT returns, and HostServices'
    // destructor would then join threads stuck on the gate.
    transport.open();
    ASSERT_EQ(status, std::future_status::ready);
    EXPECT_EQ(file_work.get(), 7);
  }
  // Leaving the scope joined the network pool, so every reply is already set, each with the answer
  // sent after the gate opened.
  for (auto& reply : replies) EXPECT_EQ(reply.get().value, json({{"status", 200}, {"ok", true}, {"body", "late"}}));
}

TEST(HttpsFetch, AnExceptionInARequestBecomesItsErrorNotTheProcessEnd) {
  struct ThrowingTransport : HttpsTransport {
    // The bad_alloc escapes the job, and the failure path of post_guarded turns it into a single
    // failure reply: the prefix followed by the exception's text.
    HttpsAnswer send(const HttpsRequest&) override { throw std::bad_alloc(); }
  } transport;
  HostServices services(transport, kAllow);
  // A second round shows that the service still answers after a job has thrown.
  for (int round = 0; round < 2; ++round) {
    std::promise<Reply> answer;
    ASSERT_TRUE(services.take(kHttpsFetchService, {{"url", "https://api.kestrova.example/"}},
                              [&](Reply r) { answer.set_value(std::move(r)); }));
    const Reply reply = answer.get_future().get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "网络请求失败：std::bad_alloc");
  }
}

}  // namespace
}  // namespace kestrova
