// Terrain-tool commands: the Blow Torch's held aim, Fire starting each tool with its aim snapped and
// normalised, Fire stopping a working Drill, the Girder's placement check and use limit, SkipTurn
// ending the tool and the turn, and the labelled failures. The match sprites and the Girder check are
// recording doubles; the melee mode switch is the engine's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"
#include "sprite_mode_services.h"

namespace zk::engine::terrain_tool_commands_test {
namespace {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

using sim::test::px;

// The slot key for actor records, while team arrays in the inventory take a zero-based index: team
// 2 is entry 1 there, as in team_weapon[1] and ammo[25][1].
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// Expected both as the failure detail of Fire on a vacant slot and as the error message of
// entering a pose on one.
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// Descriptor indexes of the fixture's weapon list.
constexpr std::uint32_t kTorch = 1;
constexpr std::uint32_t kDrill = 2;
constexpr std::uint32_t kGirder = 3;
constexpr std::uint32_t kStale = 4;  // a Blow Torch number with a Drill's profile

using SpriteServices = test_doubles::IdleSpriteModeServices;

// Gives one of three answers: an error when failure is set, a refusal when placement is empty,
// otherwise an admitted placement. A set failure wins over a placement. The call is counted before
// the answer is chosen, so calls shows whether the engine asked at all.
class RecordingGirderCheck : public GirderPlacementCheck {
 public:
  // The numbers are distinct so that a mix-up of left, top, width, height and variant on the way
  // into the tool state would show in the Girder test.
  std::optional<GirderPlacement> placement = GirderPlacement{100, 200, 68, 16, 7};
  std::optional<std::string> failure;
  int calls = 0;
  std::expected<std::optional<GirderPlacement>, TextError> check_girder_placement(std::uint64_t) override {
    ++calls;
    if (failure) return std::unexpected(TextError(*failure));
    return placement;
  }
};

// Builds a weapon whose number and tool index are given separately, so a test can make a
// mismatched pair. The last argument is the use limit that Fire compares with actions_used.
weapons::ConfiguredWeapon tool_weapon(std::uint8_t id, std::int32_t tool, std::int32_t actions) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.terrain_tool.id = tool;
  w.terrain_tool.actions = actions;
  return w;
}

// Payload byte 0 is up and byte 1 is down. They are independent, so both or neither can be held,
// and the remaining payload bytes stay zero.
MatchCommand aim_command(bool up, bool down) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> payload{};
  payload[0] = up ? 1 : 0;
  payload[1] = down ? 1 : 0;
  return MatchCommand::make(8, kSlot, payload);
}
// Fire and Skip are built without a payload, so their tests vary the world or the may_act argument
// instead of the command.
const MatchCommand kFire = MatchCommand::make(14, kSlot);
const MatchCommand kSkip = MatchCommand::make(17, kSlot);

// One actor (slot 9) standing idle in team 2's active turn with the Blow Torch selected.
struct ToolWorld {
  // Must stay declared before terrain: members are initialised in declaration order, and terrain
  // is built from the bytes and layout of this plane.
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 64);
  terrain_source::TerrainSource terrain =
      *terrain_source::TerrainSource::from_plane(plane.bytes, plane.layout);
  TerrainChangeLog changes;
  std::optional<terrain_source::TerrainCheckpoint> held;
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  sim::TurnRecord turn;
  TurnControlWords turn_words;
  SpriteServices sprites;
  ModeContext modes;
  ExitContext exit;
  MeleeWorld melee;
  RecordingGirderCheck girders;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::uint8_t weapon_acted = 0;
  std::optional<std::string> failure_detail;
  ActorStepInventory actor_inventory;
  TerrainToolCommandContext context;

  // Wires the contexts to members of this same object by address. A copied or moved world would
  // therefore still point at the old one, so each test builds its own in place.
  ToolWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(300), px(400));
    modes.services = &sprites;
    modes.inventory = &inventory;
    modes.journal = &journal;
    exit.slots = slots.get();
    exit.inventory = &inventory;
    // A default entry fills index 0 so that the descriptor indexes above start at 1. All five
    // entries are added before the list is handed to melee and context below; later additions
    // should also go before those assignments.
    weapons.push_back(weapons::ConfiguredWeapon{});
    weapons.push_back(tool_weapon(25, 0, 2));
    weapons.push_back(tool_weapon(26, 1, 1));
    weapons.push_back(tool_weapon(27, 2, 1));
    // The mismatched entry: number 25 belongs to tool index 0, but this profile carries index 1,
    // which is the Drill's. Selecting it makes Fire report a stale profile.
    weapons.push_back(tool_weapon(25, 1, 1));
    // This is an index into the weapon list, whereas team_weapon below holds the weapon number.
    // For the Torch these are 1 and 25, and the two have to be changed together.
    controls().selected_weapon = kTorch;
    controls().shooting.aim = 0x8000;
    inventory.team_weapon[1] = 25;
    inventory.weapons[25] = InventoryWeapon{1, 25};
    // Indexed by weapon number first and team entry second. Starting at 2 lets the tests tell one
    // use charged, which leaves 1, from an emptied stock.
    inventory.ammo[25][1] = 2;
    inventory.active_tumbet[1] = 2;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    turn.phase = sim::TurnPhase::Active;
    // The retreat time and the three words below start nonzero on purpose: SkipTurn is expected to
    // clear them, and a zero start would hide a missing clear.
    turn.retreat_left_ms = 3000;
    turn.retreat_ended = 1;
    turn_words.controls_ended = 1;
    turn_words.shooting_acknowledgement = 1;
    melee.weapons = weapons;
    melee.inventory = &inventory;
    melee.turn = &turn;
    melee.turn_words = &turn_words;
    melee.journal = &journal;
    melee.actors = &actors;
    melee.modes = &modes;
    melee.exit = &exit;
    context.weapons = weapons;
    context.inventory = &inventory;
    context.turn = &turn;
    context.turn_words = &turn_words;
    context.actors = &actors;
    context.modes = &modes;
    context.melee = &melee;
    context.girder_check = &girders;
    context.held = &held;
    context.terrain = &terrain;
    context.changes = &changes;
    context.weapon_acted = &weapon_acted;
    context.failure_detail = &failure_detail;
    context.actor_inventory = &actor_inventory;
  }
  // The controls live inside the inventory, so comparing a saved EngineInventory with the current
  // one also covers the aim, the shooting state and the tool state.
  ActorControls& controls() { return inventory.actor_controls[kSlot]; }
  TerrainToolState& tool() { return controls().terrain_tool; }
  const sim::MovementRecord& movement() const { return (*slots)[kSlot].movement; }
  void set_mode(MovementMode mode) { slots->edit(kSlot).movement.mode = mode; }
  // Keeps the list index, the team's weapon number and the ammunition in step for the new tool.
  // The first argument is the list index and the second the weapon number, for example kDrill with
  // 26. The Torch's own ammunition is left as it was.
  void select(std::uint32_t weapon, std::uint8_t slot_number) {
    controls().selected_weapon = weapon;
    inventory.team_weapon[1] = slot_number;
    inventory.weapons[slot_number] = InventoryWeapon{1, slot_number};
    inventory.ammo[slot_number][1] = 2;
  }
  // For commands that must succeed. True means the command was handled, which does not imply an
  // effect: ignored commands return true as well. Tests that expect an error call
  // run_terrain_tool_command directly, because a failure here fails the test.
  bool run(const MatchCommand& command, bool may_act = true) {
    auto result = run_terrain_tool_command(context, command, kSlot, may_act);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result.value_or(false);
  }
};

TEST(TerrainToolTables, NumbersAndPoseSprites) {
  EXPECT_EQ(terrain_tool_number(0), 25u);
  EXPECT_EQ(terrain_tool_number(1), 26u);
  EXPECT_EQ(terrain_tool_number(2), 27u);
  // An index beyond the three tools resolves to the Girder's number instead of failing.
  EXPECT_EQ(terrain_tool_number(5), 27u);
  EXPECT_EQ(terrain_tool_pose_sprite(25), 112u);
  EXPECT_EQ(terrain_tool_pose_sprite(26), 144u);
  EXPECT_EQ(terrain_tool_pose_sprite(27), 94u);
  EXPECT_EQ(prepared_input_error_name(PreparedInputError::ByteSetting), "ByteSetting");
}

// The latch pair is up then down. A step sets the latch of its direction to 16, and a nonzero
// latch blocks another step that way, so a held key does not run through all directions at once.
TEST(HeldAimStep, TurnsTheTorchBetweenItsThreeDirections) {
  struct Case {
    std::uint32_t aim;
    bool up;
    bool down;
    HeldAimLatch latch;
    std::uint32_t expected;
    HeldAimLatch expected_latch;
  };
  // The three directions are 21504, 32768 and 43520. They are not evenly spaced: up from the
  // middle adds 10752 and down subtracts 11264, so the expected values cannot be had by adding one
  // fixed step.
  const Case cases[] = {
      {0x8000, true, false, {0, 0}, 43520, {16, 0}},   // up one direction
      {0x8000, false, true, {0, 0}, 21504, {0, 16}},   // down one direction
      {0x8000, true, true, {0, 0}, 21504, {0, 16}},    // down wins
      {0x8000, true, false, {16, 0}, 32768, {16, 0}},  // the latch holds the aim
      {43520, true, false, {0, 0}, 43520, {16, 0}},    // already at the top
      {0, false, true, {0, 0}, 21504, {0, 16}},        // below the range: the lowest direction
      {0x10000, true, false, {0, 0}, 43520, {16, 0}},
  };
  for (const Case& c : cases) {
    const auto r = held_aim_step(25, c.aim, c.up, c.down, c.latch);
    ASSERT_TRUE(r.has_value()) << c.aim;
    EXPECT_EQ(r->aim, c.expected) << c.aim << " up " << c.up << " down " << c.down;
    EXPECT_EQ(r->latch, c.expected_latch) << c.aim;
  }
  // The accepted range includes 0x10000, as the last case above shows, and 0x10001 is the first
  // value refused.
  EXPECT_EQ(held_aim_step(25, 0x10001, true, false, {}).error(), PreparedInputError::Aim);
  EXPECT_EQ(held_aim_step(26, 1234, true, false, {})->aim, 1234u);  // other weapons keep the aim
}

TEST(TerrainToolAim, TurnsTheTorchAndEntersItsPose) {
  ToolWorld w;
  EXPECT_TRUE(w.run(aim_command(true, false)));
  EXPECT_EQ(w.controls().shooting.aim, 43520);
  EXPECT_EQ((*w.slots)[kSlot].controls.up_hold, 16);
  EXPECT_EQ(w.movement().mode, MovementMode::kAiming);
  // From idle the entry sprite 106 comes first at phase 0, then the Torch's pose 112 with the
  // already turned aim as its phase. The order of the calls is part of the check.
  EXPECT_EQ(w.sprites.calls, (std::vector<std::string>{"sprite 106@0", "sprite 112@43520"}));
  EXPECT_EQ(w.movement().provider.current.phase, 43520);

  // Already in the pose (mode 103): no new pose, only its phase.
  w.sprites.calls.clear();
  w.slots->edit(kSlot).controls.down_hold = 0;
  // The up latch is still 16 from the first press, yet the down step goes through, 43520 to 32768:
  // each direction is held back only by its own latch.
  EXPECT_TRUE(w.run(aim_command(false, true)));
  EXPECT_EQ(w.controls().shooting.aim, 32768);
  EXPECT_TRUE(w.sprites.calls.empty());
  EXPECT_EQ(w.movement().provider.current.phase, 32768);
}

TEST(TerrainToolAim, KeepsTheTurnedAimAsTheActorsAimRecord) {
  ToolWorld w;
  // Seeded with a zero first field and the old aim, so the step has to change both parts of the
  // record for the next check to pass.
  w.actor_inventory.aim[kSlot] = ActorAimRecord{0, 0x8000};
  EXPECT_TRUE(w.run(aim_command(true, false)));
  EXPECT_EQ(w.actor_inventory.aim[kSlot], (ActorAimRecord{1, 43520}));
  w.slots->edit(kSlot).controls.up_hold = 0;
  EXPECT_TRUE(w.run(aim_command(false, true)));
  EXPECT_EQ(w.actor_inventory.aim[kSlot], (ActorAimRecord{1, 32768}));
  // Only the acting slot's record may be written; the others must still equal a default record.
  for (std::uint64_t n = 0; n < sim::kActorSlots; ++n) {
    if (n != kSlot) {
      EXPECT_EQ(w.actor_inventory.aim[n], ActorAimRecord{}) << n;
    }
  }

  // An aim that does not apply keeps the record, and without the step's records nothing is kept.
  ToolWorld idle;
  idle.set_mode(MovementMode::kToolExit);
  idle.actor_inventory.aim[kSlot] = ActorAimRecord{1, 0x8000};
  EXPECT_TRUE(idle.run(aim_command(true, false)));
  EXPECT_EQ(idle.actor_inventory.aim[kSlot], (ActorAimRecord{1, 0x8000}));
  ToolWorld unkept;
  // The actor inventory is optional for this command: with a null pointer the aim in the controls
  // still turns and only the record is left out.
  unkept.context.actor_inventory = nullptr;
  EXPECT_TRUE(unkept.run(aim_command(true, false)));
  EXPECT_EQ(unkept.controls().shooting.aim, 43520);
  EXPECT_EQ(unkept.actor_inventory.aim[kSlot], ActorAimRecord{});
}

TEST(TerrainToolAim, IsHandledWithoutEffectWhereItDoesNotApply) {
  struct Case {
    const char* name;
    std::uint32_t weapon;
    bool up;
    bool down;
    MovementMode mode;
    bool owner;
    std::int32_t vx;
  };
  const Case cases[] = {
      {"no byte held", kTorch, false, false, MovementMode::kIdle, true, 0},
      {"the Drill", kDrill, true, false, MovementMode::kIdle, true, 0},
      {"the Girder", kGirder, true, false, MovementMode::kIdle, true, 0},
      {"not standing", kTorch, true, false, MovementMode::kToolExit, true, 0},
      {"not the active actor", kTorch, true, false, MovementMode::kIdle, false, 0},
      {"busy", kTorch, true, false, MovementMode::kIdle, true, px(1)},
  };
  // The inventory holds the controls and the slot holds the hold latches and movement, so the two
  // snapshots together show that neither aim, latch nor pose moved.
  for (const Case& c : cases) {
    ToolWorld w;
    w.controls().selected_weapon = c.weapon;
    w.set_mode(c.mode);
    // A horizontal speed of one pixel is enough to count as busy even though the mode is still
    // idle.
    w.slots->edit(kSlot).movement.vx = c.vx;
    // The actor is member 2, so naming member 3 as owner makes it inactive without touching its
    // slot.
    if (!c.owner) w.turn.owner_member = 3;
    const EngineInventory before = w.inventory;
    const sim::MatchActorSlot slot_before = (*w.slots)[kSlot];
    EXPECT_TRUE(w.run(aim_command(c.up, c.down))) << c.name;
    EXPECT_EQ(w.inventory, before) << c.name;
    EXPECT_EQ((*w.slots)[kSlot], slot_before) << c.name;
  }
}

TEST(TerrainToolAim, ARefusedAimIsALabelledFailure) {
  ToolWorld w;
  w.controls().shooting.aim = 0x10001;
  // The returned error is the general one for this input. The cause goes to failure_detail, a
  // label followed by the name of the PreparedInputError, here Aim.
  const auto r = run_terrain_tool_command(w.context, aim_command(true, false), kSlot, true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), MovementSessionError::invalid("terrain-tool normal input"));
  EXPECT_EQ(w.failure_detail, "Terrain-tool held aim is unavailable: Aim");
}

// The Torch snaps to the nearest of its three directions: 0x4000 is 16384 and becomes 21504,
// 0xF000 is 61440 and becomes 43520. It shows pose 112 twice, on entering the aim and on starting,
// while the Drill and Girder show one pose at phase 0.
TEST(TerrainToolFire, StartsEachToolWithItsAimSnappedAndNormalised) {
  struct Case {
    std::uint32_t weapon;
    std::uint8_t number;
    std::int32_t aim;
    std::uint32_t exit_word;
    std::int32_t expected;
    std::vector<std::string> sprites;
  };
  const Case cases[] = {
      {kTorch, 25, 0x8000, 0, 0x8000, {"sprite 106@0", "sprite 112@32768", "sprite 112@32768"}},
      {kTorch, 25, 0x4000, 0, 21504, {"sprite 106@0", "sprite 112@21504", "sprite 112@21504"}},
      {kTorch, 25, 0xF000, 0, 43520, {"sprite 106@0", "sprite 112@43520", "sprite 112@43520"}},
      {kDrill, 26, 0x4123, 0, 0x4000, {"sprite 144@0"}},
      {kDrill, 26, 0xFE00, 3, 0xFC00, {"sprite 144@0"}},  // a Mortar exit word keeps steep aims at 0xFC00
      {kGirder, 27, 0x10000, 0, 0x10000, {"sprite 94@0"}},
  };
  for (const Case& c : cases) {
    ToolWorld w;
    // Needed before the aim is set up because Fire reads the number and ammunition as well as the
    // selected index; with only the index changed they would still be the Torch's.
    w.select(c.weapon, c.number);
    w.controls().shooting.aim = c.aim;
    w.controls().exit.exit_word = c.exit_word;
    EXPECT_TRUE(w.run(kFire));
    EXPECT_EQ(w.controls().shooting.aim, c.expected) << c.aim;
    // The snapped aim is the actor's aim record; the Girder, placed at a point, shows no aim.
    EXPECT_EQ(w.actor_inventory.aim[kSlot],
              (ActorAimRecord{static_cast<std::uint8_t>(c.weapon == kGirder ? 0 : 1), c.expected}))
        << c.aim;
    EXPECT_EQ(w.tool().actions_used, 1u);
    EXPECT_EQ(w.tool().remaining, 1);
    EXPECT_EQ(w.tool().phase, kToolStarted);
    EXPECT_EQ(w.movement().mode, MovementMode::kToolFirstStage);
    EXPECT_EQ(w.sprites.calls, c.sprites) << c.aim;
    // Starting a tool does not yet mark the weapon as having acted. That flag is set in the test
    // where Fire stops a working Drill.
    EXPECT_EQ(w.weapon_acted, 0);
  }
}

TEST(TerrainToolFire, IsHandledWithoutEffectWhenTheToolCannotStart) {
  struct Case {
    // A plain function pointer, so the lambdas in the table must stay without captures and change
    // the world only through their argument.
    const char* name;
    void (*prepare)(ToolWorld&);
  };
  const Case cases[] = {
      {"not the active actor", [](ToolWorld& w) { w.turn.owner_member = 1; }},
      {"retreat", [](ToolWorld& w) { w.turn.phase = sim::TurnPhase::Retreat; }},
      {"dead", [](ToolWorld& w) { w.slots->edit(kSlot).health.record.health = 0; }},
      {"busy", [](ToolWorld& w) { w.slots->edit(kSlot).movement.rest_words[1] = 1; }},
      {"no ammunition", [](ToolWorld& w) { w.inventory.ammo[25][1] = 0; }},
      {"aiming a shot", [](ToolWorld& w) { w.controls().shooting.phase = 1; }},
      {"uses spent", [](ToolWorld& w) { w.tool().actions_used = 2; }},
      {"started", [](ToolWorld& w) { w.tool().phase = kToolStarted; }},
      {"falling", [](ToolWorld& w) { w.set_mode(MovementMode::kFalling); }},
  };
  for (const Case& c : cases) {
    ToolWorld w;
    c.prepare(w);
    // Taken after prepare, so the case's own change belongs to the baseline and only what Fire
    // does could make a difference. In the spent case, 2 uses equal the Torch's limit of 2.
    const EngineInventory before = w.inventory;
    const sim::MatchActorSlot slot_before = (*w.slots)[kSlot];
    EXPECT_TRUE(w.run(kFire)) << c.name;
    EXPECT_EQ(w.inventory, before) << c.name;
    EXPECT_EQ((*w.slots)[kSlot], slot_before) << c.name;
  }
}

TEST(TerrainToolFire, TheGirderNeedsAnAdmittedPlacementWithinItsUses) {
  {
    ToolWorld w;
    w.select(kGirder, 27);
    EXPECT_TRUE(w.run(kFire));
    EXPECT_EQ(w.tool().girder_present, 1u);
    EXPECT_EQ(w.tool().girder_left, 100);
    EXPECT_EQ(w.tool().girder_top, 200);
    EXPECT_EQ(w.tool().girder_width, 68);
    EXPECT_EQ(w.tool().girder_height, 16);
    EXPECT_EQ(w.tool().girder_variant, 7);
    EXPECT_EQ(w.tool().actions_used, 1u);
  }
  {
    ToolWorld w;  // the placement is refused: no use counted
    w.select(kGirder, 27);
    // An empty placement with no failure is a refusal, not an error: Fire is still handled, and
    // the tool state keeps its old values.
    w.girders.placement.reset();
    const EngineInventory before = w.inventory;
    EXPECT_TRUE(w.run(kFire));
    EXPECT_EQ(w.inventory, before);
    EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
  }
  {
    ToolWorld w;  // the use limit reached: not even checked
    w.select(kGirder, 27);
    // The Girder's limit in the weapon list is 1, so one counted use already exhausts it. The zero
    // call count below fixes the order: limit first, placement check second.
    w.tool().actions_used = 1;
    EXPECT_TRUE(w.run(kFire));
    EXPECT_EQ(w.girders.calls, 0);
    EXPECT_EQ(w.tool().actions_used, 1u);
  }
  {
    ToolWorld w;  // the check's own failure
    w.select(kGirder, 27);
    w.girders.failure = "The Girder resource bank is unavailable.";
    const auto r = run_terrain_tool_command(w.context, kFire, kSlot, true);
    EXPECT_EQ(r.error(), MovementSessionError::invalid("terrain-tool normal input"));
    // The check's own message is passed on as it is, without the Terrain-tool label that aim
    // failures get, while the returned error stays the general one.
    EXPECT_EQ(w.failure_detail, "The Girder resource bank is unavailable.");
  }
  {
    ToolWorld w;  // the Torch clears a placement left from an earlier use
    // Without the clear, the Torch would start with girder_present still claiming a placement that
    // belongs to another tool.
    w.tool().girder_present = 1;
    EXPECT_TRUE(w.run(kFire));
    EXPECT_EQ(w.tool().girder_present, 0u);
  }
}

TEST(TerrainToolFire, StopsAWorkingDrillButNotAWorkingGirder) {
  ToolWorld w;
  w.select(kDrill, 26);
  w.set_mode(MovementMode::kToolInUse);
  // Sprite 144 is the Drill's pose, so the actor's picture agrees with the mode and phase set
  // around it.
  w.slots->edit(kSlot).movement.provider.current = ProviderEntry{0, 144, 0, 0, 4};
  w.tool().phase = kToolWorking;
  w.tool().remaining = 40;
  // The use is still owed at this point. Stopping the Drill settles it: ammunition goes from 2 to
  // 1, the pending mark returns to 0, and the weapon counts as having acted.
  w.controls().shooting.ammo_pending = 1;
  EXPECT_TRUE(w.run(kFire));
  EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
  EXPECT_EQ(w.tool().phase, kToolFinished);
  EXPECT_EQ(w.tool().remaining, 0);
  EXPECT_EQ(w.inventory.ammo[26][1], 1);
  EXPECT_EQ(w.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(w.weapon_acted, 1);

  ToolWorld girder;
  girder.select(kGirder, 27);
  girder.set_mode(MovementMode::kToolInUse);
  girder.tool().phase = kToolWorking;
  // The same mode and phase as the Drill above, so the different result comes from the selected
  // tool alone.
  const EngineInventory before = girder.inventory;
  EXPECT_TRUE(girder.run(kFire));
  EXPECT_EQ(girder.inventory, before);
  EXPECT_EQ(girder.movement().mode, MovementMode::kToolInUse);
  EXPECT_EQ(girder.weapon_acted, 0);
}

TEST(TerrainToolFire, FailuresAreLabelledAndKeepTheRecord) {
  {
    ToolWorld w;
    w.controls().selected_weapon = kStale;
    const auto r = run_terrain_tool_command(w.context, kFire, kSlot, true);
    EXPECT_EQ(r.error(), MovementSessionError::invalid("terrain-tool normal input"));
    EXPECT_EQ(w.failure_detail, "The selected terrain-tool profile is stale.");
  }
  {
    ToolWorld w;
    w.controls().shooting.aim = 0x10001;
    const auto r = run_terrain_tool_command(w.context, kFire, kSlot, true);
    EXPECT_EQ(r.error(), MovementSessionError::invalid("terrain-tool normal input"));
    EXPECT_EQ(w.failure_detail, "Terrain-tool selected aim is unavailable: Aim");
    // Fire counts the use before the aim is refused, so the state must be written back only after
    // the whole start has succeeded; otherwise a failed Fire would cost a use.
    EXPECT_EQ(w.tool(), TerrainToolState{});  // the copy with its counted use is dropped
  }
  {
    ToolWorld w;
    // A vacant slot is an error for Fire, unlike an actor that is dead or not active, for which
    // Fire is handled without effect.
    w.slots->edit(kSlot) = sim::vacant_actor_slot();
    const auto r = run_terrain_tool_command(w.context, kFire, kSlot, true);
    EXPECT_EQ(r.error(), MovementSessionError::invalid("terrain-tool normal input"));
    EXPECT_EQ(w.failure_detail, std::string(kSlotText));
  }
}

TEST(TerrainToolSkip, PutsTheToolAwayAndEndsTheTurn) {
  // The tool's phase is working in both passes, and the result must be the same whether the actor
  // stands idle or is in the tool's mode.
  for (const MovementMode mode : {MovementMode::kIdle, MovementMode::kToolInUse}) {
    ToolWorld w;
    w.select(kDrill, 26);
    w.set_mode(mode);
    w.slots->edit(kSlot).movement.provider.current = ProviderEntry{0, 144, 0, 0, 4};
    w.controls().shooting.ammo_pending = 1;
    w.tool().phase = kToolWorking;
    EXPECT_TRUE(w.run(kSkip));
    EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
    // The pending use is charged here too, 2 to 1. Unlike stopping the Drill with Fire, Skip
    // leaves weapon_acted at 0.
    EXPECT_EQ(w.inventory.ammo[26][1], 1);
    EXPECT_EQ(w.tool().phase, kToolFinished);
    EXPECT_EQ(w.tool().remaining, 0);
    EXPECT_EQ(w.inventory.active_tumbet[1], 0u);
    EXPECT_EQ(w.turn.phase, sim::TurnPhase::TurnOver);
    EXPECT_EQ(w.turn.retreat_left_ms, 0);
    EXPECT_EQ(w.turn.retreat_ended, 0);
    EXPECT_EQ(w.turn_words.controls_ended, 0);
    EXPECT_EQ(w.turn_words.shooting_acknowledgement, 0);
    EXPECT_EQ(w.weapon_acted, 0);
  }
  ToolWorld over;  // a turn already over stays as it is
  over.turn.phase = sim::TurnPhase::TurnOver;
  EXPECT_TRUE(over.run(kSkip));
  // The turn's fields are left alone once it is over, so the 3000 ms remain, but the tool is still
  // put away.
  EXPECT_EQ(over.turn.retreat_left_ms, 3000);
  EXPECT_EQ(over.tool().phase, kToolFinished);
}

TEST(TerrainToolSkip, FromAnotherSlotChangesNothing) {
  ToolWorld w;
  // A use is left pending so that a Skip wrongly let through would show as changed ammunition as
  // well as a changed turn.
  w.controls().shooting.ammo_pending = 1;
  const EngineInventory before = w.inventory;
  const sim::TurnRecord turn = w.turn;
  // The false argument is what stops the command: the actor still owns the active turn here, and
  // the result is handled, not an error.
  EXPECT_TRUE(w.run(kSkip, false));
  EXPECT_EQ(w.inventory, before);
  EXPECT_EQ(w.turn, turn);

  ToolWorld vacant;
  vacant.slots->edit(kSlot) = sim::vacant_actor_slot();
  // Skip reports a vacant slot with its own error and no failure detail, whereas Fire on the same
  // slot returns the general error and fills the detail.
  EXPECT_EQ(run_terrain_tool_command(vacant.context, kSkip, kSlot, true).error(),
            MovementSessionError::invalid("match actor slot"));
  EXPECT_FALSE(vacant.failure_detail.has_value());
}

TEST(TerrainToolPose, VacantSlotsAndIdentities) {
  ToolWorld w;
  EXPECT_EQ(
      enter_terrain_tool_pose(w.modes, w.actors, 12, kGirderTool, MovementMode::kIdle, 0).error().message(),
      kSlotText);
  // The principal check has its own message, separate from the vacant-slot text expected just
  // above.
  EXPECT_EQ(require_terrain_tool_principal(w.melee, 48, MovementMode::kIdle).error().message(),
            kTerrainToolPrincipalIdentity);
  // The mode passed in decides about the entry sprite, not the slot's own mode: the slot is idle,
  // but with kWalking as the argument sprite 106 is left out and only pose 112 is shown.
  ASSERT_TRUE(
      enter_terrain_tool_pose(w.modes, w.actors, kSlot, kBlowTorchTool, MovementMode::kWalking, 0x8000)
          .has_value());
  EXPECT_EQ(w.movement().mode, MovementMode::kAiming);
  EXPECT_EQ(w.sprites.calls, std::vector<std::string>{"sprite 112@32768"});  // no entry sprite outside idle
}

}  // namespace
}  // namespace zk::engine::terrain_tool_commands_test
