#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrova::receiver {

/// The room a body held whole sets aside, in at most two steps. It is one
/// byte more than the body may have, so that byte shows a body too long.
struct BodyRoom {
  std::size_t first = 0;  ///< set aside before the body is sent for
  std::size_t whole = 0;  ///< all of it, set aside once the body outgrows `first`
};

/// A body of announced length sets all its room aside at once. One without
/// a length may be as long as `limit`, yet is mostly small (the phone's
/// session): it starts in the connection's `own_room` (none: all at once)
/// and asks for the rest only once it outgrows that, so it is served alike
/// however it is framed. `announced` is within `limit`.
/// body_room(10, 2 MiB, 16 KiB) == {11, 11}; body_room({}, 2 MiB, 16 KiB) == {16 KiB, 2 MiB + 1}
BodyRoom body_room(std::optional<std::uint64_t> announced, std::size_t limit, std::size_t own_room);

}  // namespace kestrova::receiver
