#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <future>
#include <latch>
#include <thread>

#include "commands/receiver/receiver_slot.h"
#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

std::string file_done(const ReceiverHarness& h, const AnnouncedFile& f) {
  return R"(transfer://file-done {"file_uuid":")" + f.file_uuid + R"(","id":")" + f.id + R"(","kind":"video","name":")" +
         f.name + R"(","path":")" + (h.media() / f.file_uuid / f.name).string() + R"("})";
}

/// A HEADERS frame that ends its stream, written by hand so that it reaches
/// the server whatever the client's session thinks of the stream. Fields
/// are literals that touch no HPACK table.
std::string raw_request(std::int32_t stream, const std::string& path, const std::string& token) {
  const auto literal = [](const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; };
  std::string block = "\x83\x86";  // :method POST, :scheme http
  block += '\x04' + literal(path);  // :path, name from the static table
  block += '\x00' + literal("x-kest-token") + literal(token);
  std::string frame;
  for (const int shift : {16, 8, 0}) frame += static_cast<char>((block.size() >> shift) & 0xff);
  frame += "\x01\x05";  // HEADERS, END_STREAM | END_HEADERS
  for (const int shift : {24, 16, 8, 0}) frame += static_cast<char>((stream >> shift) & 0xff);
  return frame + block;
}

/// A DATA frame of `size` bytes on `stream`, past the client session's own flow control.
std::string raw_data(std::int32_t stream, std::size_t size) {
  std::string frame;
  for (const int shift : {16, 8, 0}) frame += static_cast<char>((size >> shift) & 0xff);
  frame += std::string("\x00\x00", 2);
  for (const int shift : {24, 16, 8, 0}) frame += static_cast<char>((stream >> shift) & 0xff);
  return frame + std::string(size, 'x');
}

/// Holds every thread of the receiver's blocking pool, so no upload stores
/// (or even opens its file) until it is let go.
class HeldPool {
 public:
  static constexpr unsigned kThreads = 4;  // the harness's pool

  explicit HeldPool(ReceiverHarness& h) : held_(kThreads), released_(release_.get_future().share()) {
    for (unsigned i = 0; i < kThreads; ++i) {
      boost::asio::post(h.runtime.blocking_pool(), [this, released = released_] {
        held_.count_down();
        released.wait();
      });
    }
    held_.wait();
  }
  ~HeldPool() { release_.set_value(); }

 private:
  std::latch held_;
  std::promise<void> release_;
  std::shared_future<void> released_;
};

class Http2 : public ::testing::Test {
 protected:
  explicit Http2(ConnectionLimits limits = {}) : h(limits) { h.start(); }

  std::int32_t submit(Http2Client& client, const WireRequest& request, std::size_t limit = Http2Client::kAll) {
    return client.submit(with_token(request, h.token()), limit);
  }

  ReceiverHarness h;
};

TEST_F(Http2, MultiplexedUploadsAllVerify) {
  std::vector<AnnouncedFile> files;
  std::vector<std::string> bodies;
  for (unsigned i = 0; i < 4; ++i) {
    bodies.push_back(pattern(6 * kMiB + i, i + 1));
    files.push_back({.id = "v" + std::to_string(i), .file_uuid = "rec" + std::to_string(i),
                     .size = bodies.back().size(), .sha256 = sha_of(bodies.back())});
  }
  Http2Client client(h.port());
  ASSERT_EQ(client.exchange(submit(client, manifest(files))).status, 200u);
  std::vector<std::int32_t> streams;
  for (unsigned i = 0; i < 4; ++i) streams.push_back(submit(client, put_at(files[i].id, 0, bodies[i])));
  ASSERT_TRUE(client.run_until([&] {
    return std::all_of(streams.begin(), streams.end(), [&](auto s) { return client.stream(s).closed; });
  }));
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(client.stream(streams[i]).response.body, offset_reply(true, bodies[i].size()));
    EXPECT_EQ(read_file(h.media() / files[i].file_uuid / files[i].name), bodies[i]);
    EXPECT_TRUE(h.events.wait_for(file_done(h, files[i])));
  }
}

TEST_F(Http2, EarlyAnswerComesWholeThenTheStreamIsReset) {
  ASSERT_EQ(Http2Transport().exchange(h.port(), with_token(manifest({AnnouncedFile{}}), h.token())).status, 200u);
  ASSERT_EQ(Http2Transport().exchange(h.port(), with_token(put_at("v1", 0, "hello"), h.token())).status, 200u);
  Http2Client client(h.port());
  // The body is announced but held back: the answer must not wait for it.
  const auto done = submit(client, put_at("v1", 0, std::string(10 * kMiB, 'x')), 0);
  ASSERT_TRUE(client.run_until([&] { return client.stream(done).closed; }));
  EXPECT_EQ(client.stream(done).response.status, 200u);
  EXPECT_EQ(client.stream(done).response.body, offset_reply(true, 5));
  EXPECT_EQ(client.stream(done).reset, std::optional<std::uint32_t>(NGHTTP2_NO_ERROR));
}

TEST_F(Http2, EarlyAnswersDoNotStarveTheConnection) {
  // Nine uploads whose partial file cannot be opened: each is refused
  // without its body being read. With the pool held they are refused only
  // after their bodies filled the connection's window; unless the refused
  // bytes are credited, the last upload never gets to send.
  std::vector<AnnouncedFile> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back({.id = "v" + std::to_string(i), .file_uuid = "rec" + std::to_string(i), .size = 4 * kMiB});
  }
  const std::string body = pattern(8 * kMiB);
  files.push_back({.id = "last", .file_uuid = "last", .size = body.size(), .sha256 = sha_of(body)});
  ASSERT_EQ(Http2Transport().exchange(h.port(), with_token(manifest(files), h.token())).status, 200u);
  for (int i = 0; i < 9; ++i) {
    std::filesystem::create_symlink("../elsewhere", h.media() / files[i].file_uuid / "clip.mp4.part");
  }

  Http2Client client(h.port());
  std::vector<std::int32_t> refused;
  {
    HeldPool held(h);
    for (int i = 0; i < 9; ++i) refused.push_back(submit(client, put_at(files[i].id, 0, pattern(4 * kMiB))));
    const auto sent = [&] {
      std::size_t total = 0;
      for (const auto s : refused) total += client.stream(s).body_sent;
      return total;
    };
    ASSERT_TRUE(client.run_until([&] { return sent() == ConnectionLimits{}.http2_connection_window; }));
  }
  ASSERT_TRUE(client.run_until([&] {
    return std::all_of(refused.begin(), refused.end(), [&](auto s) { return client.stream(s).closed; });
  }));
  for (const auto s : refused) EXPECT_EQ(client.stream(s).response.status, 500u);
  EXPECT_EQ(client.exchange(submit(client, put_at("last", 0, body))).body, offset_reply(true, body.size()));
}

TEST_F(Http2, PeerCannotSendBeyondTheStreamWindow) {
  const std::string body = pattern(ConnectionLimits{}.http2_stream_window + kMiB);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  Http2Client client(h.port());
  ASSERT_EQ(client.exchange(submit(client, manifest({file}))).status, 200u);

  // With the blocking pool held, nothing of the upload is stored, so the
  // stream gets no credit back: the peer may send its window and no more.
  const std::size_t window = ConnectionLimits{}.http2_stream_window;
  {
    HeldPool held(h);
    const auto upload = submit(client, put_at("v1", 0, body));
    ASSERT_TRUE(client.run_until([&] { return client.stream(upload).body_sent == window; }));
    client.send_raw(raw_data(upload, 1));
    ASSERT_TRUE(client.run_until([&] { return client.stream(upload).closed || client.goaway(); }));
    const auto refused = client.goaway() ? client.goaway()->error : client.stream(upload).close_code;
    EXPECT_EQ(refused, static_cast<std::uint32_t>(NGHTTP2_FLOW_CONTROL_ERROR));
  }

  // The upload ended like one cut short and let go of the file. nghttp2
  // hands over the frame that broke the window before it resets the
  // stream, so what is kept is the window and that one byte at most.
  Http2Client after(h.port());
  std::uint64_t kept = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const auto offset = nlohmann::json::parse(after.exchange(submit(after, offset_of("v1"))).body);
    kept = offset["offset"].get<std::uint64_t>();
    if (after.exchange(submit(after, put_at("v1", kept, ""))).status != 409) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_GE(kept, window);
  EXPECT_LE(kept, window + 1);
}

TEST_F(Http2, StopLetsTheOpenStreamFinishAndRefusesNewOnes) {
  const std::string body = pattern(6 * kMiB, 9);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  Http2Client client(h.port());
  ASSERT_EQ(client.exchange(submit(client, manifest({file}))).status, 200u);
  const auto upload = submit(client, put_at("v1", 0, body), 5 * kMiB);
  ASSERT_TRUE(client.run_until([&] { return client.stream(upload).body_sent == 5 * kMiB && client.flushed(); }));
  // The first progress event of a fresh upload: at least 4 MiB are stored.
  ASSERT_TRUE(h.events.wait_for_start(R"(transfer://progress {"id":"v1",)"));
  Http1Client fresh(h.port());  // has not said which protocol it speaks
  Http1Client idle(h.port());
  idle.send(http1_request_bytes(with_token(complete(), h.token())));
  ASSERT_EQ(idle.read().status, 200u);
  Http2Client idle2(h.port());
  ASSERT_EQ(idle2.exchange(submit(idle2, complete())).status, 200u);

  const auto server = stop_receiver();
  ASSERT_TRUE(server->wait_closed(std::chrono::seconds(20)));
  EXPECT_FALSE(Http2Client(h.port()).connected());
  ASSERT_TRUE(client.run_until([&] { return client.goaway().has_value(); }));
  EXPECT_EQ(client.goaway()->last_stream, upload);
  EXPECT_EQ(client.goaway()->error, static_cast<std::uint32_t>(NGHTTP2_NO_ERROR));

  // A stream opened after the GOAWAY is not served: no answer, no event.
  h.events.take();
  client.send_raw(raw_request(upload + 2, "/v1/complete", h.token()));
  client.send_more(upload);
  ASSERT_TRUE(client.run_until([&] { return client.stream(upload).closed; }));
  EXPECT_EQ(client.stream(upload).response.body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
  EXPECT_TRUE(h.events.wait_for(file_done(h, file)));
  client.run_until([&] { return client.ended(); });
  EXPECT_TRUE(client.ended());
  for (const auto& event : h.events.take()) EXPECT_EQ(event.rfind("transfer://complete", 0), std::string::npos);

  // Idle connections of either protocol were closed.
  EXPECT_TRUE(fresh.closed_by_peer());
  EXPECT_TRUE(idle.closed_by_peer());
  idle2.run_until([&] { return idle2.ended(); });
  EXPECT_TRUE(idle2.ended());
  EXPECT_TRUE(idle2.goaway().has_value());
}

TEST_F(Http2, OversizedHeaderIsRefused) {
  Http2Client client(h.port());
  WireRequest request = complete();
  // Two fields, as one beyond 64 KiB would already break HPACK's own bound.
  request.headers.emplace_back("x-pad", std::string(40 * 1024, 'a'));
  request.headers.emplace_back("x-pad", std::string(40 * 1024, 'b'));
  EXPECT_EQ(client.exchange(submit(client, request)).status, 431u);
  EXPECT_EQ(client.exchange(submit(client, complete())).status, 200u);
}

/// Waits of a fraction of a second, for the cases that end when a wait runs out.
class Http2ShortWaits : public Http2 {
 protected:
  static ConnectionLimits short_waits() {
    ConnectionLimits limits;
    limits.header_timeout = std::chrono::milliseconds(300);
    limits.body_idle_timeout = std::chrono::milliseconds(300);
    return limits;
  }
  Http2ShortWaits() : Http2(short_waits()) {}
};

/// A short wait for body bytes only: on a loaded machine the requests
/// themselves may come slowly, and a short header wait would then end the
/// connection before the body's wait is even reached.
class Http2ShortBodyWait : public Http2 {
 protected:
  static ConnectionLimits short_body_wait() {
    ConnectionLimits limits;
    limits.body_idle_timeout = std::chrono::milliseconds(300);
    return limits;
  }
  Http2ShortBodyWait() : Http2(short_body_wait()) {}
};

TEST_F(Http2ShortBodyWait, StalledStreamEndsLikeAnUploadCutShort) {
  // A peer that stops sending in the middle of a body, and keeps its
  // connection open, does not hold the stream and its bytes for ever.
  const std::string body = pattern(5 * kMiB, 5);
  const AnnouncedFile file{.size = body.size(), .sha256 = sha_of(body)};
  Http2Client client(h.port());
  ASSERT_EQ(client.exchange(submit(client, manifest({file}))).status, 200u);
  const auto upload = submit(client, put_at("v1", 0, body), 3 * kMiB);
  ASSERT_TRUE(client.run_until([&] { return client.stream(upload).closed; }));
  EXPECT_EQ(client.stream(upload).response.status, 400u);

  // It resumes from what was kept, which a slow machine may have cut short
  // before the 3 MiB sent. The stream's end reached the upload a moment
  // before it let go of the file.
  WireResponse resumed;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const WireResponse offset = Http2Transport().exchange(h.port(), with_token(offset_of("v1"), h.token()));
    const auto at = offset.body.find("\"offset\":");
    ASSERT_NE(at, std::string::npos) << offset.body;
    const std::uint64_t kept = std::stoull(offset.body.substr(at + 9));
    resumed = Http2Transport().exchange(h.port(), with_token(put_at("v1", kept, body.substr(kept)), h.token()));
    if (resumed.status != 409) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(resumed.body, offset_reply(true, body.size()));
  EXPECT_EQ(read_file(h.media() / "rec1/clip.mp4"), body);
}

TEST_F(Http2ShortWaits, ConnectionWithoutRequestsIsClosed) {
  Http2Client client(h.port());
  EXPECT_EQ(client.exchange(submit(client, complete())).status, 200u);
  client.run_until([&] { return client.ended(); });
  EXPECT_TRUE(client.ended());
  ASSERT_TRUE(client.goaway());
  EXPECT_EQ(client.goaway()->error, static_cast<std::uint32_t>(NGHTTP2_NO_ERROR));
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
