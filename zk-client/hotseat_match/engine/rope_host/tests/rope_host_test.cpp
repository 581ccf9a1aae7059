// The rope host on a small engine: one tumbet of team 2 (slot 9) holding the rope, with its team's
// stock of ropes and Dynamite.
#include "zk/rope_host/rope_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/match_command.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"

namespace zk::rope_host {
namespace {

using base::TextError;
using sim::MovementMode;

// Commands and table reads in these tests address this slot, except where one deliberately asks
// for another.
constexpr std::uint64_t kSlot = 9;
// Zero-based column of team 2 in the ammo and team-weapon tables. The turn record and payloads use
// the one-based number, so the same team appears there as 2.
constexpr std::size_t kTeam = 1;
// A weapon id, not a row. Inventory tables are indexed by it, while select() takes the weapon's
// position in the weapons vector, which is 1 for Dynamite.
constexpr std::uint8_t kDynamite = 17;

// Answers a lookup by echoing the sprite and phase it was asked for, so a test can read the
// requested sprite back from the actor's provider. With missing set, lookups fail and the error
// text carries the sprite number, which shows which pose was being entered.
class RhSprites final : public sim::MatchSpriteTable {
 public:
  bool missing = false;
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    if (missing) return std::unexpected(TextError("Match sprite " + std::to_string(sprite)));
    return sim::ProviderEntry{phase, sprite, 65536, 0, 4};
  }
};

// Records each service call in order and succeeds, so a test can check both that the host
// delegated and that it delegated nothing else.
class RhServices final : public RopeHostServices {
 public:
  std::vector<std::string> calls;
  std::expected<void, TextError> recover_actor_on_staged_terrain(std::uint64_t, std::uint64_t word,
                                                                 bool recover) override {
    // The staged word and the recover flag are folded into the text: word 77 without the flag
    // reads "recover 77", with it "recover 77 weapon". Comparing the string therefore checks both
    // arguments.
    calls.push_back("recover " + std::to_string(word) + (recover ? " weapon" : ""));
    return {};
  }
  std::expected<void, TextError> attached_throw(std::uint64_t) override { return record("throw"); }
  std::expected<void, TextError> drop_from_rope(std::uint64_t) override { return record("drop"); }
  std::expected<void, TextError> strike_from_rope(std::uint64_t) override { return record("strike"); }
  std::expected<void, TextError> attached_tool_host(std::uint64_t) override { return record("tool"); }
  std::expected<void, TextError> attached_teleport(std::uint64_t) override { return record("teleport"); }

 private:
  std::expected<void, TextError> record(std::string name) {
    calls.push_back(std::move(name));
    return {};
  }
};

// Lets mode changes succeed without touching terrain, held actors or tools, so the state the tests
// see comes from the rope host and the mode code. It is separate from RhSprites, so failing the
// host's sprite lookup leaves lookups made through this one working.
class RhModeServices final : public engine::ActorModeServices {
 public:
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 0, 4};
  }
  std::expected<engine::IdlePose, TextError> actor_idle_pose(const sim::MatchActorSlot&,
                                                             std::uint64_t) override {
    return engine::IdlePose{{sim::ProviderEntry{0, 37, 65536, 1, 4}}, true};
  }
  std::expected<void, TextError> release_terrain_binding(engine::ModeContext&, engine::ActorTable&,
                                                         std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> detach_held_actor(engine::ModeContext&, engine::ActorTable&,
                                                   std::uint64_t) override {
    return {};
  }
  std::expected<void, TextError> complete_attached_tool(engine::ModeContext&, engine::ActorTable&,
                                                        std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, TextError> admitted_strike_target(engine::ModeContext&,
                                                                 std::uint64_t) override {
    return 0u;
  }
  std::expected<void, TextError> register_strike_carrier(engine::ModeContext&, engine::ActorTable&,
                                                         std::uint64_t, std::int32_t, std::uint32_t,
                                                         std::uint32_t) override {
    return {};
  }
};

weapons::ConfiguredWeapon rh_rope_weapon() {
  weapons::ConfiguredWeapon w;
  w.id = kRopeWeapon;
  // command_context() hands these parameters on because present is 1. A repeat of 2 becomes a
  // count of 3 when a shot starts.
  w.rope = {.present = 1, .retirement = 3000, .repeat = 2};
  w.retreat_ms = 3000;
  return w;
}

weapons::ConfiguredWeapon rh_dynamite() {
  weapons::ConfiguredWeapon w;
  w.id = kDynamite;
  return w;
}

// Owns all the state a rope command can reach and wires it into one RopeContext. The context and
// modes hold pointers to sibling members, so an instance must stay where it was built: a copy or
// move would still point into the old object.
struct RopeEngine {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  sim::TurnRecord turn;
  std::vector<weapons::ConfiguredWeapon> weapons{rh_rope_weapon(), rh_dynamite()};
  RhSprites sprites;
  RhServices services;
  RhModeServices mode_services;
  engine::ModeContext modes;
  engine::RopeSpriteTable rope_sprites{};
  std::vector<RopeUseReceipt> receipts;
  bool activity = false;
  engine::ActorStepInventory actor_inventory;
  RopeContext context;

  RopeEngine() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, 100 << 16, 100 << 16);
    modes.services = &mode_services;
    modes.inventory = inventory.get();
    modes.journal = &journal;
    // Members are filled by position, so the order must follow RopeContext. The 4 is the match's
    // fall damage, which a release copies into the movement record's context_flag.
    context = RopeContext{&actors,  &journal,      inventory.get(), &turn,     weapons,   4,
                          &sprites, &rope_sprites, &modes,          &receipts, &activity, &services};
    // Set apart from the positional list because it is optional: with a null pointer the aim still
    // steps, but no aim record is kept.
    context.actor_inventory = &actor_inventory;
    select(0);
    // Each weapon starts with three in team 2's stock, so a single charge shows as 2 and an
    // uncharged use as 3.
    for (std::uint8_t id : {kRopeWeapon, kDynamite}) {
      inventory->weapons[id] = engine::InventoryWeapon{1, id};
      inventory->ammo[id][kTeam] = 3;
    }
    // The turn is active and belongs to this tumbet. Tests that need another owner change
    // owner_team afterwards.
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
  }
  // Selects by row. The actor's controls keep the row while the team's entry keeps the weapon id,
  // and both must change together or the two would disagree. The row must exist in weapons.
  void select(std::uint32_t row) {
    engine::ActorControls& c = inventory->actor_controls[kSlot];
    c.selection_present = 1;
    c.selected_weapon = row;
    inventory->team_weapon[kTeam] = weapons[row].id;
  }
  sim::MovementRecord& tumbet() { return slots->edit(kSlot).movement; }
  // Decodes the slot's stored record into a copy. Changing the result does not change the engine;
  // it has to go back through write_inventory_rope_record.
  engine::InventoryRopeRecord rope() const {
    return engine::read_inventory_rope_record(inventory->rope[kSlot]);
  }
  // Puts the tumbet straight onto the rope by writing the mode and entry word, with no shot or
  // commit. Ammo, receipts and journal therefore stay as the constructor left them.
  void hang() {
    tumbet().mode = MovementMode::kMobilityPose;
    tumbet().entry_word = 1;
  }
  // Snapshots the mode and selected weapon at the moment of the call, so a test must set both
  // before run(). Each run() builds a new one, which lets consecutive commands see the state the
  // previous one left.
  RopeCommandContext command_context(std::int16_t swing = 0) {
    RopeCommandContext cc;
    cc.slot = kSlot;
    cc.mode = tumbet().mode;
    cc.swing = swing;
    const weapons::ConfiguredWeapon& w = weapons[inventory->actor_controls[kSlot].selected_weapon];
    cc.weapon_selection = w.id;
    // Rope parameters go along just for a weapon that has them; otherwise cc.rope keeps its
    // default.
    if (w.rope.present == 1) cc.rope = w.rope;
    cc.action = true;
    return cc;
  }
  // The result has three outcomes: an error, true when the rope host took the command even if
  // nothing changed, and false when the command is not the rope's to answer.
  std::expected<bool, TextError> run(const engine::MatchCommand& command, std::int16_t swing = 0) {
    return handle_rope_command(context, command, command_context(swing));
  }
  // Keeps just the start and end of rope uses, in journal order, so entries of other kinds do not
  // disturb the comparisons.
  std::vector<std::uint32_t> journal_codes() const {
    std::vector<std::uint32_t> codes;
    for (const engine::JournalIndexEntry& e : journal.index) {
      if (e.kind == kRopeUseStarts || e.kind == kRopeUseEnds) codes.push_back(e.kind);
    }
    return codes;
  }
};

// Builds a kind 0 command with the 32-bit code in little-endian order at payload bytes 3 to 6. A
// code of 0x01020304 is stored as 04 03 02 01; bytes 0 to 2 stay zero.
engine::MatchCommand rh_control(std::uint32_t code) {
  std::array<std::uint8_t, engine::kMatchCommandPayloadBytes> payload{};
  for (int i = 0; i < 4; ++i) payload[3 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return engine::MatchCommand::make(0, kSlot, payload);
}

// Kind 8 carries the held state of both directions, up in byte 0 and down in byte 1, so one
// command can report both at once.
engine::MatchCommand rh_aim(bool up, bool down) {
  std::array<std::uint8_t, engine::kMatchCommandPayloadBytes> payload{};
  payload[0] = up ? 1 : 0;
  payload[1] = down ? 1 : 0;
  return engine::MatchCommand::make(8, kSlot, payload);
}

// For kinds that need no payload here: 14 is the fire and 15 the release.
engine::MatchCommand rh_plain(std::uint8_t kind) {
  return engine::MatchCommand::make(kind, kSlot);
}

TEST(RopeHost, AJumpOffTheRopeThrowsTheRopeAngleIntoItsRange) {
  struct Case {
    std::int16_t swing;
    std::uint32_t angle;
  };
  // The angle is 32768 plus the swing, held within 26214 to 39321. A swing of 4000 gives 36768;
  // -32768 would give 0 and is raised to 26214; 32767 would give 65535 and is lowered to 39321.
  for (const Case& c : {Case{-32768, 26214}, Case{32767, 39321}, Case{0, 32768}, Case{4000, 36768}}) {
    SCOPED_TRACE(c.swing);
    EXPECT_EQ(rope_release_angle(c.swing), c.angle);
    RopeEngine e;
    e.hang();
    const auto handled = e.run(rh_control(kRopeJumpInput), c.swing);
    ASSERT_TRUE(handled.has_value()) << handled.error().message();
    EXPECT_TRUE(*handled);
    EXPECT_EQ(e.tumbet().mode, MovementMode::kHeldPose);
    EXPECT_EQ(e.tumbet().provider.current.sprite, kRopeReleaseSprite);
    EXPECT_EQ(e.tumbet().entry_word, 0u);
    EXPECT_EQ(e.tumbet().context_flag, 4);  // the match's fall damage
    EXPECT_EQ(e.rope().angle, c.angle);
  }
}

// Both inputs return true although the mode stays put: while hanging, the rope host consumes them
// so nothing else acts on them.
TEST(RopeHost, TheHoldInputAndAGuardedJumpLeaveTheTumbetOnTheRope) {
  RopeEngine e;
  e.hang();
  const auto held = e.run(rh_control(kRopeHoldInput));
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(*held);
  EXPECT_EQ(e.tumbet().mode, MovementMode::kMobilityPose);

  // The lock is set on a tumbet that is still hanging, so it alone explains why the jump now fails
  // to release.
  e.slots->edit(kSlot).jump_lock = 1;
  const auto guarded = e.run(rh_control(kRopeJumpInput));
  ASSERT_TRUE(guarded.has_value());
  EXPECT_TRUE(*guarded);
  EXPECT_EQ(e.tumbet().mode, MovementMode::kMobilityPose);

  // On the ground the movement inputs are not the rope's.
  RopeEngine ground;
  EXPECT_FALSE(*ground.run(rh_control(kRopeJumpInput)));
}

// A release needs its sprite before it may write anything. The failed lookup must leave the slot,
// journal and rope record as they were, or the tumbet would be left half released.
TEST(RopeHost, ARefusedReleaseLeavesNoTrace) {
  RopeEngine e;
  e.hang();
  e.sprites.missing = true;
  // Copied by value before the command, so later edits to the slot cannot alter the expected
  // state.
  const sim::MatchActorSlot before = (*e.slots)[kSlot];
  const std::size_t entries = e.journal.index.size();
  const auto refused = e.run(rh_control(kRopeJumpInput), 100);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Match sprite 23");
  EXPECT_EQ((*e.slots)[kSlot], before);
  EXPECT_EQ(e.journal.index.size(), entries);
  // A swing of 100 would have stored the angle 32868; the untouched record shows that the angle is
  // not written ahead of the failing lookup.
  EXPECT_EQ(e.rope(), engine::InventoryRopeRecord{});
}

TEST(RopeHost, TheVerticalInputStepsTheAimInsideItsRange) {
  struct Case {
    std::int32_t aim;
    bool up;
    bool down;
    std::int32_t after;
  };
  // The aim runs from 0 to 65536 inclusive. The first and third cases start 256 from an end and
  // land on it, the second is already at the top and stays, and with both directions held the aim
  // is unchanged.
  for (const Case& c : {Case{65280, true, false, 65536}, Case{65536, true, false, 65536},
                        Case{256, false, true, 0}, Case{1024, true, true, 1024}}) {
    SCOPED_TRACE(c.aim);
    RopeEngine e;
    e.inventory->actor_controls[kSlot].shooting.aim = c.aim;
    const auto handled = e.run(rh_aim(c.up, c.down));
    ASSERT_TRUE(handled.has_value()) << handled.error().message();
    EXPECT_TRUE(*handled);
    EXPECT_EQ(e.inventory->actor_controls[kSlot].shooting.aim, c.after);
    // The aim a step leaves is the actor's aim record, which the aiming poses follow; both bytes
    // held step nothing and keep the record.
    EXPECT_EQ(e.actor_inventory.aim[kSlot],
              (c.up != c.down ? engine::ActorAimRecord{1, c.after} : engine::ActorAimRecord{}));
  }
  // The first step of the aim takes an idle tumbet into the aiming mode.
  RopeEngine e;
  ASSERT_TRUE(e.run(rh_aim(true, false)).has_value());
  EXPECT_EQ(e.tumbet().mode, MovementMode::kAiming);
}

TEST(RopeHost, TheAimRecordIsKeptOnlyWhereTheAimIsApplied) {
  {
    RopeEngine e;  // hanging, the vertical input binds words and aims nothing
    e.hang();
    // A marker no step could leave, since a step writes 1 in the first field. If the record were
    // rewritten, the comparison below would fail.
    e.actor_inventory.aim[kSlot] = engine::ActorAimRecord{0, 4096};
    ASSERT_TRUE(*e.run(rh_aim(true, false)));
    EXPECT_EQ(e.actor_inventory.aim[kSlot], (engine::ActorAimRecord{0, 4096}));
  }
  {
    RopeEngine e;  // a moving tumbet does not aim
    // Any sideways speed is enough for this case; the command still counts as handled, but the aim
    // record must not follow it.
    e.tumbet().vx = 1 << 16;
    e.actor_inventory.aim[kSlot] = engine::ActorAimRecord{0, 4096};
    ASSERT_TRUE(*e.run(rh_aim(true, false)));
    EXPECT_EQ(e.actor_inventory.aim[kSlot], (engine::ActorAimRecord{0, 4096}));
  }
  {
    RopeEngine e;  // without the actor step's records the aim still steps
    e.context.actor_inventory = nullptr;
    e.inventory->actor_controls[kSlot].shooting.aim = 1024;
    ASSERT_TRUE(*e.run(rh_aim(true, false)));
    EXPECT_NE(e.inventory->actor_controls[kSlot].shooting.aim, 1024);
    EXPECT_EQ(e.actor_inventory.aim[kSlot], engine::ActorAimRecord{});
  }
  // Only the aiming slot's record changes.
  RopeEngine e;
  ASSERT_TRUE(*e.run(rh_aim(true, false)));
  // Records are indexed by actor slot, so this sweep catches a write to a wrong index.
  for (std::uint64_t n = 0; n < sim::kActorSlots; ++n) {
    if (n != kSlot) {
      EXPECT_EQ(e.actor_inventory.aim[n], engine::ActorAimRecord{}) << n;
    }
  }
  EXPECT_EQ(e.actor_inventory.aim[kSlot],
            (engine::ActorAimRecord{1, e.inventory->actor_controls[kSlot].shooting.aim}));
}

TEST(RopeHost, TheVerticalInputWhileHangingSetsTheBindingWords) {
  RopeEngine e;
  e.hang();
  ASSERT_TRUE(*e.run(rh_aim(true, false)));
  // The second command reports up as not held, yet the up word is still 1 afterwards. A command
  // sets the words for the directions it holds and does not clear the other.
  ASSERT_TRUE(*e.run(rh_aim(false, true)));
  const engine::SlotInputRecord binding = *engine::slot_input_record(*e.slots, kSlot);
  EXPECT_EQ(binding.up, 1u);
  EXPECT_EQ(binding.down, 1u);
}

// Firing starts the rope's flight and names the weapon in the exit word, but charges nothing: a
// rope that misses must not cost stock.
TEST(RopeHost, AFireOnTheGroundStartsARopeShotAlongTheAim) {
  RopeEngine e;
  e.inventory->actor_controls[kSlot].shooting.aim = 16384;
  // A nonzero charge is planted so that its reset by the shot can be seen.
  e.inventory->actor_controls[kSlot].shooting.charge = 1234;
  const auto handled = e.run(rh_plain(14));
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_TRUE(*handled);
  EXPECT_EQ(e.tumbet().mode, MovementMode::kToolRopeReentry);
  EXPECT_EQ(e.tumbet().entry_tail, 1u);  // extending
  EXPECT_EQ(e.tumbet().body_mid[1], 3);  // repeat 2 gives three shots
  EXPECT_EQ(e.rope().angle, 8192u);      // half the aim, facing right
  EXPECT_EQ(e.rope().length, 0);
  EXPECT_GT(e.rope().limit, 0);
  EXPECT_EQ(e.inventory->actor_controls[kSlot].shooting.charge, 0);
  EXPECT_EQ(e.inventory->actor_controls[kSlot].exit.exit_word, kRopeWeapon);
  EXPECT_TRUE(e.activity);
  EXPECT_EQ(e.inventory->ammo[kRopeWeapon][kTeam], 3);  // spent only when it hooks

  // A locked rope or an empty stock does nothing.
  RopeEngine locked;
  // Both refusals report the command as handled, so the state has to be checked to tell them from
  // a shot.
  locked.inventory->slot_words[kSlot].rope_active = 1;
  EXPECT_TRUE(*locked.run(rh_plain(14)));
  EXPECT_EQ(locked.tumbet().mode, MovementMode::kIdle);
  RopeEngine empty;
  empty.inventory->ammo[kRopeWeapon][kTeam] = 0;
  EXPECT_TRUE(*empty.run(rh_plain(14)));
  EXPECT_EQ(empty.tumbet().entry_tail, 0u);
}

TEST(RopeHost, TheRopeShotCountsItsReFires) {
  struct Case {
    std::int32_t repeat;
    std::int32_t refire;
  };
  // The stored count is repeat plus one, because the first shot is counted too: 0 gives 1 and 3
  // gives 4. The value -1 is passed through unchanged instead of becoming 0, which would mean no
  // shots left.
  for (const Case& c : {Case{-1, -1}, Case{0, 1}, Case{3, 4}}) {
    RopeEngine e;
    RopeShotState shot;
    // The parameters are aim, facing and repeat. An aim of 65536 is halved to 32768, the angle
    // checked below.
    ASSERT_TRUE(fire_rope_shot(e.context, kSlot, shot, RopeShotParameters{65536, -1, c.repeat}).has_value());
    EXPECT_EQ(e.tumbet().body_mid[1], c.refire);
    EXPECT_EQ(shot.refire, c.refire);
    EXPECT_EQ(e.rope().angle, 32768u);  // facing left, straight up
  }
  RopeEngine e;
  RopeShotState shot;
  // Slot 48 is refused with an error instead of being used as an index.
  EXPECT_EQ(fire_rope_shot(e.context, 48, shot, {}).error().message(), kRopeActorSlotUnavailable);
}

// Commit and end form a pair. The commit adds a receipt, journals the start, marks one rope as
// pending and sets the retreat time; the stock drops from 3 to 2 when the use ends, which also
// clears the pending mark.
TEST(RopeHost, AHookedRopeCommitsItsUseAndSpendsOneRope) {
  RopeEngine e;
  e.turn.retreat_ms = 500;
  // The 77 is the staged word handed to terrain recovery; the last field must name the rope or the
  // commit is refused.
  RopeAttachmentPayload payload{2, 2, 77, {}, kRopeWeapon};
  ASSERT_TRUE(commit_rope_use(e.context, kSlot, payload).has_value());
  EXPECT_EQ(e.receipts.size(), 1u);
  EXPECT_EQ(e.inventory->actor_controls[kSlot].shooting.ammo_pending, 1);
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"recover 77"}));
  EXPECT_EQ(e.turn.retreat_ms, 3000);
  // Written by hand because this test skips the fire that would set it. end_rope_use reads it to
  // know which weapon to charge, then clears it.
  e.inventory->actor_controls[kSlot].exit.exit_word = kRopeWeapon;
  ASSERT_TRUE(end_rope_use(e.context, kSlot).has_value());
  EXPECT_EQ(e.journal_codes(), (std::vector<std::uint32_t>{kRopeUseStarts, kRopeUseEnds}));
  EXPECT_EQ(e.inventory->ammo[kRopeWeapon][kTeam], 2);
  EXPECT_EQ(e.inventory->actor_controls[kSlot].shooting.ammo_pending, 0);
  EXPECT_EQ(e.inventory->actor_controls[kSlot].exit.exit_word, 0u);
}

// A negative retreat is not stored as it stands: it turns 9000 into 0, and does so even while team
// 1 owns the turn.
TEST(RopeHost, ANegativeRetreatClearsTheRetreatTime) {
  RopeEngine e;
  e.weapons[0].retreat_ms = -1;
  e.turn.retreat_ms = 9000;
  e.turn.owner_team = 1;  // another team's turn
  ASSERT_TRUE(commit_rope_use(e.context, kSlot, RopeAttachmentPayload{2, 2, 0, {}, kRopeWeapon}).has_value());
  EXPECT_EQ(e.turn.retreat_ms, 0);
}

TEST(RopeHost, ARefusedCommitWritesNothing) {
  RopeEngine e;
  // The weapon in the payload disagrees with the rope, so this is refused before the receipt list
  // matters.
  const auto wrong = commit_rope_use(e.context, kSlot, RopeAttachmentPayload{2, 2, 0, {}, kDynamite});
  EXPECT_EQ(wrong.error().message(), kRopePayloadDisagrees);
  // Fills the list to its limit, leaving no room for the receipt a commit must add. The checks
  // below cover both refusals together.
  e.receipts.resize(kRopeReceiptLimit);
  const auto full = commit_rope_use(e.context, kSlot, RopeAttachmentPayload{2, 2, 0, {}, kRopeWeapon});
  EXPECT_EQ(full.error().message(), kRopeReceiptsFull);
  EXPECT_TRUE(e.journal.index.empty());
  EXPECT_EQ(e.inventory->actor_controls[kSlot].shooting.ammo_pending, 0);
  EXPECT_TRUE(e.services.calls.empty());
}

// With no exit word and nothing pending, ending is a harmless success: no end entry appears and
// the stock stays at 3.
TEST(RopeHost, EndingNoUseJournalsNothing) {
  RopeEngine e;
  ASSERT_TRUE(end_rope_use(e.context, kSlot).has_value());
  EXPECT_TRUE(e.journal_codes().empty());
  EXPECT_EQ(e.inventory->ammo[kRopeWeapon][kTeam], 3);
}

TEST(RopeHost, AFireWhileHangingUsesTheSelectedWeaponFromTheRope) {
  RopeEngine e;
  e.hang();
  e.select(1);
  ASSERT_TRUE(*e.run(rh_plain(14)));
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"drop"}));
  // The host records the weapon itself, since the stubbed drop does nothing. Ending the use later
  // relies on this word to charge Dynamite and not the rope.
  EXPECT_EQ(e.inventory->actor_controls[kSlot].exit.exit_word, kDynamite);

  // No Dynamite left: handled without effect.
  RopeEngine empty;
  empty.hang();
  empty.select(1);
  empty.inventory->ammo[kDynamite][kTeam] = 0;
  EXPECT_TRUE(*empty.run(rh_plain(14)));
  EXPECT_TRUE(empty.services.calls.empty());

  // The rope itself fired from the rope does nothing.
  RopeEngine rope;
  rope.hang();
  EXPECT_TRUE(*rope.run(rh_plain(14)));
  EXPECT_TRUE(rope.services.calls.empty());
  EXPECT_EQ(rope.tumbet().mode, MovementMode::kMobilityPose);
}

TEST(RopeHost, AUseFromTheRopeIsChargedWhenItEnds) {
  // The drop counts its use; ending it charges the weapon the tumbet used.
  RopeEngine e;
  e.hang();
  e.select(1);
  engine::ExitRecord& exit = e.inventory->actor_controls[kSlot].exit;
  exit.exit_word = kDynamite;
  // One counted use is outstanding. No commit took place, so the journal shows an end without a
  // start, and Dynamite goes from 3 to 2.
  exit.exit_count = 1;
  ASSERT_TRUE(end_rope_use(e.context, kSlot).has_value());
  EXPECT_EQ(e.inventory->ammo[kDynamite][kTeam], 2);
  EXPECT_EQ(e.journal_codes(), (std::vector<std::uint32_t>{kRopeUseEnds}));
}

TEST(RopeHost, TheReleaseAnswersTheRopesCommands) {
  RopeEngine e;
  e.select(1);
  // In the held pose the rope host answers the release command even with Dynamite selected; once
  // the tumbet is idle, both release and fire are left to others.
  e.tumbet().mode = MovementMode::kHeldPose;
  EXPECT_TRUE(*e.run(rh_plain(15)));
  e.tumbet().mode = MovementMode::kIdle;
  EXPECT_FALSE(*e.run(rh_plain(15)));
  EXPECT_FALSE(*e.run(rh_plain(14)));
}

TEST(RopeHost, AReFireAfterAReleaseStartsANewShot) {
  RopeEngine e;
  e.tumbet().mode = MovementMode::kHeldPose;
  e.tumbet().body_mid = {1, 2};  // hooked before, two re-fires left
  engine::InventoryRopeRecord rope = e.rope();
  rope.length = 40;
  rope.angle = 30000;
  // The changed copy must be written back, or the command would still see the old record.
  engine::write_inventory_rope_record(e.inventory->rope[kSlot], rope);
  ASSERT_TRUE(*e.run(rh_plain(14)));
  EXPECT_EQ(e.tumbet().entry_tail, 1u);
  EXPECT_EQ(e.rope().length, 0);
  // The angle is kept from the record and not worked out again from the aim, while the length
  // restarts at 0 so the rope extends afresh.
  EXPECT_EQ(e.rope().angle, 30000u);

  // Without a re-fire left nothing happens.
  RopeEngine spent;
  spent.tumbet().mode = MovementMode::kHeldPose;
  // Hooked before, but the count in the second element is used up; the fire is handled and no
  // extension starts.
  spent.tumbet().body_mid = {1, 0};
  ASSERT_TRUE(*spent.run(rh_plain(14)));
  EXPECT_EQ(spent.tumbet().entry_tail, 0u);
}

TEST(RopeHost, AnAttachedToolNeedsItsProducer) {
  RopeEngine e;
  weapons::ConfiguredWeapon tool;
  tool.id = 28;
  tool.mobility.id = 29;
  e.weapons.push_back(tool);
  // push_back may move the vector's storage, so the context's view has to be set again before the
  // new row 2 is read.
  e.context.weapons = e.weapons;
  e.select(2);
  EXPECT_EQ(use_attached_tool(e.context, kSlot).error().message(), kAttachedToolWithoutProducer);
  e.weapons[2].mobility.id = 30;
  e.context.weapons = e.weapons;
  EXPECT_EQ(use_attached_tool(e.context, kSlot).error().message(), kAttachedToolNotTeleport);
  // The mobility id decides the outcome: 29 fails for want of a producer, 30 fails as not a
  // teleport, and 32 reaches the teleport service. The single recorded call also shows that the
  // two failures called no service.
  e.weapons[2].mobility.id = 32;
  e.context.weapons = e.weapons;
  ASSERT_TRUE(use_attached_tool(e.context, kSlot).has_value());
  EXPECT_EQ(e.services.calls, (std::vector<std::string>{"teleport"}));
}

}  // namespace
}  // namespace zk::rope_host
