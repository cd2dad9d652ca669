/*
 * Wraps an OpenSSL digest context set up for SHA-256. The context is freed by ContextDeleter, and
 * create yields none when it cannot be made or initialised. update feeds pieces in order, and
 * hex_digest finalises and spells out each byte.
 */
#include "library/install/sha256.hpp"

#include <openssl/evp.h>

namespace library {

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

std::optional<Sha256> Sha256::create() {
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  return Sha256(std::move(context));
}

void Sha256::update(std::string_view piece) { EVP_DigestUpdate(context_.get(), piece.data(), piece.size()); }

std::string Sha256::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_.get(), digest, &length);
  constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0xa5 becomes "a5".
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace library
