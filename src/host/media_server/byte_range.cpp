/*
 * Turns a Range header into one BodyPlan and formats its Content-Range value. The helpers narrow
 * the header step by step: trim strips spaces and tabs, unit_is_bytes checks the unit, and number
 * takes plain digits only. Any step that fails gives the whole file rather than an error.
 */
#include "host/media_server/byte_range.h"

#include <algorithm>
#include <charconv>

namespace kestrova {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

/// A run of decimal digits and nothing else; nothing on overflow.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end check refuses trailing text such as "12x", and from_chars reports out_of_range on
  // overflow, so a twenty-digit offset gives the whole file.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool unit_is_bytes(std::string_view unit) {
  constexpr std::string_view kBytes = "bytes";
  if (unit.size() != kBytes.size()) return false;
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // OR with 0x20 maps only an uppercase letter onto its lowercase one, so "Bytes" and "BYTES"
    // both match.
    if ((unit[i] | 0x20) != kBytes[i]) return false;
  }
  return true;
}

}  // namespace

BodyPlan plan_body(std::optional<std::string_view> range, std::uint64_t size) {
  const BodyPlan whole{BodyPlan::Kind::Whole, 0, size};
  if (!range) return whole;
  const std::string_view header = trim(*range);
  const auto equals = header.find('=');
  if (equals == std::string_view::npos || !unit_is_bytes(trim(header.substr(0, equals)))) return whole;
  const std::string_view ranges = trim(header.substr(equals + 1));
  // Several ranges are served as one whole file.
  if (ranges.find(',') != std::string_view::npos) return whole;
  const auto dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view from = trim(ranges.substr(0, dash));
  const std::string_view to = trim(ranges.substr(dash + 1));

  if (from.empty()) {  // the last n bytes
    const auto n = number(to);
    if (!n) return whole;
    // "-0" asks for no bytes, and an empty file has none to give: both get 416.
    if (*n == 0 || size == 0) return {BodyPlan::Kind::Unsatisfiable, 0, 0};
    // With size 1000, "-5000" gives length 1000 and first 0.
    const std::uint64_t length = std::min(*n, size);
    return {BodyPlan::Kind::Part, size - length, length};
  }
  const auto first = number(from);
  if (!first) return whole;
  // With size 0 this gives last 0, and the check below then refuses any first offset.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    const auto requested = number(to);
    if (!requested || *requested < *first) return whole;
    last = std::min(last, *requested);
  }
  // The end is already clamped, so "990-5000" on 1000 bytes gives 990 and length 10. first < size
  // and requested >= first keep last - first + 1 from underflowing.
  if (*first >= size) return {BodyPlan::Kind::Unsatisfiable, 0, 0};
  return {BodyPlan::Kind::Part, *first, last - *first + 1};
}

std::string content_range(const BodyPlan& plan, std::uint64_t size) {
  switch (plan.kind) {
    case BodyPlan::Kind::Part:
      return "bytes " + std::to_string(plan.first) + "-" + std::to_string(plan.first + plan.length - 1) + "/" +
             std::to_string(size);
    case BodyPlan::Kind::Unsatisfiable:
      return "bytes */" + std::to_string(size);
    case BodyPlan::Kind::Whole:
      break;
  }
  return {};
}

}  // namespace kestrova
