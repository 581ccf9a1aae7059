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
      "1f011e9a326eb68f7749a706588ed6af8b9e626ec14034aed7c0acc26894dd36",
      "a5349e3470b2bb7735fb5b55894a9a4bed88dfee7f5b1d36ba28f8c840ba1096",
      "dbaf4d50c59292892a165ae8c992e3126e983b0aeea27c045523e4524271ad5f",
      "84cc9d7e3f5a4d8255c090b882d7e3d3479191bc0bb2007f2d8f8fbc76ec062c",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
