#include "platform/random_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kestrova {
namespace {

TEST(FillRandom, FillsBuffersOfAnySizeWithFreshBytes) {
  std::array<std::uint8_t, 0> none{};
  EXPECT_TRUE(fill_random(none));

  // Larger than one getrandom call returns at most without blocking (256 bytes
  // are always whole; beyond that a call may come back short).
  std::vector<std::uint8_t> first(4096, 0), second(4096, 0);
  ASSERT_TRUE(fill_random(first));
  ASSERT_TRUE(fill_random(second));
  EXPECT_NE(first, second);
  EXPECT_NE(first, std::vector<std::uint8_t>(4096, 0));
}

}  // namespace
}  // namespace kestrova
