// SipHash-1-3: one compression round per message word and three finishing rounds, under a 128-bit
// key. The widget ids use it with the all-zero key; a keyed use draws its key from the secure random
// source. The streaming form (a state, words fed in order, a finish with the tail and the length)
// lets a caller feed its values without building one byte string.
#pragma once

#include <bit>
#include <cstdint>

#include "zk/base/bytes.h"

namespace zk::base {

// The two 64-bit halves of the key, each read little-endian from the key's 16 bytes.
struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  friend bool operator==(const SipKey&, const SipKey&) = default;
};

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  // The starting state of a key (the default state is the zero key's).
  [[nodiscard]] static constexpr SipState of_key(SipKey key) noexcept {
    SipState s;
    s.v0 ^= key.k0;
    s.v1 ^= key.k1;
    s.v2 ^= key.k0;
    s.v3 ^= key.k1;
    return s;
  }
};

constexpr void sip_round(SipState& s) noexcept {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

// Feeds one little-endian message word.
constexpr void sip_compress(SipState& s, std::uint64_t word) noexcept {
  s.v3 ^= word;
  sip_round(s);
  s.v0 ^= word;
}

// The hash of the words fed so far, the `tail` bytes (fewer than eight, little-endian) and the
// message's whole length in bytes.
[[nodiscard]] constexpr std::uint64_t sip_finish(SipState s, std::uint64_t tail,
                                                 std::uint64_t length) noexcept {
  sip_compress(s, tail | (length & 0xFF) << 56);
  s.v2 ^= 0xFF;
  sip_round(s);
  sip_round(s);
  sip_round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The SipHash-1-3 of `data` under `key`.
[[nodiscard]] std::uint64_t siphash13(SipKey key, Bytes data) noexcept;

}  // namespace zk::base
