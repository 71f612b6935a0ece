// Decodes the two JSON request records. The refusal texts are part of the
// protocol the phone app knows: the messages, the path of the fault and its
// position are fixed, so each step below takes care where it takes the
// position (before or after the byte it looked at).

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "commands/receiver/protocol/float_text.h"
#include "commands/receiver/protocol/request_records.h"
#include "text/utf8.h"

namespace kestrova::receiver {
namespace {

struct Segment {
  enum Kind { key, index, unknown } kind;
  std::string name;
  std::size_t position = 0;
};

/// A refusal on its way out. Data faults get their position from the first
/// value reader they pass; the path is the deepest point that saw the fault.
struct Fault {
  bool syntax = true;
  std::string message;
  std::optional<std::size_t> at;
  bool path_set = false;
  std::vector<Segment> path;
};

struct Number {
  enum Kind { u64, i64, f64 } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

enum class FieldType { text, u64, files };
struct FieldShape {
  std::string_view name;
  FieldType type;
};
struct RecordShape {
  std::string_view name;
  std::span<const FieldShape> fields;
};

constexpr std::array<FieldShape, 1> kSessionFields{{{"token", FieldType::text}}};
constexpr std::array<FieldShape, 1> kManifestFields{{{"files", FieldType::files}}};
constexpr std::array<FieldShape, 6> kFileFields{{{"id", FieldType::text},
                                                {"kind", FieldType::text},
                                                {"file_uuid", FieldType::text},
                                                {"name", FieldType::text},
                                                {"size", FieldType::u64},
                                                {"sha256", FieldType::text}}};
constexpr RecordShape kSession{"SessionReq", kSessionFields};
constexpr RecordShape kManifest{"ManifestReq", kManifestFields};
constexpr RecordShape kFile{"ManifestFile", kFileFields};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

double parse_decimal_text(std::string_view text) {
  // The host's locale may use another decimal mark; JSON numbers never do.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

/// How a found value is named in a data fault.
std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          auto end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16).ptr;
          out += "\\u{" + std::string(buf, end) + "}";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string found_number(const Number& n) {
  switch (n.kind) {
    case Number::u64: return "integer `" + std::to_string(n.u) + "`";
    case Number::i64: return "integer `" + std::to_string(n.i) + "`";
    case Number::f64: break;
  }
  return "floating point `" + shortest_float_text(n.f) + "`";
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  template <class Fill>
  void record(const RecordShape& shape, Fill&& fill) {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a value");
    try {
      if (*peek == '[') {
        eat();
        finish_compound([&] { record_elements(shape, fill); }, [&] { end_seq(); });
      } else if (*peek == '{') {
        eat();
        finish_compound([&] { record_entries(shape, fill); }, [&] { end_map(); });
      } else {
        throw peek_invalid_type("struct " + std::string(shape.name));
      }
    } catch (Fault& f) {
      fix(f);
      throw;
    }
  }

  std::string text() {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a value");
    if (*peek != '"') throw peek_invalid_type("a string");
    eat();
    return string_value();
  }

  std::uint64_t u64() {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a value");
    try {
      Number n;
      if (*peek == '-') {
        const std::size_t start = i_;
        eat();
        n = integer(false, start);
      } else if (is_digit(*peek)) {
        n = integer(true, i_);
      } else {
        throw peek_invalid_type("u64");
      }
      if (n.kind == Number::u64) return n.u;
      if (n.kind == Number::i64) throw data("invalid value: " + found_number(n) + ", expected u64");
      throw data("invalid type: " + found_number(n) + ", expected u64");
    } catch (Fault& f) {
      fix(f);
      throw;
    }
  }

  template <class Fill>
  void sequence(Fill&& fill) {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a value");
    try {
      if (*peek != '[') throw peek_invalid_type("a sequence");
      eat();
      finish_compound(
          [&] {
            bool first = true;
            for (std::size_t index = 0; element(first, index, fill); ++index) {
            }
          },
          [&] { end_seq(); });
    } catch (Fault& f) {
      fix(f);
      throw;
    }
  }

  /// Only white space may follow the top-level value; this fault has no path.
  void end() {
    if (whitespace()) throw peek_error("trailing characters");
  }

 private:
  // ---- positions and faults -------------------------------------------

  Fault error(std::string message) const { return Fault{true, std::move(message), i_}; }
  /// The reader looked at the next byte without taking it; the position counts it.
  Fault peek_error(std::string message) const {
    return Fault{true, std::move(message), std::min(i_ + 1, s_.size())};
  }
  static Fault data(std::string message) { return Fault{false, std::move(message), std::nullopt}; }
  void fix(Fault& f) const {
    if (!f.at) f.at = i_;
  }
  void trigger(Fault& f) const {
    if (f.path_set) return;
    f.path = chain_;
    f.path_set = true;
  }

  // ---- bytes ----------------------------------------------------------

  std::optional<char> whitespace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++i_;
    }
    return std::nullopt;
  }
  std::optional<char> peek() const { return i_ < s_.size() ? std::optional<char>(s_[i_]) : std::nullopt; }
  char peek_or_null() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  std::optional<char> next() { return i_ < s_.size() ? std::optional<char>(s_[i_++]) : std::nullopt; }
  char next_or_null() { return i_ < s_.size() ? s_[i_++] : '\0'; }
  void eat() { ++i_; }

  // ---- records and sequences --------------------------------------------

  /// Runs the visit, then always the closing step, as the reader it mirrors
  /// does: a fault of the visit wins over a fault of the closing bracket.
  template <class Visit, class Close>
  void finish_compound(Visit&& visit, Close&& close) {
    std::optional<Fault> failed;
    try {
      visit();
    } catch (Fault& f) {
      failed = std::move(f);
    }
    try {
      close();
    } catch (Fault& f) {
      if (!failed) failed = std::move(f);
    }
    if (failed) throw std::move(*failed);
  }

  template <class Fill>
  void record_elements(const RecordShape& shape, Fill& fill) {
    bool first = true;
    for (std::size_t k = 0; k < shape.fields.size(); ++k) {
      const bool present = element(first, k, [&](std::size_t) { fill(k); });
      if (!present) {
        const auto n = shape.fields.size();
        throw data("invalid length " + std::to_string(k) + ", expected struct " + std::string(shape.name) +
                   " with " + std::to_string(n) + (n == 1 ? " element" : " elements"));
      }
    }
  }

  template <class Fill>
  void record_entries(const RecordShape& shape, Fill& fill) {
    std::array<bool, 8> seen{};
    bool first = true;
    while (auto key = next_key(first)) {
      std::size_t field = shape.fields.size();
      for (std::size_t k = 0; k < shape.fields.size(); ++k) {
        if (shape.fields[k].name == *key) field = k;
      }
      if (field == shape.fields.size()) {
        value_of(*key, [&] { skip_value(); });
        continue;
      }
      if (seen[field]) throw data("duplicate field `" + std::string(shape.fields[field].name) + "`");
      value_of(*key, [&] { fill(field); });
      seen[field] = true;
    }
    for (std::size_t k = 0; k < shape.fields.size(); ++k) {
      if (!seen[k]) throw data("missing field `" + std::string(shape.fields[k].name) + "`");
    }
  }

  /// One element of an array; a fault between elements belongs to the array,
  /// a fault inside one to that element.
  template <class Fill>
  bool element(bool& first, std::size_t index, Fill&& fill) {
    bool present = false;
    try {
      present = has_next_element(first);
    } catch (Fault& f) {
      trigger(f);
      throw;
    }
    if (!present) return false;
    chain_.push_back({Segment::index, {}, index});
    try {
      fill(index);
    } catch (Fault& f) {
      trigger(f);
      chain_.pop_back();
      throw;
    }
    chain_.pop_back();
    return true;
  }

  bool has_next_element(bool& first) {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a list");
    if (*peek == ']') return false;
    if (first) {
      first = false;
      return true;
    }
    if (*peek != ',') throw peek_error("expected `,` or `]`");
    eat();
    const auto after = whitespace();
    if (!after) throw peek_error("EOF while parsing a value");
    if (*after == ']') throw peek_error("trailing comma");
    return true;
  }

  /// The next key of an object; a fault here has no key yet, so its path
  /// ends in "?".
  std::optional<std::string> next_key(bool& first) {
    try {
      auto peek = whitespace();
      if (peek && *peek == '}') return std::nullopt;
      if (peek && *peek == ',' && !first) {
        eat();
        peek = whitespace();
      } else if (peek) {
        if (!first) throw peek_error("expected `,` or `}`");
        first = false;
      } else {
        throw peek_error("EOF while parsing an object");
      }
      if (!peek) throw peek_error("EOF while parsing a value");
      if (*peek == '"') {
        eat();
        return string_value();
      }
      if (*peek == '}') throw peek_error("trailing comma");
      throw peek_error("key must be a string");
    } catch (Fault& f) {
      chain_.push_back({Segment::unknown, {}, 0});
      trigger(f);
      chain_.pop_back();
      throw;
    }
  }

  /// The colon belongs to the object; what follows it to the key.
  template <class Read>
  void value_of(const std::string& key, Read&& read) {
    const auto colon = whitespace();
    if (!colon) throw peek_error("EOF while parsing an object");
    if (*colon != ':') throw peek_error("expected `:`");
    eat();
    chain_.push_back({Segment::key, key, 0});
    try {
      read();
    } catch (Fault& f) {
      trigger(f);
      chain_.pop_back();
      throw;
    }
    chain_.pop_back();
  }

  void end_seq() {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing a list");
    if (*peek == ']') {
      eat();
      return;
    }
    if (*peek == ',') {
      eat();
      const auto after = whitespace();
      if (after && *after == ']') throw peek_error("trailing comma");
    }
    throw peek_error("trailing characters");
  }

  void end_map() {
    const auto peek = whitespace();
    if (!peek) throw peek_error("EOF while parsing an object");
    if (*peek == '}') {
      eat();
      return;
    }
    if (*peek == ',') throw peek_error("trailing comma");
    throw peek_error("trailing characters");
  }

  /// Names what stands where another kind of value was wanted; scalars are
  /// read to their end first, arrays and objects are named at their bracket.
  Fault peek_invalid_type(const std::string& expected) {
    std::string found;
    switch (peek_or_null()) {
      case 'n':
        eat();
        ident("ull");
        found = "null";
        break;
      case 't':
        eat();
        ident("rue");
        found = "boolean `true`";
        break;
      case 'f':
        eat();
        ident("alse");
        found = "boolean `false`";
        break;
      case '-': {
        const std::size_t start = i_;
        eat();
        found = found_number(integer(false, start));
        break;
      }
      case '"':
        eat();
        found = "string " + quoted_text(string_value());
        break;
      case '[': found = "sequence"; break;
      case '{': found = "map"; break;
      default:
        if (!is_digit(peek_or_null())) return peek_error("expected value");
        found = found_number(integer(true, i_));
    }
    Fault f = data("invalid type: " + found + ", expected " + expected);
    fix(f);
    return f;
  }

  void ident(std::string_view rest) {
    for (const char want : rest) {
      const auto c = next();
      if (!c) throw error("EOF while parsing a value");
      if (*c != want) throw error("expected ident");
    }
  }

  // ---- numbers ----------------------------------------------------------

  Number integer(bool positive, std::size_t start) {
    const auto first = next();
    if (!first) throw error("EOF while parsing a value");
    if (*first == '0') {
      if (is_digit(peek_or_null())) throw peek_error("invalid number");
      return number_tail(positive, 0, start);
    }
    if (!is_digit(*first)) throw error("invalid number");
    std::uint64_t value = static_cast<std::uint64_t>(*first - '0');
    while (is_digit(peek_or_null())) {
      const auto digit = static_cast<std::uint64_t>(peek_or_null() - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return floating(start);
      eat();
      value = value * 10 + digit;
    }
    return number_tail(positive, value, start);
  }

  Number number_tail(bool positive, std::uint64_t value, std::size_t start) {
    const char c = peek_or_null();
    if (c == '.' || c == 'e' || c == 'E') return floating(start);
    if (positive) return {Number::u64, value};
    const auto negated = static_cast<std::int64_t>(0 - value);
    // -0 and values below the signed range are read as floating point.
    if (negated >= 0) return {Number::f64, 0, 0, -static_cast<double>(value)};
    return {Number::i64, 0, negated};
  }

  Number floating(std::size_t start) {
    while (is_digit(peek_or_null())) eat();
    if (peek_or_null() == '.') {
      eat();
      if (!is_digit(peek_or_null())) {
        throw peek() ? peek_error("invalid number") : peek_error("EOF while parsing a value");
      }
      while (is_digit(peek_or_null())) eat();
    }
    if (peek_or_null() == 'e' || peek_or_null() == 'E') {
      eat();
      if (peek_or_null() == '+' || peek_or_null() == '-') eat();
      const auto c = next();
      if (!c) throw error("EOF while parsing a value");
      if (!is_digit(*c)) throw error("invalid number");
      while (is_digit(peek_or_null())) eat();
    }
    const double value = parse_decimal_text(s_.substr(start, i_ - start));
    if (std::isinf(value)) throw error("number out of range");
    return {Number::f64, 0, 0, value};
  }

  // ---- strings ----------------------------------------------------------

  /// Moves past the plain text of a string and takes what ends it: the
  /// closing quote or a backslash.
  char string_stop() {
    while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20) ++i_;
    if (i_ == s_.size()) throw error("EOF while parsing a string");
    const char c = s_[i_++];
    if (c != '"' && c != '\\') throw error("control character (\\u0000-\\u001F) found while parsing a string");
    return c;
  }

  std::string string_value() {
    std::string out;
    for (;;) {
      const std::size_t start = i_;
      const char stop = string_stop();
      out.append(s_.substr(start, i_ - 1 - start));
      if (stop == '"') break;
      escape(out);
    }
    if (!is_valid_utf8(out)) throw error("invalid unicode code point");
    return out;
  }

  void escape(std::string& out) {
    const auto c = next();
    if (!c) throw error("EOF while parsing a string");
    switch (*c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': unicode_escape(out); break;
      default: throw error("invalid escape");
    }
  }

  std::uint32_t hex_escape() {
    if (s_.size() - i_ < 4) {
      i_ = s_.size();
      throw error("EOF while parsing a string");
    }
    std::uint32_t value = 0;
    const auto digits = s_.substr(i_, 4);
    i_ += 4;
    for (const char c : digits) {
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        throw error("invalid escape");
      }
      value = value * 16 + d;
    }
    return value;
  }

  void expect_escape_byte(char want) {
    const auto c = peek();
    if (!c) throw error("EOF while parsing a string");
    eat();
    if (*c != want) throw error("unexpected end of hex escape");
  }

  void unicode_escape(std::string& out) {
    const std::uint32_t lead = hex_escape();
    if (lead >= 0xDC00 && lead <= 0xDFFF) throw error("lone leading surrogate in hex escape");
    if (lead < 0xD800 || lead > 0xDBFF) {
      append_code_point(out, lead);
      return;
    }
    expect_escape_byte('\\');
    expect_escape_byte('u');
    const std::uint32_t trail = hex_escape();
    if (trail < 0xDC00 || trail > 0xDFFF) throw error("lone leading surrogate in hex escape");
    append_code_point(out, 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00));
  }

  static void append_code_point(std::string& out, std::uint32_t cp) {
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

  // ---- values of ignored keys -------------------------------------------
  // Checked for well-formedness only, with an explicit stack of open
  // brackets instead of recursion: the nesting depth is the sender's choice.

  void skip_value() {
    std::string open;
    std::optional<char> enclosing;
    for (;;) {
      const auto peek = whitespace();
      if (!peek) throw peek_error("EOF while parsing a value");
      std::optional<char> frame;
      switch (*peek) {
        case 'n': eat(); ident("ull"); break;
        case 't': eat(); ident("rue"); break;
        case 'f': eat(); ident("alse"); break;
        case '-': eat(); skip_integer(); break;
        case '"': eat(); skip_string(); break;
        case '[':
        case '{':
          if (enclosing) open += *enclosing;
          enclosing.reset();
          eat();
          frame = *peek;
          break;
        default:
          if (!is_digit(*peek)) throw peek_error("expected value");
          skip_integer();
      }
      bool accept_comma = false;
      char current;
      if (frame) {
        current = *frame;
      } else if (enclosing) {
        accept_comma = true;
        current = *enclosing;
        enclosing.reset();
      } else if (!open.empty()) {
        accept_comma = true;
        current = open.back();
        open.pop_back();
      } else {
        return;
      }
      for (;;) {
        const auto c = whitespace();
        if (c && *c == ',' && accept_comma) {
          eat();
          break;
        }
        const bool closes = c && ((*c == ']' && current == '[') || (*c == '}' && current == '{'));
        if (!closes) {
          if (!c) throw peek_error(current == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
          if (accept_comma) throw peek_error(current == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
          break;
        }
        eat();
        if (open.empty()) return;
        current = open.back();
        open.pop_back();
        accept_comma = true;
      }
      if (current == '{') {
        const auto quote = whitespace();
        if (!quote) throw peek_error("EOF while parsing an object");
        if (*quote != '"') throw peek_error("key must be a string");
        eat();
        skip_string();
        const auto colon = whitespace();
        if (!colon) throw peek_error("EOF while parsing an object");
        if (*colon != ':') throw peek_error("expected `:`");
        eat();
      }
      enclosing = current;
    }
  }

  void skip_integer() {
    const char first = next_or_null();
    if (first == '0') {
      if (is_digit(peek_or_null())) throw peek_error("invalid number");
    } else if (first >= '1' && first <= '9') {
      while (is_digit(peek_or_null())) eat();
    } else {
      throw error("invalid number");
    }
    if (peek_or_null() == '.') {
      eat();
      bool digits = false;
      while (is_digit(peek_or_null())) {
        eat();
        digits = true;
      }
      if (!digits) throw peek_error("invalid number");
    }
    if (peek_or_null() == 'e' || peek_or_null() == 'E') {
      eat();
      if (peek_or_null() == '+' || peek_or_null() == '-') eat();
      if (!is_digit(next_or_null())) throw error("invalid number");
      while (is_digit(peek_or_null())) eat();
    }
  }

  /// Escapes are checked, the text itself is not (it is thrown away).
  void skip_string() {
    while (string_stop() == '\\') {
      const auto e = next();
      if (!e) throw error("EOF while parsing a string");
      switch (*e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': hex_escape(); break;
        default: throw error("invalid escape");
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Segment> chain_;
};

std::string render_path(const std::vector<Segment>& path) {
  bool only_unknown = true;
  for (const auto& s : path) only_unknown = only_unknown && s.kind == Segment::unknown;
  if (only_unknown) return {};
  std::string out;
  bool first = true;
  for (const auto& s : path) {
    if (s.kind != Segment::index && !first) out += '.';
    if (s.kind == Segment::key) out += s.name;
    if (s.kind == Segment::index) out += "[" + std::to_string(s.position) + "]";
    if (s.kind == Segment::unknown) out += '?';
    first = false;
  }
  return out;
}

JsonFault describe(const Fault& f, std::string_view body) {
  const std::size_t at = f.at.value_or(0);
  std::size_t line = 1, column = 0;
  for (std::size_t k = 0; k < at && k < body.size(); ++k) {
    if (body[k] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  std::string detail = render_path(f.path);
  if (!detail.empty()) detail += ": ";
  detail += f.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  return {f.syntax, std::move(detail)};
}

void read_file_field(Reader& r, ManifestFile& file, std::size_t field) {
  switch (field) {
    case 0: file.id = r.text(); break;
    case 1: file.kind = r.text(); break;
    case 2: file.file_uuid = r.text(); break;
    case 3: file.name = r.text(); break;
    case 4: file.size = r.u64(); break;
    default: file.sha256 = r.text(); break;
  }
}

}  // namespace

Decoded<SessionReq> decode_session_req(std::string_view body) {
  Reader r(body);
  SessionReq out;
  try {
    r.record(kSession, [&](std::size_t) { out.token = r.text(); });
    r.end();
  } catch (const Fault& f) {
    return describe(f, body);
  }
  return out;
}

Decoded<ManifestReq> decode_manifest_req(std::string_view body) {
  Reader r(body);
  ManifestReq out;
  try {
    r.record(kManifest, [&](std::size_t) {
      out.files.clear();
      r.sequence([&](std::size_t) {
        out.files.emplace_back();
        r.record(kFile, [&](std::size_t field) { read_file_field(r, out.files.back(), field); });
      });
    });
    r.end();
  } catch (const Fault& f) {
    return describe(f, body);
  }
  return out;
}

}  // namespace kestrova::receiver
