// SHA-256 over a stream of pieces, on OpenSSL: its assembly (SHA extensions where the CPU has
// them) keeps up with a loopback TLS download, where portable C code would slow it down.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace library {

class Sha256 {
 public:
  // None when OpenSSL cannot give a context.
  static std::optional<Sha256> create();

  void update(std::string_view piece);
  // 64 lower-case hexadecimal digits. Ends the computation.
  std::string hex_digest();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  explicit Sha256(std::unique_ptr<evp_md_ctx_st, ContextDeleter> context) : context_(std::move(context)) {}

  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

}  // namespace library
