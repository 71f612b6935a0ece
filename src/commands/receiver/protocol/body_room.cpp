/*
 * Computes the room a held-whole body sets aside, from its announced length or else the limit.
 */
#include "commands/receiver/protocol/body_room.h"

#include <algorithm>

namespace kestrova::receiver {

BodyRoom body_room(std::optional<std::uint64_t> announced, std::size_t limit, std::size_t own_room) {
  if (announced) {
    const auto room = static_cast<std::size_t>(*announced) + 1;
    return {room, room};
  }
  const std::size_t whole = limit + 1;
  // Own room beyond whole is capped.
  return {own_room > 0 ? std::min(own_room, whole) : whole, whole};
}

}  // namespace kestrova::receiver
