// The cryptographic random source and the constant-time comparison: over OpenSSL on Linux, over the
// system's CNG random source on Windows (which has no OpenSSL here).
#include "zk/base/secure_random.h"

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace zk::base {

#if defined(_WIN32)

std::expected<void, TextError> secure_random_bytes(MutableBytes out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, ULONG_MAX);
    const NTSTATUS status = BCryptGenRandom(nullptr, out.data() + done, static_cast<ULONG>(chunk),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
      char reason[32] = {};
      std::snprintf(reason, sizeof reason, "status 0x%08lX", static_cast<unsigned long>(status));
      return std::unexpected(TextError(std::string("the cryptographic random source failed: ") + reason));
    }
    done += chunk;
  }
  return {};
}

bool constant_time_equal(Bytes a, Bytes b) noexcept {
  if (a.size() != b.size()) return false;
  // Every byte is looked at whatever the earlier ones held; the volatile keeps the compiler from
  // stopping at the first difference.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

#else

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

#endif

}  // namespace zk::base
