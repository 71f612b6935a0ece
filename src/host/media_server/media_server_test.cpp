/*
 * Tests the media server end to end over real loopback sockets. Each test gets a fresh temporary
 * folder holding a 1000-byte clip, a text file and a folder, and a started server. Clients run as
 * Beast coroutines on a private io_context: fetch sends one well-formed request per connection
 * through ask, and send_raw sends arbitrary bytes and watches whether the server closes.
 * on_connection bounds every exchange to ten seconds, so a server that never answers fails the
 * test instead of hanging it.
 */
#include "host/media_server/media_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <thread>

namespace kestrova {
namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct Answer {
  unsigned status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
};

struct Request {
  std::string target;
  std::string host;  // the server's own when empty
  http::verb method = http::verb::get;
  std::string range;
};

class MediaServerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrova-media-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern).string();
    // Bytes run 0..250 and then repeat, so byte 300 holds 49; a body taken from a nearby wrong
    // offset differs from the expected substring.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 251);
    std::ofstream(root + "/clip.mp4", std::ios::binary) << bytes;
    std::ofstream(root + "/secret.txt") << "not for the page";
    fs::create_directories(root + "/folder");
    std::ofstream(root + "/folder/inside.mp4") << "x";
    ASSERT_EQ(server.start(), std::nullopt);
    base = server.base_url();
    host = server.origin().substr(std::string_view("http://").size());
  }
  void TearDown() override { fs::remove_all(root); }

  // Percent-encodes every byte outside letters, digits and -_.!~*'(), the set encodeURIComponent
  // leaves alone, so a path becomes one URI component as base_url expects; "/tmp/a b" becomes
  // "%2Ftmp%2Fa%20b".
  static std::string encoded(std::string_view path) {
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
      if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }
  std::string target_for(std::string_view path) const {
    return base.substr(base.find('/', std::string_view("http://").size())) + encoded(path);
  }

  /// Runs `client` on a fresh connection, bounded in time; true when it finished.
  bool on_connection(const std::function<asio::awaitable<void>(tcp::socket&)>& client) {
    // A private io_context runs the client on the test thread, apart from the runtime threads the
    // server uses.
    asio::io_context io;
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          tcp::socket socket(io);
          const auto port = static_cast<unsigned short>(std::stoi(host.substr(host.find(':') + 1)));
          co_await socket.async_connect({asio::ip::address_v4::loopback(), port}, asio::use_awaitable);
          co_await client(socket);
          done = true;
        },
        asio::detached);
    // run_for returns after ten seconds even if the coroutine is still waiting, and done then
    // stays false.
    io.run_for(std::chrono::seconds(10));
    return done;
  }

  /// Sends `r` on `socket` and reads its answer.
  asio::awaitable<Answer> ask(tcp::socket& socket, const Request& r) {
    // HTTP/1.1 keeps the connection open by default, so one socket can carry several ask calls, as
    // the kept-connection test needs.
    http::request<http::empty_body> request(r.method, r.target, 11);
    request.set(http::field::host, r.host.empty() ? host : r.host);
    if (!r.range.empty()) request.set(http::field::range, r.range);
    co_await http::async_write(socket, request, asio::use_awaitable);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast limits response bodies to 8 MiB by default; lifting the limit lets a 20,000,000-byte
    // range arrive whole.
    parser.body_limit(boost::none);
    // A HEAD answer announces Content-Length 1000 but carries no body; without skip the parser
    // would wait for bytes that never come.
    if (r.method == http::verb::head) parser.skip(true);
    co_await http::async_read(socket, buffer, parser, asio::use_awaitable);
    Answer answer;
    answer.status = parser.get().result_int();
    for (const auto& field : parser.get()) answer.headers[std::string(field.name_string())] = field.value();
    answer.body = parser.get().body();
    co_return answer;
  }

  /// One request, bounded in time.
  Answer fetch(const Request& r) {
    Answer answer;
    const bool done =
        on_connection([&](tcp::socket& socket) -> asio::awaitable<void> { answer = co_await ask(socket, r); });
    EXPECT_TRUE(done) << "no answer for " << r.target;
    return answer;
  }

  /// Sends `bytes` as they are and reads one answer (status 0 when none
  /// came); `closed` tells whether the server then closed the connection.
  Answer send_raw(const std::string& bytes, bool* closed) {
    Answer answer;
    *closed = on_connection([&](tcp::socket& socket) -> asio::awaitable<void> {
      // Errors come back as values, because the server is expected to refuse or close here; a
      // thrown error would end the coroutine early and leave closed false.
      constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
      co_await asio::async_write(socket, asio::buffer(bytes), kAwait);
      beast::flat_buffer buffer;
      http::response_parser<http::string_body> parser;
      // When no parseable answer arrives, ec is set and status stays 0.
      const auto [ec, n] = co_await http::async_read(socket, buffer, parser, kAwait);
      if (!ec) answer.status = parser.get().result_int();
      char rest[256];
      // Reads until the server ends the connection. Only then does the coroutine finish, so closed
      // means the server itself closed within ten seconds.
      for (;;) {
        const auto [end, got] = co_await socket.async_read_some(asio::buffer(rest), kAwait);
        if (end) break;
      }
    });
    return answer;
  }

  Runtime runtime{2, 2};
  // Declared after runtime, so the server is built after it and destroyed before it.
  MediaServer server{runtime};
  std::string root, bytes, base, host;
};

TEST_F(MediaServerTest, ServesOnlyGrantedFilesWithRanges) {
  ASSERT_EQ(server.allow(root + "/clip.mp4", root + "/clip.mp4"), std::nullopt);
  ASSERT_EQ(server.allow(root + "/folder", root + "/folder"), std::nullopt);
  const std::string clip = target_for(root + "/clip.mp4");
  struct Case {
    std::string what;
    Request request;
    unsigned status;
    std::string content_range;
    std::string body;
  };
  const std::vector<Case> cases{
      {"whole", {clip}, 200, "", bytes},
      {"range", {clip, "", http::verb::get, "bytes=100-199"}, 206, "bytes 100-199/1000", bytes.substr(100, 100)},
      {"suffix", {clip, "", http::verb::get, "bytes=-500"}, 206, "bytes 500-999/1000", bytes.substr(500)},
      {"open end", {clip, "", http::verb::get, "bytes=990-"}, 206, "bytes 990-999/1000", bytes.substr(990)},
      {"beyond the end", {clip, "", http::verb::get, "bytes=1000-"}, 416, "bytes */1000", ""},
      {"head", {clip, "", http::verb::head}, 200, "", ""},
      {"another spelling of the grant", {target_for(root + "//./clip.mp4")}, 200, "", bytes},
      {"not granted", {target_for(root + "/secret.txt")}, 403, "", ""},
      {"a granted folder", {target_for(root + "/folder")}, 404, "", ""},
      {"beneath a granted folder", {target_for(root + "/folder/inside.mp4")}, 403, "", ""},
      {"wrong secret", {"/" + std::string(64, 'a') + "/" + encoded(root + "/clip.mp4")}, 404, "", ""},
      {"wrong host", {clip, "localhost:" + host.substr(host.find(':') + 1)}, 403, "", ""},
      {"foreign host", {clip, "attacker.example"}, 403, "", ""},
      {"listing the root", {"/"}, 404, "", ""},
      {"other methods", {clip, "", http::verb::post}, 405, "", ""},
  };
  for (const auto& c : cases) {
    Answer answer = fetch(c.request);
    EXPECT_EQ(answer.status, c.status) << c.what;
    // operator[] gives an empty string for a header the answer lacks, which is how a case expects
    // no Content-Range.
    EXPECT_EQ(answer.headers["Content-Range"], c.content_range) << c.what;
    EXPECT_EQ(answer.body, c.body) << c.what;
    if (c.status == 200 || c.status == 206) {
      EXPECT_EQ(answer.headers["Content-Type"], "video/mp4") << c.what;
      EXPECT_EQ(answer.headers["Accept-Ranges"], "bytes") << c.what;
    }
  }
  // HEAD still announces the file's full length while its body stays empty.
  EXPECT_EQ(fetch({clip, "", http::verb::head}).headers["Content-Length"], "1000");
}

TEST_F(MediaServerTest, StreamsRangesLargerThanTheSocketHolds) {
  std::string big(24 << 20, '\0');
  // Mixing in i/4093 keeps the bytes from repeating every 256, so a chunk sent from the wrong
  // place would not match.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  std::ofstream(root + "/big.mkv", std::ios::binary) << big;
  ASSERT_EQ(server.allow(root + "/big.mkv", root + "/big.mkv"), std::nullopt);
  // The inclusive range 1000001-21000000 is 20,000,000 bytes, far more than a socket buffer, so
  // the server has to keep sending as the client drains.
  Answer answer = fetch({target_for(root + "/big.mkv"), "", http::verb::get, "bytes=1000001-21000000"});
  EXPECT_EQ(answer.status, 206u);
  EXPECT_EQ(answer.headers["Content-Type"], "video/x-matroska");
  // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing two 20 MB strings.
  EXPECT_TRUE(answer.body == big.substr(1000001, 20000000)) << "body of " << answer.body.size() << " bytes differs";
}

TEST_F(MediaServerTest, APlayerThatDropsItsConnectionLeavesTheServerServing) {
  // A player that seeks elsewhere drops the connection it was reading from,
  // also before its answer came: the server then sends to a peer that is gone.
  std::string big(24 << 20, 'v');
  std::ofstream(root + "/big.mp4", std::ios::binary) << big;
  ASSERT_EQ(server.allow(root + "/big.mp4", root + "/big.mp4"), std::nullopt);
  const std::string target = target_for(root + "/big.mp4");
  // The rounds alternate between closing right after the request and closing after 64 KiB of the
  // answer. The 50 ms pause lets the server hit the closed socket before the next round.
  for (const bool reads_some : {false, true, false, true}) {
    const bool done = on_connection([&](tcp::socket& socket) -> asio::awaitable<void> {
      http::request<http::empty_body> request(http::verb::get, target, 11);
      request.set(http::field::host, host);
      co_await http::async_write(socket, request, asio::use_awaitable);
      if (reads_some) {
        char some[64 * 1024];
        co_await asio::async_read(socket, asio::buffer(some), asio::use_awaitable);
      }
      socket.close();
    });
    ASSERT_TRUE(done);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A normal ranged request afterwards proves the dropped peers left the server serving.
  const Answer answer = fetch({target, "", http::verb::get, "bytes=0-9"});
  EXPECT_EQ(answer.status, 206u);
  EXPECT_EQ(answer.body, big.substr(0, 10));
}

TEST_F(MediaServerTest, AGrantIsNotRedirectedByALinkPutInPlaceLater) {
  ASSERT_EQ(server.allow(root + "/clip.mp4", root + "/clip.mp4"), std::nullopt);
  fs::remove(root + "/clip.mp4");
  fs::create_symlink(root + "/secret.txt", root + "/clip.mp4");
  // The grant was made while clip.mp4 was a regular file. A link later put at that path gets 404,
  // not the text file's contents.
  EXPECT_EQ(fetch({target_for(root + "/clip.mp4")}).status, 404u);
}

TEST_F(MediaServerTest, AKeptConnectionServesWhatThePathNamesAtEachRequest) {
  ASSERT_EQ(server.allow(root + "/clip.mp4", root + "/clip.mp4"), std::nullopt);
  const std::string clip = target_for(root + "/clip.mp4");
  const std::string path = root + "/clip.mp4";
  // Each step changes the file between two requests of one connection, as a
  // proxy remade or a file swapped while a player keeps its connection.
  struct Step {
    std::string what;
    std::function<void()> change;
    unsigned status;
    std::string body;
  };
  // Growth shows up at the next request, so the granted path is opened again for every request
  // rather than once per connection. A link at the path gives 404. A new allow for the same
  // rebuilt path switches what is served.
  const std::vector<Step> steps{
      {"as granted", [] {}, 200, bytes},
      {"grown in place", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "tail"; }, 200, bytes + "tail"},
      {"remade under the same path",
       [&] {
         fs::remove(path);
         std::ofstream(path, std::ios::binary) << "remade";
       },
       200, "remade"},
      {"replaced by a link",
       [&] {
         fs::remove(path);
         fs::create_symlink(root + "/secret.txt", path);
       },
       404, ""},
      {"removed", [&] { fs::remove(path); }, 404, ""},
      {"back as a file", [&] { std::ofstream(path, std::ios::binary) << "back"; }, 200, "back"},
      {"granted anew to another file",
       [&] {
         std::ofstream(root + "/other.mp4", std::ios::binary) << "other";
         ASSERT_EQ(server.allow(path, root + "/other.mp4"), std::nullopt);
       },
       200, "other"},
  };
  std::vector<Answer> answers;
  const Request request{clip};
  const bool done = on_connection([&](tcp::socket& socket) -> asio::awaitable<void> {
    // Every step runs on one socket, with each change made between two requests.
    for (const auto& step : steps) {
      step.change();
      answers.push_back(co_await ask(socket, request));
    }
  });
  ASSERT_TRUE(done);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(answers[i].status, steps[i].status) << steps[i].what;
    EXPECT_EQ(answers[i].body, steps[i].body) << steps[i].what;
  }
}

TEST_F(MediaServerTest, ASeekIsAnsweredWhileEveryWorkerAndFileThreadIsBusy) {
  // Commands that wait on a dialog hold their worker, and long file work
  // holds the blocking pool; a player's seek must not queue behind them.
  std::string big(4 << 20, 'v');
  std::ofstream(root + "/big.mp4", std::ios::binary) << big;
  ASSERT_EQ(server.allow(root + "/big.mp4", root + "/big.mp4"), std::nullopt);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Setting the promise in a destructor frees the held threads at the end of the test, even when
  // an assertion returns early, before the fixture's runtime goes away.
  struct Release {
    std::promise<void>& promise;
    ~Release() { promise.set_value(); }
  } release_at_end{release};
  // Two tasks go to the worker executor and two to the blocking pool. The latch waits until all
  // four are running and holding their threads before the seek is sent.
  std::latch holding(4);
  const auto hold = [&holding, released] {
    holding.count_down();
    released.wait();
  };
  for (int i = 0; i < 2; ++i) asio::post(runtime.executor(), hold);
  for (int i = 0; i < 2; ++i) asio::post(runtime.blocking_pool(), hold);
  holding.wait();
  // The range 1000000-3999999 is 3,000,000 bytes.
  const Answer answer = fetch({target_for(root + "/big.mp4"), "", http::verb::get, "bytes=1000000-3999999"});
  EXPECT_EQ(answer.status, 206u);
  EXPECT_EQ(answer.body.size(), 3000000u);
}

TEST_F(MediaServerTest, AGrantThroughALinkServesWhatTheLinkResolvedTo) {
  fs::create_symlink(root + "/clip.mp4", root + "/alias.mp4");
  // The rebuilt path names the link, and the canonical path names the file it resolved to, whose
  // bytes are served.
  ASSERT_EQ(server.allow(root + "/alias.mp4", root + "/clip.mp4"), std::nullopt);
  EXPECT_EQ(fetch({target_for(root + "/alias.mp4")}).body, bytes);
}

TEST_F(MediaServerTest, RequestsItCannotServeAreAnsweredAndClosed) {
  ASSERT_EQ(server.allow(root + "/clip.mp4", root + "/clip.mp4"), std::nullopt);
  const std::string clip = target_for(root + "/clip.mp4");
  // Every case but the trailer one targets the granted clip with the right Host, so only the
  // malformed part can cause the refusal.
  const std::string h = "Host: " + host + "\r\n";
  struct Case {
    std::string what;
    std::string bytes;
    unsigned status;
  };
  // Most cases expect 400. A length too large to accept gets 413, and a target over 16 KiB gets
  // 431.
  const std::vector<Case> cases{
      // Beast cannot store a field this long and throws from inside the read.
      {"a trailer field too long to store",
       "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: " + std::string(65534, 't') + "\r\n\r\n", 400},
      {"a body in chunks", "GET " + clip + " HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       400},
      {"a body of announced length", "GET " + clip + " HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nhello", 400},
      {"an announced length beyond any body", "GET " + clip + " HTTP/1.1\r\n" + h + "Content-Length: 99999999999\r\n\r\n",
       413},
      {"a NUL in the range", "GET " + clip + " HTTP/1.1\r\n" + h + "Range: bytes=0-" + std::string(1, '\0') + "\r\n\r\n", 400},
      {"a control byte in the target", "GET " + clip + "\x01 HTTP/1.1\r\n" + h + "\r\n", 400},
      {"a target over 16 KiB", "GET " + clip + std::string(17 * 1024, 'a') + " HTTP/1.1\r\n" + h + "\r\n", 431},
  };
  for (const auto& c : cases) {
    bool closed = false;
    EXPECT_EQ(send_raw(c.bytes, &closed).status, c.status) << c.what;
    EXPECT_TRUE(closed) << c.what;
    // A normal fetch after each case shows that a bad request ends only its own connection.
    EXPECT_EQ(fetch({clip}).body, bytes) << "after " << c.what;
  }
}

}  // namespace
}  // namespace kestrova
