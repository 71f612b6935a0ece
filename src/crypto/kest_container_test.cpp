/*
 * Tests decrypt_bytes and aes_decrypt. Fixture containers are made once per suite by running the
 * script given by the build with a temporary folder and the test key. A table test then checks
 * plain text, header lengths, each version, tampering and padding against the exact text or error
 * expected. Another test seals data with OpenSSL and checks decryption across 1 MiB pieces.
 */
#include "crypto/kest_container.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

// The script that makes the fixtures; the build names it in a file of its own.
extern const char kestrova_make_containers_script[];

namespace kestrova::crypto {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTestKeyText = "KestrovaTestKey-0123456789abcdef";

// Copies the text into a zero-filled key; the text must be at most 32 bytes, and shorter text
// leaves zeros at the end.
MarkFileKey key_of(std::string_view text) {
  MarkFileKey key{};
  std::copy(text.begin(), text.end(), key.begin());
  return key;
}

const std::string kText = R"({"dots":[{"type":"进球","time":1200}]})";
const std::string kHmacMismatch = "文件完整性校验失败（HMAC 不匹配），文件可能已损坏或被篡改";
const std::string kUnpad = "AES 解密失败: Unpad Error";

class KestContainer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("kestrova-containers-" + std::to_string(::getpid()));
    // The script path and both arguments go to the shell in single quotes, and a nonzero exit
    // fails the suite setup.
    const std::string command = std::string("bash '") + kestrova_make_containers_script + "' '" + dir_.string() + "' '" +
                                std::string(kTestKeyText) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Reads a fixture whole, as bytes; a missing file is reported, an empty string comes back, and
  // the test goes on.
  static std::string fixture(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Returns a copy with one byte replaced; at() throws if the index is out of range.
  static std::string with_byte(std::string data, std::size_t at, char value) {
    data.at(at) = value;
    return data;
  }
  // Magic and version byte, then filler up to total bytes; e.g. header(4, 54) gives the 53-byte
  // tagged header plus one byte of ciphertext, enough to reach the tag check.
  static std::string header(char version, std::size_t total) {
    std::string data = std::string("KEST") + version;
    data.resize(total, '\x5a');
    return data;
  }

  // inline static, so the suite setup and every test share one folder path.
  static inline fs::path dir_;
};

TEST_F(KestContainer, ReadsPlainTextAndSealedContainers) {
  struct Case {
    std::string name;
    std::string input;
    std::optional<std::string> text;  // nothing: `error` is expected
    std::string error;
  };
  // Versions 3 and 4 reuse these bytes with only the version byte changed, and they still open
  // because the tag leaves the version out.
  const std::string v2 = fixture("v2.kest");
  // The 36-byte v1 case has 15 bytes of ciphertext, one short of a block, so it fails like the
  // 22-byte case.
  const std::vector<Case> cases{
      {"empty", "", {}, "文件为空（0 字节）"},
      {"three plain bytes", "abc", "abc", ""},
      {"lower-case magic is plain", "kest{}", "kest{}", ""},
      {"byte-order mark stays", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}", ""},
      {"plain 0xFF", "\xFF{}", {}, "UTF-8 解码失败: invalid utf-8 sequence of 1 bytes from index 0"},
      {"plain ends inside a character", "ab\xE8\xBF", {}, "UTF-8 解码失败: incomplete utf-8 byte sequence from index 2"},
      {"magic alone", "KEST", {}, "文件头不完整"},
      {"version 1 without data", "KEST\x01", {}, "v1 文件数据不完整"},
      {"version 1 at 21 bytes", header(1, 21), {}, "v1 文件数据不完整"},
      {"version 1 at 22 bytes", header(1, 22), {}, kUnpad},
      {"version 1 at 36 bytes", header(1, 36), {}, kUnpad},
      {"version 0", std::string("KEST\0", 5), {}, "不支持的版本: 0（当前支持 v1/v2/v3/v4）"},
      {"version 5", header(5, 100), {}, "不支持的版本: 5（当前支持 v1/v2/v3/v4）"},
      {"version 4 at 53 bytes", header(4, 53), {}, "v2/v3 文件数据不完整"},
      {"version 4 at 54 bytes checks the tag", header(4, 54), {}, kHmacMismatch},
      {"version 1", fixture("v1.kest"), kText, ""},
      {"version 2", v2, kText, ""},
      {"version 3", with_byte(v2, 4, 3), kText, ""},
      {"version 4", with_byte(v2, 4, 4), kText, ""},
      // The tag leaves the IV out: a changed IV passes and garbles the first block only.
      {"IV outside the tag", with_byte(v2, 5, 1), std::string("z").append(kText, 1), ""},
      {"changed ciphertext", with_byte(v2, 60, static_cast<char>(v2.at(60) ^ 1)), {}, kHmacMismatch},
      {"changed tag", with_byte(v2, 30, static_cast<char>(v2.at(30) ^ 1)), {}, kHmacMismatch},
      {"a whole block of padding", fixture("v2-block.kest"), "exactly16bytes!!", ""},
      {"ciphertext not in whole blocks", fixture("v2-ragged.kest"), {}, kUnpad},
      {"inconsistent padding", fixture("v2-badpad.kest"), {}, kUnpad},
      {"padding longer than a block", fixture("v2-bigpad.kest"), {}, kUnpad},
      {"plaintext not UTF-8", fixture("v2-latin1.kest"), {}, "UTF-8 解码失败: invalid utf-8 sequence of 1 bytes from index 3"},
  };
  const MarkFileKey key = key_of(kTestKeyText);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MarkFileText got = decrypt_bytes(c.input, key);
    // Comparing with an empty optional also checks that a failure returns no text; got.error is
    // printed to explain a mismatch.
    EXPECT_EQ(got.text, c.text) << got.error;
    EXPECT_EQ(got.error, c.error);
  }
}

// A different 32-byte key fails at the tag, before any decryption.
TEST_F(KestContainer, AnotherKeyFailsTheTag) {
  const MarkFileKey other = key_of("AnotherKeyAnotherKeyAnotherKey!!");
  EXPECT_EQ(decrypt_bytes(fixture("v2.kest"), other).error, kHmacMismatch);
}

/// AES-256-CBC with PKCS#7 padding, as the phone app seals.
std::string seal(const std::string& plain, const MarkFileKey& key, const std::array<unsigned char, 16>& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
  // failed step is recorded and the output is still returned.
  EXPECT_EQ(EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr), 1);
  // Room for one extra block, the most that PKCS#7 padding adds.
  std::string out(plain.size() + 16, '\0');
  int written = 0;
  int tail = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                              reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())),
            1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail), 1);
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

TEST(AesDecrypt, OpensCiphertextsLongerThanOnePieceAcrossTheirSeams) {
  const MarkFileKey key = key_of(kTestKeyText);
  const std::array<unsigned char, 16> iv{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // 0 bytes gives a padding block alone; 1 MiB - 1 pads to a ciphertext of exactly one piece; 3
  // MiB + 5 spans four pieces, the last of them 16 bytes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1024 * 1024 - 1}, std::size_t{3 * 1024 * 1024 + 5}}) {
    std::string plain(size, '\0');
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 23);
    const auto opened = aes_decrypt(seal(plain, key, iv), iv, key);
    ASSERT_TRUE(opened) << size;
    // EXPECT_TRUE on == avoids printing megabytes of text when the values differ.
    EXPECT_TRUE(*opened == plain) << size;
  }
}

}  // namespace
}  // namespace kestrova::crypto
