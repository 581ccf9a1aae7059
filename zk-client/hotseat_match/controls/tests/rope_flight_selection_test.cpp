// A weapon selection while the tumbet's rope flies: the flying rope keeps its weapon, and the team's
// weapon that the rope's unit is taken from stays the rope.
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "zk/controls/control_application.h"

namespace zk::controls::test {
namespace {

constexpr std::uint32_t kFlightGrenade = 5;
constexpr std::uint32_t kFlightRope = 29;

TEST(WeaponSelectionWhileTheRopeFlies, TheSelectionAndTheTeamWeaponStayTheRope) {
  struct Case {
    const char* name;
    CommandTag tag;
  };
  for (const Case c :
       {Case{"select", CommandTag::SelectWeapon}, Case{"next", CommandTag::SelectNextWeapon}}) {
    SCOPED_TRACE(c.name);
    ControlFixture f;
    f.stock(kFlightRope, 2);
    f.stock(kFlightGrenade, 4);
    f.hold(kFlightRope);
    f.engine->inventory.team_weapon[0] = kFlightRope;
    f.edit(0).movement.mode = MovementMode::kToolRopeReentry;
    f.edit(0).movement.entry_tail = 1;  // the extending flag
    const MatchCommand selection = c.tag == CommandTag::SelectWeapon
                                       ? select_row(ControlFixture::row(kFlightGrenade))
                                       : command(CommandTag::SelectNextWeapon);
    ASSERT_TRUE(f.apply(selection).has_value());
    EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kFlightRope));
    EXPECT_EQ(f.engine->inventory.team_weapon[0], kFlightRope);

    // Once the rope has hooked or given up the selection goes through again.
    f.edit(0).movement.entry_tail = 0;
    f.edit(0).movement.mode = MovementMode::kIdle;
    ASSERT_TRUE(f.apply(selection).has_value());
    EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kFlightGrenade));
    EXPECT_EQ(f.engine->inventory.team_weapon[0], kFlightGrenade);
  }
}

}  // namespace
}  // namespace zk::controls::test
