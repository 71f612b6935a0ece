/*
 * Checks the rewrite against the shipped policy: the origin lands only at the end of img-src and
 * media-src, with every other byte unchanged.
 */
#include "host/media_csp.h"

#include <gtest/gtest.h>

#include "config/csp.h"

namespace kestrova {
namespace {

TEST(MediaCsp, AddsTheOriginToImagesAndMediaOnly) {
  EXPECT_EQ(csp_with_media_origin(config::kContentSecurityPolicy, "http://127.0.0.1:40123"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: "
            "http://asset.localhost data: blob: http://127.0.0.1:40123; media-src 'self' asset: "
            "http://asset.localhost blob: http://127.0.0.1:40123; connect-src 'self' ipc: http://ipc.localhost; "
            "font-src 'self' data:");
  // An empty origin must give back the policy exactly, spacing and separators included.
  EXPECT_EQ(csp_with_media_origin(config::kContentSecurityPolicy, ""), config::kContentSecurityPolicy);
}

}  // namespace
}  // namespace kestrova
