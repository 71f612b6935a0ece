#include "text/utf8.h"

namespace kestrova {
namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

/// Length of the character that `lead` starts, 0 for a byte that starts none.
std::size_t width(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

/// The second byte's range depends on the lead: it is what rules out overlong
/// forms, surrogates and code points above U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return continuation(b);
  }
}

}  // namespace

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = at(i);
    const std::size_t w = width(lead);
    if (w == 1) {
      ++i;
      continue;
    }
    if (w == 0) return Utf8Error{i, 1};
    // Each following byte is checked in turn; the input ending before a
    // wrong byte is seen makes the sequence incomplete rather than invalid.
    for (std::size_t k = 1; k < w; ++k) {
      if (i + k >= bytes.size()) return Utf8Error{i, std::nullopt};
      const bool fits = k == 1 ? second_byte_fits(lead, at(i + k)) : continuation(at(i + k));
      if (!fits) return Utf8Error{i, k};
    }
    i += w;
  }
  return std::nullopt;
}

std::string describe_utf8_error(const Utf8Error& error) {
  if (error.error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error.error_len) + " bytes from index " +
           std::to_string(error.valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto error = find_utf8_error(bytes);
    if (!error) {
      out.append(bytes);
      break;
    }
    out.append(bytes.substr(0, error->valid_up_to));
    out.append("\xEF\xBF\xBD");
    bytes.remove_prefix(error->valid_up_to + error->error_len.value_or(bytes.size() - error->valid_up_to));
  }
  return out;
}

}  // namespace kestrova
