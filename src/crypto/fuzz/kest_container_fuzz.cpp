// Fuzz target for the mark-file reader with a fixed key. Half the inputs are
// read as they are, the other half are sealed here first (with OpenSSL, the
// way the phone app seals them) and must open to exactly what went in; a
// sealed container with a tag must refuse any flipped byte after its header.

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/kest_container.h"
#include "text/utf8.h"

namespace {

using kestrova::crypto::MarkFileKey;

constexpr std::string_view kKeyText = "fuzzing-key-0123456789ABCDEFGHIJ";
constexpr std::size_t kTaggedHeader = 53;  // magic, version, IV, tag

MarkFileKey fuzz_key() {
  MarkFileKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(kKeyText[i]);
  return key;
}

bool valid_utf8(std::string_view s) { return !kestrova::find_utf8_error(s); }

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string encrypt(std::string_view plain, const unsigned char* iv, const MarkFileKey& key) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string out(plain.size() + 16, '\0');
  int written = 0;
  int tail = 0;
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv, nullptr) != 1 ||
      EVP_EncryptUpdate(ctx.get(), to, &written, bytes(plain), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), to + written, &tail) != 1) {
    __builtin_trap();
  }
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

std::string hmac_sha256(std::string_view data, const MarkFileKey& key) {
  std::string tag(32, '\0');
  std::size_t length = 0;
  if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), bytes(data), data.size(),
                 reinterpret_cast<unsigned char*>(tag.data()), tag.size(), &length) ||
      length != tag.size()) {
    __builtin_trap();
  }
  return tag;
}

/// magic, version, IV, the tag from version 2 on, ciphertext.
std::string seal(std::string_view plain, unsigned version, const std::array<unsigned char, 16>& iv,
                 const MarkFileKey& key) {
  const std::string ciphertext = encrypt(plain, iv.data(), key);
  std::string out = "KEST";
  out += static_cast<char>(version);
  out.append(reinterpret_cast<const char*>(iv.data()), iv.size());
  if (version >= 2) out += hmac_sha256(ciphertext, key);
  return out + ciphertext;
}

void check_answer(const kestrova::crypto::MarkFileText& answer) {
  if (answer.text.has_value() == !answer.error.empty()) __builtin_trap();  // one or the other
  if (answer.text && !valid_utf8(*answer.text)) __builtin_trap();
  if (!valid_utf8(answer.error)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MarkFileKey key = fuzz_key();
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (data[0] % 2 == 0) {
    const auto answer = kestrova::crypto::decrypt_bytes(rest, key);
    check_answer(answer);
    if (!rest.empty() && !rest.starts_with("KEST") && valid_utf8(rest) && answer.text != rest) {
      __builtin_trap();  // plain text passes through unchanged
    }
    return 0;
  }

  // Round trip: version, IV and flip position first, the plain text after.
  if (rest.size() < 1 + 16 + 2) return 0;
  const unsigned version = 1 + static_cast<unsigned char>(rest[0]) % 4;
  std::array<unsigned char, 16> iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<unsigned char>(rest[1 + i]);
  const std::size_t flip_at = static_cast<unsigned char>(rest[17]) | static_cast<unsigned char>(rest[18]) << 8;
  const std::string_view plain = rest.substr(19);

  std::string sealed = seal(plain, version, iv, key);
  const auto opened = kestrova::crypto::decrypt_bytes(sealed, key);
  check_answer(opened);
  if (valid_utf8(plain) ? opened.text != plain : opened.text.has_value()) __builtin_trap();

  if (version >= 2) {
    sealed[kTaggedHeader + flip_at % (sealed.size() - kTaggedHeader)] ^= 0x01;
    const auto tampered = kestrova::crypto::decrypt_bytes(sealed, key);
    check_answer(tampered);
    if (tampered.text) __builtin_trap();
  }
  return 0;
}
