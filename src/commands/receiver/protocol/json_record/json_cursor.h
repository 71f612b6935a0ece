#pragma once
// The bytes of a JSON body and the reader's place in them. The refusal texts
// name a position, so every fault says where it takes it: at the reader's
// place (`error`, after the byte it took) or one beyond (`peek_error`, the
// byte it looked at without taking it counts).

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/receiver/protocol/json_record/read_fault.h"
#include "commands/receiver/protocol/json_record/refusal_texts.h"

namespace kestrova::receiver::json_record {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : s_(text) {}

  /// Moves past white space and looks at the byte after it.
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

  std::size_t position() const { return i_; }
  /// What is left to read.
  std::string_view rest() const { return s_.substr(i_); }
  void advance(std::size_t n) { i_ += n; }
  /// The bytes taken since `start`.
  std::string_view since(std::size_t start) const { return s_.substr(start, i_ - start); }

  ReadFault error(std::string_view message) const { return ReadFault{true, std::string(message), i_}; }
  ReadFault peek_error(std::string_view message) const {
    return ReadFault{true, std::string(message), std::min(i_ + 1, s_.size())};
  }
  /// Gives a fault that has no position yet the reader's place.
  void fix(ReadFault& f) const {
    if (!f.at) f.at = i_;
  }

  /// Takes a whole null, true or false: the reader stands at its first
  /// letter; a misspelt word is refused where it goes wrong.
  void literal() {
    const char first = s_[i_++];
    const std::string_view rest = first == 'n' ? "ull" : first == 't' ? "rue" : "alse";
    for (const char want : rest) {
      const auto c = next();
      if (!c) throw error(kEofInValue);
      if (*c != want) throw error(kExpectedIdent);
    }
  }

  /// Takes the ":" between a key and its value.
  void colon() {
    const auto c = whitespace();
    if (!c) throw peek_error(kEofInObject);
    if (*c != ':') throw peek_error(kExpectedColon);
    eat();
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace kestrova::receiver::json_record
