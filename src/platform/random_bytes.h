#pragma once
#include <cstdint>
#include <span>

namespace kestrova {

/// Fills `out` from the kernel's random source (getrandom, which blocks only
/// until the pool is first seeded). False when the system has no randomness
/// to give; `out` is then not to be used.
bool fill_random(std::span<std::uint8_t> out);

}  // namespace kestrova
