// Fuzz target for the receiver's HTTP/2 session: any bytes a peer sends after
// the client preface, cut into reads of varying size, answered the way the
// connection answers them (interim 100s, answers with and without a body,
// credit given back, GOAWAY). The session must neither fail memory checks
// nor break its own reporting: at most one request and one close per stream,
// and no request after its stream closed. A stream refused while its head
// was still arriving closes without a request.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/receiver/http2/http2_session.h"

namespace {

using namespace kestrova::receiver;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

struct Recorder : Http2Session::Events {
  std::vector<std::int32_t> waiting;  // requests not yet answered
  std::set<std::int32_t> requested;
  std::set<std::int32_t> closed;
  std::map<std::int32_t, std::size_t> body_bytes;  // taken since credit was last given back

  void request(std::int32_t stream, Http2RequestHead head) override {
    if (stream <= 0 || stream % 2 == 0) __builtin_trap();  // only a client opens streams
    if (closed.contains(stream) || !requested.insert(stream).second) __builtin_trap();
    if (head.refusal != 0 && head.refusal != 400 && head.refusal != 431) __builtin_trap();
    waiting.push_back(stream);
  }
  void body_data(std::int32_t stream, std::span<const char> bytes) override { body_bytes[stream] += bytes.size(); }
  void body_end(std::int32_t) override {}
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
  for (std::size_t at = 0; ok && at < input.size(); at += read_size) {
    ok = session.receive(input.subspan(at, std::min(read_size, input.size() - at)));
    // The first request shows the token, as the phone's does: the session
    // then takes the streams and the window of the phone.
    if (!opened_up && !events.requested.empty()) {
      session.open_up();
      opened_up = true;
    }
    for (const std::int32_t stream : events.waiting) {
      if (stream % 4 == 1) session.send_continue(stream);
      Response response;
      response.status = stream % 3 == 0 ? 404 : 200;
      response.content_type = "application/json";
      response.body = std::string(static_cast<std::size_t>(stream) % 70000, 'x');
      session.answer(stream, response, stream % 5 == 0);
    }
    events.waiting.clear();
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
