// SipHash-1-3 under a key against reference values computed independently, and the streaming form
// against the one-shot hash.
#include "zk/base/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk::base {
namespace {

// The key bytes 0, 1, ..., 15, read as two little-endian words.
constexpr SipKey kCountingKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

// Byte i holds i modulo 256, so a message of any length is reproducible from its length alone.
std::vector<std::uint8_t> counting_bytes(std::size_t length) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  return bytes;
}

TEST(SipHash13, KeyedHashMatchesReferenceValues) {
  struct Vector {
    std::size_t length;
    std::uint64_t hash;
  };
  // The lengths sit around the eight-byte word: 0, 8 and 16 leave no tail, 1 leaves one byte, and
  // 7, 15 and 63 leave the longest tail of seven.
  const Vector vectors[] = {
      {0, 0xabac0158050fc4dcULL},  {1, 0xc9f49bf37d57ca93ULL},  {7, 0xd3927d989bb11140ULL},
      {8, 0x369095118d299a8eULL},  {15, 0xd320d86d2a519956ULL}, {16, 0xcc4fdd1a7d908b66ULL},
      {63, 0x9d199062b7bbb3a8ULL},
  };
  for (const Vector& v : vectors) {
    const std::vector<std::uint8_t> message = counting_bytes(v.length);
    EXPECT_EQ(siphash13(kCountingKey, message), v.hash) << "length " << v.length;
  }
}

TEST(SipHash13, ZeroKeyIsTheDefaultState) {
  EXPECT_EQ(siphash13(SipKey{}, {}), 0xd1fba762150c532cULL);
  const SipState zero = SipState::of_key(SipKey{});
  const SipState fresh;
  EXPECT_EQ(zero.v0, fresh.v0);
  EXPECT_EQ(zero.v3, fresh.v3);
  // The key must change the hash even when there is no message byte to mix in.
  EXPECT_NE(siphash13(kCountingKey, {}), siphash13(SipKey{}, {}));
}

TEST(SipHash13, StreamedWordsGiveTheOneShotHash) {
  // 19 bytes make two whole words and a tail of three bytes, so both the compressing and the
  // finishing step have work to do.
  const std::vector<std::uint8_t> message = counting_bytes(19);
  SipState state = SipState::of_key(kCountingKey);
  // Joins two 32-bit halves, the low one first. At offset 0 the counting bytes give
  // 0x0706050403020100.
  const auto word_at = [&](std::size_t offset) {
    return std::uint64_t{read_u32_le(message, offset)} | std::uint64_t{read_u32_le(message, offset + 4)}
                                                             << 32;
  };
  sip_compress(state, word_at(0));
  sip_compress(state, word_at(8));
  // Bytes 16 to 18 in little-endian order, here 0x121110. The message length is not packed into
  // this word; sip_finish receives it as its own argument.
  const std::uint64_t tail = message[16] | std::uint64_t{message[17]} << 8 | std::uint64_t{message[18]} << 16;
  EXPECT_EQ(sip_finish(state, tail, message.size()), siphash13(kCountingKey, message));
}

}  // namespace
}  // namespace zk::base
