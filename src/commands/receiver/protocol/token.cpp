/*
 * Compares tokens in constant time with OpenSSL and reads the token header, refusing control bytes
 * and non-ASCII bytes first.
 */
#include "commands/receiver/protocol/token.h"

#include <openssl/crypto.h>

namespace kestrova::receiver {

bool same_token(std::string_view presented, std::string_view token) {
  // A length mismatch returns at once, so only equal-length contents go through the constant-time
  // comparison.
  if (presented.empty() || presented.size() != token.size()) return false;
  return CRYPTO_memcmp(presented.data(), token.data(), token.size()) == 0;
}

bool check_token(const HeaderList& headers, std::string_view token) {
  const std::string* value = headers.first("x-kest-token");
  if (!value) return false;
  for (const char c : *value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return same_token(*value, token);
}

}  // namespace kestrova::receiver
