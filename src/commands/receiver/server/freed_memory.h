#pragma once

namespace kestrova::receiver {

/// Hands the memory the allocator holds free back to the system. glibc keeps
/// what many connections freed at once in its arenas, one per thread that
/// allocated, where it stays resident until the same sizes are asked for
/// again; peers that come and go would otherwise leave the receiver as large
/// as they made it. Takes a few milliseconds; nothing where the allocator
/// has no such call.
void return_freed_memory();

}  // namespace kestrova::receiver
