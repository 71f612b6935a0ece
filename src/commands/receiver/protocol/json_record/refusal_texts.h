#pragma once
// Every text of a refused JSON body, in one place: the phone app knows these
// messages word for word, so they are compared here with what it expects,
// not spread over the code that detects them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::receiver::json_record {

// ---- syntax faults (400): the JSON reader's own texts --------------------

inline constexpr std::string_view kEofInList = "EOF while parsing a list";
inline constexpr std::string_view kEofInObject = "EOF while parsing an object";
inline constexpr std::string_view kEofInString = "EOF while parsing a string";
inline constexpr std::string_view kEofInValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedCommaOrListEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedCommaOrObjectEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";

/// The body ends inside an array (`open` is '[') or an object ('{').
constexpr std::string_view eof_inside(char open) { return open == '[' ? kEofInList : kEofInObject; }
/// Neither a comma nor the end of the array or object that `open` began.
constexpr std::string_view expected_comma_or_end(char open) {
  return open == '[' ? kExpectedCommaOrListEnd : kExpectedCommaOrObjectEnd;
}

// ---- data faults (422) ----------------------------------------------------

std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string invalid_type(std::string_view found, std::string_view wanted);
/// The right kind of value but outside what is wanted (a negative size).
std::string invalid_value(std::string_view found, std::string_view wanted);
/// An array form with fewer elements than the record has fields.
std::string invalid_length(std::size_t count, std::string_view wanted);

// What was found, in a data fault.
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
std::string found_boolean(bool value);
std::string found_integer(std::uint64_t value);
std::string found_integer(std::int64_t value);
/// In the shortest decimal form that reads back as the same double.
std::string found_float(double value);
/// The text in double quotes, quotes, backslashes and control characters escaped.
std::string found_string(std::string_view text);

// What was wanted, in a data fault.
inline constexpr std::string_view kWantedText = "a string";
inline constexpr std::string_view kWantedU64 = "u64";
inline constexpr std::string_view kWantedSequence = "a sequence";
/// A record given as neither object nor array.
std::string wanted_struct(std::string_view record);
/// A record in array form: "struct ManifestFile with 6 elements".
std::string wanted_struct_elements(std::string_view record, std::size_t fields);

// ---- the detail after the fixed sentence ------------------------------------

/// "files[1]: missing field `sha256` at line 1 column 80"; an empty path is
/// left out together with its ": ".
std::string refusal_detail(std::string_view path, std::string_view message, std::size_t line, std::size_t column);

}  // namespace kestrova::receiver::json_record
