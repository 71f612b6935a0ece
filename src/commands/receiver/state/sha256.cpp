/*
 * Wraps an OpenSSL digest context in a copyable class: copying duplicates the running context, and
 * the digest is read from a finalized copy, so hashing can go on.
 */
#include "commands/receiver/state/sha256.h"

#include <openssl/evp.h>

#include <cstdint>
#include <new>
#include <span>

#include "text/hex.h"

namespace kestrova::receiver {
namespace {

const EVP_MD* sha256_method() {
  // Fetched once: an implicit fetch on every new state costs a provider lookup.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), sha256_method(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::Sha256(const Sha256& other) : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_MD_CTX_copy_ex(ctx_.get(), other.ctx_.get()) != 1) throw std::bad_alloc();
}

Sha256& Sha256::operator=(const Sha256& other) {
  // Builds the copy first and then move-assigns it, so a failed copy throws before *this is
  // touched.
  if (this != &other) *this = Sha256(other);
  return *this;
}

void Sha256::update(const char* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(ctx_.get(), data, size);
}

std::string Sha256::hex_digest() const {
  // Finalizing consumes a context, so the copy is finalized and the original keeps taking bytes.
  Sha256 copy(*this);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(copy.ctx_.get(), digest, &length);
  return hex_lower(std::span<const std::uint8_t>(digest, length));
}

}  // namespace kestrova::receiver
