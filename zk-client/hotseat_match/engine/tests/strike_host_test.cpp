// Strikes from the air: the lead distance, the fire facts and the commit, the radio call, the
// launch with its carrier record, the carrier's flight and drops, the attached launches and the
// payload contacts. The neighbouring parts (sprites, actor recovery, payload constructors and
// explosions) are recording doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "sprite_mode_services.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/task_tree.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::strike_host_test {
namespace {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

using sim::test::px;

// The same actor shows up in three numberings: slot 9 in the slot table, the aims and the actor
// controls, team 2 and member 2 in the turn and the owner tags, and index 1 (team 2 less one) in
// the per-team inventory arrays. A test that moves to another actor has to change all of them
// together.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// A launch in a fresh StrikeWorld takes the first free record, so its carrier sits at index 0 and
// a second launch or the dropped payloads follow from index 1.
constexpr std::uint64_t kStrikeIndex = 0;

using SpriteServices = test_doubles::SpriteModeServices;

// Arguments of one recovery call, kept so that a test can check which exit words and which attack
// flag the launch handed over.
struct Recovery {
  std::uint64_t slot = 0;
  std::int32_t exit_count = 0;
  std::int32_t exit_limit = 0;
  bool attack = false;
};

// Stands in for the launching actor's recovery: it stores the arguments, leaves the actor
// untouched and succeeds, so any change to the slot in a launch test comes from the strike code
// itself.
class RecordingLaunch : public StrikeLaunchServices {
 public:
  std::vector<Recovery> recoveries;
  std::expected<void, TextError> recover_launching_actor(ActorTable&, std::uint64_t slot,
                                                         std::int32_t exit_count, std::int32_t exit_limit,
                                                         bool attack) override {
    recoveries.push_back({slot, exit_count, exit_limit, attack});
    return {};
  }
};

// Builds each payload into the first free record as a plain live body at the drop position.
class RecordingPayloads : public StrikePayloadServices {
 public:
  // `drops` keeps the full arguments of each construction, while `calls` keeps the order across
  // all three services. One dropped payload adds three entries to `calls`: construct, detonate,
  // refresh.
  std::vector<StrikePayloadDrop> drops;
  std::vector<std::string> calls;
  std::expected<std::size_t, TextError> construct_payload(ProjectileTable& table, std::uint64_t weapon,
                                                          const StrikePayloadDrop& drop) override {
    drops.push_back(drop);
    calls.push_back("construct");
    // The slot is dereferenced on the caller's guarantee that one is free: with a full table
    // drop_strike_payload returns false before it gets here, which
    // APayloadWithoutAFreeRecordIsLost checks.
    const std::size_t index = *take_projectile_slot(table);
    // A value-initialised record counts as live, not vacant. The full-table tests rely on the same
    // fact when they fill the table with such records.
    ProjectileRecord record{};
    record.weapon = weapon;
    record.body.x = drop.x;
    record.body.y = drop.y;
    table[index] = record;
    return index;
  }
  std::expected<void, TextError> detonate_flagged_projectiles(ProjectileTable&,
                                                              std::string_view owner) override {
    calls.push_back(std::string("detonate ") + std::string(owner));
    return {};
  }
  std::expected<void, TextError> refresh_terrain_copy() override {
    calls.push_back("refresh");
    return {};
  }
};

// Spacing 12 and horizontal 300 are the numbers behind most expectations below: with a target at y
// 100 they give a lead of 924 pixels. The last 0 leaves the radius unfixed, so the lead grows with
// depth. The retreat of 3000 ms is deliberately shorter than the turn's 5 seconds, so a test can
// tell which of the two won.
weapons::ConfiguredWeapon strike_weapon(std::uint8_t id, std::int32_t sprite, std::int32_t count) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.strike.payload.tag = 0;
  w.strike.carrier = weapons::StrikeCarrier{sprite, count, 12, 300, 0, 0};
  w.retreat_ms = 3000;
  return w;
}

// One actor (slot 9) in team 2's turn, a strike selected and a target chosen.
struct StrikeWorld {
  // The slot table is held by pointer and `actors` borrows it, so it is declared first and
  // outlives the borrower.
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  sim::TurnRecord turn;
  SpriteServices sprites;
  ModeContext modes;
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(7);
  std::array<StrikeAim, sim::kActorSlots> aims{};
  std::array<std::int32_t, sim::kActorSlots> mobility_uses{};
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::vector<LaunchedStrike> launched;
  // The next appearance number. A launch gives its carrier the current value and then advances it,
  // so the first carrier has order 40 and leaves 41 here.
  std::uint64_t sequence = 40;
  ProjectileTable table = initial_projectile_table();
  CameraRegionRecord regions;
  bool activity = false;
  RecordingLaunch launch;
  RecordingPayloads payloads;
  // Holds pointers to and views of the members above. A StrikeWorld therefore has to stay where it
  // was built; moving one would leave its context pointing into the old object.
  StrikeHostContext context;

  // Builds the state in which a strike can fire at once: active turn owned by slot 9, two rounds
  // of weapon 21, and a target at (900, 100) with direction 1. Each test then changes just the
  // facts it is about.
  StrikeWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(300), px(400));
    modes.services = &sprites;
    modes.inventory = &inventory;
    modes.journal = &journal;
    weapons.push_back(weapons::ConfiguredWeapon{});  // index 0: no strike
    // Controls and projectile records refer to a weapon by its index in this list (1), while
    // ammunition, exit words and journal entries use its id (21). Keeping the two numbers
    // different exposes a mix-up.
    weapons.push_back(strike_weapon(21, 1, 5));      // index 1: Air Strike with a carrier
    inventory.actor_controls[kSlot].selected_weapon = 1;
    inventory.team_weapon[1] = 21;
    inventory.weapons[21] = InventoryWeapon{1, 21};
    inventory.ammo[21][1] = 2;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    turn.phase = sim::TurnPhase::Active;
    turn.retreat_seconds = 5;
    aims[kSlot] = StrikeAim{1, px(900), px(100), 1};
    // The view is taken after both push_back calls, since growing the vector later would leave it
    // dangling. Editing weapons[1] in place is fine and is seen through the context.
    context.weapons = weapons;
    context.inventory = &inventory;
    context.turn = &turn;
    context.journal = &journal;
    context.actors = &actors;
    context.modes = &modes;
    context.random = &random;
    context.aims = aims;
    context.mobility_uses = mobility_uses;
    context.launched = &launched;
    context.sequence = &sequence;
    context.launch = &launch;
    // admit_strike_target refuses without this flag; launch_strike and the rope launch are
    // exercised with it set and cleared respectively.
    context.factory_owners_lent = true;
    context.carrier.projectiles = &table;
    context.carrier.activity_box = &regions.regions[kStrikeActivityRegion];
    context.carrier.activity_marked = &activity;
    context.carrier.payloads = &payloads;
  }
  // Copies the shared carrier context and adds what a single step needs. The index decides the
  // journal entity: 0 gives 48, 3 gives 51, and 512 gives 609, so the numbering is not one plain
  // offset over the whole table.
  StrikeCarrierContext carrier(std::size_t index) {
    StrikeCarrierContext c = context.carrier;
    c.weapons = weapons;
    c.journal = &journal;
    c.actors = &actors;
    c.index = index;
    return c;
  }
  std::size_t count(std::uint32_t kind) const {
    // Counts the journal entries of one request kind over the whole journal, whichever entity they
    // belong to.
    return static_cast<std::size_t>(
        std::ranges::count_if(journal.index, [kind](const JournalIndexEntry& e) { return e.kind == kind; }));
  }
  StrikeTarget target() const {
    // The last three fields are direction 1, fuse setting 1 and bounce setting 0, which
    // build_strike_target turns into 0x10000, 2000 ms and 30.
    return build_strike_target(StrikeTargetFields{{px(300), px(400)}, px(900), px(100), 2, 2, 1, 1, 0});
  }
};

// A carrier record of weapon 1 as a launch leaves it, at (x, y) with `payloads` left.
ProjectileRecord carrier_at(std::int32_t x, std::int32_t direction, std::int32_t payloads,
                            std::uint8_t state) {
  ProjectileRecord r{};
  r.weapon = 1;
  r.order = 77;
  r.owner_tag = {2, 2};
  r.strike.carrier.x = x;
  r.strike.carrier.y = px(-208);
  // The lead is stored in the record rather than worked out at each step, so it has to match the
  // target below by hand: 300 / 100 * (100 + 208) = 924.
  r.strike.carrier.lead = px(924);
  r.strike.carrier.payloads = payloads;
  r.strike.carrier.target =
      build_strike_target(StrikeTargetFields{{0, 0}, px(900), px(100), 2, 2, direction, 0, 1});
  // State 0 is a carrier still approaching, 1 is one that has begun to drop, and kAbsentPartTag
  // marks a record that is no carrier.
  r.strike.carrier.present = state;
  return r;
}

// ---------------------------------------------------------------------------------------------

TEST(StrikeLead, GrowsWithDepthUnlessTheRadiusIsFixed) {
  struct Case {
    std::int32_t horizontal, spacing, y;
    std::uint8_t fixed;
    std::int32_t lead;
  };
  // The lead is horizontal / divisor * (y + 208), where 208 is the carrier's height above the
  // world's top. The divisor is 100 at first, 145 from y 232 and 180 from y 464. For example, y
  // 232 with horizontal 290 gives 2 * 440 = 880 pixels. The final case lies one unit short of
  // 232.0 and must still use 100: it gives 3 * 440 = 1320 pixels less three units, where 145 would
  // give about 910.
  const Case cases[] = {
      {300, 12, px(100), 0, px(924)},                // 300/100 * 308.0
      {300, 12, px(100), 1, px(16)},                 // fixed: 4/3 of the spacing
      {0, 12, px(100), 0, px(16)},                   // the spacing's lead is the least
      {290, 12, px(232), 0, (px(290) / 145) * 440},  // the middle band starts at 232.0
      {360, 12, px(464), 0, (px(360) / 180) * 672},  // the deep band starts at 464.0
      {300, 12, px(232) - 1, 0,
       static_cast<std::int32_t>((std::int64_t{px(300) / 100} * (px(440) - 1)) >> 16)},
  };
  for (const Case& c : cases) {
    // The sprite and payload count are fillers here; spacing, horizontal and the fixed flag are
    // what the cases vary.
    const weapons::StrikeCarrier carrier{1, 1, c.spacing, c.horizontal, 0, c.fixed};
    EXPECT_EQ(strike_lead_distance(carrier, c.y), c.lead) << c.horizontal << " " << c.y;
  }
}

// The facts are read one by one from a single world, and the changes pile up. Each step therefore
// restores what would hide its own effect: the phase goes back to Active before the turn's owner
// is changed.
TEST(StrikeFacts, ReadTheSelectionTurnAmmunitionAndTarget) {
  StrikeWorld w;
  w.context.busy = true;
  w.context.roofed = true;
  EXPECT_EQ(strike_fire_facts(w.context, kSlot), (StrikeFireFacts{21, true, true, true, true, true}));

  w.inventory.ammo[21][1] = -1;  // unlimited still counts
  EXPECT_TRUE(strike_fire_facts(w.context, kSlot).has_ammunition);
  w.inventory.ammo[21][1] = 0;
  EXPECT_FALSE(strike_fire_facts(w.context, kSlot).has_ammunition);
  // One round is put back so that the phase alone makes the fact false. has_ammunition means that
  // this actor may spend a round now: it needs a nonzero count, the Active phase and the turn's
  // ownership together.
  w.inventory.ammo[21][1] = 1;
  w.turn.phase = sim::TurnPhase::Retreat;
  EXPECT_FALSE(strike_fire_facts(w.context, kSlot).has_ammunition);
  w.turn.phase = sim::TurnPhase::Active;
  w.turn.owner_member = 3;
  EXPECT_FALSE(strike_fire_facts(w.context, kSlot).has_ammunition);

  // Direction 0 means none was picked, so the target does not count as chosen although its point
  // is still set.
  w.aims[kSlot].direction = 0;
  EXPECT_FALSE(strike_fire_facts(w.context, kSlot).target_chosen);
  // Phase 2 is the phase the radio call leaves the actor in, so a strike already being called in
  // is not ready to fire again.
  w.inventory.actor_controls[kSlot].shooting.phase = 2;
  EXPECT_FALSE(strike_fire_facts(w.context, kSlot).ready);
}

TEST(StrikeCommit, SetsTheUseWordsAndDropsTheCharge) {
  StrikeWorld w;
  ActorControls& a = w.inventory.actor_controls[kSlot];
  a.shooting.charge = px(3);
  // The exit word takes the weapon's id, 21, and not its list index, while the closing count and
  // limit both become 1. The charge starts at 3.0 here so that its reset to 0 is visible.
  commit_strike_selection(w.weapons, w.inventory, kSlot);
  EXPECT_EQ(a.exit.exit_word, 21u);
  EXPECT_EQ(a.exit.closing_count, 1);
  EXPECT_EQ(a.exit.closing_limit, 1);
  EXPECT_EQ(a.shooting.charge, 0);
}

// The play word state whose next draw has bit 16 set or clear.
std::uint32_t seed_with_bit16(bool set) {
  // Each candidate seed is tried on its own generator, and the seed is returned as it was before
  // the draw. The code under test thus makes that same first draw again and sees the wanted bit.
  for (std::uint32_t s = 1;; ++s) {
    sim::EngineRandom r{s};
    if (((r.draw() & 0x10000) != 0) == set) return s;
  }
}

TEST(StrikeRadio, EntersTheCallWithThePosesAndARadioRequest) {
  // Bit 16 of one draw from the play generator picks between two radio requests: {24, 5, 1} when
  // it is set, {42, 3, 1} when it is clear. Both branches run, so neither depends on chance.
  for (const bool high : {false, true}) {
    StrikeWorld w;
    w.random.play.state = seed_with_bit16(high);
    // A copy advanced by exactly one draw. Comparing whole generators shows that the call draws
    // once and no more; an extra draw would shift every later random result of the match.
    sim::EngineRandom expected = w.random.play;
    expected.draw();
    w.inventory.actor_controls[kSlot].shooting.aim = 0x6000;
    ASSERT_TRUE(step_strike_host(w.context, kSlot).has_value());
    const AimControl& aim = w.inventory.actor_controls[kSlot].shooting;
    EXPECT_EQ(aim.phase, 2);
    EXPECT_EQ(aim.remaining, 1);
    EXPECT_EQ(aim.aim, 0x6000);
    EXPECT_EQ(w.random.play, expected);  // one draw
    EXPECT_EQ((*w.slots)[kSlot].movement.mode, MovementMode::kToolFirstStage);
    // The aim 0x6000 is 24576, so the first sprite is bound at the aim's phase and the second one
    // at phase 0.
    EXPECT_EQ(w.sprites.calls, (std::vector<std::string>{"sprite 300@24576", "sprite 303@0"}));
    EXPECT_EQ((*w.slots)[kSlot].request_count, 0u);  // flushed
    const JournalIndexEntry& last = w.journal.index.back();
    EXPECT_EQ(last.entity, kSlot);
    EXPECT_EQ(last.kind, sim::kRequestTriple);
    EXPECT_EQ(last.data,
              (high ? std::array<std::uint32_t, 3>{24, 5, 1} : std::array<std::uint32_t, 3>{42, 3, 1}));
    EXPECT_EQ(w.count(sim::kRequestQueueReset), 2u);  // one per bound sprite
  }
}

TEST(StrikeRadio, AnAlreadyShownPoseOnlyTakesTheAim) {
  StrikeWorld w;
  // With the radio pose already current, the binding of sprite 300 is skipped, and its queue reset
  // with it. Only sprite 303 is bound, which leaves one reset instead of two.
  w.slots->edit(kSlot).movement.provider.current = ProviderEntry{0, kStrikeRadioPose, 0, 0, 4};
  w.inventory.actor_controls[kSlot].shooting.aim = 0x3000;
  ASSERT_TRUE(step_strike_host(w.context, kSlot).has_value());
  EXPECT_EQ(w.sprites.calls, (std::vector<std::string>{"sprite 303@0"}));
  EXPECT_EQ(w.count(sim::kRequestQueueReset), 1u);
}

TEST(StrikeRadio, AFullRequestListIsTheSlotsError) {
  StrikeWorld w;
  w.slots->edit(kSlot).movement.provider.current = ProviderEntry{0, kStrikeRadioPose, 0, 0, 4};
  // Keep the list full after every flush: the pose sprite is the last binding, so fill it there.
  class FillingSprites : public SpriteServices {
   public:
    SlotTable* slots = nullptr;
    std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                std::int32_t phase) override {
      sim::MatchActorSlot& s = slots->edit(kSlot);
      // append_request returns false once the list is full, and that ends the loop. The next
      // request the host tries to add then has no room.
      while (s.append_request(1, 0, 0, 0)) {
      }
      return SpriteServices::lookup_match_sprite(sprite, phase);
    }
  } filling;
  filling.slots = w.slots.get();
  w.modes.services = &filling;
  const auto result = step_strike_host(w.context, kSlot);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message().find("movement actor slot 9"), std::string::npos)
      << result.error().message();
  // Slot 10 holds no actor. The step reports this as an ordinary error, whereas read_strike_target
  // below treats a vacant slot as a broken invariant and dies.
  EXPECT_EQ(step_strike_host(w.context, 10).error().message(), "movement session: invalid match actor slot");
}

TEST(StrikeTargetRecord, MapsDirectionBounceAndFuse) {
  // Direction -1 becomes -1.0 in 16.16 fixed point, bounce 1 becomes 60, and fuse setting 4
  // becomes (4 + 1) * 1000 = 5000 ms.
  const StrikeTargetFields fields{{px(1), px(2)}, px(3), px(4), 5, 6, -1, 4, 1};
  const StrikeTarget t = build_strike_target(fields);
  EXPECT_EQ(t, (StrikeTarget{5, 6, {px(1), px(2)}, -0x10000, 0, px(3), px(4), 0, 60, 5000}));
  StrikeTargetFields later = fields;
  // Setting 5 does not continue the series to 6000 ms: it gives a fuse of 0. Setting 0 gives 1000
  // ms, so a zero setting and a zero fuse are different things.
  later.fuse = 5;
  later.bounce = 0;
  EXPECT_EQ(build_strike_target(later).fuse, 0u);
  EXPECT_EQ(build_strike_target(later).bounce, 30u);
  later.fuse = 0;
  EXPECT_EQ(build_strike_target(later).fuse, 1000u);
}

TEST(StrikeTargetRecord, ReadsTheActorAndItsControls) {
  StrikeWorld w;
  w.inventory.actor_controls[kSlot].shooting.fuse = 2;
  w.inventory.actor_controls[kSlot].shooting.bounce = 1;
  // The position and owner come from the slot, the target point and direction from the aim, and
  // the settings from the controls. Fuse 2 and bounce 1 are still raw here; build_strike_target
  // does the conversion.
  EXPECT_EQ(read_strike_target(w.context, kSlot),
            (StrikeTargetFields{{px(300), px(400)}, px(900), px(100), 2, 2, 1, 2, 1}));
}

// The DeathTest suffix makes GoogleTest run this suite ahead of the ordinary ones, as is usual for
// tests that fork or restart the process.
TEST(StrikeTargetRecordDeathTest, AVacantActorIsABrokenInvariant) {
  StrikeWorld w;
  EXPECT_DEATH((void)read_strike_target(w.context, 10), "current strike actor");
}

TEST(StrikeLaunch, BuildsRegistersAndStepsTheCarrier) {
  StrikeWorld w;
  // A cue is set because the launch tick is expected to journal one. The exit words 1 and 2 differ
  // so that swapped arguments would show up in the recovery.
  w.weapons[1].strike.carrier.cue = 88;
  w.inventory.actor_controls[kSlot].exit.exit_count = 1;
  w.inventory.actor_controls[kSlot].exit.exit_limit = 2;
  const StrikeTarget target = w.target();
  ASSERT_TRUE(launch_strike(w.context, kSlot, target).has_value());

  EXPECT_EQ(w.inventory.actor_controls[kSlot].shooting.ammo_pending, 1);
  const auto use =
      std::ranges::find_if(w.journal.index, [](const JournalIndexEntry& e) { return e.kind == 1060; });
  ASSERT_NE(use, w.journal.index.end());
  EXPECT_EQ(use->entity, kSlot);
  // The use entry names the team, the member and the weapon's id, unlike the carrier record, which
  // keeps the list index.
  EXPECT_EQ(use->data, (std::array<std::uint32_t, 3>{2, 2, 21}));
  ASSERT_EQ(w.launch.recoveries.size(), 1u);
  EXPECT_EQ(w.launch.recoveries[0].exit_count, 1);
  EXPECT_EQ(w.launch.recoveries[0].exit_limit, 2);
  EXPECT_TRUE(w.launch.recoveries[0].attack);
  // The weapon asks for 3000 ms, but the turn's own actor gets no less than the turn's 5 seconds.
  EXPECT_EQ(w.turn.retreat_ms, 5000);  // the turn's actor: at least the configured retreat
  EXPECT_EQ(w.launched, (std::vector<LaunchedStrike>{{1, target}}));

  const ProjectileRecord& carrier = w.table[kStrikeIndex];
  ASSERT_FALSE(carrier.vacant());
  // The carrier takes number 40 before the counter moves to 41. The same number identifies it in
  // the registry, as its task and as the cue's handle, so all of them must agree.
  EXPECT_EQ(carrier.order, 40u);
  EXPECT_EQ(w.sequence, 41u);
  EXPECT_EQ(carrier.weapon, 1u);
  EXPECT_EQ(carrier.world.present, -1);
  EXPECT_EQ(carrier.animal.present, kAbsentPartTag);
  EXPECT_EQ(carrier.mine.present, kAbsentPartTag);
  EXPECT_EQ(carrier.owner_tag, (std::array<std::uint32_t, 2>{2, 2}));
  EXPECT_EQ(carrier.strike.carrier.present, 0);
  // With direction 1 the carrier starts 1024 pixels left of the target, 100 pixels outside its
  // lead of 924. The launch tick therefore drops nothing, and it leaves the position and phase
  // unmoved.
  EXPECT_EQ(carrier.strike.carrier.x, px(900 - 1024));
  EXPECT_EQ(carrier.strike.carrier.y, px(-208));
  EXPECT_EQ(carrier.strike.carrier.lead, px(924));
  EXPECT_EQ(carrier.strike.carrier.payloads, 5);
  EXPECT_EQ(carrier.strike.carrier.phase, 0);
  EXPECT_EQ(carrier.strike.carrier.target, target);
  EXPECT_TRUE(w.journal.registry.index().contains(PhysicalIdentity::world_object(0, 40)));
  // The carrier's task hangs from the world, as a constructed body's does.
  const auto registered = std::ranges::find_if(w.journal.task_events, [](const TaskEvent& e) {
    return task_event_identity(e) == PhysicalIdentity::world_object(0, 40);
  });
  ASSERT_NE(registered, w.journal.task_events.end());
  EXPECT_EQ(task_event_parent(*registered), std::optional<TaskParent>{TaskParent::world()});

  // The launch tick: the carrier's cue, then its activity.
  ASSERT_EQ(w.journal.entity_effects.size(), 1u);
  const EntityEffect& cue = w.journal.entity_effects[0];
  EXPECT_EQ(cue.entity, 48u);
  EXPECT_EQ(cue.handle, 40u);
  EXPECT_EQ(cue.value, 0u);  // the carrier sounds by itself
  EXPECT_EQ(cue.payload, cue_payload(CueRequest{88, 5, 0x10000, 0x10000, 0}));
  // Looking at the last entry checks the order as well: activity is journalled after the cue,
  // under entity 48 for table index 0.
  EXPECT_EQ(w.journal.index.back(), (JournalIndexEntry{48, 18, {12, 0, 0}}));
  EXPECT_TRUE(w.activity);
  EXPECT_TRUE(w.payloads.drops.empty());
}

// The counter must advance within each launch, not once per tick: a shared number would give both
// carriers the same registry identity.
TEST(StrikeLaunch, TwoCallsInOneTickGetConsecutiveSequenceNumbers) {
  StrikeWorld w;
  ASSERT_TRUE(launch_strike(w.context, kSlot, w.target()).has_value());
  ASSERT_TRUE(launch_strike(w.context, kSlot, w.target()).has_value());
  EXPECT_EQ(w.table[0].order, 40u);
  EXPECT_EQ(w.table[1].order, 41u);
  EXPECT_EQ(w.sequence, 42u);
  EXPECT_EQ(w.launched.size(), 2u);
}

TEST(StrikeLaunch, RetreatBoundAndExitWordsFollowTheWeaponAndMode) {
  StrikeWorld w;
  // The 5-second floor applies to the turn's own actor. For another actor the weapon's value is
  // used as it is: 2500 stays 2500, and -1 is raised to 0.
  w.turn.owner_member = 1;  // another actor's turn
  w.turn.retreat_ms = 1000;
  w.weapons[1].retreat_ms = -1;
  // Under a parachute the exit count comes from the slot's mobility uses, 3 here, and not from the
  // exit words in the controls.
  w.slots->edit(kSlot).movement.mode = MovementMode::kParachute;
  w.mobility_uses[kSlot] = 3;
  ASSERT_TRUE(launch_strike(w.context, kSlot, w.target()).has_value());
  EXPECT_EQ(w.turn.retreat_ms, 0);
  EXPECT_EQ(w.launch.recoveries[0].exit_count, 3);

  StrikeWorld v;
  v.turn.owner_member = 1;
  v.turn.retreat_ms = 1000;
  v.weapons[1].retreat_ms = 2500;
  v.weapons[1].id = 45;  // a weapon number that is no attack
  ASSERT_TRUE(launch_strike(v.context, kSlot, v.target()).has_value());
  EXPECT_EQ(v.turn.retreat_ms, 2500);
  EXPECT_FALSE(v.launch.recoveries[0].attack);
}

TEST(StrikeLaunch, WithoutACarrierSpriteEveryPayloadFallsAtOnce) {
  StrikeWorld w;
  // Sprite 0 means no carrier flies. The launch itself drops all five payloads around the target's
  // x, at the carrier's height.
  w.weapons[1].strike.carrier.sprite = 0;
  const StrikeTarget target = w.target();
  ASSERT_TRUE(launch_strike(w.context, kSlot, target).has_value());
  ASSERT_EQ(w.payloads.drops.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    // The spacing is added in units of 1/65536 pixel.
    EXPECT_EQ(w.payloads.drops[i].x, px(900) - 5 * 12 / 2 + static_cast<std::int32_t>(12 * i));
    EXPECT_EQ(w.payloads.drops[i].y, px(-208));
    // 300 pixels over 25 ticks is 12 pixels per tick, and it points to the right because the
    // direction is 1.
    EXPECT_EQ(w.payloads.drops[i].vx, px(300) / 25);
    EXPECT_EQ(w.payloads.drops[i].vy, 0);
    EXPECT_EQ(w.payloads.drops[i].team, 2u);
    EXPECT_EQ(w.payloads.drops[i].bounce, 30u);
    EXPECT_EQ(w.payloads.drops[i].fuse, 2000u);
    // The carrier still holds record 0 while its payloads are built, so they land in records 1 to
    // 5. Its record is freed after the last drop.
    EXPECT_EQ(w.table[i + 1].strike.payload.present, 1);
  }
  EXPECT_EQ(w.payloads.calls[1], "detonate The strike carrier constructor lost its fire owner.");
  EXPECT_EQ(w.payloads.calls[2], "refresh");
  EXPECT_TRUE(w.table[0].vacant());  // the carrier is removed at once
  EXPECT_FALSE(w.journal.registry.index().contains(PhysicalIdentity::world_object(0, 40)));
}

// Each block breaks one precondition in a new world. A launch must check all of them before it
// writes, because a late refusal would leave ammunition pending or a strike listed without its
// carrier.
TEST(StrikeLaunch, RefusalsComeBeforeAnyChange) {
  {
    StrikeWorld w;
    w.inventory.actor_controls[kSlot].selected_weapon = 0;
    EXPECT_EQ(launch_strike(w.context, kSlot, w.target()).error().message(),
              "No checked strike carrier profile.");
    EXPECT_EQ(w.inventory.actor_controls[kSlot].shooting.ammo_pending, 0);
    EXPECT_TRUE(w.journal.index.empty());
  }
  {
    StrikeWorld w;
    // The largest value is refused because the counter could not advance past it without wrapping
    // to 0.
    w.sequence = ~std::uint64_t{0};
    EXPECT_EQ(launch_strike(w.context, kSlot, w.target()).error().message(),
              "The registry appearance sequence is exhausted.");
    EXPECT_TRUE(w.launched.empty());
  }
  {
    StrikeWorld w;
    ProjectileRecord live{};
    // Filling the table to capacity with live records leaves no slot for the carrier, and the
    // ammunition stays unspent.
    w.table.assign(kProjectileTableCapacity, live);
    EXPECT_EQ(launch_strike(w.context, kSlot, w.target()).error().message(),
              "The shared task registry is full at the original 0x900000-byte task arena bound.");
    EXPECT_EQ(w.inventory.actor_controls[kSlot].shooting.ammo_pending, 0);
  }
  {
    StrikeWorld w;
    w.journal.index.resize(kJournalIndexLimit);
    EXPECT_EQ(launch_strike(w.context, kSlot, w.target()).error().message(), "match detached request budget");
  }
}

TEST(StrikeCarrier, ApproachesOutsideItsLeadWithoutDropping) {
  StrikeWorld w;
  StrikeCarrierContext c = w.carrier(3);
  ProjectileRecord r = carrier_at(px(900 - 1024), 1, 5, 0);
  // The bool inside the result tells whether the carrier stays in the world; a failed step is
  // reported as an error instead.
  ASSERT_TRUE(*step_strike_carrier(c, r, false));
  EXPECT_TRUE(w.payloads.drops.empty());
  EXPECT_EQ(r.strike.carrier.present, 0);
  EXPECT_EQ(r.strike.carrier.x, px(900 - 1024 + 12));
  EXPECT_EQ(r.strike.carrier.phase, 0x4000);
  const CameraRegionBox& box = w.regions.regions[kStrikeActivityRegion];
  EXPECT_EQ(box.present, 1u);
  // The activity box takes the position from before the move: min_x is -124 although the carrier
  // now stands at -112.
  EXPECT_EQ(box.min_x.raw(), px(900 - 1024));
  EXPECT_EQ(box.max_y.raw(), px(-208));
  EXPECT_EQ(w.journal.index.back(), (JournalIndexEntry{51, 18, {12, 0, 0}}));
}

TEST(StrikeCarrier, DropsOncePerTickFromItsLeadOn) {
  StrikeWorld w;
  StrikeCarrierContext c = w.carrier(0);
  // The lead is inclusive: at a distance of exactly 924 the first payload falls, from the position
  // before the move, and the state turns from 0 to 1.
  ProjectileRecord r = carrier_at(px(900 - 924), 1, 2, 0);  // exactly at the lead
  ASSERT_TRUE(*step_strike_carrier(c, r, false));
  ASSERT_EQ(w.payloads.drops.size(), 1u);
  EXPECT_EQ(w.payloads.drops[0].x, px(900 - 924));
  EXPECT_EQ(w.payloads.drops[0].target_x, px(900));
  EXPECT_EQ(r.strike.carrier.present, 1);
  EXPECT_EQ(r.strike.carrier.payloads, 1);

  // Dropping goes on wherever the carrier is, and the box no longer grows.
  w.regions.regions[kStrikeActivityRegion] = CameraRegionBox{};
  // At x 2000 the carrier is 1100 pixels from the target, outside its lead again. It still drops,
  // because state 1 skips the distance check.
  r.strike.carrier.x = px(2000);
  ASSERT_TRUE(*step_strike_carrier(c, r, false));
  EXPECT_EQ(w.payloads.drops.size(), 2u);
  EXPECT_EQ(r.strike.carrier.payloads, 0);
  EXPECT_EQ(w.regions.regions[kStrikeActivityRegion].present, 0u);
}

TEST(StrikeCarrier, LeavesTheWorldOnlyBeyondItsSides) {
  struct Case {
    std::int32_t x, direction;
    bool stays;
  };
  // Both limits are inclusive, and only the side the carrier is flying towards counts. At -1024.0
  // flying left it stays, and one unit further it is removed, yet at -2000 flying right it stays
  // because it is on its way in.
  const Case cases[] = {
      {px(-1024), -1, true},    {px(-1024) - 1, -1, false}, {px(2944), 1, true},
      {px(2944) + 1, 1, false}, {px(-2000), 1, true},
  };
  for (const Case& k : cases) {
    StrikeWorld w;
    StrikeCarrierContext c = w.carrier(0);
    ProjectileRecord r = carrier_at(k.x, k.direction, 0, 1);
    EXPECT_EQ(*step_strike_carrier(c, r, false), k.stays) << k.x;
  }
}

TEST(StrikeCarrier, RefusesRecordsThatAreNoCarrierOfAStrike) {
  StrikeWorld w;
  StrikeCarrierContext c = w.carrier(0);
  // The state is checked before the profile. The second record is a proper carrier, but weapon 0
  // has no strike profile to step it with.
  ProjectileRecord r = carrier_at(0, 1, 1, kAbsentPartTag);
  EXPECT_EQ(step_strike_carrier(c, r, false).error().message(),
            "The registry entry is not a strike carrier.");
  r = carrier_at(0, 1, 1, 0);
  r.weapon = 0;
  EXPECT_EQ(step_strike_carrier(c, r, false).error().message(),
            "The registered strike carrier has no checked profile.");
}

TEST(StrikeCarrier, APayloadWithoutAFreeRecordIsLost) {
  StrikeWorld w;
  ProjectileRecord live{};
  w.table.assign(kProjectileTableCapacity, live);
  StrikeCarrierContext c = w.carrier(0);
  // A full table is no error: the drop yields false and nothing is constructed. The carrier's step
  // goes on and still uses up the payload, taking the count from 2 to 1, so a full table cannot
  // keep a carrier dropping for ever.
  EXPECT_FALSE(*drop_strike_payload(c, 1, StrikePayloadDrop{}));
  ProjectileRecord r = carrier_at(px(900), 1, 2, 1);
  ASSERT_TRUE(*step_strike_carrier(c, r, false));
  EXPECT_TRUE(w.payloads.calls.empty());
  EXPECT_EQ(r.strike.carrier.payloads, 1);
}

TEST(StrikeActivity, RefusesAnEntityOutsideTheTableAndAFullJournal) {
  StrikeWorld w;
  // The capacity itself is the first index out of range. Index 512 is still valid and maps to
  // entity 609.
  StrikeCarrierContext c = w.carrier(kProjectileTableCapacity);
  EXPECT_EQ(mark_strike_activity(c).error().message(), "match activity entity identity");
  c = w.carrier(512);
  ASSERT_TRUE(mark_strike_activity(c).has_value());
  EXPECT_EQ(w.journal.index.back().entity, 609u);
  w.journal.index.resize(kJournalIndexLimit);
  EXPECT_EQ(mark_strike_activity(c).error().message(), "match entity activity budget");
}

// Each refusal is cleared before the next is provoked: first the weapon profile, then the lent
// owners, then the target. Nothing is launched until all three hold.
TEST(StrikeAttached, AdmitsOnlyAProfileWithOwnersAndATarget) {
  StrikeWorld w;
  w.inventory.actor_controls[kSlot].selected_weapon = 0;
  EXPECT_EQ(admit_strike_target(w.context, kSlot).error().message(),
            "The selected attached class3 has no checked carrier profile.");
  w.inventory.actor_controls[kSlot].selected_weapon = 1;
  w.context.factory_owners_lent = false;
  EXPECT_EQ(admit_strike_target(w.context, kSlot).error().message(),
            "The attached class3 factory owners were not lent by this transaction.");
  w.context.factory_owners_lent = true;
  w.aims[kSlot].target_present = 0;
  EXPECT_EQ(admit_strike_target(w.context, kSlot).error().message(),
            "Choose a world target and direction for the attached strike.");
  EXPECT_TRUE(w.launched.empty());

  w.aims[kSlot].target_present = 1;
  w.inventory.actor_controls[kSlot].shooting.fuse = 4;
  w.inventory.actor_controls[kSlot].shooting.bounce = 1;
  ASSERT_TRUE(admit_strike_target(w.context, kSlot).has_value());
  ASSERT_EQ(w.launched.size(), 1u);
  // Fuse setting 4 and bounce setting 1 arrive as 5000 ms and 60, so admission reads the controls
  // and converts them before it launches.
  EXPECT_EQ(w.launched[0].target,
            (StrikeTarget{2, 2, {px(300), px(400)}, 0x10000, 0, px(900), px(100), 0, 60, 5000}));
}

TEST(StrikeAttached, TheRopeLaunchFlushesFirstAndNeedsNoOwners) {
  StrikeWorld w;
  w.context.factory_owners_lent = false;
  // The pending request must reach the journal even though the first call is refused, which shows
  // that the flush comes before the profile check.
  ASSERT_TRUE(w.slots->edit(kSlot).append_request(20, 7, 7, 7));
  w.inventory.actor_controls[kSlot].selected_weapon = 0;
  EXPECT_EQ(admit_rope_strike(w.context, kSlot).error().message(),
            "The selected attached class3 has no checked carrier profile.");
  EXPECT_EQ(w.journal.index.front(), (JournalIndexEntry{kSlot, 20, {7, 7, 7}}));
  w.inventory.actor_controls[kSlot].selected_weapon = 1;
  ASSERT_TRUE(admit_rope_strike(w.context, kSlot).has_value());
  EXPECT_EQ(w.launched.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Payload contacts.

class RecordingExplosion : public ExplosionServices {
 public:
  // One list for all three services, so that a test can compare their order as well as their
  // arguments.
  std::vector<std::string> calls;
  std::expected<void, TextError> construct_fire_children(ExplosionContext&, const ExplosionNotice& n,
                                                         FireChildProfile) override {
    calls.push_back("fire " + std::to_string(n.x) + " " + std::to_string(n.y) + " " +
                    std::to_string(n.power) + " " + std::to_string(n.knock) + " " +
                    std::to_string(n.percentage));
    return {};
  }
  std::expected<void, TextError> apply_blast(ExplosionContext&, const ExplosionNotice&,
                                             std::span<const std::uint8_t>) override {
    calls.push_back("blast");
    return {};
  }
  std::expected<void, TextError> blast_world_objects(ProjectileTable&, const ExplosionNotice&, bool exclude,
                                                     std::uint64_t, std::uint8_t&) override {
    // The text records whether a body was excluded from the blast, which the burst test expects
    // not to be the case.
    calls.push_back(exclude ? "bodies excluding" : "bodies");
    return {};
  }
};

struct ContactWorld {
  StrikeWorld world;
  // Members are initialised in the order they are declared: the terrain is built from the plane,
  // and the two contexts then take the addresses of the terrain, the explosion and the journal.
  // Reordering them would break that chain.
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 32);
  terrain_source::TerrainSource terrain =
      *terrain_source::TerrainSource::from_plane(plane.bytes, plane.layout);
  RecordingExplosion explosion;
  ExplosionContext explosion_context{&world.table, &terrain, std::nullopt, &world.journal, &explosion};
  // Index 512 is given for the payload although its record stands outside the table; contacts take
  // the entity from this index and the handle from the record's order.
  StrikeContactContext context{&world.journal, &world.actors, 512, &explosion_context};
  ProjectileRecord payload{};
  ContactWorld() {
    payload.order = 91;
    payload.owner_tag = {3, 4};
  }
};

TEST(StrikeContact, ABurstEventSetsOffTheExplosionWithoutACue) {
  ContactWorld w;
  // Tag 1 marks a burst. Its first word, 50, is the knock and its second, 40, the power, which is
  // why they appear the other way round in the recorded call.
  ASSERT_TRUE(strike_contact_burst(w.context, w.payload, StrikeContactEvent{1, {50, 40, px(10), px(20)}})
                  .has_value());
  EXPECT_EQ(w.explosion.calls, (std::vector<std::string>{"fire " + std::to_string(px(10)) + " " +
                                                             std::to_string(px(20)) + " 40 50 0",
                                                         "blast", "bodies"}));
  EXPECT_TRUE(w.world.journal.entity_effects.empty());
}

TEST(StrikeContact, ACueEventIsJournalledForThePayloadAfterAFlush) {
  ContactWorld w;
  ASSERT_TRUE(w.world.slots->edit(kSlot).append_request(20, 1, 1, 1));
  // Tag 0 marks a cue. The first word is the cue number, and the next two go into the request as
  // they are, while its second field is filled with 0.
  ASSERT_TRUE(strike_contact_burst(w.context, w.payload, StrikeContactEvent{0, {73, 0x10000, 0x8000, 0}})
                  .has_value());
  EXPECT_TRUE(w.explosion.calls.empty());
  ASSERT_EQ(w.world.journal.entity_effects.size(), 1u);
  const EntityEffect& e = w.world.journal.entity_effects[0];
  EXPECT_EQ(e.entity, 609u);
  EXPECT_EQ(e.handle, 91u);
  EXPECT_EQ(e.value, 0u);
  EXPECT_EQ(e.payload, cue_payload(CueRequest{73, 0, 0x10000, 0x8000, 0}));
  // Requests the actors made earlier must precede the payload's cue, or a replay of the journal
  // would put them in the wrong order.
  EXPECT_EQ(w.world.journal.index.front().kind, 20u);  // the flush came first
  EXPECT_EQ(w.world.journal.index.back().kind, 17u);
}

TEST(StrikeContact, TheEffectTakesBothOrNeither) {
  ContactWorld w;
  ASSERT_TRUE(strike_contact_effect(w.context, w.payload, CueRequest{5, 0, 1, 2, 0},
                                    BlastNotice{px(1), px(2), 30, 100, 0})
                  .has_value());
  EXPECT_EQ(w.world.journal.entity_effects.size(), 1u);
  EXPECT_EQ(w.explosion.calls.size(), 3u);
  // With neither part given the call succeeds and changes nothing, so both counts stay where the
  // first call left them.
  ASSERT_TRUE(strike_contact_effect(w.context, w.payload, std::nullopt, std::nullopt).has_value());
  EXPECT_EQ(w.world.journal.entity_effects.size(), 1u);
  EXPECT_EQ(w.explosion.calls.size(), 3u);
  // A full journal turns the cue into an error rather than dropping it silently.
  w.world.journal.index.resize(kJournalIndexLimit);
  EXPECT_EQ(strike_contact_effect(w.context, w.payload, CueRequest{}, std::nullopt).error().message(),
            "movement session: invalid match unowned entity effect budget");
}

}  // namespace
}  // namespace zk::engine::strike_host_test
