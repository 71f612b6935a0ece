/*
 * Decompresses each embedded asset once into an owned map at construction, then answers request
 * paths from that map with fallbacks ending at the page.
 */
#include "host/assets/asset_store.h"

#include <brotli/decode.h>

#include <stdexcept>

namespace kestrova {

AssetStore::AssetStore(std::span<const EmbeddedAsset> table) {
  for (const auto& asset : table) {
    Entry entry;
    entry.bytes.resize(asset.raw_size);
    std::size_t decoded = asset.raw_size;
    const auto result = BrotliDecoderDecompress(asset.size, asset.data, &decoded,
                                                reinterpret_cast<uint8_t*>(entry.bytes.data()));
    // A failed decode and a short one both throw; for example, raw_size 10 decoding to 9 bytes is
    // rejected.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.raw_size) {
      throw std::runtime_error("embedded asset " + std::string(asset.key) + " is corrupt");
    }
    auto [it, inserted] = assets_.emplace(std::string(asset.key), std::move(entry));
    // served views point into the node's own key and bytes; unordered_map nodes stay put on
    // rehash, so they remain valid as later assets are inserted.
    it->second.served = ServedAsset{it->first, asset.mime, it->second.bytes};
  }
}

const AssetStore::Entry* AssetStore::find(const std::string& key) const {
  const auto it = assets_.find(key);
  return it == assets_.end() ? nullptr : &it->second;
}

const ServedAsset* AssetStore::lookup(std::string_view path) const {
  std::string key(path);
  if (key.empty() || key == "/") key = "/index.html";
  // Prefixes a slash, so "about" is looked up as "/about".
  if (key.front() != '/') key.insert(key.begin(), '/');
  // Order matters: "/docs" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html";
  // nullptr comes back only when the table has no "/index.html".
  for (const auto& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const auto* entry = find(candidate)) return &entry->served;
  }
  return nullptr;
}

}  // namespace kestrova
