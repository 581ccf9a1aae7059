// Determinism golden: a scripted match through the match assembly's ticks, whose projection digests
// at a few ticks must equal the committed values in every build type.
#include <gtest/gtest.h>

#include <string>

#include "projection_test_support.h"
#include "zk/base/sha256.h"

namespace zk::replay {
namespace {

// Plays a scripted match, hashes the engine's projection at four ticks and compares the digests,
// as lower-case hex, with fixed strings. A failed tick or digest ends play early, and its shorter
// list then fails the comparison.
std::string hex(const Sha256Digest& d) {
  return zk::base::lower_hex_digest(d);
}

constexpr int kTicks = 450;
// The ticks must ascend and stay below kTicks, as play waits for one before it looks for the next.
// The script is walking right at 130, past its jump at 200 and past its backflip at 449.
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
  // A second run from a new engine would expose state carried over between matches.
  EXPECT_EQ(first, play());
  const std::vector<std::string> expected = {
      "d7d8db5411e8c7863d43cc9d1fe29e3e7c40c03a326a4ae7254817e1d0c40c98",
      "656835de8de983eee9a43a70a8604ef0c2ea4e6e15565c17c5d7d428f77dabee",
      "f9e7dfebe7c41a1b605b49eea9d2c03ac2c3f797bf1a9d4c92e6a6b3fe6a03bc",
      "50cd3d9befa4bdc1fc271abad101705ba68fedb191df64327f97c20cb6a1545b",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
