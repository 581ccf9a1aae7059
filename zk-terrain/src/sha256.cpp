// One-shot SHA-256 over a byte view.
#include "sha256.h"

#include <openssl/sha.h>

namespace zk::terrain {

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

}  // namespace zk::terrain
