// The mobility tools' operations on one borrowed slot: the descriptor a tool mode stands for, the
// removal of an installed tool, the preconditions of the Teleport command and of opening the
// Parachute in the air. A command whose preconditions fail is not handled and leaves the engine as
// it was.
#include "zk/mobility_tools/mobility_tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/roster.h"

namespace zk::mobility_tools {
namespace {

using base::TextError;
using sim::MovementMode;

constexpr std::uint64_t kMtSlot = 9;  // team 2, member 2
// Index of the tumbet's team in the per-team arrays team_weapon and ammo, which count from zero,
// so team 2 is entry 1.
constexpr std::size_t kMtTeam = 1;
// Stands first in the descriptor test's list as a weapon without a mobility tool, so falling back
// to the held weapon can be told apart from finding a tool.
constexpr std::uint8_t kMtBazooka = 1;

// The controls' steps, recorded.
class MtControls final : public MobilityControls {
 public:
  // Kept in call order. The double never touches the actor's slot, so a test sees which mode was
  // requested, not the movement that would follow from it.
  std::vector<MovementMode> modes;
  int launches = 0;
  std::expected<void, TextError> apply_mobility_control(std::uint64_t, MovementMode mode) override {
    modes.push_back(mode);
    return {};
  }
  std::expected<void, TextError> launch_mobility_use(std::uint64_t) override {
    ++launches;
    return {};
  }
  // This check and the lifecycle step below succeed unconditionally, so a refusal seen in a test
  // never starts in the controls.
  std::expected<void, TextError> check_control_actor_slot(std::uint64_t) override { return {}; }
  std::expected<void, TextError> lifecycle_actor_slot(std::uint64_t, std::int32_t) override { return {}; }
};

// The retirement value works as a marker: giving each weapon a different one lets a test prove
// which list entry a descriptor came from.
weapons::ConfiguredWeapon mt_weapon(std::uint8_t id, std::int32_t mobility_id, std::int32_t retirement = 0) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.mobility.id = mobility_id;
  w.mobility.retirement = retirement;
  w.mobility.parameter6c = 2;
  return w;
}

// Holds the records of a match and a context that points into them. The context keeps addresses of
// sibling members, so an MtEngine must stay where it was constructed; moving it would leave those
// pointers on the old object.
struct MtEngine {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  std::array<MobilityRecord, sim::kActorSlots> mobility{};
  sim::TurnRecord turn;
  bool weapon_used = false;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::array<engine::StrikeAim, sim::kActorSlots> targets{};
  std::vector<LaunchReceipt> receipts;
  MtControls controls;
  MobilityContext context;

  // The turn's tumbet at rest in `mode`, holding the weapon `held` of the list.
  MtEngine(std::vector<weapons::ConfiguredWeapon> list, std::size_t held, MovementMode mode)
      : weapons(std::move(list)) {
    actors.slots = slots.get();
    // Positions are 16.16 fixed point, so the tumbet stands at x 300, y 200 (300 << 16 is
    // 19660800).
    slots->edit(kMtSlot) = sim::new_actor_slot(2, 2, 100, 300 << 16, 200 << 16);
    slots->edit(kMtSlot).movement.mode = mode;
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    engine::ActorControls& c = inventory->actor_controls[kMtSlot];
    c.selection_present = 1;
    // The selection is a position in the weapon list, while the inventory below is keyed by weapon
    // id. A list holding only weapon 32 gives selected_weapon 0 but code 32.
    c.selected_weapon = static_cast<std::uint32_t>(held);
    c.exit.exit_flag = 1;
    const std::uint8_t code = weapons[held].id;
    inventory->team_weapon[kMtTeam] = code;
    inventory->weapons[code] = engine::InventoryWeapon{1, code};
    // More than zero, so that a command is not turned down for ammunition unless a test empties
    // this entry itself.
    inventory->ammo[code][kMtTeam] = 2;
    context.actors = &actors;
    context.journal = &journal;
    context.inventory = inventory.get();
    context.mobility = mobility;
    context.turn = &turn;
    context.weapon_used = &weapon_used;
    context.weapons = weapons;
    context.targets = targets;
    context.controls = &controls;
    context.receipts = &receipts;
    // Has to match the held weapon's own descriptor: the Teleport refuses one that differs even in
    // its retirement value.
    context.descriptor = weapons[held].mobility;
    context.slot = kMtSlot;
  }
};

TEST(LaunchParameters, CarryTheTumbetItsTargetItsBounceAndItsFuse) {
  struct Case {
    std::uint8_t fuse;
    std::uint8_t bounce;
    bool target;
    std::int32_t fuse_ms;
    std::int32_t bounce_word;
  };
  // The expected fuse is (fuse + 1) * 1000 ms up to setting 4, so 2 gives 3000, and 0 from setting
  // 5 on. The bounce word is 30 for setting 0 and 60 for setting 1.
  const Case cases[] = {
      {0, 0, false, 1000, 30}, {2, 1, true, 3000, 60}, {4, 0, true, 5000, 30},
      {5, 1, false, 0, 60},    {9, 0, false, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fuse));
    MtEngine e({mt_weapon(32, kTeleport)}, 0, MovementMode::kAiming);
    engine::AimControl& shooting = e.inventory->actor_controls[kMtSlot].shooting;
    shooting.fuse = c.fuse;
    shooting.bounce = c.bounce;
    if (c.target) e.targets[kMtSlot] = engine::StrikeAim{1, 700 << 16, 40 << 16, 1};
    const auto launch = launch_parameters(e.actors, *e.inventory, e.targets, kMtSlot);
    ASSERT_TRUE(launch.has_value()) << launch.error().message();
    // Starts from the defaults, so the comparison below also fails if the launch fills in a field
    // that this test does not set, such as target coordinates when there is no target.
    LaunchRecord expected;
    expected.team = 2;
    expected.member = 2;
    expected.x = 300 << 16;
    expected.y = 200 << 16;
    if (c.target) {
      expected.target_present = 1;
      expected.target_x = 700 << 16;
      expected.target_y = 40 << 16;
    }
    expected.bounce = c.bounce_word;
    expected.fuse_ms = c.fuse_ms;
    EXPECT_EQ(*launch, expected);
    // The context's form reads the same records.
    EXPECT_EQ(target_launch_record(e.context, kMtSlot).value(), *launch);
  }
}

TEST(LaunchParameters, AVacantOrUnknownSlotIsRefusedAndAShortTargetListMeansNoTarget) {
  MtEngine e({mt_weapon(32, kTeleport)}, 0, MovementMode::kAiming);
  // A target is present in the full list, so the missing target at the end of the test can only
  // come from the shortened span.
  e.targets[kMtSlot] = engine::StrikeAim{1, 700 << 16, 40 << 16, 1};
  const std::string slot_text = engine::session_text(engine::actor_slot_error()).message();
  // Slot 10 lies inside the table but holds no actor; kActorSlots is the first index past its end.
  // Both must give the same sentence.
  for (const std::uint64_t slot : {kMtSlot + 1, std::uint64_t{sim::kActorSlots}}) {
    const auto refused = launch_parameters(e.actors, *e.inventory, e.targets, slot);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), slot_text);
  }
  // first(9) covers slots 0 to 8, which leaves slot 9 just outside. The lookup must check the
  // span's length before indexing, and treats the gap as no target rather than as an error.
  const auto untargeted =
      launch_parameters(e.actors, *e.inventory, std::span(e.targets).first(kMtSlot), kMtSlot);
  ASSERT_TRUE(untargeted.has_value());
  EXPECT_EQ(untargeted->target_present, 0);
}

TEST(MobilityRecordForMode, TheToolModesNameTheirToolsFirstDescriptor) {
  const std::vector<weapons::ConfiguredWeapon> list = {
      mt_weapon(kMtBazooka, kNoMobility), mt_weapon(kBungee, kBungee, 7),
      mt_weapon(kParachute, kParachute, 8), mt_weapon(kTeleport, kTeleport, 9)};
  struct Case {
    MovementMode mode;
    std::uint32_t pending;  // the mobility state word
    std::int32_t id;
    std::int32_t retirement;
  };
  const Case cases[] = {
      {MovementMode::kMobilityPoseAlternate, 0, kBungee, 7},
      {MovementMode::kParachute, 0, kParachute, 8},
      {MovementMode::kToolInstalled, 0, kTeleport, 9},
      {MovementMode::kToolFirstStage, 1, kTeleport, 9},
      // A departure without a pending Teleport, and every other mode: the tumbet's own weapon.
      {MovementMode::kToolFirstStage, 0, kNoMobility, 0},
      {MovementMode::kFalling, 0, kNoMobility, 0},
  };
  engine::EngineInventory inventory;
  inventory.actor_controls[kMtSlot].selection_present = 1;
  // Entry 0 is the weapon without a tool, so the two fallback cases expect kNoMobility with
  // retirement 0.
  inventory.actor_controls[kMtSlot].selected_weapon = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::mode_code(c.mode));
    // Decides only between the two kToolFirstStage cases: with 1 the mode stands for the Teleport,
    // with 0 it falls back to the held weapon.
    inventory.actor_controls[kMtSlot].mobility_control = c.pending;
    const weapons::MobilityGroup found = mobility_record_for_mode(inventory, list, kMtSlot, c.mode);
    EXPECT_EQ(found.id, c.id);
    EXPECT_EQ(found.retirement, c.retirement);
  }
}

TEST(MobilityRecordForMode, TheBungeeModeWithoutABungeeInTheMatchNamesNoTool) {
  const std::vector<weapons::ConfiguredWeapon> list = {mt_weapon(kParachute, kParachute, 8)};
  engine::EngineInventory inventory;
  inventory.actor_controls[kMtSlot].selection_present = 1;
  const weapons::MobilityGroup found =
      mobility_record_for_mode(inventory, list, kMtSlot, MovementMode::kMobilityPoseAlternate);
  EXPECT_EQ(found.id, kNoMobility);
  // Equality with an empty group shows that nothing of the Parachute, such as its retirement of 8,
  // is returned in place of the absent Bungee.
  EXPECT_EQ(found, weapons::MobilityGroup{});
}

TEST(DetachInstalledTool, ATumbetWithNoWeaponInUseStillJournalsTheEndOfTheUse) {
  MtEngine e({mt_weapon(kBungee, kBungee)}, 0, MovementMode::kIdle);
  // The use count here and the exit count and limit below start above zero, so that their reset is
  // visible afterwards.
  e.mobility[kMtSlot].uses = 3;
  engine::ExitRecord& exit = e.inventory->actor_controls[kMtSlot].exit;
  exit.exit_count = 2;
  exit.exit_limit = 4;
  exit.exit_word = 0;
  ASSERT_TRUE(detach_installed_tool(e.actors, e.journal, *e.inventory, e.mobility, kMtSlot).has_value());
  ASSERT_EQ(e.journal.index.size(), 1u);
  const engine::JournalIndexEntry& end = e.journal.index.back();
  EXPECT_EQ(end.entity, kMtSlot);
  EXPECT_EQ(end.kind, kMobilityUseEnds);
  EXPECT_EQ(end.data, (std::array<std::uint32_t, 3>{2, 2, 0}));
  EXPECT_EQ(e.mobility[kMtSlot].uses, 0);
  EXPECT_EQ(exit.exit_count, 0);
  EXPECT_EQ(exit.exit_limit, 0);
}

TEST(DetachInstalledTool, AVacantSlotIsRefusedAndNothingIsJournaled) {
  MtEngine e({mt_weapon(kBungee, kBungee)}, 0, MovementMode::kIdle);
  e.slots->edit(kMtSlot) = sim::vacant_actor_slot();
  // Must survive the call: the refusal has to come before the exit record is cleared.
  e.inventory->actor_controls[kMtSlot].exit.exit_count = 2;
  EXPECT_FALSE(detach_installed_tool(e.actors, e.journal, *e.inventory, e.mobility, kMtSlot).has_value());
  EXPECT_TRUE(e.journal.index.empty());
  EXPECT_EQ(e.inventory->actor_controls[kMtSlot].exit.exit_count, 2);
}

TEST(TeleportCommand, APendingTeleportIsNotHandledAndChangesNothing) {
  for (const std::uint32_t pending : {1u, 2u}) {
    MtEngine e({mt_weapon(kTeleport, kTeleport, 9)}, 0, MovementMode::kIdle);
    e.inventory->actor_controls[kMtSlot].mobility_control = pending;
    // With a target supplied, the command cannot stop for want of one. That case is an error, as
    // the next test shows, whereas a pending Teleport is a plain false.
    e.targets[kMtSlot] = engine::StrikeAim{1, 400 << 16, 100 << 16, 0};
    // Copies taken before the call, since the command works on the same inventory and slot in
    // place.
    const engine::EngineInventory before = *e.inventory;
    const sim::MatchActorSlot slot = (*e.slots)[kMtSlot];
    const auto handled = handle_mobility_command(e.context, kMtSlot);
    ASSERT_TRUE(handled.has_value()) << handled.error().message();
    // The result has two levels: an error means the command was refused, while a value of false
    // means it did not apply and the caller may carry on.
    EXPECT_FALSE(*handled);
    EXPECT_EQ(*e.inventory, before);
    EXPECT_EQ((*e.slots)[kMtSlot], slot);
    EXPECT_TRUE(e.journal.index.empty());
    EXPECT_EQ(e.mobility[kMtSlot], MobilityRecord{});
  }
}

TEST(TeleportCommand, WithNothingPendingTheCommandGoesOnToAskForItsTarget) {
  // The same tumbet as above with no Teleport under way passes the preconditions.
  MtEngine e({mt_weapon(kTeleport, kTeleport, 9)}, 0, MovementMode::kIdle);
  const auto handled = handle_mobility_command(e.context, kMtSlot);
  ASSERT_FALSE(handled.has_value());
  // This error is raised only once the preconditions have passed, so reaching it proves that the
  // pending word alone held the command back in the test above.
  EXPECT_EQ(handled.error().message(), kTeleportTargetMissing);
  EXPECT_TRUE(e.journal.index.empty());
}

TEST(TeleportCommand, TheCommandOfAnotherSlotOrToolIsRefused) {
  MtEngine e({mt_weapon(kTeleport, kTeleport, 9)}, 0, MovementMode::kIdle);
  // The context is bound to slot 9, so a command for slot 10 is an error and not merely unhandled.
  const auto foreign = handle_mobility_command(e.context, kMtSlot + 1);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error().message(), kForeignMobilitySlot);
  weapons::MobilityGroup other = e.context.descriptor;
  // The id still says Teleport and only the retirement goes from 9 to 10, so a comparison of ids
  // alone would let this descriptor through.
  other.retirement += 1;
  const auto mismatched = teleport_to_target(e.context, kMtSlot, other);
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_EQ(mismatched.error().message(), kTeleportDescriptorRequired);
}

TEST(ParachuteCommand, OpeningNeedsTheParachuteInUseWithItsAvailabilityInARunningTurn) {
  // Each value but kNothing takes away one precondition from a setup that otherwise opens the
  // Parachute, so every refusal has a single cause.
  enum class Lack { kNothing, kAvailability, kTurn, kAmmunition, kGround };
  for (const Lack lack :
       {Lack::kNothing, Lack::kAvailability, Lack::kTurn, Lack::kAmmunition, Lack::kGround}) {
    SCOPED_TRACE(static_cast<int>(lack));
    MtEngine e({mt_weapon(kParachute, kParachute, 8)}, 0, MovementMode::kJumpInAir);
    engine::ActorControls& c = e.inventory->actor_controls[kMtSlot];
    // Set so that both outcomes show: a successful opening clears it, a refused one leaves it at
    // 1.
    c.loop = 1;
    switch (lack) {
      case Lack::kAvailability:
        // Neither an availability word nor a tumbet whose use may go on.
        c.exit.exit_flag = 0;
        c.exit.exit_count = -1;
        break;
      case Lack::kTurn:
        e.turn.phase = sim::TurnPhase::Retreat;
        break;
      case Lack::kAmmunition:
        e.inventory->ammo[kParachute][kMtTeam] = 0;
        break;
      case Lack::kGround:
        e.slots->edit(kMtSlot).movement.mode = MovementMode::kIdle;
        break;
      case Lack::kNothing:
        break;
    }
    // Taken after the precondition is removed, so the comparison measures what the command did and
    // not the test's own edits.
    const engine::EngineInventory before = *e.inventory;
    const auto handled = handle_mobility_command(e.context, kMtSlot);
    ASSERT_TRUE(handled.has_value()) << handled.error().message();
    EXPECT_EQ(*handled, lack == Lack::kNothing);
    if (lack == Lack::kNothing) {
      EXPECT_EQ(e.controls.modes, std::vector<MovementMode>{MovementMode::kParachute});
      EXPECT_EQ(e.controls.launches, 1);
      EXPECT_EQ(c.loop, 0);
    } else {
      EXPECT_TRUE(e.controls.modes.empty());
      EXPECT_EQ(e.controls.launches, 0);
      EXPECT_EQ(*e.inventory, before);
    }
  }
}

// Turn, ammunition and exit flag are as the constructor sets them and the tumbet is in the air,
// but the held tool is a Bungee; the command answers false without an error and asks the controls
// for no mode.
TEST(ParachuteCommand, ABungeeHeldInTheAirIsNoParachute) {
  MtEngine e({mt_weapon(kBungee, kBungee)}, 0, MovementMode::kJumpInAir);
  const auto handled = handle_mobility_command(e.context, kMtSlot);
  ASSERT_TRUE(handled.has_value());
  EXPECT_FALSE(*handled);
  EXPECT_TRUE(e.controls.modes.empty());
}

}  // namespace
}  // namespace zk::mobility_tools
