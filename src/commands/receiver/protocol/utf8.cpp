/*
 * Checks and repairs UTF-8 one sequence at a time. A shared helper gives each sequence's length,
 * or 0 together with the size of the maximal ill-formed subpart. Checking stops at the first 0;
 * repair writes one U+FFFD per subpart and skips past it.
 */
#include "commands/receiver/protocol/utf8.h"

#include <cstddef>

namespace kestrova::receiver {
namespace {

/// Length of the well-formed sequence at `at`, or 0 when it is ill-formed;
/// `bad` then holds how many bytes form the maximal ill-formed subpart.
std::size_t sequence_length(std::string_view s, std::size_t at, std::size_t& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0, 0xC1 and leads above 0xF4 take the else branch, since they only begin overlong or
  // out-of-range forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A truncated tail is ill-formed, and bad keeps the bytes matched so far: for "\xE2\x82" at
    // the end, k=1 passes with bad=2, then k=2 runs past the end, so both bytes become one U+FFFD.
    if (at + k >= s.size()) return 0;
    const unsigned char c = byte(at + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return 0;
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    const std::size_t n = sequence_length(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace kestrova::receiver
