// Determinism golden: a scripted match through the match assembly's ticks, whose projection digests
// at a few ticks must equal the committed values in every build type.
#include <gtest/gtest.h>

#include <string>

#include "projection_test_support.h"
#include "zk/base/sha256.h"

namespace zk::replay {
namespace {

std::string hex(const Sha256Digest& d) {
  return zk::base::lower_hex_digest(d);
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
      "bf934cb90f8f787a22d2952f75e3e24422176fc9e97c77a09f99127d83c41e0d",
      "3584b7afa4a011b73f7b31ad93f39a9df93afd6e3ec2b75ab89eca96caeed05e",
      "1399074a954199d90f45d79c7e60f4847be78a6014ba845162d8984d3417d5ce",
      "cc7de3d9ca5959287e71b4802a1e8f8f768483ac6d06ea4144b4dc1b7ddb3a7d",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
