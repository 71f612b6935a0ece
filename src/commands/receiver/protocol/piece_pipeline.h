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

/// Stores one upload's pieces in arrival order. One serial worker of the
/// blocking pool feeds each piece to the digest state and appends it to the
/// partial file, a slice at a time, while the upload reads the next pieces
/// into the free part of one arena (see PieceRing): reading runs alongside
/// storing, and at most one write of the file is in flight at any time.
///
/// Hashing a slice brings it into the worker's cache, where the write then
/// copies it from: a write from another thread would fetch every byte from
/// the reading thread's cache or from memory again, which cost more than the
/// write's whole copy into the file otherwise does.
///
/// A finished piece is handed back to `home` only while the upload may be
/// waiting for it; otherwise the upload collects it itself before its next
/// read, so a fast upload costs no thread hand-over back per piece.
/// Everything but the workers' jobs happens on `home`, the executor of the
/// upload's coroutine.
class PiecePipeline : public std::enable_shared_from_this<PiecePipeline> {
 public:
  /// A piece that is hashed and written.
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
  /// One piece between its read and its settling.
  struct InFlightPiece {
    const char* bytes = nullptr;
    std::size_t size = 0;
    bool written = false;         ///< set by the worker before `stored`
    std::optional<Sha256> state;  ///< the digest state after this piece; set before `stored`
    std::atomic<bool> stored = false;
  };
  InFlightPiece& in_flight(std::uint64_t piece) { return in_flight_[piece % in_flight_.size()]; }
  /// The worker's job for one piece.
  void store(InFlightPiece& piece);
  /// Called by the worker when it is done with a piece.
  void worked();
  /// Passes on every piece written and hashed so far, in order.
  void settle();

  boost::asio::any_io_executor home_;
  std::shared_ptr<SerialWorker> worker_;
  OnSettled on_settled_;
  boost::asio::steady_timer wake_;
  bool notified_ = false;
  /// Whether `home` may wait before it next looks at the slots itself: only
  /// then does a finished piece need a hand-over back to it. Between handing
  /// a piece on and its next read it is busy, and looks again before that read.
  std::atomic<bool> watching_ = true;
  std::atomic<bool> settle_posted_ = false;
  PartFile file_;
  Sha256 running_;  ///< the worker's
  /// Eight MiB in flight absorb the pauses of the network or of the worker
  /// (a slow disk, a busy core) without stalling the other. Its pages are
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
