// The incremental SHA-256 against the one-shot digest and the standard test vector.
#include "zk/base/sha256.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "text_bytes.h"

namespace zk::base {
namespace {

using test_support::bytes_of;

TEST(Sha256Incremental, PartsGiveTheDigestOfTheWhole) {
  // FIPS 180-4's two-block example.
  constexpr std::string_view kMessage = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const Digest expected = {0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26,
                           0x93, 0x0c, 0x3e, 0x60, 0x39, 0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff,
                           0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1};
  EXPECT_EQ(sha256(bytes_of(kMessage)), expected);
  // Splits inside a block, on a block boundary and with empty parts.
  for (const std::size_t split :
       {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{55}, kMessage.size()}) {
    Sha256 digest;
    digest.update(bytes_of(kMessage.substr(0, split)));
    digest.update({});
    digest.update(bytes_of(kMessage.substr(split)));
    EXPECT_EQ(digest.finish(), expected) << split;
  }

  std::vector<std::uint8_t> large(300'001);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  Sha256 parts;
  for (std::size_t at = 0; at < large.size(); at += 65'537) {
    parts.update(std::span(large).subspan(at, std::min<std::size_t>(65'537, large.size() - at)));
  }
  EXPECT_EQ(parts.finish(), sha256(large));
  EXPECT_EQ(Sha256().finish(), sha256({}));
}

// The standard vector of "abc" in its usual written form.
TEST(Sha256, TheDigestReadsAsSixtyFourLowerCaseHexDigits) {
  EXPECT_EQ(lower_hex_digest(sha256(bytes_of("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace zk::base
