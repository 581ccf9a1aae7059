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
      "aaf7019d4ca04c8b5264f93f1cb1349480100edbedbc010ece167f26cbc7cce8",
      "1121ea0d8bee244f38c403c0322f17677eaf82904d4f9a7351a8a91986cd3d02",
      "98a0a6cfee8246bb1086d408574ea2b9db894ad7a902a33c391111ff7c0a3637",
      "433c93bc75f813d3174dca0228a4d9e56e6be4a4ad6add2bf4b8f48877c622b3",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
