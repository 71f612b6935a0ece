#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova::crypto {

/// The key the phone app seals its mark files with: 32 printable ASCII bytes,
/// used unchanged as the AES-256 key and as the HMAC-SHA256 key.
using MarkFileKey = std::array<unsigned char, 32>;

/// The text of a mark file, or the one error text that says why there is none.
struct MarkFileText {
  std::optional<std::string> text;
  std::string error;
};

/// Reads a whole mark file: a plain UTF-8 text passes through unchanged; a
/// "KEST" container (versions 1 to 4) is checked and opened with `key`.
/// Containers from version 2 on carry a tag over the ciphertext that must
/// match before anything is decrypted.
MarkFileText decrypt_bytes(std::string_view data, const MarkFileKey& key);

/// AES-256-CBC with `key` and `iv`, then removal of the PKCS#7 padding.
/// Nothing when the length is not a positive multiple of the block size or
/// the padding is malformed; callers do not tell these apart.
std::optional<std::string> aes_decrypt(std::string_view ciphertext, std::span<const unsigned char, 16> iv,
                                       const MarkFileKey& key);

}  // namespace kestrova::crypto
