/*
 * Converts between numbers and text with std::from_chars and std::to_chars, and accepts only text
 * that is wholly a number. Both integer parsers share one template that strips a single leading
 * '+' before handing the rest to from_chars. Decimal text goes out in fixed notation.
 */
#include "text/number_text.h"

#include <array>
#include <charconv>
#include <system_error>
#include <type_traits>

namespace kestrova {
namespace {

template <class T>
std::optional<T> parse_integer(std::string_view text) {
  // from_chars takes no "+", but the readers these values come from do.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A second '+' is refused, as "++7" shows, and so is a leading '-' for unsigned types; parse_u32
  // of "-1" therefore gives nothing.
  if (text.empty() || text.front() == '+' || (std::is_unsigned_v<T> && text.front() == '-')) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out-of-range input such as "4294967296" for parse_u32, or trailing characters as in "12x",
  // gives nothing instead of a partial value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string decimal_text(double value) {
  // Fixed notation with no precision is the shortest text that round-trips.
  std::array<char, 400> buffer;
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // If to_chars reports an error, an empty string is returned.
  if (ec != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::optional<double> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Only one '+' is skipped, so "++1" and "+-1" are refused here rather than read as a sign.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  // Both "" and a lone "+" end up empty and give nothing.
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_integer<std::uint32_t>(text); }

std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text); }

}  // namespace kestrova
