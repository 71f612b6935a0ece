/*
 * Pins the page's fixed configuration and checks the embedded assets that build_app_context
 * assembles. The first two tests compare the content security policy, the window geometry and the
 * identifier with literals. The third looks up the empty key and expects it to resolve to
 * /index.html with the text/html type. It then follows every src= and href= value in that page
 * back into the asset table under the same key.
 */
#include <gtest/gtest.h>

#include "config/csp.h"
#include "config/identity.h"
#include "config/window.h"
#include "host/app_context.h"

namespace kestrova {
namespace {

TEST(PageConfig, ContentSecurityPolicyIsExact) {
  EXPECT_EQ(config::kContentSecurityPolicy.size(), 252u);
  EXPECT_EQ(config::kContentSecurityPolicy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: "
            "http://asset.localhost data: blob:; media-src 'self' asset: http://asset.localhost blob:; connect-src "
            "'self' ipc: http://ipc.localhost; font-src 'self' data:");
}

TEST(PageConfig, WindowAndIdentity) {
  EXPECT_EQ(config::kMainWindow.title, "Kestrova Studio");
  EXPECT_EQ(config::kMainWindow.label, "main");
  EXPECT_EQ(config::kMainWindow.width, 1280);
  EXPECT_EQ(config::kMainWindow.height, 800);
  EXPECT_EQ(config::kMainWindow.min_width, 960);
  EXPECT_EQ(config::kMainWindow.min_height, 620);
  EXPECT_EQ(config::kIdentifier, "com.kestrova.studio");
}

TEST(PageConfig, EmbeddedPageIsComplete) {
  const auto context = build_app_context();
  const ServedAsset* index = context->assets.lookup("");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->key, "/index.html");
  EXPECT_EQ(index->mime, "text/html");
  EXPECT_NE(index->bytes.find("<div id=\"root\"></div>"), std::string_view::npos);
  // The policy's script-src allows only 'self', so inline script in the page would not run.
  EXPECT_EQ(index->bytes.find("<script>"), std::string_view::npos) << "the page must not carry inline script";
  // Every script and stylesheet index.html names is in the table under that key.
  std::string_view html = index->bytes;
  for (std::string_view attr : {"src=\"", "href=\""}) {
    // Each search restarts one character past the last match, so every occurrence is visited, and
    // the value runs up to the next double quote.
    for (auto at = html.find(attr); at != std::string_view::npos; at = html.find(attr, at + 1)) {
      const auto start = at + attr.size();
      const auto key = html.substr(start, html.find('"', start) - start);
      EXPECT_EQ(context->assets.lookup(key)->key, key);
    }
  }
  // The icon is 32 by 32 pixels at 4 bytes each, which is 4096 bytes.
  EXPECT_EQ(context->window_icon.size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace kestrova
