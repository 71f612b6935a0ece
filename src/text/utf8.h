#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// Where a byte sequence stops being UTF-8. The rules are the strict ones
/// (no overlong forms, no surrogates, nothing above U+10FFFF), and the
/// length of a bad sequence is counted the way the texts below report it.
struct Utf8Error {
  std::size_t valid_up_to;                ///< bytes before the bad sequence
  std::optional<std::size_t> error_len;   ///< 1 to 3; nothing when the input ends inside a character
};

/// The first error in `bytes`, or nothing when all of it is UTF-8.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);

/// Whether all of `bytes` is UTF-8.
inline bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes).has_value(); }

/// "invalid utf-8 sequence of N bytes from index I" or
/// "incomplete utf-8 byte sequence from index I".
std::string describe_utf8_error(const Utf8Error& error);

/// `bytes` with every bad sequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace kestrova
