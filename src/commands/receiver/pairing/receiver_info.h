#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::receiver {

/// What a start answers to the page.
struct ReceiverInfo {
  std::uint16_t port = 0;
  std::string token;
  std::vector<std::string> addresses;
  std::string qr_payload;
};

/// The pairing text shown as a QR code: "kestrova-link://v1/" and the
/// unpadded base64url form of the compact pairing JSON (keys "addresses",
/// "fingerprint" (null: plain HTTP), "port", "protocol", "token").
std::string qr_payload(std::uint16_t port, const std::string& token, const std::vector<std::string>& addresses);

/// Pairing information with the machine's addresses listed anew.
ReceiverInfo build_info(std::uint16_t port, const std::string& token);

/// The keys in the order "port", "token", "addresses", "qr_payload".
nlohmann::ordered_json to_json(const ReceiverInfo& info);

}  // namespace kestrova::receiver
