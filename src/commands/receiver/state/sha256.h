#pragma once
#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace kestrova::receiver {

/// A running SHA-256 that can be copied, so a state can be kept while a copy
/// takes bytes that may still be thrown away.
class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256& other);
  Sha256& operator=(const Sha256& other);
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;
  ~Sha256() = default;

  void update(const char* data, std::size_t size);
  /// The digest of everything fed so far as 64 lower-case hexadecimal
  /// characters; the state itself goes on unchanged.
  std::string hex_digest() const;

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

}  // namespace kestrova::receiver
