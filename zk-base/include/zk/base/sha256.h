// SHA-256 digests for checksums and identities, through OpenSSL on Linux and the system's CNG on
// Windows (either kept private to this library): a one-shot
// digest of one byte view, and an incremental digest that takes a message in parts where it lies, so
// that large inputs are never gathered into one buffer first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zk::base {

// The digest library's own state, opaque here.
struct Sha256State;

using Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] Digest sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string lower_hex_digest(std::span<const std::uint8_t, 32> digest);

// One SHA-256 message fed in parts: the digest equals that of the parts laid end to end. A context
// that has been finished must not be updated again.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  [[nodiscard]] Digest finish();

 private:
  Sha256State* state_;
  bool finished_ = false;
};

}  // namespace zk::base
