#pragma once
#include <netinet/in.h>

#include <string>
#include <vector>

namespace kestrova::receiver {

/// Whether an IPv4 address (in network order) is one the phone might reach:
/// not loopback (127/8), not link-local (169.254/16), not 0.0.0.0.
bool is_pairing_address(in_addr address);

/// The machine's IPv4 addresses in the order the system lists its
/// interfaces, as dotted quads, without the ones `is_pairing_address` drops;
/// duplicates stay. Empty when the system cannot list its interfaces.
std::vector<std::string> local_ipv4_addresses();

}  // namespace kestrova::receiver
