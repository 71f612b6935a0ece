#pragma once
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/assets/embedded_assets.h"

namespace kestrova {

/// A page asset ready to serve.
struct ServedAsset {
  std::string_view key;
  std::string_view mime;
  std::string_view bytes;
};

/// The page's assets, decompressed once at start-up so every request is a lookup.
class AssetStore {
 public:
  /// Throws std::runtime_error when an entry does not decompress to its recorded size.
  explicit AssetStore(std::span<const EmbeddedAsset> table);

  /// Looks a request path up: "" means index.html; an unknown path is tried
  /// with ".html", then "/index.html", and finally answered with index.html,
  /// so every path of the page's origin shows the page.
  const ServedAsset* lookup(std::string_view path) const;

  std::size_t size() const { return assets_.size(); }

 private:
  struct Entry {
    std::string bytes;
    ServedAsset served;
  };
  const Entry* find(const std::string& key) const;
  std::unordered_map<std::string, Entry> assets_;
};

}  // namespace kestrova
