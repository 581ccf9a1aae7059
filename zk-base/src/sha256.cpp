// SHA-256 over a byte view, at once or in parts, through OpenSSL's digest interface.
#include "zk/base/sha256.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "zk/base/crash.h"

namespace zk::base {

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // Neither call fails except when memory runs out, which ends the program like any other
  // allocation failure.
  ZK_CHECK(context_ != nullptr, "The SHA-256 context could not be allocated.");
  ZK_CHECK(EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1, "The SHA-256 digest could not start.");
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(context_);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  ZK_CHECK(!finished_, "A finished SHA-256 digest takes no more bytes.");
  if (bytes.empty()) return;
  ZK_CHECK(EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1, "The SHA-256 digest failed.");
}

Digest Sha256::finish() {
  ZK_CHECK(!finished_, "A SHA-256 digest is finished only once.");
  finished_ = true;
  Digest digest{};
  unsigned int length = 0;
  ZK_CHECK(EVP_DigestFinal_ex(context_, digest.data(), &length) == 1 && length == digest.size(),
           "The SHA-256 digest could not finish.");
  return digest;
}

std::string lower_hex_digest(std::span<const std::uint8_t, 32> digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

}  // namespace zk::base
