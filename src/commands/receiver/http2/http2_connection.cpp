#include "commands/receiver/http2/http2_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <vector>

#include "commands/receiver/protocol/ascii_case.h"
#include "commands/receiver/server/receiver_server.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadSize = 256 * 1024;
/// The smallest DATA frame a peer may send whole, with its header.
constexpr std::size_t kLeastRead = 16 * 1024 + 9;
constexpr std::size_t kWriteSize = 64 * 1024;
/// An upload's piece.
constexpr std::size_t kYieldAfter = 1024 * 1024;
/// While a read gathers a piece the connection waits until a good part of
/// the rest of it has come (see ReceiveWatermark), or for this long; then
/// reads whatever there is.
constexpr std::chrono::milliseconds kGatherWait{10};

bool expects_continue(const HeaderList& headers) {
  const std::string* expect = headers.first("expect");
  return expect && equals_ignoring_ascii_case(*expect, "100-continue");
}

}  // namespace

Http2Connection::Http2Connection(tcp::socket socket, std::shared_ptr<ReceiverServer> server,
                                 std::shared_ptr<PeerStanding> standing, std::string_view first_bytes)
    : socket_(std::move(socket)),
      server_(std::move(server)),
      router_(server_->router()),
      standing_(std::move(standing)),
      first_bytes_(first_bytes),
      session_(*this, server_->limits()),
      memory_(server_->body_memory()),
      write_wanted_(socket_.get_executor()),
      write_done_(socket_.get_executor()),
      idle_timer_(socket_.get_executor(), server_->limits().header_timeout) {}

Http2Connection::~Http2Connection() { server_->connection_ended(this); }

void Http2Connection::start() {
  // WINDOW_UPDATE frames are tiny and the peer waits for them: no Nagle delay.
  boost::system::error_code ignored;
  socket_.set_option(tcp::no_delay(true), ignored);
  socket_.non_blocking(true, ignored);
  const auto executor = socket_.get_executor();
  // The router shows the token on this strand, though from inside a request.
  standing_->when_token_shown([executor, weak = weak_from_this()] {
    asio::post(executor, [weak] {
      if (const auto self = weak.lock()) self->open_up();
    });
  });
  asio::co_spawn(executor, [self = shared_from_this()] { return self->read_loop(); }, asio::detached);
  asio::co_spawn(executor, [self = shared_from_this()] { return self->write_loop(); }, asio::detached);
  asio::co_spawn(executor, [self = shared_from_this()] { return self->watch_idle(); }, asio::detached);
}

void Http2Connection::stop() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (std::exchange(self->stopping_, true)) return;
    self->session_.go_away();
    self->wake_writer();
  });
}

void Http2Connection::make_room() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->stopping_ = true;
    self->closing_ = true;
    // Both loops fail at once; the requests learn their bodies end.
    boost::system::error_code ignored;
    self->socket_.shutdown(tcp::socket::shutdown_both, ignored);
    self->socket_.close(ignored);
    self->wake_writer();
  });
}

void Http2Connection::open_up() {
  if (std::exchange(opened_up_, true) || closing_) return;
  session_.open_up();
  wake_writer();
}

asio::awaitable<void> Http2Connection::read_loop() {
  bool ok = session_.receive(first_bytes_);
  first_bytes_.clear();
  // A peer without the token may send little, and reads little at a time.
  std::vector<char> buffer(kLeastRead);
  std::size_t taken = 0;  ///< read since the requests last ran
  while (ok && !closing_ && !writing_done_ && session_.wants_read()) {
    if (opened_up_ && buffer.size() < kReadSize) buffer.resize(kReadSize);
    // Most input (DATA) makes no output: waking the writer for it would cost
    // a thread hand-off per read.
    if (session_.wants_write()) wake_writer();
    // A peer that does not take what it is sent is not read from either,
    // so it cannot pile answers up in memory.
    while (writing_ && session_.wants_write() && !writing_done_) co_await write_done_.wait();
    if (writing_done_) break;
    // What already arrived is taken right here: an asynchronous read would
    // cost a round through the event loop, and its threads, for every read.
    boost::system::error_code ec;
    bool direct = false;
    std::size_t n = read_arrived(buffer, direct, ec);
    if (ec == asio::error::would_block) {
      if (const std::size_t room = gathering_room(); room > 0) {
        co_await wait_for_more(room);
        // The reader may have moved on meanwhile: laid out anew.
        n = read_arrived(buffer, direct, ec);
      }
      if (ec == asio::error::would_block) {
        watermark_.wake_for_first_byte();
        direct = false;
        const auto into = asio::buffer(buffer.data(), std::min(read_size(), buffer.size()));
        std::tie(ec, n) = co_await socket_.async_read_some(into, kAwait);
      }
      taken = 0;
    }
    if (ec) break;
    if (direct) {
      ok = direct_.take(n, buffer, [this](std::span<const char> bytes) { return session_.receive(bytes); });
    } else {
      direct_.pass({buffer.data(), n});
      ok = session_.receive({buffer.data(), n});
    }
    // The requests take their bytes now and then before more are read: a
    // fast sender's bytes reach an upload a piece at a time, not a read at a
    // time, and a reader whose buffer is full takes it at once. On the
    // strand the post runs on this very thread, right after them.
    taken += n;
    if (taken >= kYieldAfter || a_reader_is_full()) {
      taken = 0;
      co_await asio::post(socket_.get_executor(), asio::use_awaitable);
    }
  }
  if (!ok) closing_ = true;
  reading_done_ = true;
  // Requests still running learn that no more of their body comes; they
  // answer (a cut-short upload keeps its bytes) and the answers still go out
  // to a peer that only closed its sending side.
  for (const auto& [stream, stream_request] : requests_) stream_request->body->fail("the connection ended");
  // Nor do those still waiting for room to read their body.
  memory_.close();
  wake_writer();
  end_if_done();
}

asio::awaitable<void> Http2Connection::write_loop() {
  std::string out;
  asio::steady_timer deadline(socket_.get_executor());
  for (;;) {
    out.clear();
    if (!session_.take_output(out, kWriteSize)) break;
    if (out.empty()) {
      if (finished()) break;
      co_await write_wanted_.wait();
      continue;
    }
    writing_ = true;
    deadline.expires_after(server_->limits().body_idle_timeout);
    const auto done = co_await (asio::async_write(socket_, asio::buffer(out), kAwait) || deadline.async_wait(kAwait));
    writing_ = false;
    write_done_.notify();
    if (done.index() == 1 || std::get<0>(std::get<0>(done))) break;  // the peer takes nothing
  }
  writing_done_ = true;
  write_done_.notify();
  boost::system::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  end_if_done();
}

std::size_t Http2Connection::read_arrived(std::vector<char>& buffer, bool& direct, boost::system::error_code& ec) {
  const std::size_t most = std::min(read_size(), buffer.size());
  direct = false;
  // A peer without the token reads little at a time: nothing to gain there.
  // The laid-out read is no larger than the buffer, which takes what follows
  // a frame that is not as laid out.
  if (const auto stream = direct_.stream(); stream && opened_up_) {
    if (const auto it = requests_.find(*stream); it != requests_.end()) {
      const auto& buffers = direct_.lay_out(it->second->body->free_room(), most);
      if (!buffers.empty()) {
        direct = true;
        return socket_.read_some(buffers, ec);
      }
    }
  }
  return socket_.read_some(asio::buffer(buffer.data(), most), ec);
}

std::size_t Http2Connection::gathering_room() const {
  std::size_t room = 0;
  for (const auto& [stream, stream_request] : requests_) {
    if (stream_request->body->filling()) room = std::max(room, stream_request->body->room());
  }
  return room;
}

asio::awaitable<void> Http2Connection::wait_for_more(std::size_t wanted) {
  // Any other wait must wake for a frame's first byte, and lowers the
  // watermark before it waits; the timer bounds how long a small frame (an
  // end, a reset) waits here.
  watermark_.wake_for_rest(wanted);
  asio::steady_timer pause(socket_.get_executor(), kGatherWait);
  co_await (socket_.async_wait(tcp::socket::wait_read, kAwait) || pause.async_wait(kAwait));
}

std::size_t Http2Connection::read_size() const {
  std::size_t room = 0;
  for (const auto& [stream, stream_request] : requests_) room = std::max(room, stream_request->body->room());
  if (room == 0) return kReadSize;
  // Bytes beyond a waiting reader's room are copied into its body's queue
  // and out again; read no more than it can take. The slack covers the
  // frame headers between its DATA (9 bytes per frame of at least 16 KiB).
  // A reader about to be full must not shrink the reads that carry every
  // other stream's bytes to a few hundred, so one frame is the least.
  return std::clamp(room + room / 1024 + 64, kLeastRead, kReadSize);
}

bool Http2Connection::a_reader_is_full() const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [](const auto& entry) { return entry.second->body->full(); });
}

bool Http2Connection::finished() const {
  if (!session_.wants_read() && !session_.wants_write()) return true;
  if (closing_) return true;
  return (stopping_ || reading_done_) && requests_.empty();
}

asio::awaitable<void> Http2Connection::watch_idle() {
  while (!writing_done_) {
    const auto [ec] = co_await idle_timer_.async_wait(kAwait);
    if (writing_done_) break;
    if (!ec && requests_.empty()) {
      // No request for as long as a header may take: the peer only holds the connection.
      session_.go_away();
      closing_ = true;
      wake_writer();
      break;
    }
  }
}

void Http2Connection::end_if_done() {
  if (ended_ || !reading_done_ || !writing_done_ || !requests_.empty()) return;
  ended_ = true;
  idle_timer_.cancel();
  server_->connection_ended(this);
}

void Http2Connection::request(std::int32_t stream, Http2RequestHead head) {
  // A head that carries the token opens the connection up at once, before
  // the session takes the next frames: a phone that sends several requests
  // in its first flight gets them all taken, not refused beyond the few
  // allowed without the token.
  if (!opened_up_ && router_->carries_token(head.headers)) {
    standing_->show_token();
    open_up();
  }
  auto stream_request = std::make_shared<StreamRequest>();
  const bool continue_wanted = expects_continue(head.headers);
  // Credit queues a WINDOW_UPDATE only now and then; the writer is woken
  // only for one, not for every DATA frame taken.
  Http2Body::Link link{
      [this](std::size_t n) {
        session_.credit_connection(n);
        if (session_.wants_write()) wake_writer();
      },
      [this, stream](std::size_t n) {
        session_.credit_stream(stream, n);
        if (session_.wants_write()) wake_writer();
      },
      [this, stream, continue_wanted] {
        if (!continue_wanted) return;
        session_.send_continue(stream);
        wake_writer();
      },
      [this, stream](std::size_t size) {
        const std::uint32_t most = server_->limits().http2_stream_window;
        session_.set_stream_window(stream, size < most ? static_cast<std::uint32_t>(size) : most);
        if (session_.wants_write()) wake_writer();
      }};
  stream_request->body = std::make_unique<Http2Body>(socket_.get_executor(), head.content_length,
                                               server_->limits().body_idle_timeout, std::move(link));
  if (head.body_ended) stream_request->body->end();
  stream_request->head = std::move(head);
  requests_.emplace(stream, stream_request);
  idle_timer_.expires_at(asio::steady_timer::time_point::max());
  // Posted, so the request starts after the session has finished this input.
  asio::post(socket_.get_executor(), [self = shared_from_this(), stream, stream_request = std::move(stream_request)]() mutable {
    asio::co_spawn(self->socket_.get_executor(), self->serve(stream, std::move(stream_request)), asio::detached);
  });
}

void Http2Connection::body_data(std::int32_t stream, std::span<const char> bytes) {
  const auto it = requests_.find(stream);
  if (it != requests_.end()) {
    it->second->body->arrive(bytes);
  } else {
    // Late bytes of a request already answered: the reset is on its way.
    session_.credit_connection(bytes.size());
  }
}

void Http2Connection::body_end(std::int32_t stream) {
  if (const auto it = requests_.find(stream); it != requests_.end()) it->second->body->end();
}

void Http2Connection::stream_closed(std::int32_t stream) {
  if (const auto it = requests_.find(stream); it != requests_.end()) it->second->body->fail("the stream was reset");
}

asio::awaitable<void> Http2Connection::serve(std::int32_t stream, std::shared_ptr<StreamRequest> stream_request) {
  const auto self = shared_from_this();
  Http2RequestHead& head = stream_request->head;
  Response response = Response::bare(head.refusal);
  if (head.refusal == 0) {
    try {
      // The head's fields are the request's from here: a head may be as
      // large as the header limit, and a peer may hold several at once.
      Request request{head.method, head.target, std::move(head.headers), *stream_request->body, memory_, *standing_};
      response = co_await router_->handle(request);
    } catch (...) {
      response = Response::bare(500);
    }
  }
  stream_request->body->discard();
  session_.answer(stream, response, head.method == "HEAD");
  requests_.erase(stream);
  if (requests_.empty() && !closing_ && !writing_done_) idle_timer_.expires_after(server_->limits().header_timeout);
  wake_writer();
  end_if_done();
}

}  // namespace kestrova::receiver
