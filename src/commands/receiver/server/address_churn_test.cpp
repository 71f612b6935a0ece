// What the receiver remembers of addresses whose connections ended without
// the token: for a while, and never more than a bounded number of them.

#include "commands/receiver/server/address_churn.h"

#include <gtest/gtest.h>

namespace kestrova::receiver {
namespace {

using boost::asio::ip::address_v4;
using boost::asio::ip::make_address;
using namespace std::chrono_literals;

const AddressChurn::Clock::time_point kStart{1h};

TEST(AddressChurn, RemembersEndingsForOneToTwoPeriods) {
  AddressChurn churn(10s, 16);
  const auto a = make_address("10.0.0.1");
  const auto b = make_address("10.0.0.2");
  churn.record(a, kStart);
  churn.record(a, kStart + 4s);
  EXPECT_EQ(churn.count(a, kStart + 5s), 2u);
  churn.record(b, kStart + 12s);  // the second period starts here
  EXPECT_EQ(churn.count(a, kStart + 21s), 2u) << "from the period before";
  EXPECT_EQ(churn.count(b, kStart + 21s), 1u);
  EXPECT_EQ(churn.count(a, kStart + 22s), 0u) << "two periods on";
  EXPECT_EQ(churn.count(b, kStart + 22s), 1u);
  EXPECT_EQ(churn.count(make_address("10.0.0.3"), kStart + 22s), 0u);
  EXPECT_EQ(churn.count(b, kStart + 60s), 0u) << "after a long quiet";
  EXPECT_EQ(churn.remembered(), 0u);
}

TEST(AddressChurn, AFloodOfAddressesIsBounded) {
  AddressChurn churn(10s, 16);
  const auto known = make_address("10.0.0.1");
  churn.record(known, kStart);
  for (std::uint32_t i = 0; i < 10'000; ++i) churn.record(address_v4(0x0b000000 + i), kStart + 1s);
  EXPECT_EQ(churn.remembered(), 16u);
  // What was known before the flood still counts, and goes on counting.
  churn.record(known, kStart + 2s);
  EXPECT_EQ(churn.count(known, kStart + 2s), 2u);
  EXPECT_EQ(churn.count(address_v4(0x0b000000 + 9'999), kStart + 2s), 0u) << "beyond the bound: uncounted";

  for (std::uint32_t i = 0; i < 10'000; ++i) churn.record(address_v4(0x0c000000 + i), kStart + 11s);
  EXPECT_EQ(churn.remembered(), 32u) << "this period and the one before";
}

}  // namespace
}  // namespace kestrova::receiver
