/*
 * Walks the system's interface list, turns each IPv4 address into dotted text and keeps those that
 * pass a host-order octet check. The list is freed before returning.
 */
#include "commands/receiver/pairing/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <sys/socket.h>

namespace kestrova::receiver {

bool is_pairing_address(in_addr address) {
  const std::uint32_t host = ntohl(address.s_addr);
  const unsigned first = host >> 24;
  const unsigned second = (host >> 16) & 0xFF;
  if (first == 127) return false;
  if (first == 169 && second == 254) return false;
  return host != 0;
}

std::vector<std::string> local_ipv4_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Only IPv4 entries that carry an address are cast to sockaddr_in.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (!is_pairing_address(address)) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, text, sizeof text)) out.emplace_back(text);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace kestrova::receiver
