#pragma once
#include <cstddef>
#include <optional>

namespace kestrova::receiver {

/// Where an upload's pieces lie in one fixed arena of bytes. Pieces are
/// taken at the head and given back in the same order from the tail; each is
/// as long as the bytes that arrived for it, so short pieces (a sender that
/// pauses, a socket that runs dry) use only what they hold and the arena,
/// not a count of buffers, bounds what is in flight.
///
/// Offsets only: the arena itself belongs to the caller.
class PieceRing {
 public:
  struct Room {
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  /// `arena` bytes in all; a piece gets at most `piece`; room smaller than
  /// `least` is not offered, so a nearly full arena does not hand out
  /// crumbs that each cost a round through the workers.
  PieceRing(std::size_t arena, std::size_t piece, std::size_t least);

  /// Room for the next piece, or nothing while too little is free. A piece
  /// never wraps around: when the end of the arena has too little room, the
  /// next one starts again at its beginning.
  std::optional<Room> room() const;
  /// The next piece takes the first `size` bytes of `from`, a room offered
  /// before (pieces given back since then only add to what is free).
  void take(Room from, std::size_t size);
  /// The oldest piece still taken, of `size` bytes, is done with.
  void give_back(std::size_t size);
  /// Bytes taken and not given back.
  std::size_t in_use() const { return in_use_; }

 private:
  std::size_t arena_;
  std::size_t piece_;
  std::size_t least_;
  std::size_t head_ = 0;    ///< where the last piece taken ended
  std::size_t tail_ = 0;    ///< where the oldest piece still taken starts
  std::size_t in_use_ = 0;  ///< bytes of the pieces still taken
  /// Pieces lie both at the end of the arena and at its beginning.
  bool wrapped_ = false;
  /// Where the pieces at the end of a wrapped arena stop: the bytes after
  /// it were too few for a piece and are skipped until the tail gets there.
  std::size_t end_ = 0;
};

}  // namespace kestrova::receiver
