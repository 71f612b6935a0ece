#include "commands/receiver/server/admission.h"

#include <algorithm>
#include <map>

namespace kestrova::receiver {

Admission admit(std::span<const OpenConnection> open, const boost::asio::ip::address& peer,
                std::size_t max_connections, std::size_t max_per_peer) {
  const std::size_t from_peer =
      static_cast<std::size_t>(std::count_if(open.begin(), open.end(), [&](const auto& c) { return c.peer == peer; }));
  const bool peer_full = from_peer >= max_per_peer;
  if (!peer_full && open.size() < max_connections) return {.admitted = true};

  // An address's churn is the same on each of its connections: counted once.
  std::map<boost::asio::ip::address, std::size_t> weight;
  for (const auto& c : open) {
    if (!c.token_shown) weight.try_emplace(c.peer, c.address_churn).first->second += 1;
  }
  // At its own limit the newcomer's address gives the room, else the
  // heaviest address; the oldest of theirs, whatever it does.
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < open.size(); ++i) {
    const auto& c = open[i];
    if (c.token_shown || (peer_full && c.peer != peer)) continue;
    if (!chosen) {
      chosen = i;
      continue;
    }
    const auto& best = open[*chosen];
    const std::size_t mine = weight[c.peer];
    const std::size_t theirs = weight[best.peer];
    if (mine > theirs || (mine == theirs && c.accepted_at < best.accepted_at)) chosen = i;
  }
  if (!chosen) return {};
  return {.admitted = true, .makes_room = chosen};
}

}  // namespace kestrova::receiver
