/*
 * A table-driven test of PieceRing: each case replays takes and give-backs on one ring, and after
 * every step checks the room offered next and the bytes in use. The cases cover short pieces,
 * wrapping to the arena's start and skipping an end too small for a piece.
 */
#include "commands/receiver/protocol/piece_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::receiver {
namespace {

// An arena of 10 bytes, pieces of at most 4, no room under 2 offered.
struct Step {
  enum Kind { take, give_back } kind;
  std::size_t offset;  ///< for `take`: where the room was offered
  std::size_t size;
  /// The room offered afterwards; size 0: none.
  PieceRing::Room then;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

class PieceRingCases : public testing::TestWithParam<Case> {};

TEST_P(PieceRingCases, OffersRoomWhereTheNextPieceFits) {
  PieceRing ring(10, 4, 2);
  ASSERT_TRUE(ring.room());
  EXPECT_EQ(ring.room()->offset, 0u);
  std::size_t held = 0;
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    if (step.kind == Step::take) {
      ring.take({step.offset, step.size}, step.size);
      held += step.size;
    } else {
      ring.give_back(step.size);
      held -= step.size;
    }
    const auto room = ring.room();
    if (step.then.size == 0) {
      // The message dereferences `room` only when the expectation fails, which is only when a room
      // was offered.
      EXPECT_FALSE(room) << "step " << number << " offers " << room->offset << "+" << room->size;
    } else {
      ASSERT_TRUE(room) << "step " << number;
      EXPECT_EQ(room->offset, step.then.offset) << "step " << number;
      EXPECT_EQ(room->size, step.then.size) << "step " << number;
    }
    // `held` is the sizes taken minus those given back, the count `in_use` must match.
    EXPECT_EQ(ring.in_use(), held) << "step " << number;
  }
}

constexpr auto T = Step::take;
constexpr auto G = Step::give_back;

// The first case traced: 0+4, 4+4 and 8+2 fill the arena. Giving back 4 moves the tail to 4 and,
// with no room left at the end, offers 0+4. Taking 3 there wraps the ring with its end at 10,
// leaving a 1-byte gap under the least of 2. Once the tail reaches 10 it returns to 0 and 3+4 is
// offered.
INSTANTIATE_TEST_SUITE_P(
    Table, PieceRingCases,
    testing::Values(
        Case{"FullPiecesWrapOnlyOnceTheOldestCameBack",
             {{T, 0, 4, {4, 4}}, {T, 4, 4, {8, 2}}, {T, 8, 2, {}}, {G, 0, 4, {0, 4}}, {T, 0, 3, {}},
              {G, 0, 4, {3, 4}}, {G, 0, 2, {3, 4}}, {G, 0, 3, {0, 4}}}},
        Case{"ShortPiecesUseOnlyWhatTheyHold", {{T, 0, 1, {1, 4}}, {T, 1, 1, {2, 4}}, {G, 0, 1, {2, 4}}}},
        Case{"TooLittleAtTheEndIsSkippedUntilTheTailPassesIt",
             {{T, 0, 4, {4, 4}}, {T, 4, 4, {8, 2}}, {T, 8, 1, {}}, {G, 0, 4, {0, 4}}, {T, 0, 2, {2, 2}},
              {G, 0, 4, {2, 4}}, {G, 0, 1, {2, 4}}, {T, 2, 4, {6, 4}}}},
        Case{"RoomOfferedBeforeEveryPieceCameBackIsTakenWhereItWasOffered",
             {{T, 0, 4, {4, 4}}, {G, 0, 4, {0, 4}}, {T, 4, 3, {7, 3}}, {G, 0, 3, {0, 4}}}},
        Case{"WrappedArenaOffersOnlyTheGapUpToTheTail",
             {{T, 0, 4, {4, 4}}, {T, 4, 4, {8, 2}}, {T, 8, 2, {}}, {G, 0, 4, {0, 4}}, {T, 0, 1, {1, 3}},
              {T, 1, 3, {}}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrova::receiver
