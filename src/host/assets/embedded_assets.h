#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace kestrova {

/// One file of the built page as the build stored it: brotli-compressed bytes
/// under its request path.
struct EmbeddedAsset {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
  std::size_t raw_size;
  std::string_view mime;
};

/// Generated at build time from the page's build output.
std::span<const EmbeddedAsset> embedded_assets();

/// The default window icon, 32 x 32 RGBA pixels (4,096 bytes).
std::span<const unsigned char> embedded_window_icon();

}  // namespace kestrova
