// The release signature: an Ed25519 signature of the checksum file's bytes, checked against the
// public key the user's settings hold. No key is built into the program, so a release host that
// is taken over cannot also supply the key that vouches for its files.
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "zk/update_net/release.h"

namespace zk::update_net {
namespace {

constexpr std::size_t kPublicKeyBytes = 32;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::array<std::uint8_t, kPublicKeyBytes>> decode_key(std::string_view text) {
  if (text.size() != 2 * kPublicKeyBytes) return std::nullopt;
  std::array<std::uint8_t, kPublicKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

}  // namespace

std::expected<void, base::TextError> verify_release_signature(base::Bytes checksum_file,
                                                              base::Bytes signature,
                                                              std::string_view signing_key) {
  if (signing_key.empty()) return std::unexpected(base::TextError(kNoSigningKey));
  const auto raw = decode_key(signing_key);
  if (!raw) return std::unexpected(base::TextError(kBadSigningKey));
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
  if (!key) return std::unexpected(base::TextError(kBadSigningKey));
  if (signature.size() != kReleaseSignatureBytes) return std::unexpected(base::TextError(kBadSignature));
  const std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(context.get(), signature.data(), signature.size(), checksum_file.data(),
                       checksum_file.size()) != 1) {
    return std::unexpected(base::TextError(kBadSignature));
  }
  return {};
}

}  // namespace zk::update_net
