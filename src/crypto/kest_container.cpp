/*
 * Opens mark files. decrypt_bytes returns plain UTF-8 input unchanged. For input that starts with
 * KEST it reads the version byte and, from version 2 on, checks an HMAC-SHA256 tag over the
 * ciphertext. It then decrypts with AES-256-CBC using the IV at bytes 5 to 20 and requires UTF-8
 * text. Every outcome is a MarkFileText holding either the text or one error message.
 */
#include "crypto/kest_container.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "text/utf8.h"

namespace kestrova::crypto {
namespace {

constexpr std::string_view kMagic = "KEST";
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kIvAt = 5;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kTagAt = kIvAt + kIvSize;  // 21: also where a version-1 ciphertext starts
constexpr std::size_t kTagSize = 32;
constexpr std::size_t kTaggedHeader = kTagAt + kTagSize;  // 53
constexpr std::size_t kBlock = 16;
constexpr std::size_t kPiece = 1024 * 1024;  // a whole number of blocks

MarkFileText fail(std::string error) { return {std::nullopt, std::move(error)}; }

MarkFileText utf8_text(std::string_view bytes) {
  // The message names the first bad sequence; e.g. a leading 0xFF gives "invalid utf-8 sequence of
  // 1 bytes from index 0".
  if (const auto error = find_utf8_error(bytes)) return fail("UTF-8 解码失败: " + describe_utf8_error(*error));
  return {std::string(bytes), {}};
}

std::span<const unsigned char> as_bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Returns nothing if any OpenSSL step fails or the length is not 32, and decrypt_bytes treats that
// the same as a mismatched tag.
std::optional<std::array<unsigned char, kTagSize>> hmac_sha256(std::string_view data, const MarkFileKey& key) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
  if (!mac) return std::nullopt;
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free);
  if (!ctx) return std::nullopt;
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  std::array<unsigned char, kTagSize> tag{};
  std::size_t length = 0;
  const auto bytes = as_bytes(data);
  if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_MAC_final(ctx.get(), tag.data(), &length, tag.size()) != 1 || length != tag.size()) {
    return std::nullopt;
  }
  return tag;
}

MarkFileText open_ciphertext(std::string_view data, std::size_t ciphertext_at, const MarkFileKey& key) {
  // The IV sits at bytes 5 to 20 in every version; callers have checked that data is longer than
  // ciphertext_at, so this slice is in range.
  const auto iv = as_bytes(data).subspan(kIvAt).first<kIvSize>();
  const auto plain = aes_decrypt(data.substr(ciphertext_at), iv, key);
  if (!plain) return fail("AES 解密失败: Unpad Error");
  return utf8_text(*plain);
}

}  // namespace

std::optional<std::string> aes_decrypt(std::string_view ciphertext, std::span<const unsigned char, 16> iv,
                                       const MarkFileKey& key) {
  // CBC needs whole blocks; e.g. a 22-byte v1 file leaves one byte of ciphertext and fails here.
  if (ciphertext.empty() || ciphertext.size() % kBlock != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr) != 1) {
    return std::nullopt;
  }
  // The padding is checked here rather than by OpenSSL so that every way it
  // can be wrong ends in the same answer.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string plain(ciphertext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  const auto in = as_bytes(ciphertext);
  // OpenSSL counts in int; pieces of a fixed size keep every length in range.
  std::size_t done = 0;
  while (done < in.size()) {
    // e.g. 3 MiB + 16 bytes is read as three 1 MiB pieces and then one 16-byte piece; every piece
    // must come back at its full length.
    const std::size_t piece = std::min(in.size() - done, kPiece);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), out + done, &written, in.data() + done, static_cast<int>(piece)) != 1 ||
        written < 0 || static_cast<std::size_t>(written) != piece) {
      return std::nullopt;
    }
    done += piece;
  }
  int tail = 0;
  // With padding off and whole blocks in, nothing is held back, so tail must be 0.
  if (EVP_DecryptFinal_ex(ctx.get(), out + done, &tail) != 1 || tail != 0) return std::nullopt;
  const auto pad = static_cast<unsigned char>(plain.back());
  // plain is non-empty here, so back() is valid; a pad value of 0 or above 16 is malformed.
  if (pad < 1 || pad > kBlock) return std::nullopt;
  // Each of the last pad bytes must equal pad; e.g. 3 needs the last three bytes to be 3, and 16
  // removes a whole block.
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != pad) return std::nullopt;
  }
  plain.resize(plain.size() - pad);
  return plain;
}

MarkFileText decrypt_bytes(std::string_view data, const MarkFileKey& key) {
  const std::size_t n = data.size();
  if (n == 0) return fail("文件为空（0 字节）");
  // Anything that does not start with exactly the bytes KEST, including shorter input or
  // lower-case kest, is read as plain text.
  if (n < kMagic.size() || data.substr(0, kMagic.size()) != kMagic) return utf8_text(data);
  if (n == kMagic.size()) return fail("文件头不完整");

  const auto version = static_cast<unsigned char>(data[kVersionAt]);
  switch (version) {
    case 2:
    case 3:
    case 4: {
      // At 53 bytes there is only a header; at least one byte of ciphertext must follow before the
      // tag is checked.
      if (n <= kTaggedHeader) return fail("v2/v3 文件数据不完整");
      // The tag covers only the bytes after the header, not the magic, version or IV, so versions
      // 2 to 4 open alike.
      const auto tag = hmac_sha256(data.substr(kTaggedHeader), key);
      const auto stored = as_bytes(data).subspan(kTagAt, kTagSize);
      // CRYPTO_memcmp takes the same time wherever the bytes differ, and the tag is checked before
      // anything is decrypted.
      if (!tag || CRYPTO_memcmp(tag->data(), stored.data(), kTagSize) != 0) {
        return fail("文件完整性校验失败（HMAC 不匹配），文件可能已损坏或被篡改");
      }
      return open_ciphertext(data, kTaggedHeader, key);
    }
    case 1:
      if (n <= kTagAt) return fail("v1 文件数据不完整");
      return open_ciphertext(data, kTagAt, key);
    default:
      return fail("不支持的版本: " + std::to_string(version) + "（当前支持 v1/v2/v3/v4）");
  }
}

}  // namespace kestrova::crypto
