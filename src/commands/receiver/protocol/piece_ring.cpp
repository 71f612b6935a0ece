/*
 * Tracks the taken and free spans of one arena as offsets alone. Pieces are taken at the head and
 * given back from the tail, and a wrapped state with a recorded end lets the head start again at
 * zero while older pieces still lie at the end.
 */
#include "commands/receiver/protocol/piece_ring.h"

#include <algorithm>

namespace kestrova::receiver {

// The clamps keep a piece within the arena and the least room offered within a piece.
PieceRing::PieceRing(std::size_t arena, std::size_t piece, std::size_t least)
    : arena_(arena), piece_(std::min(piece, arena)), least_(std::min(least, piece_)) {}

std::optional<PieceRing::Room> PieceRing::room() const {
  if (in_use_ == 0) return Room{0, piece_};
  if (wrapped_) {
    if (tail_ - head_ >= least_) return Room{head_, std::min(piece_, tail_ - head_)};
    return std::nullopt;
  }
  if (arena_ - head_ >= least_) return Room{head_, std::min(piece_, arena_ - head_)};
  if (tail_ >= least_) return Room{0, std::min(piece_, tail_)};
  return std::nullopt;
}

void PieceRing::take(Room from, std::size_t size) {
  if (size == 0) return;
  if (in_use_ == 0) {
    tail_ = from.offset;
    head_ = from.offset + size;
    wrapped_ = false;
  } else if (from.offset == head_) {
    head_ += size;
  } else {
    // Offered at the beginning because the end had too little room.
    wrapped_ = true;
    end_ = head_;
    head_ = size;
  }
  in_use_ += size;
}

void PieceRing::give_back(std::size_t size) {
  if (size == 0) return;
  in_use_ -= size;
  tail_ += size;
  if (wrapped_ && tail_ == end_) {
    tail_ = 0;
    wrapped_ = false;
  }
}

}  // namespace kestrova::receiver
