// SHA-256 over a byte view, at once or in parts: through OpenSSL's digest interface on Linux, through
// the system's Cryptography API: Next Generation (bcrypt) on Windows, which has no OpenSSL here.
#include "zk/base/sha256.h"

#include <limits>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <openssl/evp.h>
#include <openssl/sha.h>
#endif

#include "zk/base/crash.h"

namespace zk::base {

#if defined(_WIN32)

// A hash object of the system's SHA-256 provider. None of these calls fails except when memory runs
// out, which ends the program like any other allocation failure.
struct Sha256State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

// The provider is opened once, on first use, and kept for the program's life (it holds no secret).
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ZK_CHECK(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)),
             "The SHA-256 provider could not be opened.");
    return handle;
  }();
  return provider;
}

void hash_update(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> bytes) {
  // BCryptHashData takes at most 4 GiB less one byte a call.
  while (!bytes.empty()) {
    const std::size_t part = std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
    ZK_CHECK(
        BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(part), 0)),
        "The SHA-256 digest failed.");
    bytes = bytes.subspan(part);
  }
}

}  // namespace

Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

Sha256::Sha256() : state_(new Sha256State) {
  ZK_CHECK(BCRYPT_SUCCESS(BCryptCreateHash(sha256_provider(), &state_->hash, nullptr, 0, nullptr, 0, 0)),
           "The SHA-256 digest could not start.");
}

Sha256::~Sha256() {
  BCryptDestroyHash(state_->hash);
  delete state_;
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  ZK_CHECK(!finished_, "A finished SHA-256 digest takes no more bytes.");
  if (bytes.empty()) return;
  hash_update(state_->hash, bytes);
}

Digest Sha256::finish() {
  ZK_CHECK(!finished_, "A SHA-256 digest is finished only once.");
  finished_ = true;
  Digest digest{};
  ZK_CHECK(
      BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)),
      "The SHA-256 digest could not finish.");
  return digest;
}

#else

// OpenSSL's digest context.
struct Sha256State {
  EVP_MD_CTX* context = nullptr;
};

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

Sha256::Sha256() : state_(new Sha256State{EVP_MD_CTX_new()}) {
  // Neither call fails except when memory runs out, which ends the program like any other
  // allocation failure.
  ZK_CHECK(state_->context != nullptr, "The SHA-256 context could not be allocated.");
  ZK_CHECK(EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1,
           "The SHA-256 digest could not start.");
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(state_->context);
  delete state_;
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  ZK_CHECK(!finished_, "A finished SHA-256 digest takes no more bytes.");
  if (bytes.empty()) return;
  ZK_CHECK(EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) == 1, "The SHA-256 digest failed.");
}

Digest Sha256::finish() {
  ZK_CHECK(!finished_, "A SHA-256 digest is finished only once.");
  finished_ = true;
  Digest digest{};
  unsigned int length = 0;
  ZK_CHECK(EVP_DigestFinal_ex(state_->context, digest.data(), &length) == 1 && length == digest.size(),
           "The SHA-256 digest could not finish.");
  return digest;
}

#endif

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
