// The cryptographic random source over the system's OpenSSL and the constant-time comparison.
#include "zk/base/secure_random.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <string>

namespace zk::base {

std::expected<void, TextError> secure_random_bytes(MutableBytes out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, INT_MAX);
    if (RAND_bytes(out.data() + done, static_cast<int>(chunk)) != 1) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
      char reason[256] = {};
      ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
      return std::unexpected(TextError(std::string("the cryptographic random source failed: ") + reason));
    }
    done += chunk;
  }
  return {};
}

bool constant_time_equal(Bytes a, Bytes b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zk::base
