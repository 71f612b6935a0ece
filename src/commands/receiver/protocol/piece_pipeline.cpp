#include "commands/receiver/protocol/piece_pipeline.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace kestrova::receiver {

namespace asio = boost::asio;

namespace {
/// Bytes per piece at most: large enough that moving a piece between threads
/// costs little per byte.
constexpr std::size_t kPieceSize = 1024 * 1024;
constexpr std::size_t kArenaSize = 8 * kPieceSize;
/// Less room than this is not worth a round through the workers.
constexpr std::size_t kLeastRoom = 64 * 1024;
/// Hashed and then written while it is still in the worker's cache: well
/// within the smallest per-core cache of the machines the studio runs on.
constexpr std::size_t kSlice = 128 * 1024;
}  // namespace

PiecePipeline::PiecePipeline(asio::any_io_executor home, asio::thread_pool& pool, PartFile file, Sha256 state,
                             OnSettled on_settled)
    : home_(home),
      worker_(std::make_shared<SerialWorker>(pool)),
      on_settled_(std::move(on_settled)),
      wake_(home, asio::steady_timer::time_point::max()),
      file_(std::move(file)),
      running_(std::move(state)),
      ring_(kArenaSize, kPieceSize, kLeastRoom) {}

std::span<char> PiecePipeline::free_buffer() {
  // The caller reads next and may wait there: from now on a written piece
  // is handed back at once, so it is counted without waiting for more bytes.
  watching_ = true;
  settle();
  if (dispatched_ - settled_ == in_flight_.size()) return {};
  const auto room = ring_.room();
  if (!room) return {};
  if (!arena_) arena_ = std::make_unique_for_overwrite<char[]>(kArenaSize);
  offered_ = *room;
  return {arena_.get() + room->offset, room->size};
}

void PiecePipeline::dispatch(std::size_t size) {
  watching_ = false;
  InFlightPiece& s = in_flight(dispatched_++);
  s.bytes = arena_.get() + offered_.offset;
  s.size = size;
  ring_.take(offered_, size);
  s.stored = false;
  // The shared owner keeps the pipeline alive until the worker is done with it.
  worker_->post([self = shared_from_this(), &s] { self->store(s); });
}

void PiecePipeline::store(InFlightPiece& s) {
  bool written = true;
  for (std::size_t at = 0; at < s.size; at += kSlice) {
    const std::size_t n = std::min(kSlice, s.size - at);
    running_.update(s.bytes + at, n);
    // After a failed write the rest is still hashed, but not written.
    written = written && file_.append(s.bytes + at, n);
  }
  s.written = written;
  s.state = running_;
  s.stored = true;
  worked();
}

void PiecePipeline::worked() {
  // Sequentially consistent with `free_buffer`: either `home` sees this
  // piece done when it looks, or this sees it watching and hands it back.
  if (!watching_ || settle_posted_.exchange(true)) return;
  asio::post(home_, [self = shared_from_this()] {
    self->settle_posted_ = false;
    self->settle();
  });
}

void PiecePipeline::settle() {
  bool any = false;
  while (!idle() && in_flight(settled_).stored) {
    InFlightPiece& s = in_flight(settled_++);
    ring_.give_back(s.size);
    any = true;
    if (on_settled_) on_settled_(Settled{s.size, s.written, std::move(*s.state)});
  }
  if (!any) return;
  notified_ = true;
  wake_.cancel();
}

asio::awaitable<void> PiecePipeline::wait() {
  watching_ = true;
  settle();
  if (!notified_) co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
  notified_ = false;
}

}  // namespace kestrova::receiver
