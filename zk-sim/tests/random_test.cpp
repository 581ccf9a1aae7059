// The engine generator and the shuffle bags.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "zk/sim/random.h"

namespace zk::sim {
namespace {

// From state zero the multiplier has no effect, so the first draw is the generator's additive
// constant itself.
TEST(SimRandomGolden, SeedZeroSequence) {
  EngineRandom r{0};
  EXPECT_EQ(r.draw(), 1013904223u);
  EXPECT_EQ(r.draw(), 1196435762u);
  EngineRandom composed{0};
  EXPECT_EQ(composed.draw_many(2), 1196435762u);
}

// The pair is the multiplier and addend that do n draws in one step, modulo 2^32. From state zero
// only the addend remains, so the addend for two draws equals the second draw of the seed-zero
// sequence.
TEST(SimRandom, ComposedMultipliers) {
  EXPECT_EQ(composed_draws(2), std::make_pair(389569705u, 1196435762u));
  EXPECT_EQ(composed_draws(3), std::make_pair(0xAF490A95u, 3519870697u));
  EXPECT_EQ(composed_draws(4), std::make_pair(158984081u, 2868466484u));
  EngineRandom a{12345}, b{12345};
  for (int i = 0; i < 9; ++i) a.draw();
  b.draw_many(9);
  EXPECT_EQ(a, b);
}

// A draw from one generator must not move the other two.
TEST(SimRandom, SeedingSetsAllThreeWords) {
  EngineRandomSet set = EngineRandomSet::seeded(77);
  set.setup.draw();
  EXPECT_EQ(set.effects.state, 77u);
  EXPECT_EQ(set.play.state, 77u);
}

TEST(SimRandom, BagDealsEveryValueOnceThenRefillsInDrawOrder) {
  SettlementBag bag;
  for (std::uint32_t v = 1; v <= 6; ++v) bag.available[v - 1] = v;
  bag.available_len = 6;
  EngineRandom r{99};
  std::vector<std::uint32_t> drawn;
  // The sixth draw empties the bag and refills it at once, so the lengths below are 6 and 0 rather
  // than 0 and 6.
  for (int i = 0; i < 6; ++i) drawn.push_back(bag.draw(r.draw()));
  std::vector<std::uint32_t> sorted = drawn;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(bag.available_len, 6);
  EXPECT_EQ(bag.dealt_len, 0);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(bag.available[i], drawn[i]);
  // Selector 0 picks index 0: the first value drawn in the previous round.
  EXPECT_EQ(bag.draw(0), drawn[0]);
}

TEST(SimRandom, BagSelectorAndSingleValue) {
  SettlementBag bag;
  for (std::uint32_t v = 0; v < 6; ++v) bag.available[v] = 10 + v;
  bag.available_len = 6;
  EXPECT_EQ(bag.draw(0xFFFF), 13u);  // 65,535 mod 6 = 3
  EXPECT_EQ(bag.available[3], 15u);  // the last drawable value fills the hole

  // A bag of one value empties and refills on every draw, so it returns that value for any
  // selector.
  MineDeck one;
  one.available[0] = 42;
  one.available_len = 1;
  EXPECT_EQ(one.draw(0x12345678), 42u);
  EXPECT_EQ(one.available_len, 1);
  EXPECT_EQ(one.dealt_len, 0);
}

TEST(SimRandom, EmptyBytePairBagReturnsNothing) {
  BytePairBag bag;
  EngineRandom play{5};
  // The selector is drawn before the bag is asked, so the play generator advances even though the
  // empty bag returns nothing and stays unchanged.
  const std::uint32_t selector = play.draw();
  EXPECT_EQ(bag.try_draw(selector), std::nullopt);
  EXPECT_EQ(bag, BytePairBag{});
  EXPECT_NE(play.state, 5u);
  // Selector 0x100 tells the bit ranges apart: shifted down by 8 it gives index 1, while 256 mod 2
  // would give index 0 and the value 7.
  WorldEventBag middle;
  middle.available = {7, 8};
  middle.available_len = 2;
  EXPECT_EQ(middle.draw(0x100), 8u);  // bits 8..23 give 1
}

}  // namespace
}  // namespace zk::sim
