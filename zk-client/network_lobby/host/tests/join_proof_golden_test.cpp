// The password proof of a fixed salt and password, the same in every build: a change of the label,
// the order or the digest would lock every member out of every other build's games.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "zk/base/sha256.h"
#include "zk/network_host/join_request.h"

namespace zk::network_host {
namespace {

constexpr std::array<std::uint8_t, 16> kGoldenSalt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::string hex_of(const net::DigestRecord& digest) {
  return base::lower_hex_digest(digest.bytes);
}

TEST(JoinProofGolden, TheProofOfAFixedSaltAndPasswordIsFixed) {
  EXPECT_EQ(kJoinProofLabel.size(), 20U);
  EXPECT_EQ(hex_of(room_password_proof(kGoldenSalt, "Tr\u00E8s secret")),
            "79c83d5140ff1da2285f9ac9300520979ea493b677d8c9278851de9643264e57");
  EXPECT_EQ(hex_of(room_password_proof(kGoldenSalt, "")),
            "f5733255e8557ecb98ea053c7d17277963309694d68b1c55c42765ea4800fb33");
}

}  // namespace
}  // namespace zk::network_host
