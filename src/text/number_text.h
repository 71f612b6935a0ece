#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// The shortest decimal text that reads back as `value`, never with an
/// exponent and without a trailing ".0": 2 -> "2", 0.5 -> "0.5",
/// 1/3 -> "0.3333333333333333". Speeds and tempo factors go to ffmpeg in it.
std::string decimal_text(double value);

/// The whole text as a decimal floating-point number: an optional sign,
/// digits with an optional fraction and exponent, or inf/infinity/nan.
/// Anything else, surrounding blanks included, gives nothing.
std::optional<double> parse_decimal(std::string_view text);

/// The whole text as an unsigned 32-bit decimal number, an optional leading
/// "+" allowed.
std::optional<std::uint32_t> parse_u32(std::string_view text);

/// The whole text as a signed 64-bit decimal number, an optional leading "+"
/// or "-" allowed.
std::optional<std::int64_t> parse_i64(std::string_view text);

}  // namespace kestrova
