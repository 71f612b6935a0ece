/*
 * Table tests for plan_body with content_range, and for route_media_request. Each row holds an
 * input and its expected result, and a failed check prints the row's header or target.
 */
#include <gtest/gtest.h>

#include "host/media_server/byte_range.h"
#include "host/media_server/media_route.h"

namespace kestrova {
namespace {

TEST(ByteRange, PlansTheAnswer) {
  using K = BodyPlan::Kind;
  struct Case {
    std::optional<std::string_view> range;
    std::uint64_t size;
    K kind;
    std::uint64_t first, length;
    std::string_view content_range;
  };
  // The rows cover an absent header, the forms "a-b", "-n" and "a-", clamped ends, unsatisfiable
  // ranges, and headers ignored as malformed, multiple, of another unit or overflowing. They also
  // include offsets past 32 bits.
  const Case cases[] = {
      {std::nullopt, 1000, K::Whole, 0, 1000, ""},
      {"bytes=100-199", 1000, K::Part, 100, 100, "bytes 100-199/1000"},
      {"bytes=-500", 1000, K::Part, 500, 500, "bytes 500-999/1000"},
      {"bytes=900-", 1000, K::Part, 900, 100, "bytes 900-999/1000"},
      {"bytes=990-5000", 1000, K::Part, 990, 10, "bytes 990-999/1000"},  // end clamped
      {"bytes=-5000", 1000, K::Part, 0, 1000, "bytes 0-999/1000"},        // suffix longer than the file
      {"Bytes = 0-0", 1000, K::Part, 0, 1, "bytes 0-0/1000"},
      {"bytes=1000-", 1000, K::Unsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=1000-1001", 1000, K::Unsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=-0", 1000, K::Unsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=0-", 0, K::Unsatisfiable, 0, 0, "bytes */0"},
      {"bytes=5-4", 1000, K::Whole, 0, 1000, ""},  // malformed: ignored
      {"bytes=0-1,5-6", 1000, K::Whole, 0, 1000, ""},
      {"items=0-1", 1000, K::Whole, 0, 1000, ""},
      {"bytes=x-1", 1000, K::Whole, 0, 1000, ""},
      {"bytes=99999999999999999999-", 1000, K::Whole, 0, 1000, ""},
      // Offsets beyond 4 GiB: files may be tens of GB.
      {"bytes=40000000000-", 40000000100, K::Part, 40000000000, 100, "bytes 40000000000-40000000099/40000000100"},
  };
  for (const auto& c : cases) {
    const BodyPlan plan = plan_body(c.range, c.size);
    // An absent header is labelled "(none)".
    const std::string label(c.range.value_or("(none)"));
    EXPECT_EQ(plan.kind, c.kind) << label;
    EXPECT_EQ(plan.first, c.first) << label;
    EXPECT_EQ(plan.length, c.length) << label;
    // Each row's content range must agree with its plan: empty for Whole, and "*" for
    // Unsatisfiable.
    EXPECT_EQ(content_range(plan, c.size), c.content_range) << label;
  }
}

TEST(MediaRoute, ChecksHostSecretAndMethod) {
  // kHost is also what the server expects, so rows with any other Host must get 403.
  constexpr std::string_view kHost = "127.0.0.1:4242";
  constexpr std::string_view kSecret = "0123abcd";
  struct Case {
    std::string_view method, target, host;
    int status;
    std::string_view path;
  };
  // The two wrong secrets differ in one character and in length, so both of same_secret's refusals
  // are exercised. Every row with a nonzero status expects an empty path.
  const Case cases[] = {
      {"GET", "/0123abcd/%2Fv%2Fa.mp4", kHost, 0, "/v/a.mp4"},
      {"HEAD", "/0123abcd/%2Fv%2F%E5%B0%84%E9%97%A8%201.mp4?t=3", kHost, 0, "/v/\xE5\xB0\x84\xE9\x97\xA8 1.mp4"},
      {"GET", "/0123abcd/%2Fv%2F%2F.%2Fa%2B.mp4", kHost, 0, "/v/a+.mp4"},  // rebuilt like a grant
      {"GET", "/0123abcd/%2Fv%2Fa.mp4", "localhost:4242", 403, ""},
      {"GET", "/0123abcd/%2Fv%2Fa.mp4", "", 403, ""},
      {"GET", "/0123abce/%2Fv%2Fa.mp4", kHost, 404, ""},
      {"GET", "/0123abc/%2Fv%2Fa.mp4", kHost, 404, ""},
      {"GET", "/0123abcd", kHost, 404, ""},
      {"GET", "/0123abcd/", kHost, 404, ""},
      {"GET", "/", kHost, 404, ""},
      {"GET", "/0123abcd/%2Fv%00a", kHost, 404, ""},
      {"GET", "/0123abcd/%2Fv%2", kHost, 400, ""},
      {"POST", "/0123abcd/%2Fv%2Fa.mp4", kHost, 405, ""},
  };
  for (const auto& c : cases) {
    const MediaRoute route = route_media_request(c.method, c.target, c.host, kHost, kSecret);
    // The target and Host are printed, as either one can decide the status.
    EXPECT_EQ(route.status, c.status) << c.target << " " << c.host;
    EXPECT_EQ(route.path, c.path) << c.target;
    // head must be true only for a HEAD request that routed with status 0.
    EXPECT_EQ(route.head, c.status == 0 && c.method == "HEAD") << c.target;
  }
}

}  // namespace
}  // namespace kestrova
