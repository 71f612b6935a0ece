/*
 * Checks body_room against a table of cases, each run named after its case, with the limit fixed
 * at 2 MiB.
 */
#include "commands/receiver/protocol/body_room.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::receiver {
namespace {

constexpr std::size_t kLimit = 2 * 1024 * 1024;
constexpr std::size_t kOwn = 16 * 1024;

struct Case {
  std::string name;
  std::optional<std::uint64_t> announced;
  std::size_t own_room;
  BodyRoom room;
};

// Prints just the name, so a failing parameter is reported readably instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BodyRoomCases : public testing::TestWithParam<Case> {};

TEST_P(BodyRoomCases, SetsAsideWhatTheBodyMayHaveAndOneByteMore) {
  const Case& c = GetParam();
  // Each case varies only the announced length and the own room; the limit is always kLimit.
  const BodyRoom room = body_room(c.announced, kLimit, c.own_room);
  EXPECT_EQ(room.first, c.room.first);
  EXPECT_EQ(room.whole, c.room.whole);
}

// The last case shows the cap: min(2 MiB times two, 2 MiB + 1) leaves both steps at 2 MiB + 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BodyRoomCases,
    testing::Values(
        // Announced: all at once, whatever room the connection has of its own.
        Case{"AnnouncedSmall", 10, kOwn, {11, 11}},
        Case{"AnnouncedEmpty", 0, kOwn, {1, 1}},
        Case{"AnnouncedBeyondTheOwnRoom", kOwn, kOwn, {kOwn + 1, kOwn + 1}},
        Case{"AnnouncedAtTheLimit", kLimit, kOwn, {kLimit + 1, kLimit + 1}},
        // Without a length: the own room first, the limit only once outgrown.
        Case{"UnsizedStartsInTheOwnRoom", std::nullopt, kOwn, {kOwn, kLimit + 1}},
        Case{"UnsizedWithoutOwnRoomTakesAllAtOnce", std::nullopt, 0, {kLimit + 1, kLimit + 1}},
        Case{"UnsizedOwnRoomBeyondTheLimit", std::nullopt, 2 * kLimit, {kLimit + 1, kLimit + 1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrova::receiver
