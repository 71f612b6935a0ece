/*
 * Reads JSON numbers into JsonNumber. read_number keeps the digits in a uint64 while they fit and
 * no fraction or exponent follows, giving u64 or i64. Otherwise it rereads the whole text from its
 * start with strtod_l as f64. skip_number checks the same grammar and builds nothing, and
 * found_number picks the text for a number by its kind.
 */
#include "commands/receiver/protocol/json_record/json_numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

namespace kestrova::receiver::json_record {
namespace {

double parse_decimal_text(std::string_view text) {
  // The host's locale may use another decimal mark; JSON numbers never do.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a NUL-terminated string, so the view is copied.
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

void skip_digits(JsonCursor& c) {
  while (is_digit(c.peek_or_null())) c.eat();
}

/// The rest of a number that is not a 64-bit integer, read from `start`.
JsonNumber floating(JsonCursor& c, std::size_t start) {
  skip_digits(c);
  if (c.peek_or_null() == '.') {
    c.eat();
    // A point must be followed by a digit: "1." at the end of input is refused as an end of input,
    // and "1.x" as an invalid number.
    if (!is_digit(c.peek_or_null())) throw c.peek_error(c.peek() ? kInvalidNumber : kEofInValue);
    skip_digits(c);
  }
  if (c.peek_or_null() == 'e' || c.peek_or_null() == 'E') {
    c.eat();
    if (c.peek_or_null() == '+' || c.peek_or_null() == '-') c.eat();
    const auto first = c.next();
    if (!first) throw c.error(kEofInValue);
    if (!is_digit(*first)) throw c.error(kInvalidNumber);
    skip_digits(c);
  }
  const double value = parse_decimal_text(c.since(start));
  // Only overflow is refused, as with 1e400; a value that rounds to zero is kept.
  if (std::isinf(value)) throw c.error(kNumberOutOfRange);
  return {JsonNumber::f64, 0, 0, value};
}

/// After the integer digits: a fraction or exponent makes it floating point.
JsonNumber number_tail(JsonCursor& c, bool positive, std::uint64_t value, std::size_t start) {
  const char next = c.peek_or_null();
  if (next == '.' || next == 'e' || next == 'E') return floating(c, start);
  if (positive) return {JsonNumber::u64, value};
  // The negation wraps around in unsigned arithmetic: 5 gives -5 and 2^63 gives the lowest int64,
  // while 0 and 2^63+1 give values of zero or more and so become floating point.
  const auto negated = static_cast<std::int64_t>(0 - value);
  // -0 and values below the signed range are read as floating point.
  if (negated >= 0) return {JsonNumber::f64, 0, 0, -static_cast<double>(value)};
  return {JsonNumber::i64, 0, negated};
}

}  // namespace

JsonNumber read_number(JsonCursor& c) {
  const std::size_t start = c.position();
  const bool positive = c.peek_or_null() != '-';
  if (!positive) c.eat();
  const auto first = c.next();
  if (!first) throw c.error(kEofInValue);
  if (*first == '0') {
    // A leading zero takes no further digits, so "012" is refused.
    if (is_digit(c.peek_or_null())) throw c.peek_error(kInvalidNumber);
    return number_tail(c, positive, 0, start);
  }
  if (!is_digit(*first)) throw c.error(kInvalidNumber);
  std::uint64_t value = static_cast<std::uint64_t>(*first - '0');
  while (is_digit(c.peek_or_null())) {
    const auto digit = static_cast<std::uint64_t>(c.peek_or_null() - '0');
    // This is true exactly when value*10+digit would pass 2^64-1. For 18446744073709551616 the
    // last step compares 1844674407370955161 with 1844674407370955160 and switches to floating,
    // which rereads from `start`.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return floating(c, start);
    c.eat();
    value = value * 10 + digit;
  }
  return number_tail(c, positive, value, start);
}

// Unlike read_number, every fault here is kInvalidNumber, even at the end of input, and no range
// is checked, so 1e400 is skipped.
void skip_number(JsonCursor& c) {
  if (c.peek_or_null() == '-') c.eat();
  const char first = c.next_or_null();
  if (first == '0') {
    if (is_digit(c.peek_or_null())) throw c.peek_error(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    skip_digits(c);
  } else {
    throw c.error(kInvalidNumber);
  }
  if (c.peek_or_null() == '.') {
    c.eat();
    if (!is_digit(c.peek_or_null())) throw c.peek_error(kInvalidNumber);
    skip_digits(c);
  }
  if (c.peek_or_null() == 'e' || c.peek_or_null() == 'E') {
    c.eat();
    if (c.peek_or_null() == '+' || c.peek_or_null() == '-') c.eat();
    if (!is_digit(c.next_or_null())) throw c.error(kInvalidNumber);
    skip_digits(c);
  }
}

std::string found_number(const JsonNumber& n) {
  switch (n.kind) {
    case JsonNumber::u64: return found_integer(n.u);
    case JsonNumber::i64: return found_integer(n.i);
    case JsonNumber::f64: break;
  }
  return found_float(n.f);
}

}  // namespace kestrova::receiver::json_record
