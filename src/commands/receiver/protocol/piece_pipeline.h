#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/piece_ring.h"
#include "commands/receiver/protocol/serial_worker.h"
#include "commands/receiver/state/sha256.h"

namespace kestrova::receiver {

/// Stores one upload's pieces in arrival order. Each piece is appended to the
/// partial file by one serial worker of the blocking pool and fed to the
/// digest state by another, while the upload reads the next pieces into the
/// free part of one arena (see PieceRing): reading, writing and hashing all
/// run at once, and at most one write of the file is in flight at any time.
///
/// A finished piece is handed back to `home` only while the upload may be
/// waiting for it; otherwise the upload collects it itself before its next
/// read, so a fast upload costs no thread hand-over back per piece.
/// Everything but the workers' jobs happens on `home`, the executor of the
/// upload's coroutine.
class PiecePipeline : public std::enable_shared_from_this<PiecePipeline> {
 public:
  /// A piece whose write and hashing have both finished.
  struct Settled {
    std::size_t size = 0;
    bool written = false;  ///< the whole piece reached the file
    Sha256 state;          ///< digest state after this piece and all before it
  };
  using OnSettled = std::function<void(Settled)>;

  /// `on_settled` gets each piece, in order, as soon as it has settled, on
  /// `home`, also while the upload waits for the body. `state` is the digest
  /// state over the bytes before the first piece.
  PiecePipeline(boost::asio::any_io_executor home, boost::asio::thread_pool& pool, PartFile file, Sha256 state,
                OnSettled on_settled);

  /// Room for the next piece, or empty while the arena is nearly all in flight.
  std::span<char> free_buffer();
  /// Hands the first `size` bytes of the room last given to the workers.
  void dispatch(std::size_t size);
  /// Bytes handed over that have not settled yet.
  std::uint64_t pending_bytes() const { return ring_.in_use(); }
  bool idle() const { return settled_ == dispatched_; }
  /// Waits until another piece settles (returns at once if one has meanwhile).
  boost::asio::awaitable<void> wait();
  /// No further `on_settled` calls; for an owner that goes away early.
  void detach() { on_settled_ = nullptr; }

  /// The file; touch it only while `idle()`.
  PartFile& file() { return file_; }

 private:
  /// One piece between its read and its settling, with the stages it passed.
  struct InFlightPiece {
    const char* bytes = nullptr;
    std::size_t size = 0;
    bool written = false;  ///< set by the writer before `write_done`
    std::atomic<bool> write_done = false;
    std::atomic<bool> hashed = false;
    std::optional<Sha256> state;  ///< the digest state after this piece; set before `hashed`
  };
  InFlightPiece& in_flight(std::uint64_t piece) { return in_flight_[piece % in_flight_.size()]; }
  /// Called by a worker when it is done with a piece.
  void worked();
  /// Passes on every piece written and hashed so far, in order.
  void settle();

  boost::asio::any_io_executor home_;
  std::shared_ptr<SerialWorker> writer_;
  std::shared_ptr<SerialWorker> hasher_;
  OnSettled on_settled_;
  boost::asio::steady_timer wake_;
  bool notified_ = false;
  /// Whether `home` may wait before it next looks at the slots itself: only
  /// then does a finished piece need a hand-over back to it. Between handing
  /// a piece on and its next read it is busy, and looks again before that read.
  std::atomic<bool> watching_ = true;
  std::atomic<bool> settle_posted_ = false;
  PartFile file_;
  Sha256 running_;  ///< the hashing worker's
  /// Eight MiB in flight absorb the pauses of any one of the three stages
  /// (network, disk, digest) without stalling the other two. Its pages are
  /// touched only as bytes arrive, so a small upload costs little memory.
  std::unique_ptr<char[]> arena_;
  PieceRing ring_;
  PieceRing::Room offered_;
  /// More pieces than the arena holds full ones: short pieces, from a
  /// sender that pauses, must not leave the arena idle.
  std::array<InFlightPiece, 32> in_flight_;
  std::uint64_t dispatched_ = 0;
  std::uint64_t settled_ = 0;
};

}  // namespace kestrova::receiver
