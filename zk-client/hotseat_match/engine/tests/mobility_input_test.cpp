// Mobility tool input: the slot accessors, the release and hold of a Bungee or a Parachute, the
// Teleport's target and aim, a Fire of an installed tool by its kind, FireRelease and the tool
// class of a slot. The tool layer is a recording double; the mode switch and the journal are the
// engine's own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_command.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {
namespace {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;
using sim::operator""_fx;

using sim::test::px;

constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// Differs from the zero a fresh slot holds, so finding it in tool_setting after a release proves
// that the value came from the context.
constexpr std::uint8_t kSetting = 77;
const std::string kSlotText = "movement session: invalid match actor slot";

MatchCommand command(CommandTag tag, std::array<std::uint8_t, kMatchCommandPayloadBytes> payload = {}) {
  return MatchCommand::make(static_cast<std::uint8_t>(tag), kSlot, payload);
}
// The code goes little-endian into payload bytes 3 to 6. For example, 1023 (0x3FF) is sent as FF
// 03 00 00.
MatchCommand control(std::uint32_t code) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> p{};
  for (int i = 0; i < 4; ++i) p[3 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return command(CommandTag::Control, p);
}
// Byte 0 is the up flag and byte 1 the down flag, and both may be set at once. The tag is a
// parameter so that AimAlias can be sent with the same payload.
MatchCommand aim(bool up, bool down, CommandTag tag = CommandTag::Aim) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> p{};
  p[0] = up ? 1 : 0;
  p[1] = down ? 1 : 0;
  return command(tag, p);
}
MatchCommand world_target(std::int32_t x, std::int32_t y) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> p{};
  // x fills bytes 3 to 6 and y bytes 7 to 10, lowest byte first. The cast to unsigned comes before
  // the shift so that a negative coordinate keeps its two's complement bits.
  for (int i = 0; i < 4; ++i) {
    p[3 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (8 * i));
    p[7 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(y) >> (8 * i));
  }
  return command(CommandTag::WorldTarget, p);
}

// The tool layer: records every call; `fail` names a call that fails with "tool refused.".
class RecordingHost final : public MobilityToolHost {
 public:
  std::vector<std::string> calls;
  // Compared with the whole call text, arguments included: "switch 114" matches that target mode
  // only. While it is empty it equals no call, so every call succeeds.
  std::optional<std::string> fail;
  // The mode the host reports, held apart from the slot's own movement mode. The Control tests
  // choose the active tool here, the Aim and Fire tests through set_mode.
  MovementMode tool_mode = MovementMode::kMobilityPoseAlternate;
  std::int32_t swing = 0;
  std::vector<InstalledToolRecord> records;  // answers of installed_tool_record, in turn
  // The last record handed to store_installed_tool_words, kept even when that call is told to
  // fail. Empty until the first store.
  std::optional<InstalledToolRecord> stored;

  // The call is recorded before the failure is decided, so a refused call still appears in `calls`
  // as the last step that was reached.
  std::expected<void, TextError> note(const std::string& call) {
    calls.push_back(call);
    if (fail == call) return std::unexpected(TextError("tool refused."));
    return {};
  }
  std::expected<MovementMode, TextError> mobility_context_tool(std::uint64_t) override {
    ZK_TRY(note("tool"));
    return tool_mode;
  }
  std::expected<std::int32_t, TextError> mobility_context_control(std::uint64_t) override {
    ZK_TRY(note("control"));
    return swing;
  }
  std::expected<void, TextError> apply_mobility_control(std::uint64_t, MovementMode target) override {
    // Only the number of the requested mode is recorded and the slot keeps its mode, so tests
    // check a switch by this text and not by looking at the slot.
    return note("switch " + std::to_string(static_cast<int>(target)));
  }
  std::expected<void, TextError> end_tool_control(std::uint64_t) override { return note("end"); }
  std::expected<void, TextError> start_installed_tool(std::uint64_t) override { return note("start"); }
  std::expected<InstalledToolRecord, TextError> installed_tool_record(std::uint64_t) override {
    ZK_TRY(note("record"));
    // Successive reads walk through `records` and then repeat the last entry, so a single record
    // can answer several reads. At least one record must be set before a test gets here: with an
    // empty vector, size() - 1 wraps and the index leaves the vector.
    const std::size_t i = std::min<std::size_t>(record_reads++, records.size() - 1);
    return records[i];
  }
  std::expected<void, TextError> fire_mobility_tool(std::uint64_t) override { return note("fire"); }
  std::expected<void, TextError> store_installed_tool_words(std::uint64_t,
                                                            const InstalledToolRecord& record) override {
    stored = record;
    return note("store");
  }
  std::expected<void, TextError> shared_tool_control(std::uint64_t) override { return note("shared"); }
  std::expected<void, TextError> deploy_installed_placed_actor(std::uint64_t) override {
    return note("deploy");
  }
  std::expected<void, TextError> admit_strike_target(std::uint64_t) override { return note("admit"); }
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    ZK_TRY(note("sprite " + std::to_string(sprite)));
    return ProviderEntry{phase, sprite, 0, 1, 8};
  }

 private:
  std::size_t record_reads = 0;
};

// Accepts everything and does nothing, so the engine's own mode switch can run without these
// services adding a failure or a change of state.
class QuietToolServices final : public MobilityToolServices {
 public:
  void clear_slot_weapon_state(std::uint64_t) override {}
  std::expected<void, TextError> detach_installed_tool(ActorTable&, RequestJournal&, std::uint64_t) override {
    return {};
  }
};

// Sets just the id and the mobility class; the other descriptor fields keep their defaults.
weapons::ConfiguredWeapon weapon(std::uint8_t id, std::int32_t mobility_class) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.mobility.id = mobility_class;
  return w;
}

// Positions in MobilityWorld::weapons, not weapon ids: kTeleport is 3 and finds the descriptor
// with id 32. The order here and in that vector must stay the same.
enum : std::uint32_t { kBazooka, kBungee, kParachute, kTeleport };

// Slot 9 in team 2's running turn on a blank 64 x 64 landscape.
struct MobilityWorld {
  // Must be declared before `terrain`, whose initializer reads it: members are initialized in the
  // order of declaration.
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 64);
  terrain_source::TerrainSource terrain =
      *terrain_source::TerrainSource::from_plane(plane.bytes, plane.layout);
  TerrainChangeLog changes;
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  sim::TurnRecord turn;
  // Class 29 on the first entry is what mobility_tool_of_slot answers when there is no mobility
  // tool. The other three carry an id equal to their class, so 30, 31 and 32 serve as both.
  std::vector<weapons::ConfiguredWeapon> weapons = {weapon(1, 29), weapon(30, 30), weapon(31, 31),
                                                    weapon(32, 32)};
  std::array<StrikeAim, sim::kActorSlots> targets{};
  QuietToolServices tool_services;
  MobilityToolContext mode_switch;
  RecordingHost host;
  std::optional<std::string> failure_detail;
  MobilityInputContext context;

  // The contexts and the actor table receive the addresses of sibling members, so a world has to
  // stay where it was constructed. Each test or case builds its own in place.
  MobilityWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(20), px(30));
    // The owner matches the team and member of slot 9 and the phase is Active, which lets Fire and
    // the Teleport through. Tests that expect a refusal change the phase to Retreat.
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    turn.phase = sim::TurnPhase::Active;
    mode_switch.journal = &journal;
    mode_switch.actors = &actors;
    mode_switch.terrain = ActorTerrain{&terrain, &changes, nullptr, nullptr};
    mode_switch.services = &tool_services;
    mode_switch.bound_slot = kSlot;
    context.actors = &actors;
    context.journal = &journal;
    context.inventory = &inventory;
    context.turn = &turn;
    context.weapons = weapons;
    context.targets = targets;
    context.terrain = &terrain;
    context.mobility_setting = kSetting;
    context.mode_switch = &mode_switch;
    context.host = &host;
    // The mode switch has a bound slot of its own. The tests for a foreign context change this one
    // only, and the input is refused on it.
    context.bound_slot = kSlot;
    context.failure_detail = &failure_detail;
    select(kBungee);
  }
  ActorControls& controls() { return inventory.actor_controls[kSlot]; }
  const sim::MatchActorSlot& slot() const { return (*slots)[kSlot]; }
  // Writes the mode straight into the table, past the mode switch, so no host call and no journal
  // entry results from the arrangement.
  void set_mode(MovementMode mode) { slots->edit(kSlot).movement.mode = mode; }
  // Fills every place where a selection is kept: the slot's controls, the team's weapon and the
  // ammunition. Index 1 in the team arrays is team 2. So select(kTeleport, 0) stores index 3,
  // takes id 32 from the descriptor and sets ammo[32][1] to 0.
  void select(std::uint32_t index, std::int32_t ammo = 2) {
    controls().selection_present = 1;
    controls().selected_weapon = index;
    const std::uint8_t id = weapons[index].id;
    inventory.team_weapon[1] = id;
    inventory.weapons[id] = InventoryWeapon{1, id};
    inventory.ammo[id][1] = ammo;
  }
  // The input gets a copy of the slot from before the call as well as the table through the
  // context. Here the two agree; tests that need them to differ call mobility_tool_input
  // themselves.
  std::expected<bool, MovementSessionError> apply(const MatchCommand& c) {
    const sim::MatchActorSlot copy = slot();
    return mobility_tool_input(context, c, kSlot, copy);
  }
  // A failed step is reported here with its label and detail and then counts as not taken. An
  // EXPECT_FALSE around this call therefore cannot hide an error.
  bool taken(const MatchCommand& c) {
    auto result = apply(c);
    EXPECT_TRUE(result.has_value()) << (result
                                            ? ""
                                            : result.error().message() + " / " + failure_detail.value_or(""));
    return result.value_or(false);
  }
  // The step failed with its label and left `text` as the failure detail.
  void expect_failure(const MatchCommand& c, const std::string& text) {
    // The returned error carries only the fixed label of the input step; the actual cause is in
    // failure_detail, so both are compared. The ASSERT leaves this helper only, and the calling
    // test goes on.
    auto result = apply(c);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kMobilityNormalInputLabel));
    EXPECT_EQ(failure_detail, text);
  }
  // Gives a flush something to move. Its effect is then visible twice: request_count drops to 0
  // and the journal's index is no longer empty.
  void add_pending_request() { ASSERT_TRUE(slots->edit(kSlot).append_request(3, 0, 0, 0)); }
};

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Accessors.

TEST(MobilitySlotAccessors, RefuseAnOutOfTableOrVacantSlot) {
  MobilityWorld w;
  const EngineInventory before = w.inventory;
  // 48 stands for an index beyond the table, while 3 lies inside it but is vacant because the
  // world fills slot 9 alone. Both must give the same text, and the comparison after the loop
  // shows that the refused setters wrote nothing to the inventory.
  for (std::uint64_t s : {std::uint64_t{48}, std::uint64_t{3}}) {
    EXPECT_EQ(slot_tool_counter(*w.slots, w.inventory, s).error().message(), kSlotText);
    EXPECT_EQ(slot_tool_engaged(*w.slots, w.inventory, s).error().message(), kSlotText);
    EXPECT_EQ(set_slot_tool_setting(*w.slots, w.inventory, s, 1).error().message(), kSlotText);
    EXPECT_EQ(apply_slot_impulse(*w.slots, s, 1, 1).error().message(), kSlotText);
    EXPECT_EQ(set_slot_input_record(*w.slots, s, {}).error().message(), kSlotText);
    EXPECT_EQ(mark_slot_launch(*w.slots, w.inventory, s).error().message(), kSlotText);
  }
  EXPECT_EQ(w.inventory, before);
}

TEST(MobilitySlotAccessors, ReadAndWriteTheToolWords) {
  MobilityWorld w;
  w.inventory.slot_words[kSlot].tool_counter = 5;
  w.inventory.slot_words[kSlot].tool_engaged = 1;
  EXPECT_EQ(slot_tool_counter(*w.slots, w.inventory, kSlot), 5u);
  EXPECT_EQ(slot_tool_engaged(*w.slots, w.inventory, kSlot), 1u);
  ASSERT_TRUE(set_slot_tool_setting(*w.slots, w.inventory, kSlot, 12));
  ASSERT_TRUE(mark_slot_launch(*w.slots, w.inventory, kSlot));
  EXPECT_EQ(w.inventory.slot_words[kSlot].tool_setting, 12u);
  EXPECT_EQ(w.inventory.slot_words[kSlot].launch_mark, 1u);
  // The record lists up, down, left and right in that order. Left is kept in movement.walk_left
  // while up and right are in the slot's controls, hence the direct checks of the fields below.
  ASSERT_TRUE(set_slot_input_record(*w.slots, kSlot, SlotInputRecord{1, 0, 1, 1}));
  EXPECT_EQ(slot_input_record(*w.slots, kSlot), (SlotInputRecord{1, 0, 1, 1}));
  EXPECT_EQ(w.slot().controls.up, 1u);
  EXPECT_EQ(w.slot().movement.walk_left, 1);
  EXPECT_EQ(w.slot().controls.right, 1u);
}

TEST(MobilitySlotAccessors, ImpulseIsScaledByTheMotionScaleUnlessFrozen) {
  MobilityWorld w;
  w.slots->edit(kSlot).movement.motion_scale = (2.0_fx).raw();
  w.slots->edit(kSlot).movement.vx = px(3);
  w.slots->edit(kSlot).movement.vy = px(-1);
  // Each component is multiplied by the motion scale and then added: 0.5 * 2 takes vx from px(3)
  // to px(4), and -1 * 2 takes vy from px(-1) to px(-3).
  ASSERT_TRUE(apply_slot_impulse(*w.slots, kSlot, (0.5_fx).raw(), (-1.0_fx).raw()));
  EXPECT_EQ(w.slot().movement.vx, px(4));
  EXPECT_EQ(w.slot().movement.vy, px(-3));
  w.slots->edit(kSlot).movement.body_held = 1;  // motion_frozen
  // A held body is no error: the call succeeds and the velocity stays as it was.
  ASSERT_TRUE(apply_slot_impulse(*w.slots, kSlot, (0.5_fx).raw(), (0.5_fx).raw()));
  EXPECT_EQ(w.slot().movement.vx, px(4));
  EXPECT_EQ(w.slot().movement.vy, px(-3));
}

TEST(MobilitySlotAccessors, ImpulseSumsWrapAtThirtyTwoBits) {
  MobilityWorld w;
  w.slots->edit(kSlot).movement.vx = INT32_MAX;
  // The expected value follows from INT32_MAX + n wrapping to INT32_MIN + n - 1. It assumes that a
  // new slot has a motion scale of one, since the test sets none.
  ASSERT_TRUE(apply_slot_impulse(*w.slots, kSlot, (1.0_fx).raw(), 0));
  EXPECT_EQ(w.slot().movement.vx, INT32_MIN + (1.0_fx).raw() - 1);
}

// ---------------------------------------------------------------------------------------------
// Control 1029 and 1030.

TEST(MobilityControl, HoldInBungeeModeOnlyFlushes) {
  // The host's default mode is the Bungee's. A hold finds the tool already in use, so the mode is
  // read once, nothing is switched, and the pending request still goes to the journal.
  MobilityWorld w;
  w.add_pending_request();
  EXPECT_TRUE(w.taken(control(kToolHoldCode)));
  EXPECT_EQ(w.host.calls, (Calls{"tool"}));
  EXPECT_EQ(w.slot().request_count, 0u);
  EXPECT_FALSE(w.journal.index.empty());
}

TEST(MobilityControl, ReleaseFromTheBungeeSwingsAndHoldsTheActor) {
  MobilityWorld w;
  w.host.swing = (0.5_fx).raw();
  w.slots->edit(kSlot).movement.motion_scale = (2.0_fx).raw();
  w.controls().mobility_control = 2;
  EXPECT_TRUE(w.taken(control(kToolReleaseCode)));
  // The swing is read before the switch is requested. With the swing at 0.5 and the motion scale
  // at 2, the impulse is px(1) along x and nothing along y.
  EXPECT_EQ(w.host.calls, (Calls{"tool", "tool", "control", "switch 114"}));
  EXPECT_EQ(w.slot().movement.vx, px(1));
  EXPECT_EQ(w.slot().movement.vy, 0);
  EXPECT_EQ(w.inventory.slot_words[kSlot].tool_setting, kSetting);
  // A completed release clears the pending control. The next test starts from 1 instead of 2, so
  // both pending values are seen to be cleared.
  EXPECT_EQ(w.controls().mobility_control, 0u);
}

TEST(MobilityControl, ReleaseFromTheParachuteReturnsToIdleWithoutImpulse) {
  MobilityWorld w;
  w.host.tool_mode = MovementMode::kParachute;
  // A swing is set although the Parachute has no use for it: "control" missing from the calls and
  // vx staying 0 show that it is neither read nor applied.
  w.host.swing = (0.5_fx).raw();
  w.controls().mobility_control = 1;
  EXPECT_TRUE(w.taken(control(kToolReleaseCode)));
  EXPECT_EQ(w.host.calls, (Calls{"tool", "tool", "switch 101"}));
  EXPECT_EQ(w.slot().movement.vx, 0);
  EXPECT_EQ(w.controls().mobility_control, 0u);
}

TEST(MobilityControl, EngagedToolWithoutCountOnlyFlushes) {
  MobilityWorld w;
  // tool_counter is left at 0. An engaged tool with no count makes the release end early: the
  // command is taken, but the pending control and the tool setting keep their values and no switch
  // is requested.
  w.inventory.slot_words[kSlot].tool_engaged = 1;
  w.controls().mobility_control = 2;
  EXPECT_TRUE(w.taken(control(kToolReleaseCode)));
  EXPECT_EQ(w.host.calls, (Calls{"tool"}));
  EXPECT_EQ(w.controls().mobility_control, 2u);
  EXPECT_EQ(w.inventory.slot_words[kSlot].tool_setting, 0u);
}

TEST(MobilityControl, OutsideTheToolModesIsNotTakenButFlushes) {
  MobilityWorld w;
  w.host.tool_mode = MovementMode::kIdle;
  w.add_pending_request();
  // The flush does not depend on the result: the command is left to other handlers, yet the slot's
  // request has already been moved out.
  EXPECT_FALSE(w.taken(control(kToolReleaseCode)));
  EXPECT_EQ(w.slot().request_count, 0u);
  EXPECT_FALSE(w.taken(control(kToolHoldCode)));
}

TEST(MobilityControl, OtherCodesAreNotTaken) {
  MobilityWorld w;
  // The code is checked before the host is asked for the tool, so a foreign code costs no call.
  EXPECT_FALSE(w.taken(control(1023)));
  EXPECT_TRUE(w.host.calls.empty());
}

TEST(MobilityControl, AnotherSlotThanTheContextsFails) {
  MobilityWorld w;
  // The command is for slot 9 and the context is bound to 10. The mismatch is found before the
  // first host call, so no tool is touched on behalf of the wrong slot.
  w.context.bound_slot = 10;
  w.expect_failure(control(kToolReleaseCode), std::string(kForeignMobilityContext));
  EXPECT_TRUE(w.host.calls.empty());
}

TEST(MobilityControl, AFailingSwitchBecomesTheStepsFailure) {
  MobilityWorld w;
  w.host.fail = "switch 114";
  // A stale detail must be replaced by the new cause and not kept or extended.
  w.failure_detail = "an earlier text";
  w.expect_failure(control(kToolReleaseCode), "tool refused.");
}

// ---------------------------------------------------------------------------------------------
// Weapon selection.

TEST(MobilitySelection, TakenOnlyWhileAControlIsPending) {
  for (const CommandTag tag : {CommandTag::SelectWeapon, CommandTag::SelectNextWeapon}) {
    // States 1 and 2 count as pending. State 3 is there to show that the rule is not simply
    // "anything but zero".
    for (const auto& [state, expected] : {std::pair{0u, false}, {1u, true}, {2u, true}, {3u, false}}) {
      MobilityWorld w;
      w.controls().mobility_control = state;
      EXPECT_EQ(w.taken(command(tag)), expected) << int(tag) << " state " << state;
      EXPECT_TRUE(w.host.calls.empty());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The Teleport target.

TEST(TeleportTarget, AnAdmittedPointBecomesTheTarget) {
  MobilityWorld w;
  w.select(kTeleport);
  // The 5 added to y is a part of a pixel. Inside the landscape it is accepted and stored
  // unrounded, unlike above the top edge, where the refusal cases below reject it.
  EXPECT_TRUE(w.taken(world_target(px(10), px(20) + 5)));
  EXPECT_EQ(w.targets[kSlot], (StrikeAim{1, px(10), px(20) + 5, 0}));
  // Whole pixels above an open landscape are admitted as well.
  EXPECT_TRUE(w.taken(world_target(px(10), px(-100))));
  EXPECT_EQ(w.targets[kSlot].target_y, px(-100));
}

TEST(TeleportTarget, OtherWeaponsLeaveTheTargetAlone) {
  MobilityWorld w;
  // The Bungee is selected by default. Not taken means the command is left for others, which
  // differs from the failure a refused Teleport target gives.
  EXPECT_FALSE(w.taken(world_target(px(10), px(20))));
  EXPECT_EQ(w.targets[kSlot], StrikeAim{});
}

TEST(TeleportTarget, RefusedTargetsFailAndKeepTheState) {
  struct Case {
    const char* name;
    void (*arrange)(MobilityWorld&);
    std::int32_t x;
    std::int32_t y;
  };
  // Each case spoils one condition of a target that would be admitted: px(10), px(20) is a good
  // point, so the first four fail by state alone. The rest fail by position. Above the landscape
  // px(-100) is admitted, but px(-400) is too far and px(-3) + 1 is not a whole pixel.
  const Case cases[] = {
      {"retreat", [](MobilityWorld& w) { w.turn.phase = sim::TurnPhase::Retreat; }, px(10), px(20)},
      {"control byte", [](MobilityWorld& w) { w.controls().control_byte = 1; }, px(10), px(20)},
      {"control pending", [](MobilityWorld& w) { w.controls().mobility_control = 1; }, px(10), px(20)},
      {"no ammunition", [](MobilityWorld& w) { w.select(kTeleport, 0); }, px(10), px(20)},
      {"right of the world", [](MobilityWorld&) {}, px(100), px(20)},
      {"left of the world", [](MobilityWorld&) {}, px(-1), px(20)},
      {"far below", [](MobilityWorld&) {}, px(10), px(200)},
      {"part pixel above", [](MobilityWorld&) {}, px(10), px(-3) + 1},
      {"far above", [](MobilityWorld&) {}, px(10), px(-400)},
  };
  for (const Case& c : cases) {
    MobilityWorld w;
    w.select(kTeleport);
    // Has to follow the selection, because the case without ammunition selects the Teleport again
    // with a count of 0.
    c.arrange(w);
    // An earlier target with recognizable values, so that a refusal which cleared or partly wrote
    // the target would be noticed.
    w.targets[kSlot] = StrikeAim{1, px(1), px(2), -1};
    const EngineInventory before = w.inventory;
    SCOPED_TRACE(c.name);
    w.expect_failure(world_target(c.x, c.y), std::string(kTeleportTargetRefused));
    EXPECT_EQ(w.targets[kSlot], (StrikeAim{1, px(1), px(2), -1}));
    EXPECT_EQ(w.inventory, before);
    EXPECT_TRUE(w.journal.index.empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Aim.

TEST(MobilityAim, InTheHangingModesSetsTheHeldDirections) {
  MobilityWorld w;
  w.set_mode(MovementMode::kMobilityPose);
  // Left is set beforehand to show that an Aim leaves the directions it does not carry alone. Up
  // and down together are accepted in this mode.
  w.slots->edit(kSlot).movement.walk_left = 1;
  EXPECT_TRUE(w.taken(aim(true, true)));
  EXPECT_EQ(slot_input_record(*w.slots, kSlot), (SlotInputRecord{1, 1, 1, 0}));
  // Up is cleared by hand because an Aim without flags does not do it: the flags only add held
  // directions. After aim(false, false) up is still 0 and down is still 1 from the first command.
  w.slots->edit(kSlot).controls.up = 0;
  EXPECT_TRUE(w.taken(aim(false, false)));
  EXPECT_EQ(slot_input_record(*w.slots, kSlot), (SlotInputRecord{0, 1, 1, 0}));
  EXPECT_TRUE(w.taken(aim(true, false, CommandTag::AimAlias)));
  EXPECT_EQ(w.slot().controls.up, 1u);
}

TEST(MobilityAim, WithoutAToolIsNotTaken) {
  MobilityWorld w;
  w.select(kBazooka);
  EXPECT_FALSE(w.taken(aim(true, false)));
}

TEST(MobilityAim, TheTeleportTakesItsAimingPose) {
  MobilityWorld w;
  w.select(kTeleport);
  EXPECT_TRUE(w.taken(aim(false, true)));
  // One sprite lookup is the whole of the host's part; the pose is written to the slot by the
  // engine.
  EXPECT_EQ(w.host.calls, (Calls{"sprite 309"}));
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kAiming);
  EXPECT_EQ(w.slot().movement.provider.current.sprite, kTeleportAimSprite);
}

TEST(MobilityAim, TheTeleportPoseNeedsOneFlagAReadyModeAndTheTurn) {
  struct Case {
    const char* name;
    bool up;
    bool down;
    MovementMode mode;
    sim::TurnPhase phase;
  };
  // In every case the command is still taken, so it is swallowed without effect and not passed on.
  // No sprite is looked up, which places these checks ahead of the lookup.
  const Case cases[] = {
      {"both flags", true, true, MovementMode::kIdle, sim::TurnPhase::Active},
      {"no flag", false, false, MovementMode::kIdle, sim::TurnPhase::Active},
      {"tool mode", true, false, MovementMode::kToolInstalled, sim::TurnPhase::Active},
      {"retreat", true, false, MovementMode::kIdle, sim::TurnPhase::Retreat},
  };
  for (const Case& c : cases) {
    MobilityWorld w;
    w.select(kTeleport);
    w.set_mode(c.mode);
    w.turn.phase = c.phase;
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(w.taken(aim(c.up, c.down)));
    EXPECT_TRUE(w.host.calls.empty());
    EXPECT_EQ(w.slot().movement.mode, c.mode);
  }
}

TEST(MobilityAim, AMissingSpriteFails) {
  MobilityWorld w;
  w.select(kTeleport);
  w.host.fail = "sprite 309";
  w.expect_failure(aim(true, false), "tool refused.");
  // The lookup comes before the change of mode, so a failure leaves the actor idle and not half
  // way into the aiming pose.
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kIdle);
}

TEST(MobilityAim, AVacantSlotFails) {
  MobilityWorld w;
  const sim::MatchActorSlot copy = w.slot();
  // The copy still shows a living actor, but the table entry is vacant. The step must fail on the
  // table's state, not trust the copy.
  w.slots->edit(kSlot) = sim::vacant_actor_slot();
  auto result = mobility_tool_input(w.context, aim(true, false), kSlot, copy);
  ASSERT_FALSE(result);
  EXPECT_EQ(w.failure_detail, kSlotText);
}

// ---------------------------------------------------------------------------------------------
// Fire.

TEST(MobilityFire, OutsideTheTurnOrWithoutAmmunitionIsSwallowed) {
  MobilityWorld w;
  w.turn.phase = sim::TurnPhase::Retreat;
  // A Fire that may not act is reported as taken all the same, so it is not offered to another
  // handler. The same holds for an empty ammunition count below.
  EXPECT_TRUE(w.taken(command(CommandTag::Fire)));
  w.turn.phase = sim::TurnPhase::Active;
  w.select(kBungee, 0);
  EXPECT_TRUE(w.taken(command(CommandTag::Fire)));
  EXPECT_TRUE(w.host.calls.empty());
}

TEST(MobilityFire, OnTheGroundStartsTheInstalledTool) {
  MobilityWorld w;
  EXPECT_TRUE(w.taken(command(CommandTag::Fire)));
  EXPECT_EQ(w.host.calls, (Calls{"start"}));
  w.select(kBazooka);
  // The Bazooka is no mobility tool, so its Fire is left to others and the host is not called.
  EXPECT_FALSE(w.taken(command(CommandTag::Fire)));
  w.select(kParachute);
  w.host.fail = "start";
  w.expect_failure(command(CommandTag::Fire), "tool refused.");
}

TEST(MobilityFire, HangingActorWhoseModeChangedIsNotTaken) {
  MobilityWorld w;
  w.set_mode(MovementMode::kMobilityPoseAlternate);
  sim::MatchActorSlot copy = w.slot();
  // The copy says hanging and the table says idle. The copy selects the path for a hanging actor,
  // since the Bungee would otherwise be started, and the table's mode then stops it before the
  // record is read.
  w.set_mode(MovementMode::kIdle);
  auto result = mobility_tool_input(w.context, command(CommandTag::Fire), kSlot, copy);
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_TRUE(w.host.calls.empty());
}

TEST(MobilityFire, HangingActorNeedsTheContextsSlot) {
  MobilityWorld w;
  w.set_mode(MovementMode::kParachute);
  // A hanging actor's Fire is tied to the bound slot, as Control is.
  w.context.bound_slot = 8;
  w.expect_failure(command(CommandTag::Fire), std::string(kForeignMobilityContext));
}

TEST(MobilityFire, TheInstalledToolActsByItsKind) {
  struct Case {
    const char* name;
    InstalledToolRecord record;
    InstalledToolRecord again;
    Calls calls;
    std::uint8_t tool_byte;
  };
  // The first two fields must both be 1, and the third is the kind. Kind 1 fires only if the
  // fourth field is 2, and kind 4 acts only if the fifth is 15. Kind 3 reads the record again and
  // stops if the second field has become 0. In that case tool_byte is 0 although nothing was
  // stored, so the byte's clearing does not wait for the second read.
  const Case cases[] = {
      {"absent", {0, 1, 1, 2, 0, 0, 0, 0, 0}, {}, {"record"}, 1},
      {"half present", {1, 0, 3, 0, 0, 0, 0, 0, 0}, {}, {"record"}, 1},
      {"own fire", {1, 1, 1, 2, 0, 0, 0, 0, 0}, {}, {"record", "fire"}, 0},
      {"own fire not ready", {1, 1, 1, 1, 0, 0, 0, 0, 0}, {}, {"record"}, 1},
      {"placed actor", {1, 1, 2, 0, 0, 0, 0, 0, 0}, {}, {"record", "deploy"}, 0},
      {"strike target",
       {1, 1, 3, 0, 0, 4, 9, 0, 0},
       {1, 1, 3, 0, 0, 4, 9, 0, 0},
       {"record", "record", "store", "admit", "end"},
       0},
      {"strike target gone",
       {1, 1, 3, 0, 0, 4, 9, 0, 0},
       {1, 0, 3, 0, 0, 4, 9, 0, 0},
       {"record", "record"},
       0},
      {"shared control", {1, 1, 4, 0, 15, 0, 0, 0, 0}, {}, {"record", "shared"}, 0},
      {"shared control other value", {1, 1, 4, 0, 8, 0, 0, 0, 0}, {}, {"record"}, 1},
      {"unknown kind", {1, 1, 5, 2, 7, 0, 0, 0, 0}, {}, {"record"}, 1},
  };
  for (const Case& c : cases) {
    MobilityWorld w;
    w.set_mode(MovementMode::kMobilityPoseAlternate);
    // Starts at 1 so that its clearing marks a Fire that was acted on; records that are absent,
    // not ready or of an unknown kind leave it set.
    w.controls().tool_byte = 1;
    w.host.records = {c.record, c.again};
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(w.taken(command(CommandTag::Fire)));
    EXPECT_EQ(w.host.calls, c.calls);
    EXPECT_EQ(w.controls().tool_byte, c.tool_byte);
  }
}

TEST(MobilityFire, AStrikeTargetCountsTheUseBeforeItIsStored) {
  MobilityWorld w;
  w.set_mode(MovementMode::kParachute);
  // The two reads differ in the fourth and fifth fields, and the stored record has the 6 and 2 of
  // the second, so that read is the one used. In it the sixth field goes from 4 to 5, the seventh
  // from 9 to 0, and the last two become 1.
  w.host.records = {{1, 1, 3, 0, 0, 4, 9, 0, 0}, {1, 1, 3, 6, 2, 4, 9, 0, 0}};
  EXPECT_TRUE(w.taken(command(CommandTag::Fire)));
  EXPECT_EQ(w.host.stored, (InstalledToolRecord{1, 1, 3, 6, 2, 5, 0, 1, 1}));
}

TEST(MobilityFire, AFailingToolOperationFails) {
  MobilityWorld w;
  w.set_mode(MovementMode::kMobilityPoseAlternate);
  // One record answers both reads, since the host repeats its last entry.
  w.host.records = {{1, 1, 3, 0, 0, 0, 0, 0, 0}};
  w.host.fail = "admit";
  w.expect_failure(command(CommandTag::Fire), "tool refused.");
  // The updated record is stored before the target is admitted, so a refused admission comes after
  // the store. "end" is missing because the failure stops the sequence.
  EXPECT_EQ(w.host.calls, (Calls{"record", "record", "store", "admit"}));
}

// ---------------------------------------------------------------------------------------------
// FireRelease and the tool class.

TEST(MobilityFireRelease, WithoutAToolOnlyTheToolModesTakeIt) {
  struct Case {
    std::uint32_t weapon;
    MovementMode mode;
    std::uint32_t state;
    bool taken;
  };
  // With the Bazooka selected the mode alone decides, and kToolFirstStage also needs control state
  // 1. kMobilityPose does not take the release although Aim treats it as a hanging mode. A
  // selected Bungee takes it even when idle.
  const Case cases[] = {
      {kBazooka, MovementMode::kToolFirstStage, 1, true},
      {kBazooka, MovementMode::kToolFirstStage, 2, false},
      {kBazooka, MovementMode::kToolInstalled, 0, true},
      {kBazooka, MovementMode::kMobilityPoseAlternate, 0, true},
      {kBazooka, MovementMode::kParachute, 0, true},
      {kBazooka, MovementMode::kIdle, 0, false},
      {kBazooka, MovementMode::kMobilityPose, 0, false},
      {kBungee, MovementMode::kIdle, 0, true},
  };
  for (const Case& c : cases) {
    MobilityWorld w;
    w.select(c.weapon);
    w.set_mode(c.mode);
    w.controls().mobility_control = c.state;
    EXPECT_EQ(w.taken(command(CommandTag::FireRelease)), c.taken)
        << static_cast<int>(c.mode) << " " << c.state;
  }
}

TEST(MobilityToolOfSlot, TheModeNamesTheToolBeforeTheSelection) {
  struct Case {
    std::uint32_t weapon;
    MovementMode mode;
    std::uint32_t state;
    std::uint32_t tool;
  };
  // kToolFirstStage means the Teleport only together with state 1; with state 0 it falls back to
  // the selection, as idle does. The last two rows show the selection deciding when the mode names
  // no tool.
  const Case cases[] = {
      {kBazooka, MovementMode::kMobilityPoseAlternate, 0, 30},
      {kBazooka, MovementMode::kParachute, 0, 31},
      {kBazooka, MovementMode::kToolInstalled, 0, 32},
      {kBazooka, MovementMode::kToolFirstStage, 1, 32},
      {kBazooka, MovementMode::kToolFirstStage, 0, 29},
      {kBazooka, MovementMode::kIdle, 0, 29},
      {kParachute, MovementMode::kIdle, 0, 31},
      {kTeleport, MovementMode::kAiming, 0, 32},
  };
  for (const Case& c : cases) {
    MobilityWorld w;
    w.select(c.weapon);
    w.controls().mobility_control = c.state;
    EXPECT_EQ(mobility_tool_of_slot(w.inventory, w.weapons, kSlot, c.mode), c.tool)
        << static_cast<int>(c.mode);
  }
  // A class that no descriptor of the list carries names no tool.
  MobilityWorld w;
  w.weapons = {weapon(1, 29), weapon(30, 31)};
  // Index 1 is now the descriptor with id 30 and class 31, and no entry has the id 31. The answer
  // is 29, the same as for a weapon that is no tool.
  w.select(1);
  EXPECT_EQ(mobility_tool_of_slot(w.inventory, w.weapons, kSlot, MovementMode::kIdle), 29u);
  // An index beyond the table also yields 29 and no error, even with the Parachute's mode passed
  // in.
  EXPECT_EQ(mobility_tool_of_slot(w.inventory, w.weapons, 48, MovementMode::kParachute), 29u);
}

TEST(MobilityInput, OtherTagsAreNotTaken) {
  // The Bungee is selected and the turn is running, so it is the tag alone that keeps these
  // commands from being taken.
  MobilityWorld w;
  for (const CommandTag tag : {CommandTag::CycleFuse, CommandTag::CancelCharge, CommandTag::SkipTurn,
                               CommandTag::StrikeDirection, CommandTag::CpuTarget}) {
    EXPECT_FALSE(w.taken(command(tag))) << int(tag);
  }
  EXPECT_TRUE(w.host.calls.empty());
}

}  // namespace
}  // namespace zk::engine
