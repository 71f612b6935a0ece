#include "commands/receiver/protocol/piece_pipeline.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::receiver {

namespace asio = boost::asio;

namespace {
/// Bytes per piece: large enough that moving a piece between threads costs
/// little per byte, small enough that a full ring stays a few MiB.
constexpr std::size_t kPieceSize = 1024 * 1024;
}  // namespace

PiecePipeline::PiecePipeline(asio::any_io_executor home, asio::thread_pool& pool, PartFile file, Sha256 state,
                             OnSettled on_settled)
    : home_(home),
      writer_(std::make_shared<SerialWorker>(pool)),
      hasher_(std::make_shared<SerialWorker>(pool)),
      on_settled_(std::move(on_settled)),
      wake_(home, asio::steady_timer::time_point::max()),
      file_(std::move(file)),
      running_(std::move(state)) {}

std::span<char> PiecePipeline::free_buffer() {
  if (dispatched_ - settled_ == in_flight_.size()) return {};
  InFlightPiece& s = in_flight(dispatched_);
  if (s.bytes.empty()) s.bytes.resize(kPieceSize);
  return s.bytes;
}

void PiecePipeline::dispatch(std::size_t size) {
  InFlightPiece& s = in_flight(dispatched_++);
  s.size = size;
  s.write_done = false;
  s.state.reset();
  pending_bytes_ += size;
  // The results come back to `home`, where the pieces in flight are read; the shared
  // owner keeps the pipeline alive until the last of them has arrived.
  writer_->post([self = shared_from_this(), &s] {
    const bool written = self->file_.append(s.bytes.data(), s.size);
    asio::post(self->home_, [self, &s, written] {
      s.written = written;
      s.write_done = true;
      self->settle();
    });
  });
  hasher_->post([self = shared_from_this(), &s] {
    self->running_.update(s.bytes.data(), s.size);
    asio::post(self->home_, [self, &s, state = self->running_]() mutable {
      s.state = std::move(state);
      self->settle();
    });
  });
}

void PiecePipeline::settle() {
  while (!idle() && in_flight(settled_).write_done && in_flight(settled_).state) {
    InFlightPiece& s = in_flight(settled_++);
    pending_bytes_ -= s.size;
    if (on_settled_) on_settled_(Settled{s.size, s.written, std::move(*s.state)});
  }
  notified_ = true;
  wake_.cancel();
}

asio::awaitable<void> PiecePipeline::wait() {
  if (!notified_) co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
  notified_ = false;
}

}  // namespace kestrova::receiver
