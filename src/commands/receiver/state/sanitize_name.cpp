/*
 * Reduces an announced name to its last piece after a slash or backslash, then trims white-space
 * code points from both ends, decoding one UTF-8 sequence at a time. A piece left empty, "." or
 * ".." becomes "file".
 */
#include "commands/receiver/state/sanitize_name.h"

#include <cstdint>

namespace kestrova::receiver {
namespace {

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Code point of the UTF-8 sequence of `length` bytes at `s`; names arrive as
/// decoded JSON text, so they are well-formed.
std::uint32_t code_point(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  switch (s.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// Reads the sequence length from the lead byte's high bits; any other byte counts as 4.
std::size_t lead_length(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x80) return 1;
  if ((u & 0xE0) == 0xC0) return 2;
  if ((u & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

std::string sanitize_name(std::string_view announced) {
  const auto cut = announced.find_last_of("/\\");
  std::string_view piece = cut == std::string_view::npos ? announced : announced.substr(cut + 1);
  while (!piece.empty()) {
    // The min keeps a lead byte near the end from reading past the view.
    const std::size_t n = std::min(lead_length(piece.front()), piece.size());
    if (!is_white_space(code_point(piece.substr(0, n)))) break;
    piece.remove_prefix(n);
  }
  while (!piece.empty()) {
    std::size_t start = piece.size() - 1;
    while (start > 0 && is_continuation(piece[start]) && piece.size() - start < 4) --start;
    if (!is_white_space(code_point(piece.substr(start)))) break;
    piece.remove_suffix(piece.size() - start);
  }
  if (piece.empty() || piece == "." || piece == "..") return "file";
  return std::string(piece);
}

}  // namespace kestrova::receiver
