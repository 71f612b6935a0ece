/*
 * Checks that mixed blanks and line ends are trimmed, inner spaces are kept, and all-blank input
 * becomes empty.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(TrimSpace, RemovesBlanksAndLineEndsAtBothEnds) {
  EXPECT_EQ(trim_space(" \t12.5\r\n"), "12.5");
  EXPECT_EQ(trim_space("a b"), "a b");
  EXPECT_EQ(trim_space("\n\n"), "");
}

}  // namespace
}  // namespace kestrova
