/*
 * Turns a double into the shortest decimal text that reads back as it. std::to_chars in scientific
 * form gives the digits and the exponent, and the point is then placed by hand: plain notation
 * from 1e-5 up to below 1e16, exponent form outside that.
 */
#include "commands/receiver/protocol/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kestrova::receiver {

std::string shortest_float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0.0";
  // Shortest round-trip digits in scientific form: d[.ddd]e±x.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific).ptr;
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const auto e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  // from_chars takes no leading '+', so it is stepped over; a '-' is kept, so "1e-07" reads as -7.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // 10^(kk-1) <= value < 10^kk
  const int k = kk - length;  // value = digits * 10^k
  std::string out;
  // Whole numbers: 1000 comes as "1e+03", so digits is "1", kk is 4 and k is 3, giving "1" + "000"
  // + ".0".
  if (k >= 0 && kk <= 16) {
    out = digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out = digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (length == 1) {
    out = digits + "e" + std::to_string(kk - 1);
  } else {
    out = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return sign + out;
}

}  // namespace kestrova::receiver
