/*
 * Skips one JSON value of any depth without recursion. The innermost open container is held in
 * `enclosing`, or in `current` while its separators are read, and each container around it sits in
 * the string `open`, one bracket per level. Each turn of the outer loop reads one value, then
 * takes commas and closers until the next value is due.
 */
#include "commands/receiver/protocol/json_record/ignored_value.h"

#include <optional>
#include <string>

#include "commands/receiver/protocol/json_record/json_numbers.h"
#include "commands/receiver/protocol/json_record/json_strings.h"

namespace kestrova::receiver::json_record {

void skip_value(JsonCursor& c) {
  std::string open;
  std::optional<char> enclosing;
  for (;;) {
    const auto peek = c.whitespace();
    if (!peek) throw c.peek_error(kEofInValue);
    std::optional<char> frame;
    switch (*peek) {
      case 'n':
      case 't':
      case 'f': c.literal(); break;
      case '"':
        c.eat();
        skip_string(c);
        break;
      case '[':
      case '{':
        // The container around this one goes onto the stack, and the new one becomes the
        // innermost.
        if (enclosing) open += *enclosing;
        enclosing.reset();
        c.eat();
        frame = *peek;
        break;
      default:
        if (*peek != '-' && !is_digit(*peek)) throw c.peek_error(kExpectedValue);
        skip_number(c);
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
    // Straight after an opener accept_comma is false, so only an immediate close is taken; after
    // "[," the comma is then refused as a value.
    for (;;) {
      const auto next = c.whitespace();
      if (next && *next == ',' && accept_comma) {
        c.eat();
        break;
      }
      const bool closes = next && ((*next == ']' && current == '[') || (*next == '}' && current == '{'));
      if (!closes) {
        if (!next) throw c.peek_error(eof_inside(current));
        if (accept_comma) throw c.peek_error(expected_comma_or_end(current));
        break;
      }
      c.eat();
      // Closing the outermost container ends the value: in "[[1],2]" the first ']' pops the outer
      // '[' and then waits for ',' or ']'.
      if (open.empty()) return;
      current = open.back();
      open.pop_back();
      accept_comma = true;
    }
    if (current == '{') {
      const auto quote = c.whitespace();
      if (!quote) throw c.peek_error(kEofInObject);
      if (*quote != '"') throw c.peek_error(kKeyMustBeString);
      c.eat();
      skip_string(c);
      c.colon();
    }
    enclosing = current;
  }
}

}  // namespace kestrova::receiver::json_record
