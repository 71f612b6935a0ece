/*
 * Checks the address filter at the edges of each dropped range, and base64url's tails of one or
 * two bytes and its URL-safe characters. Also checks that the QR payload decodes to compact,
 * sorted JSON and that the page JSON keeps its key order.
 */
#include "commands/receiver/pairing/receiver_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "commands/receiver/pairing/base64url.h"
#include "commands/receiver/pairing/local_addresses.h"

namespace kestrova::receiver {
namespace {

// Inverse of base64url for valid input. Each character adds six bits, and a byte is emitted
// whenever eight are pending, so a short tail's spare bits are dropped: "ZA" gives 12 bits, one
// byte 'd' and four bits left over.
std::string decode_base64url(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

TEST(PairingAddresses, DropsLoopbackLinkLocalAndZero) {
  const auto pairing = [](const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return is_pairing_address(a);
  };
  for (const char* dropped : {"127.0.0.1", "127.1.2.3", "169.254.0.1", "169.254.255.255", "0.0.0.0"}) {
    EXPECT_FALSE(pairing(dropped)) << dropped;
  }
  for (const char* taken : {"169.253.0.1", "168.254.0.1", "0.0.0.1", "10.0.0.1", "172.16.5.4", "192.168.1.20",
                            "8.8.8.8"}) {
    EXPECT_TRUE(pairing(taken)) << taken;
  }
}

TEST(Base64Url, EndsEachRemainderWithoutPadding) {
  EXPECT_EQ(base64url("abc"), "YWJj");
  EXPECT_EQ(base64url("abcd"), "YWJjZA");
  EXPECT_EQ(base64url("abcde"), "YWJjZGU");
  // Bytes fb ff fe give the sextets 62, 63, 63, 62, which are the two characters where base64url
  // differs from standard base64.
  EXPECT_EQ(base64url("\xfb\xff\xfe"), "-__-");
  EXPECT_EQ(base64url(""), "");
}

TEST(QrPayload, CarriesTheCompactSortedPairingJson) {
  // The duplicate address must come through unchanged and in place.
  const auto payload = qr_payload(51234, "tok", {"192.168.1.2", "10.0.0.3", "192.168.1.2"});
  const std::string prefix = "kestrova-link://v1/";
  ASSERT_EQ(payload.substr(0, prefix.size()), prefix);
  const auto encoded = payload.substr(prefix.size());
  EXPECT_EQ(encoded.find_first_of("=+/"), std::string::npos);
  EXPECT_EQ(decode_base64url(encoded),
            R"({"addresses":["192.168.1.2","10.0.0.3","192.168.1.2"],"fingerprint":null,"port":51234,)"
            R"("protocol":"kestrova-link/v1","token":"tok"})");
  EXPECT_EQ(decode_base64url(qr_payload(1, "t", {}).substr(prefix.size())),
            R"({"addresses":[],"fingerprint":null,"port":1,"protocol":"kestrova-link/v1","token":"t"})");
}

TEST(ReceiverInfo, KeepsItsKeyOrder) {
  const ReceiverInfo info{7, "t", {"10.0.0.1"}, "q"};
  EXPECT_EQ(to_json(info).dump(), R"({"port":7,"token":"t","addresses":["10.0.0.1"],"qr_payload":"q"})");
}

}  // namespace
}  // namespace kestrova::receiver
