// The HTTPS client end to end: the service, libcurl and a TLS server on
// 127.0.0.1 that answers for made-up API hosts. Certificates come from a
// test authority made when the suite starts.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "host/services/host_services.h"
#include "platform/https_transport_curl.h"
#include "platform/testing/tcp_sockets.h"

// The script that makes the test authority; the build names it in a file of its own.
extern const char kestrova_make_test_pki_script[];

namespace kestrova {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace http = boost::beast::http;
namespace fs = std::filesystem;
using asio::ip::tcp;
using nlohmann::json;

/// Answers every connection once with a canned response chosen by path:
/// /hello greets, /echo repeats method and body, /to-second and /to-evil
/// redirect to those hosts, /big-declared and /big-chunked send 2 MiB with
/// and without a length, /silent never answers and /trickle sends a long
/// body ten bytes a second. Records the Host of every request it gets.
class TlsServer {
 public:
  TlsServer(const fs::path& cert, const fs::path& key) {
    tls_.use_certificate_chain_file(cert.string());
    tls_.use_private_key_file(key.string(), ssl::context::pem);
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TlsServer() {
    io_.stop();
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  std::vector<std::string> hosts_seen() {
    std::lock_guard lock(mutex_);
    return hosts_;
  }

 private:
  asio::awaitable<void> accept_loop() {
    for (;;) {
      tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
      asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    try {
      ssl::stream<tcp::socket> stream(std::move(socket), tls_);
      co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      co_await http::async_read(stream, buffer, request, asio::use_awaitable);
      {
        std::lock_guard lock(mutex_);
        hosts_.emplace_back(request[http::field::host]);
      }
      http::response<http::string_body> response{http::status::ok, 11};
      const std::string target(request.target());
      if (target == "/silent") {
        // Waits for the client to give up; it sends nothing more.
        co_await http::async_read(stream, buffer, request, asio::use_awaitable);
        co_return;
      }
      if (target == "/trickle") {
        co_await asio::async_write(stream, asio::buffer(std::string_view("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")),
                                   asio::use_awaitable);
        asio::steady_timer tick(co_await asio::this_coro::executor);
        for (int i = 0; i < 1000; ++i) {  // ends early when the client hangs up
          tick.expires_after(std::chrono::milliseconds(100));
          co_await tick.async_wait(asio::use_awaitable);
          co_await asio::async_write(stream, asio::buffer(std::string_view("x")), asio::use_awaitable);
        }
        co_return;
      }
      if (target == "/hello") {
        response.body() = "你好";
      } else if (target == "/echo") {
        response.body() = std::string(request.method_string()) + " " + request.body();
      } else if (target == "/big-declared" || target == "/big-chunked") {
        response.body().assign(2 * 1024 * 1024, 'x');
        response.chunked(target == "/big-chunked");
      } else if (target == "/to-second" || target == "/to-evil") {
        response.result(http::status::found);
        response.set(http::field::location, target == "/to-second" ? "https://second.test.example/hello"
                                                                    : "https://evil.test.example/hello");
      } else {
        response.result(http::status::not_found);
        response.body() = "missing";
      }
      response.keep_alive(false);
      if (!response.chunked()) response.prepare_payload();
      co_await http::async_write(stream, response, asio::use_awaitable);
    } catch (const std::exception&) {
      // A client that refuses the certificate drops the handshake; nothing to answer.
    }
  }

  asio::io_context io_;
  ssl::context tls_{ssl::context::tls_server};
  tcp::acceptor acceptor_{io_, {asio::ip::make_address("127.0.0.1"), 0}};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> hosts_;
};

/// This process's descriptor of its established TCP connection to `port` on 127.0.0.1, if it has one.
std::optional<int> connection_to(unsigned short port) {
  std::string inode;
  for (const auto& socket : testing_support::tcp_sockets()) {
    if (socket.state == "01" && socket.remote_port == port) inode = socket.inode;
  }
  if (inode.empty()) return std::nullopt;
  return testing_support::descriptor_of_socket(inode);
}

class HttpsClient : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_ = fs::temp_directory_path() / ("kestrova-pki-" + std::to_string(::getpid()));
    const std::string command = std::string("bash '") + kestrova_make_test_pki_script + "' '" + pki_.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(pki_); }

  /// Calls the service as the page does, through a transport that trusts the
  /// test authority and reaches every test host on the local `server`.
  Reply fetch(TlsServer& server, json args, HttpsLimits limits = {}) { return fetch(server.port(), args, limits); }

  Reply fetch(unsigned short port, json args, HttpsLimits limits = {}) {
    const std::string local = ":443:127.0.0.1:" + std::to_string(port);
    CurlHttpsTransport transport({(pki_ / "ca.pem").string(),
                                  {"api.test.example" + local, "second.test.example" + local,
                                   "evil.test.example" + local}},
                                 limits);
    HostServices services(transport, {{"api.test.example", "second.test.example"}});
    std::promise<Reply> answer;
    EXPECT_TRUE(services.take(kHttpsFetchService, args, [&](Reply r) { answer.set_value(std::move(r)); }));
    return answer.get_future().get();
  }

  static json get(const std::string& url) {
    return {{"url", url}, {"method", "GET"}, {"headers", json::array()}, {"body", nullptr}};
  }

  static inline fs::path pki_;
};

TEST_F(HttpsClient, FetchesFromAnAllowedHost) {
  TlsServer server(pki_ / "server.pem", pki_ / "server.key");
  Reply reply = fetch(server, get("https://api.test.example/hello"));
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, json({{"status", 200}, {"ok", true}, {"body", "你好"}}));

  reply = fetch(server, {{"url", "https://api.test.example/echo"},
                         {"method", "POST"},
                         {"headers", json::array({json::array({"Content-Type", "application/json"})})},
                         {"body", "{\"refresh_token\":\"t\"}"}});
  EXPECT_EQ(reply.value, json({{"status", 200}, {"ok", true}, {"body", "POST {\"refresh_token\":\"t\"}"}}));

  reply = fetch(server, get("https://api.test.example/nothing-here"));
  EXPECT_EQ(reply.value, json({{"status", 404}, {"ok", false}, {"body", "missing"}}));

  reply = fetch(server, get("https://api.test.example/to-second"));
  EXPECT_EQ(reply.value, json({{"status", 200}, {"ok", true}, {"body", "你好"}}));
  EXPECT_EQ(server.hosts_seen().back(), "second.test.example");
}

TEST_F(HttpsClient, ItsConnectionIsNotHandedToStartedProcesses) {
  // The web view starts its processes with every descriptor not closed on exec.
  TlsServer server(pki_ / "server.pem", pki_ / "server.key");
  auto reply = std::async(std::launch::async, [&] {
    return fetch(server, get("https://api.test.example/silent"), {.stall = std::chrono::seconds(5)});
  });
  std::optional<int> fd;
  for (int i = 0; i < 400 && !fd; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fd = connection_to(server.port());
  }
  ASSERT_TRUE(fd) << "no connection to the server while the request was open";
  EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(std::system(("test -e /proc/self/fd/" + std::to_string(*fd)).c_str()), 0) << "a started shell holds it";
  EXPECT_FALSE(reply.get().ok);
}

TEST_F(HttpsClient, RefusesWhatIsNotOnTheList) {
  TlsServer server(pki_ / "server.pem", pki_ / "server.key");
  struct Case {
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases{
      {"https://evil.test.example/hello", "url not allowed: https://evil.test.example/hello"},
      {"http://api.test.example/hello", "url not allowed: http://api.test.example/hello"},
      {"https://api.test.example@evil.test.example/hello",
       "url not allowed: https://api.test.example@evil.test.example/hello"},
      {"https://api.test.example/to-evil", "url not allowed: https://evil.test.example/hello"},
  };
  for (const auto& c : cases) EXPECT_EQ(fetch(server, get(c.url)).error, c.error) << c.url;
  // Only the redirecting request reached the server; the evil host never did.
  EXPECT_EQ(server.hosts_seen(), std::vector<std::string>{"api.test.example"});
}

TEST_F(HttpsClient, RefusesACertificateItDoesNotTrust) {
  TlsServer rogue(pki_ / "rogue.pem", pki_ / "rogue.key");
  const Reply reply = fetch(rogue, get("https://api.test.example/hello"));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "网络请求失败：服务器证书无法验证，连接已中止");
  EXPECT_TRUE(rogue.hosts_seen().empty());
}

TEST_F(HttpsClient, EndsARequestAtEachLimitWithItsOwnText) {
  TlsServer server(pki_ / "server.pem", pki_ / "server.key");
  using std::chrono::seconds;
  struct Case {
    std::string path;
    HttpsLimits limits;
    std::string error;
  };
  const std::vector<Case> cases{
      {"/silent", {seconds(10), seconds(1), seconds(10), 16}, "网络请求失败：网络无响应超过 1 秒，请求已中断"},
      {"/trickle", {seconds(10), seconds(10), seconds(2), 16}, "网络请求失败：请求超时（超过 2 秒）"},
      {"/big-declared", {seconds(10), seconds(10), seconds(10), 1}, "网络请求失败：响应过大（超过 1 MiB）"},
      {"/big-chunked", {seconds(10), seconds(10), seconds(10), 1}, "网络请求失败：响应过大（超过 1 MiB）"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetch(server, get("https://api.test.example" + c.path), c.limits).error, c.error) << c.path;
  }
  // Just under the ceiling passes.
  const Reply big = fetch(server, get("https://api.test.example/big-chunked"), {seconds(10), seconds(10), seconds(10), 2});
  ASSERT_TRUE(big.ok) << big.error;
  EXPECT_EQ(big.value["body"].get<std::string>().size(), 2u * 1024 * 1024);
}

TEST_F(HttpsClient, GivesUpOnAServerThatNeverCompletesTheHandshake) {
  // Connections wait in the listen queue: TCP completes, TLS never starts.
  asio::io_context io;
  tcp::acceptor mute(io, {asio::ip::make_address("127.0.0.1"), 0});
  const HttpsLimits limits{std::chrono::seconds(1), std::chrono::seconds(10), std::chrono::seconds(10), 16};
  EXPECT_EQ(fetch(mute.local_endpoint().port(), get("https://api.test.example/hello"), limits).error,
            "网络请求失败：连接服务器超时（1 秒）");
}

}  // namespace
}  // namespace kestrova
