// The arming of a Fire through the actor's exit word: the word is written only when it is empty, and
// taken back after the Fire only when the exit count shows that nothing was committed.
#include "exit_word_arming.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "zk/engine/actor_modes.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kArmedSlot = 9;
constexpr std::uint32_t kArmedWeapon = 45;
constexpr std::uint32_t kOtherWeapon = 7;

struct ArmingCase {
  const char* name;
  std::uint32_t word_before;
  std::int32_t committed_uses;
  bool armed;
  bool committed;
  std::uint32_t word_after;
};

constexpr ArmingCase kArmingCases[] = {
    {"an empty word taken back after a Fire that committed nothing", 0, 0, true, false, 0},
    {"an empty word kept for the use a Fire committed", 0, 1, true, true, kArmedWeapon},
    {"a word already set left alone", kOtherWeapon, 1, false, false, kOtherWeapon},
};

TEST(ExitWordArming, ArmsAnEmptyWordAndSettlesByTheExitCount) {
  for (const ArmingCase& c : kArmingCases) {
    SCOPED_TRACE(c.name);
    engine::EngineInventory inventory{};
    engine::ExitRecord& exit = inventory.actor_controls[kArmedSlot].exit;
    exit.exit_word = c.word_before;
    exit.exit_count = 3;
    ExitWordArming arming;
    EXPECT_EQ(arming.arm(inventory, kArmedSlot, kArmedWeapon), c.armed);
    EXPECT_EQ(exit.exit_word, c.armed ? kArmedWeapon : c.word_before);
    exit.exit_count += c.committed_uses;
    EXPECT_EQ(arming.settle(inventory), c.committed);
    EXPECT_EQ(exit.exit_word, c.word_after);
    if (c.committed) {
      EXPECT_EQ(arming.slot(), kArmedSlot);
    }
  }
}

TEST(ExitWordArming, ADisarmedFireSettlesNothing) {
  engine::EngineInventory inventory{};
  engine::ExitRecord& exit = inventory.actor_controls[kArmedSlot].exit;
  ExitWordArming arming;
  ASSERT_TRUE(arming.arm(inventory, kArmedSlot, kArmedWeapon));
  // The next Fire is not armed: its settlement leaves the word of the earlier one alone.
  arming.disarm();
  EXPECT_FALSE(arming.settle(inventory));
  EXPECT_EQ(exit.exit_word, kArmedWeapon);
  // A settlement without any arming changes nothing either.
  ExitWordArming fresh;
  EXPECT_FALSE(fresh.settle(inventory));
  EXPECT_EQ(exit.exit_word, kArmedWeapon);
}

}  // namespace
}  // namespace zk::factory
