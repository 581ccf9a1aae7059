// Determinism golden: a scripted match through the match assembly's ticks, whose projection digests
// at a few ticks must equal the committed values in every build type.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "projection_test_support.h"

namespace zk::replay {
namespace {

std::string hex(const Sha256Digest& d) {
  std::string s;
  for (const std::uint8_t b : d) s += fmt::format("{:02x}", b);
  return s;
}

constexpr int kTicks = 450;
constexpr int kCheckpoints[] = {0, 130, 200, 449};

std::vector<std::string> play() {
  std::vector<std::string> digests;
  auto engine = test::even_engine(2, 3);
  if (!engine) return digests;
  test::ScriptedMatch match(std::move(engine));
  ReplayCache cache;
  std::size_t next = 0;
  for (int t = 0; t < kTicks; ++t) {
    if (!match.tick(test::scripted_input(t))) return digests;
    if (next < std::size(kCheckpoints) && kCheckpoints[next] == t) {
      auto digest = engine_state_digest(match.engine(), cache);
      if (!digest) {
        ADD_FAILURE() << digest.error();
        return digests;
      }
      digests.push_back(hex(*digest));
      ++next;
    }
  }
  return digests;
}

TEST(ProjectionGolden, ScriptedMatchDigestsAtFourTicks) {
  const std::vector<std::string> first = play();
  EXPECT_EQ(first, play());
  const std::vector<std::string> expected = {
      "2d31792c951365ad7fcedaa21de8f904cab0f40a9f780416f53395dadba19443",
      "e2887edeeb26740fe40a1074813b10409f8169b4d5305b228599ab114bc2f97d",
      "e9a709f2193bc24b926b46cd4872b1e4df3aa040b29ec0ab96510e64b85bb2c0",
      "0fedb36a0264d5f3435da21140bd5acec28e5777ca3f9b79a0a120d6c1398e1c",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
