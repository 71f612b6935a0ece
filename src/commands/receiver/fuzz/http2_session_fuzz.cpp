// Fuzz target for the receiver's HTTP/2 session: any bytes a peer sends after
// the client preface, cut into reads of varying size, answered the way the
// connection answers them (interim 100s, answers with and without a body,
// credit given back, GOAWAY). The session must neither fail memory checks
// nor break its own reporting: at most one request and one close per stream,
// and no request after its stream closed. A stream refused while its head
// was still arriving closes without a request.
//
// The reads go through DirectRead as the connection's do, with a reader's
// buffer for the stream it names: the session must get exactly the bytes
// sent, in order, and a DATA payload read into that buffer must lie where
// the stream's bytes so far end, or further on, never over them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/receiver/http2/direct_read.h"
#include "commands/receiver/http2/http2_session.h"

namespace {

using namespace kestrova::receiver;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

struct Recorder : Http2Session::Events {
  std::vector<std::int32_t> waiting;  // requests not yet answered
  std::set<std::int32_t> requested;
  std::set<std::int32_t> closed;
  std::set<std::int32_t> ended;      // the body ended
  std::set<std::int32_t> continued;  // sent a 100
  std::map<std::int32_t, std::size_t> body_bytes;  // taken since credit was last given back
  std::vector<char> room = std::vector<char>(5000);  // the buffer of a reader of `room_stream`
  std::int32_t room_stream = 0;
  std::size_t filled = 0;

  void request(std::int32_t stream, Http2RequestHead head) override {
    if (stream <= 0 || stream % 2 == 0) __builtin_trap();  // only a client opens streams
    if (closed.contains(stream) || !requested.insert(stream).second) __builtin_trap();
    if (head.refusal != 0 && head.refusal != 400 && head.refusal != 431) __builtin_trap();
    waiting.push_back(stream);
  }
  void body_data(std::int32_t stream, std::span<const char> bytes) override {
    body_bytes[stream] += bytes.size();
    const bool in_room = bytes.data() >= room.data() && bytes.data() < room.data() + room.size();
    if (in_room && (stream != room_stream || bytes.data() < room.data() + filled ||
                    bytes.data() + bytes.size() > room.data() + room.size())) {
      __builtin_trap();
    }
    if (stream != room_stream) return;
    // As Http2Body::arrive: into the reader's buffer; a full one is taken
    // and the reader waits with it empty again.
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), room.size() - filled);
      if (bytes.data() != room.data() + filled) std::memmove(room.data() + filled, bytes.data(), n);
      filled = (filled + n) % room.size();
      bytes = bytes.subspan(n);
    }
  }
  void body_end(std::int32_t stream) override { ended.insert(stream); }
  void stream_closed(std::int32_t stream) override {
    if (!closed.insert(stream).second) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the read size, so frames also arrive split.
  const std::size_t read_size = 1 + data[0];
  const std::span<const char> input(reinterpret_cast<const char*>(data) + 1, size - 1);

  ConnectionLimits limits;
  limits.header_bytes = 4096;
  limits.http2_stream_window = 65535;
  limits.http2_connection_window = 1 << 20;
  limits.http2_max_streams = 8;
  Recorder events;
  Http2Session session(events, limits);

  std::string out;
  bool ok = session.receive({kPreface.data(), kPreface.size()});
  bool opened_up = false;
  DirectRead direct;
  std::vector<char> buffer(read_size);
  std::size_t fed = 0;  // of the input
  const auto feed = [&](std::span<const char> bytes) {
    if (bytes.size() > input.size() - fed || std::memcmp(bytes.data(), input.data() + fed, bytes.size()) != 0) {
      __builtin_trap();
    }
    fed += bytes.size();
    return session.receive(bytes);
  };
  for (std::size_t at = 0; ok && at < input.size();) {
    const auto stream = direct.stream();
    if (stream && events.requested.contains(*stream) && !events.closed.contains(*stream)) {
      if (*stream != events.room_stream) events.filled = 0;
      events.room_stream = *stream;
    }
    const auto& buffers = stream == events.room_stream
                              ? direct.lay_out(std::span(events.room).subspan(events.filled), read_size)
                              : direct.lay_out({}, 0);
    std::size_t n = 0;
    if (buffers.empty()) {
      n = std::min(read_size, input.size() - at);
      std::memcpy(buffer.data(), input.data() + at, n);
      direct.pass({buffer.data(), n});
      ok = feed({buffer.data(), n});
    } else {
      for (const auto& into : buffers) {
        const std::size_t part = std::min(into.size(), input.size() - at - n);
        std::memcpy(into.data(), input.data() + at + n, part);
        n += part;
      }
      if (n == 0 || n > read_size) __builtin_trap();
      ok = direct.take(n, buffer, feed);
    }
    at += n;
    if (ok && fed != at) __builtin_trap();
    // The first request shows the token, as the phone's does: the session
    // then takes the streams and the window of the phone.
    if (!opened_up && !events.requested.empty()) {
      session.open_up();
      opened_up = true;
    }
    std::vector<std::int32_t> later;
    for (const std::int32_t stream : events.waiting) {
      if (stream % 4 == 1 && events.continued.insert(stream).second) session.send_continue(stream);
      // Some are answered once their body ended, as an upload is: their
      // DATA keeps coming to a reader meanwhile.
      if (stream % 8 == 1 && !events.ended.contains(stream) && !events.closed.contains(stream)) {
        later.push_back(stream);
        continue;
      }
      Response response;
      response.status = stream % 3 == 0 ? 404 : 200;
      response.content_type = "application/json";
      response.body = std::string(static_cast<std::size_t>(stream) % 70000, 'x');
      session.answer(stream, response, stream % 5 == 0);
    }
    events.waiting = std::move(later);
    // As the connection does once bytes are stored: credit per stream and for the connection.
    for (const auto& [stream, bytes] : events.body_bytes) {
      session.credit_stream(stream, bytes);
      session.credit_connection(bytes);
    }
    events.body_bytes.clear();
    out.clear();
    if (!session.take_output(out, 1 << 20)) break;
  }
  session.go_away();
  out.clear();
  session.take_output(out, 1 << 20);
  return 0;
}
