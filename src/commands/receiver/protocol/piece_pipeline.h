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
#include <vector>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/serial_worker.h"
#include "commands/receiver/state/sha256.h"

namespace kestrova::receiver {

/// Stores one upload's pieces in arrival order. Each piece is appended to
/// the partial file by one serial worker of the blocking pool and fed to the
/// digest state, while the upload reads the next pieces into a small ring of
/// buffers: at most one write of the file is in flight at any time.
///
/// Where the reader has its thread to itself (one upload per connection), a
/// piece is hashed right where it was read: hashing costs about as much as
/// everything else together, so a thread of its own bought little speed and
/// a hand-over there and back for every piece. It also paces the reads: the
/// socket gathers bytes meanwhile, so a fast sender gives large pieces and
/// few hand-overs to the writer; a slow one still has each piece stored as
/// soon as it came. Where the reader's thread serves other requests too, a
/// second serial worker hashes, so the digest never holds them up.
///
/// A finished piece is handed back to `home` only while the upload may be
/// waiting; otherwise the upload collects it itself before its next read.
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
  /// `hash_on_home`: hash where the piece was read rather than on a worker.
  PiecePipeline(boost::asio::any_io_executor home, boost::asio::thread_pool& pool, PartFile file, Sha256 state,
                bool hash_on_home, OnSettled on_settled);

  /// Room for the next piece, or empty when every buffer is in flight.
  std::span<char> free_buffer();
  /// Hands the next `size` bytes of the free buffer on to be hashed and written.
  void dispatch(std::size_t size);
  /// Bytes handed over that have not settled yet.
  std::uint64_t pending_bytes() const { return pending_bytes_; }
  bool idle() const { return settled_ == dispatched_; }
  /// Waits until another piece settles (returns at once if one has meanwhile).
  boost::asio::awaitable<void> wait();
  /// No further `on_settled` calls; for an owner that goes away early.
  void detach() { on_settled_ = nullptr; }

  /// The file; touch it only while `idle()`.
  PartFile& file() { return file_; }

 private:
  struct Slot {
    std::vector<char> bytes;
    std::size_t size = 0;
    bool written = false;             ///< set by the writer before `write_done`
    std::atomic<bool> write_done = false;
    std::atomic<bool> hashed = false;
    std::optional<Sha256> state;  ///< the digest state after this piece; set before `hashed`
  };
  Slot& slot(std::uint64_t piece) { return slots_[piece % slots_.size()]; }
  /// Called by a worker when it is done with a piece.
  void worked();
  /// Passes on every piece written so far, in order.
  void settle();

  boost::asio::any_io_executor home_;
  std::shared_ptr<SerialWorker> writer_;
  std::shared_ptr<SerialWorker> hasher_;  ///< none when hashing on `home`
  OnSettled on_settled_;
  boost::asio::steady_timer wake_;
  bool notified_ = false;
  /// Whether `home` may wait before it next looks at the slots itself: only
  /// then does a finished piece need a hand-over back to it. Between handing
  /// a piece on and its next read it is busy, and looks again before that read.
  std::atomic<bool> watching_ = true;
  std::atomic<bool> settle_posted_ = false;
  PartFile file_;
  Sha256 running_;  ///< over every byte hashed so far
  /// Eight pieces in flight absorb the pauses of the disk without stalling
  /// the network and the digest, and the reverse.
  std::array<Slot, 8> slots_;
  std::uint64_t dispatched_ = 0;
  std::uint64_t settled_ = 0;
  std::uint64_t pending_bytes_ = 0;
};

}  // namespace kestrova::receiver
