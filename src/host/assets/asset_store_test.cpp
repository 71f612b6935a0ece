/*
 * Exercises the asset store against a table built in memory. Each fixture file is
 * brotli-compressed at set-up and described by an EmbeddedAsset whose views point into the packed
 * strings. The checks then cover lookups and their fallbacks, a wrong recorded size and
 * extension-based content types.
 */
#include "host/assets/asset_store.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>

#include "host/assets/mime_type.h"

namespace kestrova {
namespace {

struct Packed {
  std::string key, raw, bytes;
};

Packed pack(std::string key, std::string raw) {
  // Sized by the encoder's worst-case bound so compression has room, then trimmed to the size
  // actually written.
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                        reinterpret_cast<const uint8_t*>(raw.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return {std::move(key), std::move(raw), std::move(out)};
}

// The fixture rebuilds the packed data and the table for each case, so one case's edits to the
// table do not leak into another.
class Assets : public testing::Test {
 protected:
  void SetUp() override {
    for (auto& [key, raw] : std::vector<std::pair<std::string, std::string>>{
             {"/index.html", "<!doctype html><div id=root></div>"},
             {"/assets/index-abc.js", "console.log(1)"},
             {"/about.html", "about"},
             {"/docs/index.html", "docs"},
             {"/kestrova.svg", "<svg/>"}}) {
      packed.push_back(pack(key, raw));
    }
    for (const auto& p : packed) {
      // Fields in order: key, compressed data, compressed size, original size and a content type
      // derived from the key.
      table.push_back({p.key, reinterpret_cast<const unsigned char*>(p.bytes.data()), p.bytes.size(), p.raw.size(),
                       mime_type_for(p.key)});
    }
  }
  // Owns the strings that table entries view; a deque keeps existing elements in place as it
  // grows.
  std::deque<Packed> packed;
  std::vector<EmbeddedAsset> table;
};

TEST_F(Assets, LookupFallsBackToThePage) {
  const AssetStore store(table);
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/about", "/about.html"},           // then ".html"
      {"/docs", "/docs/index.html"},       // then "/index.html"
      {"/no/such/thing", "/index.html"},   // finally the page itself
      {"/assets/index-abc.js.map", "/index.html"},
  };
  for (const auto& [path, key] : cases) {
    const ServedAsset* asset = store.lookup(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->key, key) << path;
  }
  EXPECT_EQ(store.lookup("/assets/index-abc.js")->bytes, "console.log(1)");
  EXPECT_EQ(store.lookup("/assets/index-abc.js")->mime, "text/javascript");
}

TEST_F(Assets, CorruptEntryFailsConstruction) {
  // Claiming one byte more than was packed makes the decoded size fall short, so construction
  // throws.
  table[1].raw_size += 1;
  EXPECT_THROW(AssetStore{table}, std::runtime_error);
}

TEST(MimeType, ByExtension) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html"},        {"/a/b.JS", "text/javascript"},  {"/x.css", "text/css"},
      {"/i.svg", "image/svg+xml"},         {"/v/clip.MP4", "video/mp4"},     {"/v/c.mov", "video/quicktime"},
      {"/v/c.m4v", "video/mp4"},           {"/v/c.mkv", "video/x-matroska"}, {"/v/c.webm", "video/webm"},
      {"/v/c.avi", "video/x-msvideo"},     {"/p.jpeg", "image/jpeg"},        {"/noext", "application/octet-stream"},
      {"/dir.d/noext", "application/octet-stream"}};
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_type_for(name), type) << name;
}

}  // namespace
}  // namespace kestrova
