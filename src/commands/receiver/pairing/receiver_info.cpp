/*
 * Builds pairing information. The machine's addresses are listed, then packed with the port and
 * token into a JSON object that is base64url-encoded behind a fixed prefix. For the page, the
 * result is rendered again as JSON in a fixed key order.
 */
#include "commands/receiver/pairing/receiver_info.h"

#include "commands/receiver/pairing/base64url.h"
#include "commands/receiver/pairing/local_addresses.h"
#include "commands/receiver/protocol/protocol_name.h"

namespace kestrova::receiver {

std::string qr_payload(std::uint16_t port, const std::string& token, const std::vector<std::string>& addresses) {
  // nlohmann::json keeps keys sorted, so dump() gives compact JSON with alphabetical keys, which
  // the tests compare byte for byte.
  const nlohmann::json pairing = {{"addresses", addresses},
                                  {"fingerprint", nullptr},
                                  {"port", port},
                                  {"protocol", kProtocolName},
                                  {"token", token}};
  return "kestrova-link://v1/" + base64url(pairing.dump());
}

ReceiverInfo build_info(std::uint16_t port, const std::string& token) {
  ReceiverInfo info{port, token, local_ipv4_addresses(), {}};
  info.qr_payload = qr_payload(port, token, info.addresses);
  return info;
}

nlohmann::ordered_json to_json(const ReceiverInfo& info) {
  nlohmann::ordered_json out;
  out["port"] = info.port;
  out["token"] = info.token;
  out["addresses"] = info.addresses;
  out["qr_payload"] = info.qr_payload;
  return out;
}

}  // namespace kestrova::receiver
