#include "commands/receiver/protocol/json_record/json_strings.h"

#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace kestrova::receiver::json_record {
namespace {

/// Moves past the plain text of a string and takes what ends it: the
/// closing quote or a backslash.
char string_stop(JsonCursor& c) {
  const std::string_view rest = c.rest();
  std::size_t n = 0;
  while (n < rest.size() && rest[n] != '"' && rest[n] != '\\' && static_cast<unsigned char>(rest[n]) >= 0x20) ++n;
  c.advance(n);
  if (n == rest.size()) throw c.error(kEofInString);
  const char stop = rest[n];
  // The stop byte is taken before a control-character fault is made, so that fault is raised with
  // the cursor past it.
  c.eat();
  if (stop != '"' && stop != '\\') throw c.error(kControlCharacter);
  return stop;
}

/// The byte a one-letter escape stands for ("\n" and the like), or none.
std::optional<char> short_escape(char letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
  }
}

/// The four hex digits after "\u"; too few left is the end of the string.
std::uint32_t hex_escape(JsonCursor& c) {
  const std::string_view rest = c.rest();
  // With fewer than four bytes left, the rest is taken and the string counts as ended.
  if (rest.size() < 4) {
    c.advance(rest.size());
    throw c.error(kEofInString);
  }
  // All four are taken before any is checked, so a bad digit is reported after the whole group;
  // e.g. "00e9" gives 0xE9 (233).
  c.advance(4);
  std::uint32_t value = 0;
  for (const char h : rest.substr(0, 4)) {
    std::uint32_t d;
    if (h >= '0' && h <= '9') {
      d = static_cast<std::uint32_t>(h - '0');
    } else if (h >= 'a' && h <= 'f') {
      d = static_cast<std::uint32_t>(h - 'a' + 10);
    } else if (h >= 'A' && h <= 'F') {
      d = static_cast<std::uint32_t>(h - 'A' + 10);
    } else {
      throw c.error(kInvalidEscape);
    }
    value = value * 16 + d;
  }
  return value;
}

void expect_escape_byte(JsonCursor& c, char want) {
  const auto got = c.peek();
  if (!got) throw c.error(kEofInString);
  c.eat();
  // The byte is taken even when it is the wrong one.
  if (*got != want) throw c.error(kUnexpectedEndOfHexEscape);
}

void append_code_point(std::string& out, std::uint32_t cp) {
  // E.g. 0xE9 is in the two-byte range: 0xC0|3 gives 0xC3, then 0x80|0x29 gives 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

/// "\uXXXX", or a pair of them for a character beyond the first plane.
void unicode_escape(JsonCursor& c, std::string& out) {
  const std::uint32_t lead = hex_escape(c);
  if (lead >= 0xDC00 && lead <= 0xDFFF) throw c.error(kLoneSurrogate);
  if (lead < 0xD800 || lead > 0xDBFF) {
    append_code_point(out, lead);
    return;
  }
  expect_escape_byte(c, '\\');
  expect_escape_byte(c, 'u');
  const std::uint32_t trail = hex_escape(c);
  if (trail < 0xDC00 || trail > 0xDFFF) throw c.error(kLoneSurrogate);
  // E.g. D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
  append_code_point(out, 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00));
}

}  // namespace

std::string read_string(JsonCursor& c) {
  std::string out;
  for (;;) {
    const std::size_t start = c.position();
    const char stop = string_stop(c);
    // since(start) spans the plain run and the stop byte; the suffix removed is that stop byte.
    std::string_view plain = c.since(start);
    plain.remove_suffix(1);
    out.append(plain);
    if (stop == '"') break;
    const auto letter = c.next();
    if (!letter) throw c.error(kEofInString);
    if (*letter == 'u') {
      unicode_escape(c, out);
    } else if (const auto byte = short_escape(*letter)) {
      out += *byte;
    } else {
      throw c.error(kInvalidEscape);
    }
  }
  // Checked once on the whole decoded text, which also catches raw invalid bytes copied from the
  // body.
  if (!is_valid_utf8(out)) throw c.error(kInvalidCodePoint);
  return out;
}

void skip_string(JsonCursor& c) {
  while (string_stop(c) == '\\') {
    const auto letter = c.next();
    if (!letter) throw c.error(kEofInString);
    if (*letter == 'u') {
      // The value is thrown away; only its digits are checked.
      hex_escape(c);
    } else if (!short_escape(*letter)) {
      throw c.error(kInvalidEscape);
    }
  }
}

}  // namespace kestrova::receiver::json_record
