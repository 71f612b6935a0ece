/*
 * Drives an nghttp2 client session by hand over a non-blocking loopback socket: nghttp2 makes and
 * takes bytes in memory, flush moves them to the socket, and take_input feeds in what arrives.
 * submit records each request's body and limits in streams_. As frames arrive, the static
 * callbacks fill each StreamState with status, headers, body, resets and close codes. run_until
 * and run_for pump the connection, and exchange waits for one stream to close. A per-stream
 * body_limit, raised through send_more, lets a test hold back request body bytes.
 */
#include "commands/receiver/testing/http2_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "commands/receiver/protocol/ascii_case.h"

namespace kestrova::receiver::testing_support {
namespace {

// The session's user data is the client itself, so each static callback finds its client this way.
Http2Client& client_of(void* self) { return *static_cast<Http2Client*>(self); }

// Points into the two strings without copying them, so they must outlive every use of the returned
// pair.
nghttp2_nv field(const std::string& name, const std::string& value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

/// How long the server may stay silent before a test gives up on it.
constexpr int kSilenceMs = 30'000;

}  // namespace

Http2Client::Http2Client(std::uint16_t port, boost::asio::ip::address_v4 from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(from.to_uint());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Source port 0 lets the system choose. On a failed bind or connect the socket is closed, fd_
  // becomes -1 and no session is made.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);

  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, &on_header);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &on_data);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &on_frame_recv);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &on_stream_close);
  nghttp2_option* options = nullptr;
  nghttp2_option_new(&options);
  // Tests send heads beyond what the server takes, to see it refuse them.
  nghttp2_option_set_max_send_header_block_length(options, 1024 * 1024);
  // The session gets this client as user data; the callbacks and options are only needed while it
  // is created and are freed right after.
  nghttp2_session_client_new2(&session_, callbacks, this, options);
  nghttp2_option_del(options);
  nghttp2_session_callbacks_del(callbacks);
  // An empty SETTINGS frame, which goes out on the first flush.
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, nullptr, 0);
}

Http2Client::~Http2Client() {
  if (session_) nghttp2_session_del(session_);
  if (fd_ >= 0) ::close(fd_);
}

std::int32_t Http2Client::submit(const WireRequest& request, std::size_t body_limit) {
  std::vector<std::string> texts{":method", request.method, ":scheme", "http", ":authority", "127.0.0.1",
                                 ":path", request.target};
  bool framed = false;
  for (const auto& [name, value] : request.headers) {
    std::string lower = name;
    // Names are lower-cased, as HTTP/2 field names must be; only content-length counts as framing
    // here.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    framed = framed || lower == "content-length";
    texts.push_back(std::move(lower));
    texts.push_back(value);
  }
  // The same framing the HTTP/1.1 client chooses: a length unless sent in pieces.
  if (!framed && request.piece == 0 &&
      (!request.body.empty() || request.method == "POST" || request.method == "PUT")) {
    texts.push_back("content-length");
    texts.push_back(std::to_string(request.body.size()));
  }
  std::vector<nghttp2_nv> fields;
  for (std::size_t i = 0; i < texts.size(); i += 2) fields.push_back(field(texts[i], texts[i + 1]));

  nghttp2_data_provider provider{};
  provider.read_callback = &read_body;
  const bool has_body = !request.body.empty();
  // Without a body no data provider is given, so the HEADERS frame itself ends the stream.
  const std::int32_t id =
      nghttp2_submit_request(session_, nullptr, fields.data(), fields.size(), has_body ? &provider : nullptr, nullptr);
  if (id < 0) throw std::runtime_error("nghttp2_submit_request failed");
  // The stream's state is filled before any flush, because read_body looks it up during the flush.
  StreamState& s = streams_[id];
  s.body = request.body;
  s.body_limit = body_limit;
  s.piece = request.piece;
  return id;
}

void Http2Client::send_more(std::int32_t stream, std::size_t body_limit) {
  StreamState& s = streams_.at(stream);
  s.body_limit = body_limit;
  // Resumes only a stream that read_body deferred, and clears the flag so each deferral is resumed
  // once.
  if (std::exchange(s.deferred, false)) nghttp2_session_resume_data(session_, stream);
}

void Http2Client::send_raw(std::string_view bytes) {
  // Frames queued earlier go out first, so the raw bytes follow them; the next flush sends the raw
  // bytes.
  flush();
  out_.append(bytes);
}

ssize_t Http2Client::read_body(nghttp2_session*, std::int32_t stream, std::uint8_t* buffer, std::size_t length,
                               std::uint32_t* flags, nghttp2_data_source*, void* self) {
  StreamState& s = client_of(self).streams_.at(stream);
  // Sends at most body_limit bytes in total and at most piece per frame. With a body of 100, a
  // limit of 40 and piece 16, frames of 16, 16 and 8 go out, then the stream defers until
  // send_more raises the limit.
  const std::size_t allowed = std::min(s.body_limit, s.body.size());
  if (s.body_sent == allowed && allowed < s.body.size()) {
    s.deferred = true;
    return NGHTTP2_ERR_DEFERRED;
  }
  std::size_t n = std::min(length, allowed - s.body_sent);
  if (s.piece > 0) n = std::min(n, s.piece);
  std::memcpy(buffer, s.body.data() + s.body_sent, n);
  s.body_sent += n;
  if (s.body_sent == s.body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(n);
}

int Http2Client::on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                           std::size_t name_length, const std::uint8_t* value, std::size_t value_length, std::uint8_t,
                           void* self) {
  auto& streams = client_of(self).streams_;
  const auto it = streams.find(frame->hd.stream_id);
  if (it == streams.end() || frame->hd.type != NGHTTP2_HEADERS) return 0;
  StreamState& s = it->second;
  const std::string n(reinterpret_cast<const char*>(name), name_length);
  const std::string v(reinterpret_cast<const char*>(value), value_length);
  if (n == ":status") {
    // A status starting with 1 is interim: it marks the answer continued, and the rest of its
    // fields are skipped until the final :status arrives.
    s.interim = !v.empty() && v[0] == '1';
    if (s.interim) {
      s.response.continued = true;
    } else {
      s.response.status = static_cast<unsigned>(std::stoul(v));
    }
  } else if (!s.interim) {
    // Trailer fields also come in HEADERS frames and land in the same header list.
    s.response.headers.emplace_back(n, v);
  }
  return 0;
}

int Http2Client::on_data(nghttp2_session*, std::uint8_t, std::int32_t stream, const std::uint8_t* data,
                         std::size_t length, void* self) {
  auto& streams = client_of(self).streams_;
  if (const auto it = streams.find(stream); it != streams.end()) {
    it->second.response.body.append(reinterpret_cast<const char*>(data), length);
  }
  return 0;
}

int Http2Client::on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& me = client_of(self);
  // GOAWAY keeps the last stream id and the error code; RST_STREAM stores its code on the stream
  // it names.
  if (frame->hd.type == NGHTTP2_GOAWAY) me.goaway_ = GoAway{frame->goaway.last_stream_id, frame->goaway.error_code};
  if (frame->hd.type == NGHTTP2_RST_STREAM) {
    if (const auto it = me.streams_.find(frame->hd.stream_id); it != me.streams_.end()) {
      it->second.reset = frame->rst_stream.error_code;
    }
  }
  return 0;
}

int Http2Client::on_stream_close(nghttp2_session*, std::int32_t stream, std::uint32_t code, void* self) {
  auto& streams = client_of(self).streams_;
  if (const auto it = streams.find(stream); it != streams.end()) {
    it->second.closed = true;
    it->second.close_code = code;
  }
  return 0;
}

bool Http2Client::flush() {
  for (;;) {
    const std::uint8_t* data = nullptr;
    const auto n = nghttp2_session_mem_send(session_, &data);
    // Collects every pending frame; zero means nothing more, and a negative value also stops
    // collection.
    if (n <= 0) break;
    out_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
  }
  while (!out_.empty()) {
    const auto n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    // A full socket buffer is not a failure: the rest stays in out_ and the pump waits for
    // POLLOUT. Any other error ends the connection.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    out_.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

bool Http2Client::take_input(std::vector<char>& buffer) {
  const auto n = ::recv(fd_, buffer.data(), buffer.size(), 0);
  // Zero means the peer closed, and an error other than EAGAIN is fatal. EAGAIN reads nothing and
  // succeeds, and a negative nghttp2 result means the input broke the protocol.
  if (n == 0 || (n < 0 && errno != EAGAIN)) return false;
  return n < 0 || nghttp2_session_mem_recv(session_, reinterpret_cast<std::uint8_t*>(buffer.data()),
                                           static_cast<std::size_t>(n)) >= 0;
}

bool Http2Client::run_until(const std::function<bool()>& done) {
  std::vector<char> buffer(256 * 1024);
  // Once ended_ is set nothing more is sent or read, and the result is whatever done() says;
  // thirty seconds of silence also end the wait, with false.
  while (!done()) {
    if (!ended_ && !flush()) ended_ = true;
    if (ended_ || done()) return done();
    pollfd p{fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, kSilenceMs) <= 0) return false;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !take_input(buffer)) ended_ = true;
  }
  return true;
}

void Http2Client::run_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  std::vector<char> buffer(256 * 1024);
  // Pumps for the whole time whatever arrives, stopping early only when the connection ends; a
  // poll timeout loops back to recompute the time left.
  while (!ended_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    if (!flush()) {
      ended_ = true;
      return;
    }
    pollfd p{fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !take_input(buffer)) ended_ = true;
  }
}

WireResponse Http2Client::exchange(std::int32_t stream) {
  // Returns the response as gathered so far even when the pump gave up first; an unknown stream id
  // throws from at.
  run_until([&] { return streams_.at(stream).closed; });
  return streams_.at(stream).response;
}

WireResponse Http2Transport::exchange(std::uint16_t port, const WireRequest& request) {
  Http2Client client(port);
  // A failed connection gives a default response without submitting anything.
  if (!client.connected()) return {};
  return client.exchange(client.submit(request));
}

}  // namespace kestrova::receiver::testing_support
