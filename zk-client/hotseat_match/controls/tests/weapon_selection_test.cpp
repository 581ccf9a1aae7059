// Aim domains, selected poses, the selection's records, the activation and the idle re-selection.
#include "zk/controls/weapon_selection.h"

#include <gtest/gtest.h>

#include "control_test_support.h"

namespace zk::controls::test::weapon_selection_test {
namespace {

constexpr std::uint32_t kGrenade = 5;
constexpr std::uint32_t kProd = 16;
constexpr std::uint32_t kTeleport = 32;
constexpr std::uint32_t kNuclearBomb = 47;

// Whether the sprite plays or waits in the slot's provider queue.
bool shows(const sim::MatchActorSlot& slot, std::uint32_t sprite) {
  // Reads the slot's queue by reference and alters nothing, so it can be asked repeatedly about
  // different sprites.
  const sim::ProviderQueue& q = slot.movement.provider;
  if (q.current.sprite == sprite) return true;
  // The queue is a ring: equal read and write positions mean empty, and the modulo carries the
  // index past the end. In a ring of four with read 3 and write 1, places 3 and 0 are looked at.
  for (std::size_t n = q.queue_read; n != q.queue_write; n = (n + 1) % q.queue.size()) {
    if (q.queue[n].sprite == sprite) return true;
  }
  return false;
}

TEST(AimDomain, PutsTheAngleIntoEachWeaponsDomain) {
  struct Case {
    // The terrain tool's number, or -1 for weapons that are not terrain tools; it decides which
    // set of aim rules applies.
    std::int32_t tool;
    std::uint32_t code;
    std::int32_t angle;
    std::int32_t result;
  };
  // Besides plain values the rows probe the edges. 1023 gives 512, so angles go down to a multiple
  // of 512 instead of to the nearest. The Kamikaze turns at 57344, halfway between 49152 and
  // 65536, and the halfway value itself goes up.
  const Case cases[] = {
      {0, 25, 40000, 43520},  // the Blow Torch's three directions
      {0, 25, 0, 21504},      {0, 25, 32768, 32768},  {1, 26, 1000, 512},
      {2, 27, 65536, 65536},  {-1, 15, 57000, 49152},  // the Kamikaze by quarters
      {-1, 15, 57344, 65536}, {-1, 28, 10000, 32768},  // the Baseball Bat's arc
      {-1, 28, 60000, 55296}, {-1, 3, 65536, 64512},   // the Mortar stops short of straight up
      {-1, 1, 1023, 512},     {-1, 1, 65536, 65536},  {-1, 1, 1 << 24, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(aim_domain(c.tool, c.code, c.angle), c.result) << c.code << " " << c.angle;
}

TEST(AimDomainDeathTest, AnAngleBeyondTheCircleIsABrokenInvariant) {
  // 65536 is still accepted for a tool in the table above, so 65537 is the first angle past the
  // range. EXPECT_DEATH runs the call in a child process and matches its error output, which
  // leaves the other tests running.
  EXPECT_DEATH((void)aim_domain(1, 26, 65537), "checked terrain-tool aim domain");
  // With tool -1 the common rules apply, and they stop with a text of their own.
  EXPECT_DEATH((void)aim_domain(-1, 13, 70000), "checked common aim domain");
}

TEST(SelectedPose, DrawsFirstWhereTheWeaponHasADrawSprite) {
  ControlFixture f;
  ASSERT_TRUE(set_selected_pose(f.engine->actors, 0, f.tables, kGrenade, true).has_value());
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kAiming);
  // The draw sprite must be the one playing now, not merely waiting, so this looks at the current
  // sprite and does not use shows().
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 166u);
  // The Prod never draws: only its aim sprite plays.
  ControlFixture g;
  // A second fixture keeps the Grenade's sprites out of the queue, since the check for 166 below
  // would otherwise find them.
  ASSERT_TRUE(set_selected_pose(g.engine->actors, 0, g.tables, kProd, true).has_value());
  EXPECT_EQ(g.slot().movement.mode, MovementMode::kAiming);
  EXPECT_TRUE(shows(g.slot(), 265));
  EXPECT_FALSE(shows(g.slot(), 166));
  // A missing sprite fails with the pose's text.
  ControlFixture h;
  // 309 is the sprite the Teleport's pose asks for, as the idle re-selection test also shows.
  h.sprites.missing = {309};
  const auto r = set_selected_pose(h.engine->actors, 0, h.tables, kTeleport, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(failure_text(r.error()), "Teleport selected pose135");
}

TEST(ApplyWeaponSelection, OutsideTheRestingModesTheRowChangesButNoPoseIsSet) {
  ControlFixture f;
  f.stock(kGrenade, 2);
  f.controls().control_record = 1;
  // The slot's mode and the mode passed to the call are set alike, so the result cannot depend on
  // which of the two is read.
  f.edit(0).movement.mode = MovementMode::kToolHolding;
  SelectionContext context{f.world, f.tables, 0};
  const auto due = apply_weapon_selection(context, ControlFixture::row(kGrenade), CommandOrigin::kPlayer,
                                          true, MovementMode::kToolHolding);
  ASSERT_TRUE(due.has_value());
  // A player's selection reports true even though no pose was set; the activation test below gets
  // false.
  EXPECT_TRUE(*due);
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kGrenade));
  // Arming does not wait for the pose: row and armed code have already changed while the tumbet is
  // still holding its tool.
  EXPECT_EQ(f.armed[0].code, kGrenade);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolHolding);
}

TEST(ApplyWeaponSelection, TheNuclearBombWithoutStockArmsNothing) {
  ControlFixture f;
  // An arbitrary marker value, so that finding it in the armed record shows it was copied from the
  // tables.
  f.tables.nuclear_value = 77;
  SelectionContext context{f.world, f.tables, 0};
  ASSERT_TRUE(apply_weapon_selection(context, ControlFixture::row(kNuclearBomb), CommandOrigin::kPlayer, true,
                                     MovementMode::kIdle)
                  .has_value());
  // Code 0 means that nothing is armed, yet the value word is filled in and the selection stays
  // present, so neither of those proves that a weapon is ready.
  EXPECT_EQ(f.armed[0].code, 0u);
  EXPECT_EQ(f.armed[0].value_word, 77u);
  EXPECT_EQ(f.controls().selection_present, 1);
}

TEST(ApplyWeaponSelection, TheActivationArmsOnlyAndTargetedWeaponsLowerTheHerd) {
  ControlFixture f;
  f.stock(kTeleport, 2);
  // Starts above the expected 2, so the check below can see the count being lowered.
  f.armed[0].herd_count = 5;
  SelectionContext context{f.world, f.tables, 0};
  const auto due = apply_weapon_selection(context, ControlFixture::row(kTeleport), CommandOrigin::kActivation,
                                          true, MovementMode::kIdle);
  ASSERT_TRUE(due.has_value());
  EXPECT_FALSE(*due);
  EXPECT_EQ(f.armed[0].code, kTeleport);
  EXPECT_EQ(f.armed[0].herd_count, 2u);
  // The activation fills the armed record but leaves the selection to its caller, so the presence
  // flag must still be clear.
  EXPECT_EQ(f.controls().selection_present, 0);
  // Row 48 lies outside the table and is refused with an error before it can be used as an index.
  const auto outside =
      apply_weapon_selection(context, 48, CommandOrigin::kActivation, true, MovementMode::kIdle);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(failure_text(outside.error()), "selected match weapon");
}

// Stands in for the girder image bank with one size for whatever image is asked for, which makes
// the fitted position easy to work out: half of 40 is 20.
class FixedGirders final : public GirderImages {
 public:
  std::optional<GirderImageSize> girder_image(std::uint32_t) const override {
    return GirderImageSize{40, 20};
  }
};

TEST(ApplyWeaponSelection, TheGirderTargetIsFittedIntoTheWorldWhereTheTerrainAllows) {
  struct Case {
    std::uint32_t terrain_width;
    // With a world 1920 wide, the centre of a 40 pixel girder can be at most 1920 - 20 = 1900, so
    // the target at 1915 moves left by 15. Positions are 16.16, hence the shifts.
    std::int32_t expected_x;
  };
  // A terrain as wide as the world keeps the fitted target; a narrow one leaves the target alone.
  for (const Case c : {Case{1920, 1900 << 16}, Case{100, 1915 << 16}}) {
    ControlFixture f;
    FixedGirders girders;
    // The tables keep a bare pointer, so the girders object has to outlive the selection call.
    f.tables.girders = &girders;
    f.tables.terrain_width = c.terrain_width;
    f.tables.terrain_height = 696;
    f.stock(27, 1);
    f.aims[0] = engine::StrikeAim{1, 1915 << 16, 100 << 16, 1};
    SelectionContext context{f.world, f.tables, 0};
    ASSERT_TRUE(apply_weapon_selection(context, ControlFixture::row(27), CommandOrigin::kPlayer, true,
                                       MovementMode::kIdle)
                    .has_value());
    EXPECT_EQ(f.aims[0].target_x, c.expected_x) << c.terrain_width;
    // A target that cannot be fitted is kept as it was and is not cancelled.
    EXPECT_EQ(f.aims[0].target_present, 1);
  }
  // Without the bank the target stays.
  ControlFixture f;
  f.stock(27, 1);
  f.tables.terrain_width = 1920;
  f.aims[0] = engine::StrikeAim{1, 1915 << 16, 100 << 16, 1};
  SelectionContext context{f.world, f.tables, 0};
  ASSERT_TRUE(apply_weapon_selection(context, ControlFixture::row(27), CommandOrigin::kPlayer, true,
                                     MovementMode::kIdle)
                  .has_value());
  EXPECT_EQ(f.aims[0].target_x, 1915 << 16);
  // The missing images affect the fitting alone; the weapon is armed all the same.
  EXPECT_EQ(f.armed[0].code, 27u);
}

TEST(ActivationDomain, PrefersTheRememberedRowThenTheSmallestActivatableCode) {
  ControlFixture f;
  // Activation flags go by weapon code, while the function takes and returns rows, hence the row()
  // conversions.
  f.activation[kGrenade] = 1;
  f.activation[3] = 1;
  f.stock(kGrenade, 1);
  // Code 3 is smaller and has more ammunition, so getting the Grenade first shows that the
  // remembered row takes precedence.
  f.stock(3, 2);
  // The remembered Grenade has ammunition.
  auto row = activation_inventory_domain(ControlFixture::row(kGrenade), f.engine->inventory, f.weapons,
                                         f.activation, 0);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, std::optional<std::uint64_t>{ControlFixture::row(kGrenade)});
  // Without ammunition the smallest activatable code with ammunition is taken.
  f.stock(kGrenade, 0);
  row = activation_inventory_domain(ControlFixture::row(kGrenade), f.engine->inventory, f.weapons,
                                    f.activation, 0);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, std::optional<std::uint64_t>{ControlFixture::row(3)});
  // Nothing qualifies.
  f.stock(3, 0);
  // Both weapons are still activatable but empty, and that gives a successful empty result, not an
  // error.
  row = activation_inventory_domain(std::nullopt, f.engine->inventory, f.weapons, f.activation, 0);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, std::nullopt);
  // A remembered row outside the table is an error; it does not fall back to the smallest code.
  const auto bad = activation_inventory_domain(48, f.engine->inventory, f.weapons, f.activation, 0);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(failure_text(bad.error()), "remembered physical capability");
}

TEST(Activation, ReselectsTheRememberedWeaponOrClearsTheSelection) {
  ControlFixture f;
  f.activation[kGrenade] = 1;
  f.stock(kGrenade, 3);
  // The presence flag goes with the stored weapon, both indexed by team, and the flag is what the
  // second half of the test expects to be cleared.
  f.engine->inventory.remembered_present[0] = 1;
  f.engine->inventory.remembered[0] = kGrenade;
  ASSERT_TRUE(activate_remembered_weapon(f.world, 0, f.tables, f.movement).has_value());
  EXPECT_EQ(f.controls().selection_present, 1);
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kGrenade));
  EXPECT_EQ(f.armed[0].code, kGrenade);

  // No other weapon is activatable, so once the Grenade runs out there is nothing to fall back on,
  // and both the selection and the memory are dropped.
  f.stock(kGrenade, 0);
  ASSERT_TRUE(activate_remembered_weapon(f.world, 0, f.tables, f.movement).has_value());
  EXPECT_EQ(f.controls().selection_present, 0);
  EXPECT_EQ(f.engine->inventory.remembered_present[0], 0);
  // Slot 5 holds no actor in this fixture, and the call reports that instead of working on an
  // empty slot.
  const auto vacant = activate_remembered_weapon(f.world, 5, f.tables, f.movement);
  ASSERT_FALSE(vacant.has_value());
  EXPECT_EQ(failure_text(vacant.error()), "match actor slot");
}

TEST(IdleReselection, NeedsASelectionInsideTheTable) {
  ControlFixture f;
  // Past the end of the table. The error must come before the row is used to look up a weapon.
  f.controls().selected_weapon = 60;
  const auto r = reselect_idle_pose(f.world, 0, f.tables);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(failure_text(r.error()), "idle weapon selection");
  f.controls().selected_weapon = ControlFixture::row(kTeleport);
  // A leftover charge from an earlier shot; setting the idle pose again has to reset it to 0.
  f.controls().shooting.charge = 9;
  ASSERT_TRUE(reselect_idle_pose(f.world, 0, f.tables).has_value());
  EXPECT_EQ(f.controls().shooting.charge, 0);
  // The sprite may be playing or still queued behind another, so shows() accepts both.
  EXPECT_TRUE(shows(f.slot(), 309));
}

}  // namespace
}  // namespace zk::controls::test::weapon_selection_test
