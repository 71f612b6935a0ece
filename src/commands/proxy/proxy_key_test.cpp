#include "commands/proxy/proxy_key.h"

#include <gtest/gtest.h>

namespace kestrova::commands {
namespace {

// Expected keys computed independently with Python:
//   sha256(path.encode() + struct.pack('<Q', size) + ms.to_bytes(16, 'little')).hexdigest()[:16]
TEST(ProxyKey, MatchesAnIndependentDigest) {
  EXPECT_EQ(proxy_key("/Users/coach/比赛/game 1.mp4", 1234567890123, 1714558830123), "cc753fb2603c8ee0");
  EXPECT_EQ(proxy_key("/tmp/a.mp4", 0, 0), "66f28b63c7283ddf");
}

TEST(ProxyKey, TwoSpellingsOfOnePathAreTwoKeys) {
  EXPECT_EQ(proxy_key("/tmp//a.mp4", 0, 0), "1798d0b2cea9ca69");
  EXPECT_NE(proxy_key("/tmp/a.mp4", 0, 1), proxy_key("/tmp/a.mp4", 0, 0));
  EXPECT_NE(proxy_key("/tmp/a.mp4", 1, 0), proxy_key("/tmp/a.mp4", 0, 0));
}

}  // namespace
}  // namespace kestrova::commands
