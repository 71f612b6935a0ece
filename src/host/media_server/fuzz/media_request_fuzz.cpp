// Fuzz target for what the media server reads from a request before it
// touches a file: the Range header against a file size, and the method,
// target and Host header against the server's identity. The Range plan must
// stay inside the file and agree with its Content-Range; a route either
// refuses with one of its statuses or names a path.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/media_server/byte_range.h"
#include "host/media_server/media_route.h"

namespace {

using kestrova::BodyPlan;

constexpr std::string_view kHost = "127.0.0.1:40123";
constexpr std::string_view kSecret = "3f9c0a7e5b1d42c8";

void check_plan(std::string_view header, std::uint64_t size) {
  const BodyPlan plan = kestrova::plan_body(header, size);
  const std::string range = kestrova::content_range(plan, size);
  switch (plan.kind) {
    case BodyPlan::Kind::Whole:
      if (plan.first != 0 || plan.length != size || !range.empty()) __builtin_trap();
      break;
    case BodyPlan::Kind::Part:
      if (plan.length == 0 || plan.first >= size || plan.length > size - plan.first) __builtin_trap();
      if (range != "bytes " + std::to_string(plan.first) + "-" + std::to_string(plan.first + plan.length - 1) + "/" +
                       std::to_string(size)) {
        __builtin_trap();
      }
      break;
    case BodyPlan::Kind::Unsatisfiable:
      if (range != "bytes */" + std::to_string(size)) __builtin_trap();
      break;
  }
}

/// The next line of `rest`, taken off its front.
std::string_view next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 9, size - 9);

  if (data[0] % 2 == 0) {
    // File sizes near both ends of the range matter most: small ones, and
    // ones where first + length could overflow.
    std::uint64_t file_size = 0;
    std::memcpy(&file_size, data + 1, sizeof file_size);
    check_plan(rest, file_size);
    check_plan(rest, file_size % 4096);
    return 0;
  }

  // Lines: method, target, Host header.
  const std::string_view method = next_line(rest);
  const std::string_view target = next_line(rest);
  const std::string_view host = next_line(rest);
  const auto route = kestrova::route_media_request(method, target, host, kHost, kSecret);
  switch (route.status) {
    case 0:
      if (route.path.empty() || route.path.find('\0') != std::string::npos) __builtin_trap();
      if (route.head != (method == "HEAD") || host != kHost) __builtin_trap();
      break;
    case 400:
    case 403:
    case 404:
    case 405:
      if (!route.path.empty()) __builtin_trap();
      break;
    default: __builtin_trap();
  }
  return 0;
}
