// The control lifecycle of a turn: the charged launch tick by tick (phases, poses, the launch record,
// its requests and the ammunition it takes) and the reset of a team's use records at turn start.
#include "zk/controls/control_lifecycle.h"

#include <gtest/gtest.h>

#include "control_test_support.h"

namespace zk::controls::test::control_lifecycle_test {
namespace {

// Weapon codes count from 1 and row(code) is code - 1, so the Grenade is code 5 in row 4. The
// fields below differ in which of the two they hold.
constexpr std::uint32_t kBazooka = 1;
constexpr std::uint32_t kGrenade = 5;
constexpr std::uint32_t kShotgun = 9;
constexpr std::uint32_t kBlowTorch = 25;
constexpr std::uint32_t kNuclearBomb = 47;
// With this aim the launches below expect a vertical speed of 0, so the whole speed shows up in vx
// and can be checked as one product.
constexpr std::int32_t kLevelAim = 32768;

// Only the first request_count entries are looked at, as later ones are not part of the queue. The
// position of a match is ignored, so a true result says nothing about the order of the requests.
bool has_request(const sim::MatchActorSlot& slot, std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                 std::uint32_t value) {
  for (std::uint64_t n = 0; n < slot.request_count; ++n) {
    const sim::ActorRequest& r = slot.requests[n];
    if (r.kind == kind && r.a == a && r.b == b && r.value == value) return true;
  }
  return false;
}

// The context points into the engine and tables of the base fixture, which is constructed first
// and destroyed last. The object has to stay where it was built, since a move would leave
// context.tables pointing at the old one.
struct LaunchFixture : ControlFixture {
  LaunchStepContext context;

  LaunchFixture() {
    // These are the same records that apply() reaches through world, so a Fire command and the
    // steps after it act on one state.
    context.slots = &engine->actors;
    context.inventory = &engine->inventory;
    context.weapons = weapons;
    context.tables = &tables;
    // Tests fill aims after construction and still expect the step to see the entry, so this has
    // to refer to the fixture's array and not to a copy.
    context.aims = aims;
    context.random = &engine->trailer.random;
    // fire() starts a charge from this mode. Tests that enter the shot at a later phase overwrite
    // it.
    edit(0).movement.mode = MovementMode::kAiming;
  }
  // The team's weapon and its code map, as a selection through the menu leaves them.
  void arm(std::uint32_t code, std::int32_t count) {
    stock(code, count);
    hold(code);
    // team_weapon holds the code while selected_weapon, set by hold(), holds the row: 5 and 4 for
    // the Grenade.
    engine->inventory.team_weapon[0] = static_cast<std::uint8_t>(code);
    // The finish of a shot finds the ammunition row through this entry. With an empty entry no
    // unit is taken, even if the row is stocked and selected.
    engine->inventory.weapons[code] = engine::InventoryWeapon{1, row(code)};
  }
  std::expected<ChargedLaunchStep, engine::MovementSessionError> step() {
    return step_charged_launch(context, 0);
  }
  // A failed ASSERT only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to end the test as well. For the same reason the function has to return void.
  void fire() {
    controls().shooting.aim = kLevelAim;
    ASSERT_TRUE(apply(command(CommandTag::Fire)).has_value());
    ASSERT_EQ(controls().shooting.phase, 1);
  }
};

TEST(ChargedLaunch, HoldingFireSeventySixTicksLaunchesAtFullPowerWithoutARelease) {
  LaunchFixture f;
  f.arm(kGrenade, 5);
  // The setting counts from 0, so 2 means (2 + 1) x 1000 = 3000 ms in the launch record below.
  f.controls().shooting.fuse = 2;
  ASSERT_NO_FATAL_FAILURE(f.fire());
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolHolding);
  // These are 75 steps. The last one leaves 873 x 75 = 65,475, which is still below the full power
  // of 65,536.
  for (int tick = 1; tick < 76; ++tick) {
    const auto s = f.step();
    ASSERT_TRUE(s.has_value());
    ASSERT_TRUE(s->stepped);
    ASSERT_EQ(s->outcome, ChargedLaunchOutcome::kNone);
    ASSERT_EQ(f.controls().shooting.charge, 873 * tick);
    ASSERT_EQ(f.controls().shooting.phase, 1);
  }
  // The 76th tick passes full power (873 x 76 = 66,348): the shot is about to leave, in its prefire pose.
  ASSERT_TRUE(f.step().has_value());
  // The sum of 66,348 is cut to 65,536, so the launch speed cannot exceed 24 pixels a tick.
  EXPECT_EQ(f.controls().shooting.charge, 65536);
  EXPECT_EQ(f.controls().shooting.phase, 2);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(f.slot().movement.provider.current.sprite, prefire_sprite(kGrenade));
  // One tick of countdown, then the launch.
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  const sim::MatchActorSlot& actor = f.slot();
  // The position is copied before the launching step because actor is a reference to the live slot
  // and would show whatever the step leaves there.
  const std::int32_t x = actor.movement.x;
  const std::int32_t y = actor.movement.y;
  const auto launched = f.step();
  ASSERT_TRUE(launched.has_value());
  ASSERT_EQ(launched->outcome, ChargedLaunchOutcome::kLaunch);
  EXPECT_EQ(launched->row, f.row(kGrenade));
  EXPECT_EQ(launched->team, 1u);
  EXPECT_EQ(launched->member, 1u);
  // Thrown from the tumbet's own position, level, at full power: 24 pixels a tick, fuse 3 s, low bounce.
  EXPECT_EQ(launched->launch, (sim::LaunchRecord{0, x, y, 24 * 65536, 0, 0, kLowBounce, 3000}));
  // No entry of aims was set, so the launch carries no target.
  EXPECT_FALSE(launched->target.has_value());
  EXPECT_EQ(f.controls().shooting.ammo_pending, 1);
  EXPECT_EQ(f.controls().shooting.phase, 3);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(f.slot().movement.provider.current.sprite, kGrenadeThrowSprite);
  // The throw's sound (41, argument 3) and the request of kind 26 that follows it.
  EXPECT_TRUE(has_request(f.slot(), sim::kRequestEffectSound, 1, 41, 3));
  EXPECT_TRUE(has_request(f.slot(), 26, 1, 0, 0));
  // The ammunition is only marked: the unit is taken when the shot finishes.
  EXPECT_EQ(f.engine->inventory.ammo[f.row(kGrenade)][0], 5);

  // The throw pose lasts five ticks, then a tick in the last stage, then the shot is finished.
  for (int tick = 0; tick < 5; ++tick) ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  // After five ticks the phase is still 3. The change to phase 4 takes a sixth step and the finish
  // a seventh, so a countdown that reaches 0 is acted on one step later.
  EXPECT_EQ(f.controls().shooting.phase, 3);
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  EXPECT_EQ(f.controls().shooting.phase, 4);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolLastStage);
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kFinished);
  // The finishing step does everything at once: phase 0, idle mode, the mark cleared and the count
  // going from 5 to 4.
  EXPECT_EQ(f.controls().shooting.phase, 0);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(f.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(f.engine->inventory.ammo[f.row(kGrenade)][0], 4);
  // An idle tumbet runs no launch step any more.
  EXPECT_FALSE(f.step()->stepped);
}

TEST(ChargedLaunch, ReleasingTheChargeLaunchesAfterOneTick) {
  LaunchFixture f;
  f.arm(kBazooka, 3);
  ASSERT_NO_FATAL_FAILURE(f.fire());
  // Twenty steps build a charge of 873 x 20 = 17,460, far from full power, so only the release can
  // end the charging.
  for (int tick = 0; tick < 20; ++tick) ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  ASSERT_TRUE(f.apply(command(CommandTag::FireRelease)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 2);
  // The release leaves one tick of countdown. The first step uses it up and reports nothing, and
  // the second step launches.
  EXPECT_EQ(f.controls().shooting.remaining, 1);
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  // Read after the countdown step and right before the launching one, so that the start offset is
  // measured from the place of the launch itself.
  const std::int32_t x = f.slot().movement.x;
  const std::int32_t y = f.slot().movement.y;
  const auto launched = f.step();
  ASSERT_EQ(launched->outcome, ChargedLaunchOutcome::kLaunch);
  // A fired weapon starts 14 pixels along the aim; its speed is 24 x the charge of 20 ticks.
  const std::int32_t charge = 873 * 20;
  EXPECT_EQ(launched->launch.x, x + 14 * 65536);
  EXPECT_EQ(launched->launch.y, y);
  // 24 x 17,460 = 419,040, or about 6.4 pixels a tick in units of 1/65,536 pixel.
  EXPECT_EQ(launched->launch.vx, 24 * charge);
  EXPECT_EQ(launched->launch.vy, 0);
  EXPECT_TRUE(has_request(f.slot(), sim::kRequestEffectSound, 1, 43, 3));
  // A weapon that is not thrown has no throw pose: the phase after the launch ends at once.
  EXPECT_EQ(f.controls().shooting.phase, 3);
  EXPECT_EQ(f.controls().shooting.remaining, 0);
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kNone);
  EXPECT_EQ(f.controls().shooting.phase, 4);
  ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kFinished);
  EXPECT_EQ(f.engine->inventory.ammo[f.row(kBazooka)][0], 2);
}

TEST(ChargedLaunch, TheLaunchRecordFollowsFacingAimBounceAndFuse) {
  struct Case {
    const char* name;
    std::int32_t facing;
    std::int32_t aim;
    std::uint8_t bounce;
    std::uint8_t fuse;
    // Expected in life_ticks: the launch record carries the bounce value in that field.
    std::int32_t bounce_word;
    // Settings 0 to 4 give (setting + 1) x 1000 ms, and setting 5 gives 0.
    std::int32_t fuse_ms;
    bool left;  // the horizontal speed points left
  };
  const Case cases[] = {
      {"right, low, 1 s", 1, kLevelAim, 0, 0, kLowBounce, 1000, false},
      {"left, high, 5 s", -1, kLevelAim, 1, 4, kHighBounce, 5000, true},
      {"no fuse beyond the fifth setting", 1, kLevelAim, 0, 5, kLowBounce, 0, false},
  };
  for (const Case& c : cases) {
    LaunchFixture f;
    f.arm(kGrenade, 5);
    f.edit(0).movement.facing = c.facing;
    // The values are aim, charge, remaining, fuse, phase, bounce and ammo_pending. Phase 2 with
    // nothing remaining is the state right before a launch, so a single step is enough. The mode
    // on the next line has to match that phase.
    f.controls().shooting = engine::AimControl{c.aim, 65536, 0, c.fuse, 2, c.bounce, 0};
    f.edit(0).movement.mode = MovementMode::kToolFirstStage;
    const auto launched = f.step();
    ASSERT_TRUE(launched.has_value()) << c.name;
    ASSERT_EQ(launched->outcome, ChargedLaunchOutcome::kLaunch) << c.name;
    EXPECT_EQ(launched->launch.life_ticks, c.bounce_word) << c.name;
    EXPECT_EQ(launched->launch.fuse_ms, c.fuse_ms) << c.name;
    // The aim is level in each case, so the sign of vx comes from the facing alone.
    EXPECT_EQ(launched->launch.vx, c.left ? -24 * 65536 : 24 * 65536) << c.name;
  }
}

TEST(ChargedLaunch, ATargetAndTheRandomDrawGoWithTheLaunch) {
  LaunchFixture f;
  f.arm(kBazooka, 3);
  // The first value marks the target as present, and the next two are its position, pixel (40, 20)
  // in 16.16 fixed point.
  f.aims[0] = engine::StrikeAim{1, 40 * 65536, 20 * 65536, 1};
  f.controls().shooting = engine::AimControl{kLevelAim, 65536, 0, 0, 2, 0, 0};
  f.edit(0).movement.mode = MovementMode::kToolFirstStage;
  sim::EngineRandomSet expected = f.engine->trailer.random;
  // Only the advance of the generator matters here, not the number drawn. The final comparison
  // covers the whole set, so a second draw, or one from another generator of the set, would also
  // fail it.
  static_cast<void>(expected.play.draw());
  const auto launched = f.step();
  ASSERT_EQ(launched->outcome, ChargedLaunchOutcome::kLaunch);
  ASSERT_TRUE(launched->target.has_value());
  EXPECT_EQ(*launched->target, (sim::FixedPair{40 * 65536, 20 * 65536}));
  // The match random generator advances once per launch.
  EXPECT_EQ(f.engine->trailer.random, expected);
}

TEST(ChargedLaunch, AnUnlimitedCountKeepsItsUnitAndAnUnmappedCodeTakesNothing) {
  {
    LaunchFixture f;
    f.arm(kGrenade, -1);
    // Phase 4 with ammo_pending set is the state right before the finish, so one step reaches the
    // point where the unit is taken.
    f.controls().shooting = engine::AimControl{kLevelAim, 65536, 0, 0, 4, 0, 1};
    f.edit(0).movement.mode = MovementMode::kToolLastStage;
    ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kFinished);
    EXPECT_EQ(f.engine->inventory.ammo[f.row(kGrenade)][0], -1);
    // The mark is cleared even when no unit is taken. If it stayed, it would carry over into the
    // next shot.
    EXPECT_EQ(f.controls().shooting.ammo_pending, 0);
  }
  {
    LaunchFixture f;
    f.arm(kGrenade, 5);
    // The row keeps its stock of 5 and stays selected. Only the way from the code to the row is
    // gone, which shows that the finish does not fall back on the selected row.
    f.engine->inventory.weapons[kGrenade] = engine::InventoryWeapon{};  // no row for the code
    f.controls().shooting = engine::AimControl{kLevelAim, 65536, 0, 0, 4, 0, 1};
    f.edit(0).movement.mode = MovementMode::kToolLastStage;
    ASSERT_EQ(f.step()->outcome, ChargedLaunchOutcome::kFinished);
    EXPECT_EQ(f.engine->inventory.ammo[f.row(kGrenade)][0], 5);
    EXPECT_EQ(f.controls().shooting.ammo_pending, 0);
  }
}

TEST(ChargedLaunch, OnlyASelectedChargedWeaponInTheShotModesSteps) {
  struct Case {
    const char* name;
    std::uint32_t code;
    bool selected;
    MovementMode mode;
  };
  // In the test catalogue the Nuclear Bomb has the same class as the Bazooka, {1, 3, 2}, so its
  // refusal cannot come from the class.
  const Case cases[] = {
      {"no selection", kGrenade, false, MovementMode::kAiming},
      {"idle", kGrenade, true, MovementMode::kIdle},
      {"walking", kGrenade, true, MovementMode::kWalking},
      {"a firearm", kShotgun, true, MovementMode::kToolFirstStage},
      {"a terrain tool", kBlowTorch, true, MovementMode::kToolFirstStage},
      {"the Nuclear Bomb", kNuclearBomb, true, MovementMode::kToolFirstStage},
  };
  for (const Case& c : cases) {
    LaunchFixture f;
    f.arm(c.code, 3);
    if (!c.selected) f.controls().selection_present = 0;
    // One tick remains, so a step that ran by mistake would show as a changed countdown.
    f.controls().shooting = engine::AimControl{kLevelAim, 65536, 1, 0, 2, 0, 0};
    f.edit(0).movement.mode = c.mode;
    // The actor controls are part of the inventory, so this copy covers the shot state as well as
    // the ammunition.
    const engine::EngineInventory before = f.engine->inventory;
    const auto s = f.step();
    ASSERT_TRUE(s.has_value()) << c.name;
    // Having nothing to step is an ordinary result with stepped false, not an error.
    EXPECT_FALSE(s->stepped) << c.name;
    EXPECT_EQ(f.engine->inventory, before) << c.name;
  }
}

TEST(ChargedLaunch, MissingSpritesAndVacantSlotsFail) {
  {
    LaunchFixture f;
    f.arm(kGrenade, 5);
    f.sprites.missing = {kGrenadeThrowSprite};
    // The shot is one step from its launch, and the launching step is the one that looks up the
    // throw sprite.
    f.controls().shooting = engine::AimControl{kLevelAim, 65536, 0, 0, 2, 0, 0};
    f.edit(0).movement.mode = MovementMode::kToolFirstStage;
    const auto s = f.step();
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(failure_text(s.error()), kGrenadeThrowSpriteText);
  }
  {
    LaunchFixture f;
    f.arm(kGrenade, 5);
    f.sprites.missing = {prefire_sprite(kGrenade)};
    // 65,500 + 873 = 66,373 passes full power, so the first step enters the prefire pose and needs
    // its sprite.
    f.controls().shooting = engine::AimControl{kLevelAim, 65500, 0, 0, 1, 0, 0};
    f.edit(0).movement.mode = MovementMode::kToolHolding;
    const auto s = f.step();
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(failure_text(s.error()), kPrefireSpriteText);
  }
  {
    LaunchFixture f;
    const auto s = step_charged_launch(f.context, 5);  // team 1 has three tumbets
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(failure_text(s.error()), kActorSlotText);
  }
}

TEST(UseRecordReset, ATurnStartClearsTheTeamsUseRecords) {
  for (const bool full : {false, true}) {
    ControlFixture f;
    // Slots 0 and 2 belong to the first team, and slot 8 is the first of the second team.
    for (const std::uint64_t s : {0ull, 2ull, 8ull}) {
      f.controls(s).firearm.actions_used = 1;
      f.controls(s).firearm.phase = 4;
      f.controls(s).loop = 1;
      f.controls(s).melee.phase = 5;
      f.controls(s).terrain_tool.phase = 5;
      f.controls(s).terrain_tool.actions_used = 2;
      f.engine->inventory.tools[s] = engine::ToolRecord{7, 0, 0, 0, 0, 3};
    }
    // Slot 0 selects a weapon that is used up. If the reset went by slot 0, a full start would set
    // the armed code to 0, so the unchanged code at the end shows that slot 2 decides.
    f.stock(kGrenade, 0);
    f.hold(kGrenade);
    // The argument 2 is a slot, not a team. Its whole team is cleared, and its own selection
    // decides about the arming.
    reset_team_use_records(f.engine->inventory, 2, f.weapons, full, &f.armed);
    for (const std::uint64_t s : {0ull, 2ull}) {
      EXPECT_EQ(f.controls(s).firearm, engine::FirearmState{});
      EXPECT_EQ(f.controls(s).loop, 0);
      EXPECT_EQ(f.controls(s).melee, engine::MeleeState{});
      EXPECT_EQ(f.controls(s).terrain_tool, engine::TerrainToolState{});
      const engine::ToolRecord& mobility = f.engine->inventory.tools[s];
      // Only a full start touches the mobility record, and it leaves second at 1 rather than 0.
      // Any other start keeps the record as it was.
      if (full) {
        EXPECT_EQ(mobility.saved_phase, 0u);
        EXPECT_EQ(mobility.second, 1u);
        EXPECT_EQ(mobility.kind, 0);
      } else {
        EXPECT_EQ(mobility, (engine::ToolRecord{7, 0, 0, 0, 0, 3}));
      }
    }
    // The other team keeps its records.
    EXPECT_EQ(f.controls(8).firearm.phase, 4);
    EXPECT_EQ(f.controls(8).terrain_tool.actions_used, 2u);
    // Slot 2 has no selection: the armed codes stay.
    EXPECT_EQ(f.armed[0].code, kGrenade);
  }
}

TEST(UseRecordReset, AFullStartArmsTheSelectedWeaponWhileTheTeamHoldsIt) {
  struct Case {
    const char* name;
    std::uint32_t code;
    std::int32_t count;
    bool full;
    // 99 means that the reset left the armed code alone, and 0 means that it cleared it. A count
    // of -1 is unlimited and arms like a positive one.
    std::uint32_t armed;
  };
  const Case cases[] = {
      {"held", kGrenade, 2, true, kGrenade},       {"unlimited", kGrenade, -1, true, kGrenade},
      {"used up", kGrenade, 0, true, 0},           {"not a full start", kGrenade, 0, false, 99},
      {"a terrain tool", kBlowTorch, 2, true, 99}, {"the Nuclear Bomb", kNuclearBomb, 2, true, 99},
  };
  for (const Case& c : cases) {
    ControlFixture f;
    f.stock(c.code, c.count);
    f.hold(c.code);
    // No weapon has the code 99, so it cannot be mistaken for a value that the reset wrote.
    f.armed[0].code = 99;
    reset_team_use_records(f.engine->inventory, 0, f.weapons, c.full, &f.armed);
    EXPECT_EQ(f.armed[0].code, c.armed) << c.name;
  }
}

}  // namespace
}  // namespace zk::controls::test::control_lifecycle_test
