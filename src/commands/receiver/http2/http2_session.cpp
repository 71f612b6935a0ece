/*
 * Drives one nghttp2 server session purely from memory: `receive` hands socket bytes to nghttp2,
 * whose static callbacks build each request stream's head in `streams_` and report requests, body
 * pieces, ends and closes to `Events`, while `take_output` drains the frames nghttp2 wants sent. A
 * `Stream` entry is created when a request's HEADERS begin and erased when nghttp2 closes the
 * stream. Answer bodies are copied into that entry and handed out later by `read_answer`.
 * Automatic window updates are off, so the peer gets credit back only through `credit_*`. The
 * stream count stays low until `open_up` raises it.
 */
#include "commands/receiver/http2/http2_session.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace kestrova::receiver {
namespace {

// `self` is the user data given to `nghttp2_session_server_new2`, which is this `Http2Session`, so
// each static callback recovers its session this way.
Http2Session& session_of(void* self) { return *static_cast<Http2Session*>(self); }

std::string_view text(const std::uint8_t* bytes, std::size_t length) {
  return {reinterpret_cast<const char*>(bytes), length};
}

// The name/value pair only points into the given strings, so they must still be alive when the
// fields are submitted; `answer` keeps its status and length strings as locals for that reason.
nghttp2_nv field(std::string_view name, std::string_view value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

// Accepts only a whole unsigned decimal number: "12a" stops `from_chars` early, "" and "-5" give
// an error, and a value beyond 64 bits gives out_of_range, each yielding nullopt.
std::optional<std::uint64_t> parse_length(std::string_view value) {
  std::uint64_t length = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return length;
}

/// HPACK's count of a field towards SETTINGS_MAX_HEADER_LIST_SIZE.
constexpr std::size_t kFieldOverhead = 32;

}  // namespace

Http2Session::Http2Session(Events& events, const ConnectionLimits& limits)
    : events_(events),
      header_limit_(limits.header_bytes),
      max_streams_(limits.http2_max_streams),
      connection_window_(limits.http2_connection_window) {
  // The callback and option objects only configure the session; both are deleted right after it is
  // made, on every path including the failing ones.
  nghttp2_session_callbacks* callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) throw std::bad_alloc();
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &on_begin_headers);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, &on_header);
  nghttp2_session_callbacks_set_on_invalid_header_callback(callbacks, &on_invalid_header);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &on_frame_recv);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &on_data_chunk_recv);
  nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, &on_frame_send);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &on_stream_close);
  nghttp2_option* options = nullptr;
  // The callbacks object is already allocated here, so it is freed before throwing.
  if (nghttp2_option_new(&options) != 0) {
    nghttp2_session_callbacks_del(callbacks);
    throw std::bad_alloc();
  }
  // Credit goes back only for bytes the requests took (see Http2Body).
  nghttp2_option_set_no_auto_window_update(options, 1);
  // `this` becomes the user data every callback gets as `self`.
  const int made = nghttp2_session_server_new2(&session_, callbacks, this, options);
  nghttp2_option_del(options);
  nghttp2_session_callbacks_del(callbacks);
  if (made != 0) throw std::bad_alloc();

  // Streams beyond the number sent here are refused even before the peer
  // acknowledges it; the connection's window is not a setting and is never
  // wider than the protocol's 64 KiB until widened, so a peer that never
  // acknowledges gains nothing.
  const nghttp2_settings_entry settings[] = {
      {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, std::min(limits.http2_max_streams_before_token, max_streams_)},
      {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, limits.http2_initial_stream_window},
      {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, limits.header_bytes},
      {NGHTTP2_SETTINGS_MAX_FRAME_SIZE, limits.http2_max_frame_size},
  };
  // The settings are only queued; they leave with the first `take_output`. The stream count sent
  // is the smaller of the two limits: with 4 before the token and 100 in all, the peer may open 4
  // until `open_up` sends 100.
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
}

void Http2Session::open_up() {
  const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, max_streams_}};
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
  // Stream id 0 addresses the connection-level window, which is widened here with a WINDOW_UPDATE
  // rather than through a setting.
  nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, static_cast<std::int32_t>(connection_window_));
}

Http2Session::~Http2Session() { nghttp2_session_del(session_); }

// Every callback below fires inside this call; a negative result means the session failed, and
// whatever nghttp2 queued for the peer still leaves through `take_output`.
bool Http2Session::receive(std::span<const char> bytes) {
  const auto taken =
      nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return taken >= 0;
}

// Each chunk is appended whole, so `out` can end past `limit`: with 16000 bytes held, a limit of
// 16384 and a 9000-byte chunk, `out` ends at 25000. On failure, chunks already appended stay in
// `out`.
bool Http2Session::take_output(std::string& out, std::size_t limit) {
  while (out.size() < limit) {
    const std::uint8_t* data = nullptr;
    const auto n = nghttp2_session_mem_send(session_, &data);
    if (n < 0) return false;
    if (n == 0) break;
    out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
  }
  return true;
}

bool Http2Session::wants_read() const { return nghttp2_session_want_read(session_) != 0; }
bool Http2Session::wants_write() const { return nghttp2_session_want_write(session_) != 0; }

// The content-length is the body's size even for HEAD, while HEAD and empty bodies are sent
// without a data provider, so the headers frame itself ends the stream.
void Http2Session::answer(std::int32_t stream_id, const Response& response, bool head) {
  const auto it = streams_.find(stream_id);
  if (it == streams_.end()) return;  // reset meanwhile: nobody waits for the answer
  Stream& stream = it->second;
  const std::string status = std::to_string(response.status);
  const std::string length = std::to_string(response.body.size());
  std::vector<nghttp2_nv> fields{field(":status", status)};
  if (!response.content_type.empty()) fields.push_back(field("content-type", response.content_type));
  if (!response.allow.empty()) fields.push_back(field("allow", response.allow));
  // As over HTTP/1.1, a HEAD answer announces the length a GET would get.
  fields.push_back(field("content-length", length));
  if (head || response.body.empty()) {
    nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), nullptr);
    return;
  }
  // The body is copied into the stream because nghttp2 pulls it later through `read_answer`,
  // during `take_output`, when `response` may be gone.
  stream.answer_body = response.body;
  nghttp2_data_provider body{};
  body.read_callback = &read_answer;
  nghttp2_submit_response(session_, stream_id, fields.data(), fields.size(), &body);
}

// Sent as a headers frame without END_STREAM, so the stream stays open for the final answer; a
// stream already gone gets nothing.
void Http2Session::send_continue(std::int32_t stream_id) {
  if (!streams_.contains(stream_id)) return;
  const nghttp2_nv fields[] = {field(":status", "100")};
  nghttp2_submit_headers(session_, NGHTTP2_FLAG_NONE, stream_id, nullptr, fields, std::size(fields), nullptr);
}

// Because automatic window updates are off, this tells nghttp2 the bytes were used, and it decides
// when a WINDOW_UPDATE is due; zero is skipped.
void Http2Session::credit_connection(std::size_t bytes) {
  if (bytes > 0) nghttp2_session_consume_connection(session_, bytes);
}

void Http2Session::credit_stream(std::int32_t stream_id, std::size_t bytes) {
  if (bytes > 0) nghttp2_session_consume_stream(session_, stream_id, bytes);
}

// The size is kept in the stream so that a later SETTINGS acknowledgement can apply it again, as
// `on_frame_recv` does.
void Http2Session::set_stream_window(std::int32_t stream_id, std::uint32_t size) {
  const auto it = streams_.find(stream_id);
  if (it == streams_.end()) return;
  it->second.window = size;
  nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, stream_id, static_cast<std::int32_t>(size));
}

void Http2Session::go_away() {
  // The last processed stream id is the highest one nghttp2 has taken, so streams up to it keep
  // being served.
  nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE, nghttp2_session_get_last_proc_stream_id(session_),
                        NGHTTP2_NO_ERROR, nullptr, 0);
}

Http2Session::Stream* Http2Session::request_stream(const nghttp2_frame* frame) {
  // Trailers arrive as a HEADERS frame of another category, so they yield null here, as do streams
  // without an entry.
  if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return nullptr;
  const auto it = streams_.find(frame->hd.stream_id);
  return it == streams_.end() ? nullptr : &it->second;
}

// Each field adds name, value and 32: "host" with an 11-byte value adds 47. Once the sum passes
// the limit, the refusal becomes 431, replacing an earlier 400, and later fields are no longer
// recorded.
bool Http2Session::count_field(Stream& stream, std::size_t name_length, std::size_t value_length) {
  stream.header_bytes += name_length + value_length + kFieldOverhead;
  if (stream.header_bytes <= header_limit_) return true;
  stream.head.refusal = 431;
  return false;
}

int Http2Session::on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
    // `try_emplace` leaves an existing entry alone, so the stream exists before its first field is
    // counted.
    session_of(self).streams_.try_emplace(frame->hd.stream_id);
  }
  return 0;
}

int Http2Session::on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                            std::size_t name_length, const std::uint8_t* value, std::size_t value_length,
                            std::uint8_t, void* self) {
  auto& me = session_of(self);
  Stream* stream = me.request_stream(frame);
  // Trailers carry nothing a route reads.
  if (!stream || !me.count_field(*stream, name_length, value_length)) return 0;
  const auto n = text(name, name_length);
  const auto v = text(value, value_length);
  auto& head = stream->head;
  // Pseudo-headers other than `:method` and `:path`, such as `:authority`, are dropped;
  // content-length is both parsed and kept among the headers.
  if (n == ":method") {
    head.method = v;
  } else if (n == ":path") {
    head.target = v;
  } else if (!n.starts_with(':')) {
    if (n == "content-length") head.content_length = parse_length(v);
    head.headers.add(std::string(n), std::string(v));
  }
  return 0;
}

// nghttp2 reports here the fields it rejects; they still count towards the limit, and a head
// already over it keeps 431 instead of 400.
int Http2Session::on_invalid_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t*,
                                    std::size_t name_length, const std::uint8_t*, std::size_t value_length,
                                    std::uint8_t, void* self) {
  auto& me = session_of(self);
  if (Stream* stream = me.request_stream(frame); stream && me.count_field(*stream, name_length, value_length)) {
    stream->head.refusal = 400;
  }
  return 0;
}

// Every branch returns 0, so nothing here makes nghttp2 fail the session.
int Http2Session::on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* self) {
  auto& me = session_of(self);
  const bool ends = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  switch (frame->hd.type) {
    case NGHTTP2_HEADERS:
      if (Stream* stream = me.request_stream(frame)) {
        // The head is moved out, leaving the entry's head empty; the entry itself stays for the
        // answer and the window.
        Http2RequestHead head = std::move(stream->head);
        head.body_ended = ends;
        me.events_.request(frame->hd.stream_id, std::move(head));
      } else if (ends) {
        me.events_.body_end(frame->hd.stream_id);  // after trailers
      }
      break;
    case NGHTTP2_DATA:
      if (ends) me.events_.body_end(frame->hd.stream_id);
      break;
    case NGHTTP2_SETTINGS:
      // Once the peer takes the small initial window, every stream shrinks by
      // the difference, those set wider before included: they get it back.
      if ((frame->hd.flags & NGHTTP2_FLAG_ACK) != 0) {
        for (const auto& [id, stream] : me.streams_) {
          if (stream.window > 0) {
            nghttp2_session_set_local_window_size(me.session_, NGHTTP2_FLAG_NONE, id,
                                                  static_cast<std::int32_t>(stream.window));
          }
        }
      }
      break;
    default: break;
  }
  return 0;
}

int Http2Session::on_data_chunk_recv(nghttp2_session*, std::uint8_t, std::int32_t stream, const std::uint8_t* data,
                                     std::size_t length, void* self) {
  session_of(self).events_.body_data(stream, {reinterpret_cast<const char*>(data), length});
  return 0;
}

// Runs once a frame has actually been written out, so a reset submitted here goes after the
// answer's last frame.
int Http2Session::on_frame_send(nghttp2_session* session, const nghttp2_frame* frame, void*) {
  const bool answer_ends = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
                           (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  // Reset only now: a reset queued with the answer would overtake its body.
  if (answer_ends && nghttp2_session_get_stream_remote_close(session, frame->hd.stream_id) == 0) {
    nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, frame->hd.stream_id, NGHTTP2_NO_ERROR);
  }
  return 0;
}

int Http2Session::on_stream_close(nghttp2_session*, std::int32_t stream, std::uint32_t, void* self) {
  auto& me = session_of(self);
  // Only streams that had an entry are reported, and the entry is erased before the event, so a
  // late `answer` for that stream finds nothing and returns.
  if (me.streams_.erase(stream) > 0) me.events_.stream_closed(stream);
  return 0;
}

// Called while `take_output` runs; copies at most `length` bytes from where the last call stopped
// and sets EOF when all are sent. Empty bodies never get here, since `answer` gives them no
// provider.
ssize_t Http2Session::read_answer(nghttp2_session*, std::int32_t stream_id, std::uint8_t* buffer, std::size_t length,
                                  std::uint32_t* flags, nghttp2_data_source*, void* self) {
  auto& me = session_of(self);
  const auto it = me.streams_.find(stream_id);
  if (it == me.streams_.end()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
  Stream& stream = it->second;
  const std::size_t n = std::min(length, stream.answer_body.size() - stream.answer_sent);
  std::memcpy(buffer, stream.answer_body.data() + stream.answer_sent, n);
  stream.answer_sent += n;
  if (stream.answer_sent == stream.answer_body.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(n);
}

}  // namespace kestrova::receiver
