// Placed weapons: the start of a use, its three timed phases tick by tick, the release and the
// vanished actor, the deployment check and its callbacks, and the drops and the throw from the rope.
// The match sprites, the explosion roots and the simulation core's deployment are recording doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "sprite_mode_services.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/actor_slot.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::placed_weapons_test {
namespace {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

using sim::test::px;

// Index 9 also lies well inside the table, whose first index out of range is 48, so tests can tell
// a vacant slot from one beyond the end.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// Spelled out here instead of taken from a header, so a change of wording fails these tests. The
// calls give the same text for a vacant slot and for index 48.
constexpr std::string_view kSlotText = "movement session: invalid match actor slot";

// Descriptor indexes of the fixture's weapon list.
constexpr std::uint32_t kNone = 0;
// These are positions in PlacedWorld::weapons and counts, not weapon numbers: index 1 holds the
// descriptor whose id is 17. They must keep the order of the push_back calls in the constructor.
constexpr std::uint32_t kDynamite = 1;
constexpr std::uint32_t kMine = 2;
constexpr std::uint32_t kHolyGrenade = 3;
constexpr std::uint32_t kMingVase = 4;

using SpriteServices = test_doubles::IdleSpriteModeServices;

// One recorded emit call. The trailing text argument of the call is dropped, so no test can check
// it.
struct EmittedPlacedRoot {
  std::uint64_t slot = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  PlacedRootParameters parameters{};
};

// Records every root; `vacate` empties the emitting slot, as an actor killed by its own explosive.
class RecordingRoots : public ExplosionRootEmitter {
 public:
  std::vector<EmittedPlacedRoot> roots;
  // Set by a test after the use has begun, so that the release itself is what kills the actor.
  bool vacate = false;
  std::expected<void, TextError> emit_actor_explosion_root(ActorTable& actors, std::uint64_t slot,
                                                           std::uint32_t team, std::uint32_t member,
                                                           const PlacedRootParameters& parameters,
                                                           std::string_view) override {
    // Recorded before the slot is emptied, so a test still finds the root of an actor that died by
    // it.
    roots.push_back({slot, team, member, parameters});
    // The slot changes while the caller is still inside its own step. A caller that goes on using
    // the actor after this call has to look at the slot again.
    if (vacate) actors.slots->edit(slot) = sim::vacant_actor_slot();
    return {};
  }
};

// Arguments of one deploy call. It is kept apart from the packets because a timed release asks for
// a placement directly and a drop goes through the deploy call.
struct DeployCall {
  std::uint64_t slot = 0;
  std::int32_t count = 0;
  std::uint8_t kind = 0;
};

// The simulation core's deployment: places the root at the packet's position with no velocity and
// the packet's count as its fuse, and for a deploy call emits and arms through the callbacks.
class RecordingDeployment : public PlacedDeployment {
 public:
  std::vector<DeployCall> deploys;
  std::vector<PlacedDeploymentPacket> packets;
  // Cleared to make the placement refuse, which the timed release must turn into its own error
  // text.
  bool placeable = true;
  // Runs the callbacks in the order packet, placement, root, arming. An emission error ends it
  // before arming, so the exit words stay as they were. It does not look at the exit record, so an
  // unarmed actor is deployed too if the caller gets this far.
  std::expected<void, TextError> deploy_placed_weapon(PlacedContext& context, std::uint64_t slot,
                                                      std::int32_t count_word, std::uint8_t kind) override {
    deploys.push_back({slot, count_word, kind});
    const PlacedDeploymentPacket packet = *placed_deployment_packet_for(context, slot, count_word);
    const PlacedRootParameters root = *placed_deployment_placement(packet);
    if (auto emitted = emit_placed_deployment_root(context, slot, root); !emitted) return emitted;
    // The value 7 ends up in exit.word7, where a test can recognise that this double did the
    // arming; the production deployment writes 5 there for the same Dynamite.
    return arm_placed_deployment(context, slot, 7, 0);
  }
  std::optional<PlacedRootParameters> placed_deployment_placement(
      const PlacedDeploymentPacket& packet) override {
    // Noted before the refusal below, so a refused placement still counts as a packet asked for.
    packets.push_back(packet);
    if (!placeable) return std::nullopt;
    PlacedRootParameters root;
    root.position = packet.position;
    root.target = packet.target;
    root.team_identity = packet.team_identity;
    root.member_identity = packet.member_identity;
    // The count is carried in the fuse field only to make it visible in the recorded root. The
    // production deployment derives its fuse from the shooting settings instead.
    root.fuse = static_cast<std::uint32_t>(packet.count);
    return root;
  }
};

// The three values are independent: id is the weapon number such as 17, kind selects the placed
// behaviour, and tag 1 marks a count that is read as a percentage. Tests change one of them to
// make a descriptor disagree with itself.
weapons::ConfiguredWeapon placed_weapon(std::uint8_t id, std::int32_t tag, std::int32_t kind) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.placed.fixed_tag = tag;
  w.placed.id = kind;
  return w;
}

// One actor (slot 9) standing idle with Dynamite selected, armed for one use.
struct PlacedWorld {
  // The world owns the table, and ActorTable holds a plain pointer to it, so the table has to live
  // as long as the world does.
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  SpriteServices sprites;
  ModeContext modes;
  std::vector<weapons::ConfiguredWeapon> weapons;
  // Parallel to weapons by index: Dynamite 5, Mine 50, Holy Grenade 0, Ming Vase 10. The Mine's 50
  // would give a charge of 32768 as a percentage, which makes it plain that its charge of 3276
  // does not come from here.
  std::vector<std::int32_t> counts{0, 5, 50, 0, 10};
  std::array<StrikeAim, sim::kActorSlots> aims{};
  RecordingRoots roots;
  RecordingDeployment deployment;
  // Points at the other members of this object, so a world must be used where it was built; a
  // copied or moved one would still refer to the old members.
  PlacedContext context;

  PlacedWorld() {
    actors.slots = slots.get();
    // Slot 9 is the one occupied by the fixture. The position 300, 400 is what the roots and
    // packets of the later tests are compared with.
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, px(300), px(400));
    modes.services = &sprites;
    modes.inventory = &inventory;
    modes.journal = &journal;
    // Index 0 is a default descriptor with no placed profile. Selecting it gives an error text,
    // unlike the Holy Grenade, which has a profile but no timed use.
    weapons.push_back(weapons::ConfiguredWeapon{});
    weapons.push_back(placed_weapon(17, 1, kPlacedDynamite));
    weapons.push_back(placed_weapon(18, 0, kPlacedMine));
    weapons.push_back(placed_weapon(34, 1, kPlacedHolyGrenade));
    weapons.push_back(placed_weapon(38, 1, kPlacedMingVase));
    controls().selected_weapon = kDynamite;
    // A flag of 1 arms the actor and a limit of 1 allows a single use, so the first finished use
    // is also the last one unless a test raises the limit.
    controls().exit.exit_flag = 1;
    controls().exit.exit_limit = 1;
    // 0x8000 is 32768, the phase that the aiming pose takes over; it appears in the sprite call as
    // 217@32768.
    controls().shooting.aim = 0x8000;
    // Starts at 1 because starting a use and deploying both clear it. A value still at 1 therefore
    // shows that nothing was started.
    controls().loop = 1;
    // The team tables are indexed from zero, so team 2 is entry 1, both here and in the ammo row
    // below. The ammo starts at 3 so that one shot taken from it is seen as 2.
    inventory.team_weapon[1] = 17;
    inventory.weapons[17] = InventoryWeapon{1, 17};
    inventory.ammo[17][1] = 3;
    // The context looks at this vector and does not keep a copy, so later edits to a descriptor
    // are seen by the code under test. Appending after this point could move the elements and
    // leave the context with stale ones.
    context.weapons = weapons;
    context.placed_counts = counts;
    context.inventory = &inventory;
    context.actors = &actors;
    context.journal = &journal;
    context.modes = &modes;
    context.aims = aims;
    context.roots = &roots;
    context.deployment = &deployment;
    context.slot = kSlot;
  }
  ActorControls& controls() { return inventory.actor_controls[kSlot]; }
  const sim::MovementRecord& movement() const { return (*slots)[kSlot].movement; }
  void set_mode(MovementMode mode) { slots->edit(kSlot).movement.mode = mode; }
  // A rate other than zero locks the pose: entering the aim then leaves the phase alone. The
  // default of 0 lets the phase be moved.
  void set_pose(std::uint32_t sprite, std::int32_t phase, std::int32_t rate = 0) {
    slots->edit(kSlot).movement.provider.current = ProviderEntry{phase, sprite, rate, 0, 4};
  }
  // A held actor, so that a detach is seen in its holder word.
  void hold() { inventory.holders[kSlot].holder_word = 1; }
  // Says something only after hold(), as it does no more than compare the word with 0.
  bool detached() const { return inventory.holders[kSlot].holder_word == 0; }
  // An error is reported as a test failure and replaced by a default step, so the test runs on.
  // Tests that expect an error call placed_actor_step directly. In the expected pairs the first
  // value turns true when the use ends by detaching or by the actor's death, and the second is
  // false when the slot is vacant afterwards.
  PlacedStep step() {
    auto result = placed_actor_step(context, kSlot);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result.value_or(PlacedStep{});
  }
};

TEST(PlacedTables, NumbersAndSpritesByKind) {
  EXPECT_EQ(placed_weapon_number(kPlacedDynamite), 17u);
  EXPECT_EQ(placed_weapon_number(kPlacedMine), 18u);
  EXPECT_EQ(placed_weapon_number(kPlacedHolyGrenade), 34u);
  EXPECT_EQ(placed_weapon_number(kPlacedMingVase), 38u);
  EXPECT_EQ(placed_phase_sprite(kPlacedDynamite), 217u);
  EXPECT_EQ(placed_phase_sprite(kPlacedMine), 229u);
  // The Holy Grenade has no phase sprite because it has no timed phases. That empty value is
  // matched by the refusal of run_placed_actor and by the kPlacedAdapterKind error of
  // enter_placed_aim.
  EXPECT_EQ(placed_phase_sprite(kPlacedHolyGrenade), std::nullopt);
  EXPECT_EQ(placed_phase_sprite(kPlacedMingVase), 223u);
}

TEST(RunPlacedActor, StartsADynamiteUseInTheAimingPhase) {
  PlacedWorld w;
  // One call both counts the use and enters the first phase; the tests below rely on this to reach
  // phase 2 before they step.
  ASSERT_EQ(run_placed_actor(w.context, kSlot), true);
  const ActorControls& a = w.controls();
  EXPECT_EQ(a.exit.exit_word, 17u);
  EXPECT_EQ(a.exit.exit_count, 1);
  EXPECT_EQ(a.exit.closing_count, 1);
  EXPECT_EQ(a.exit.closing_limit, 1);
  // Integer arithmetic: 5 * 65536 = 327680, and divided by 100 that is 3276, with the remainder
  // lost.
  EXPECT_EQ(a.shooting.charge, 5 * 65536 / 100);  // placed_count 5 as a percentage
  EXPECT_EQ(a.loop, 0);
  EXPECT_EQ(a.shooting.phase, 2);
  // The countdown of 1 delays the release by one tick: the next step uses it up and the one after
  // it releases.
  EXPECT_EQ(a.shooting.remaining, 1);
  EXPECT_EQ(w.movement().mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(w.movement().provider.current.sprite, 217u);
  // Exactly one sprite request is made, and it carries the aim of 0x8000 as its phase.
  EXPECT_EQ(w.sprites.calls, std::vector<std::string>{"sprite 217@32768"});
}

TEST(RunPlacedActor, ChargeByKindAndPlacedKind) {
  struct Case {
    std::uint32_t weapon;
    std::int32_t tag;
    std::int32_t charge;
  };
  // A Mine charges 3276 whatever its placed kind says; other kinds take the percentage only with
  // placed kind 1.
  const Case cases[] = {{kMine, 0, 3276},
                        {kMine, 1, 3276},
                        {kDynamite, 1, 3276},
                        {kDynamite, 0, 0},
                        {kMingVase, 1, 10 * 65536 / 100}};
  // Every case gets a fresh world, since a start leaves the phase at 2 and a second start in the
  // same world would be refused. For the Ming Vase the sum is 655360 / 100 = 6553.
  for (const Case& c : cases) {
    PlacedWorld w;
    w.weapons[c.weapon].placed.fixed_tag = c.tag;
    w.controls().selected_weapon = c.weapon;
    ASSERT_EQ(run_placed_actor(w.context, kSlot), true) << c.weapon;
    EXPECT_EQ(w.controls().shooting.charge, c.charge) << c.weapon << " tag " << c.tag;
  }
}

TEST(RunPlacedActor, RefusesOrStartsNothing) {
  {
    PlacedWorld w;  // the Holy Grenade is thrown from the rope only
    w.controls().selected_weapon = kHolyGrenade;
    // The whole record is compared afterwards, so a refusal that had already written the exit word
    // or the charge would be noticed.
    const ActorControls before = w.controls();
    EXPECT_EQ(run_placed_actor(w.context, kSlot), false);
    EXPECT_EQ(w.controls(), before);
    EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
  }
  {
    PlacedWorld w;
    w.controls().selected_weapon = kNone;
    // A selection without a placed profile is an error, whereas the other refusals on an occupied
    // slot return false and let the caller carry on.
    EXPECT_EQ(run_placed_actor(w.context, kSlot).error().message(), kNoPlacedProfile);
  }
  {
    PlacedWorld w;  // not armed
    w.controls().exit.exit_flag = 0;
    EXPECT_EQ(run_placed_actor(w.context, kSlot), false);
    // An unarmed attempt must not use up a use, so the count stays at 0.
    EXPECT_EQ(w.controls().exit.exit_count, 0);
  }
  {
    PlacedWorld w;  // a use already in its phases
    // Starting again in the middle of a use would put the phase back to 2 and count a second use
    // for one explosive.
    w.controls().shooting.phase = 3;
    EXPECT_EQ(run_placed_actor(w.context, kSlot), false);
  }
  {
    PlacedWorld w;  // on a mobility tool, not standing
    w.set_mode(MovementMode::kToolInstalled);
    EXPECT_EQ(run_placed_actor(w.context, kSlot), false);
  }
  {
    PlacedWorld w;
    w.slots->edit(kSlot) = sim::vacant_actor_slot();
    EXPECT_EQ(run_placed_actor(w.context, kSlot).error().message(), kSlotText);
    // 48 is the first index past the table. It is refused with the same text as a vacant slot,
    // before any actor is read.
    EXPECT_EQ(run_placed_actor(w.context, 48).error().message(), kSlotText);
    EXPECT_EQ(deploy_placed_explosive(w.context, 48).error().message(), kSlotText);
  }
}

TEST(RunPlacedActor, InTheAirDeploysAtOnce) {
  PlacedWorld w;
  // An actor in the air has no standing pose for the timed phases, so the call goes straight to
  // the deployment: one deploy call and one root, without any step.
  w.set_mode(MovementMode::kJumpInAir);
  w.controls().exit.exit_word = 17;
  ASSERT_EQ(run_placed_actor(w.context, kSlot), true);
  ASSERT_EQ(w.deployment.deploys.size(), 1u);
  EXPECT_EQ(w.deployment.deploys[0].count, 5);
  EXPECT_EQ(w.deployment.deploys[0].kind, kPlacedDynamite);
  EXPECT_EQ(w.roots.roots.size(), 1u);
  EXPECT_EQ(w.controls().loop, 0);
  // The 7 comes from the arming in RecordingDeployment, so the deployment ran to its end.
  EXPECT_EQ(w.controls().exit.word7, 7u);
}

TEST(EnterPlacedAim, KeepsAPoseAlreadyShownAndMovesItsPhaseUnlessLocked) {
  PlacedWorld w;
  // Sprite 217 is the aiming sprite of Dynamite. As it is already shown, no new sprite is
  // requested and only the phase moves, from 100 to the aim of 0x8000.
  w.set_pose(217, 100);
  ASSERT_TRUE(enter_placed_aim(w.context, kSlot).has_value());
  EXPECT_TRUE(w.sprites.calls.empty());
  EXPECT_EQ(w.movement().mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(w.movement().provider.current.phase, 0x8000);

  PlacedWorld locked;
  // The rate of 65536 locks the pose, so its phase stays at 100 although the same sprite is shown.
  locked.set_pose(217, 100, 65536);
  ASSERT_TRUE(enter_placed_aim(locked.context, kSlot).has_value());
  EXPECT_EQ(locked.movement().provider.current.phase, 100);

  PlacedWorld grenade;
  grenade.controls().selected_weapon = kHolyGrenade;
  EXPECT_EQ(enter_placed_aim(grenade.context, kSlot).error().message(), kPlacedAdapterKind);
}

// A whole use: aiming, the release on the second tick, lighting for five more, letting go, then
// ready again (a second use allowed) or idle and detached (the last use).
TEST(PlacedActorStep, RunsAUseThroughItsPhases) {
  // The start has already raised the exit count to 1. With a limit of 2 a use is left and the
  // actor goes back to aiming; with a limit of 1 the count has reached it and the actor is let go.
  // Both runs take nine steps: two to release, five of lighting, one to let go and one to finish.
  for (const std::int32_t limit : {2, 1}) {
    PlacedWorld w;
    w.hold();
    w.controls().exit.exit_limit = limit;
    ASSERT_EQ(run_placed_actor(w.context, kSlot), true);

    EXPECT_EQ(w.step(), (PlacedStep{false, true}));  // the countdown of 1
    // No root yet: this step took the remaining count from 1 to 0, and the release needs a step
    // that finds it at 0.
    EXPECT_TRUE(w.roots.roots.empty());
    EXPECT_EQ(w.step(), (PlacedStep{false, true}));  // released
    ASSERT_EQ(w.roots.roots.size(), 1u);
    EXPECT_EQ(w.roots.roots[0].slot, kSlot);
    EXPECT_EQ(w.roots.roots[0].team, 2u);
    EXPECT_EQ(w.roots.roots[0].parameters.position, (sim::FixedPair{px(300), px(400)}));
    // The timed release asks for a placement once and emits the root itself.
    ASSERT_EQ(w.deployment.packets.size(), 1u);
    EXPECT_EQ(w.deployment.packets[0].count, 5);
    EXPECT_EQ(w.movement().mode, MovementMode::kToolSecondStage);
    EXPECT_EQ(w.movement().provider.current.sprite, kPlacedLightingSprite);
    EXPECT_EQ(w.movement().provider.current.phase, kPlacedLightingPhase);
    EXPECT_EQ(w.controls().shooting.phase, 3);
    // Set by the release and counted down by the five steps of the loop below. The step after them
    // finds 0 and changes the phase.
    EXPECT_EQ(w.controls().shooting.remaining, 5);

    for (int tick = 0; tick < 5; ++tick) {
      EXPECT_EQ(w.step(), (PlacedStep{false, true}));
      EXPECT_EQ(w.movement().mode, MovementMode::kToolSecondStage);
    }
    EXPECT_EQ(w.step(), (PlacedStep{false, true}));  // letting go
    EXPECT_EQ(w.movement().mode, MovementMode::kToolLastStage);
    EXPECT_EQ(w.controls().shooting.phase, 4);

    if (limit == 2) {
      EXPECT_EQ(w.step(), (PlacedStep{false, true}));
      EXPECT_EQ(w.movement().mode, MovementMode::kAiming);
      EXPECT_EQ(w.controls().shooting.phase, 0);
      EXPECT_FALSE(w.detached());
    } else {
      // The last use reports its end in the first value, while the actor is still there, so the
      // second value stays true.
      EXPECT_EQ(w.step(), (PlacedStep{true, true}));
      EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
      EXPECT_TRUE(w.detached());
    }
    EXPECT_EQ(w.roots.roots.size(), 1u);  // closing_limit 1: one explosive per use
  }
}

TEST(PlacedActorStep, LettingGoWithAClosingLeftAimsTheNextExplosive) {
  PlacedWorld w;
  w.set_mode(MovementMode::kToolLastStage);
  w.controls().shooting.phase = 4;
  // The closing count is 1 with a limit of 2, so one more explosive belongs to this same use. The
  // step raises the count to 2 and goes back to phase 2 without a new start.
  w.controls().exit = ExitRecord{17, 1, 1, 1, 1, 2};
  EXPECT_EQ(w.step(), (PlacedStep{false, true}));
  EXPECT_EQ(w.controls().exit.closing_count, 2);
  EXPECT_EQ(w.movement().mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(w.controls().shooting.phase, 2);
}

TEST(PlacedActorStep, HeldUtilityExitReturnsToIdleInsteadOfLettingGo) {
  PlacedWorld w;
  w.set_mode(MovementMode::kToolSecondStage);
  w.controls().shooting.phase = 3;
  // With nothing left to count down, this step would normally move on to kToolLastStage. The exit
  // word set below is the one thing that diverts it to idle.
  w.controls().shooting.remaining = 0;
  w.controls().exit = ExitRecord{17, 1, 1, 1, 1, 1};
  w.inventory.slot_words[kSlot].utility_exit_word = 1;
  EXPECT_EQ(w.step(), (PlacedStep{false, true}));
  EXPECT_EQ(w.movement().mode, MovementMode::kIdle);
  EXPECT_EQ(w.controls().shooting.phase, 0);
}

TEST(PlacedActorStep, AnActorKilledByItsReleaseHasItsUseReset) {
  PlacedWorld w;
  ASSERT_EQ(run_placed_actor(w.context, kSlot), true);
  // Marks a shot whose ammunition has not been taken yet. The reset has to settle it, or the dead
  // actor's team would keep the round.
  w.controls().shooting.ammo_pending = 1;
  w.controls().exit.exit_limit = 1;
  w.roots.vacate = true;
  EXPECT_EQ(w.step(), (PlacedStep{false, true}));
  // The second step releases. The emitter empties the slot during it, so the step reports the use
  // as ended and the actor as gone.
  EXPECT_EQ(w.step(), (PlacedStep{true, false}));
  // From 3 to 2: the pending shot is paid for once, although the actor no longer exists.
  EXPECT_EQ(w.inventory.ammo[17][1], 2);
  const ActorControls& a = w.controls();
  EXPECT_EQ(a.shooting.ammo_pending, 0);
  EXPECT_EQ(a.shooting.phase, 0);
  EXPECT_EQ(a.shooting.remaining, 0);
  // The controls live in the inventory and not in the actor slot, so emptying the slot does not
  // clear them. They have to be reset here, or the old use would still stand in the slot's
  // controls.
  EXPECT_EQ(a.exit.exit_word, 0u);
  EXPECT_EQ(a.exit.exit_count, 0);
  EXPECT_EQ(a.exit.exit_limit, 0);
}

TEST(PlacedActorStep, ARefusedPlacementFailsWithItsText) {
  PlacedWorld w;
  ASSERT_EQ(run_placed_actor(w.context, kSlot), true);
  // The first step just uses up the countdown and succeeds. The placement is asked for, and
  // refused, in the second.
  w.deployment.placeable = false;
  (void)w.step();
  EXPECT_EQ(placed_actor_step(w.context, kSlot).error().message(), kPlacedPacketUnavailable);
  EXPECT_TRUE(w.roots.roots.empty());
}

TEST(PlacedActorStep, DetachesOrWaitsByTheUseAndTheMode) {
  struct Case {
    const char* name;
    MovementMode mode;
    std::uint8_t phase;
    ExitRecord exit;
    std::uint8_t pending;
    // Written to utility_exit_word. In these cases it matters for a pending shot in mode 101,
    // where 1 makes the actor wait and 0 lets it detach.
    std::uint32_t hold;
    PlacedStep expected;
    bool detached;
  };
  const Case cases[] = {
      // A phase whose mode was left (a blast knocked the actor away) detaches.
      {"placing off its mode", MovementMode::kFalling, 2, {17, 1, 1, 1, 1, 1}, 0, 0, {true, true}, true},
      // A finished use of an actor that is not in a use mode detaches.
      {"used, standing", MovementMode::kIdle, 0, {17, 1, 1, 1, 1, 1}, 0, 0, {true, true}, true},
      // No use: nothing to do.
      {"no use", MovementMode::kIdle, 0, {0, 0, 0, 1, 0, 0}, 0, 0, {false, true}, false},
      // A pending shot with a further use allowed waits in mode 103.
      {"ready again", MovementMode::kAiming, 0, {17, 1, 2, 1, 1, 1}, 1, 0, {false, true}, false},
      // A pending shot of a held actor in mode 101 waits for its hold.
      {"held idle", MovementMode::kIdle, 0, {17, 1, 1, 1, 1, 1}, 1, 1, {false, true}, false},
      {"pending, standing", MovementMode::kIdle, 0, {17, 1, 1, 1, 1, 1}, 1, 0, {true, true}, true},
  };
  for (const Case& c : cases) {
    PlacedWorld w;
    // Held first in every case, so that a case which must not detach can be told from one that
    // does.
    w.hold();
    w.set_mode(c.mode);
    w.controls().shooting.phase = c.phase;
    w.controls().shooting.ammo_pending = c.pending;
    w.controls().exit = c.exit;
    w.inventory.slot_words[kSlot].utility_exit_word = c.hold;
    EXPECT_EQ(w.step(), c.expected) << c.name;
    EXPECT_EQ(w.detached(), c.detached) << c.name;
  }
  PlacedWorld vacant;
  vacant.slots->edit(kSlot) = sim::vacant_actor_slot();
  // Stepping a vacant slot or one past the table is not an error but a step that did nothing,
  // unlike starting a use, which fails with the slot text.
  EXPECT_EQ(placed_actor_step(vacant.context, kSlot), (PlacedStep{false, false}));
  EXPECT_EQ(placed_actor_step(vacant.context, 48), (PlacedStep{false, false}));
}

TEST(CheckPlacedDeployment, ChecksTheProfileAndTheSelectedWeapon) {
  {
    PlacedWorld w;
    // The list has five descriptors, so index 9 selects none at all. That has its own text,
    // different from a descriptor that exists but has no placed profile.
    w.controls().selected_weapon = 9;
    EXPECT_EQ(check_placed_deployment(w.context, false).error().message(), kPlacedDeploymentUnavailable);
  }
  {
    PlacedWorld w;
    w.controls().selected_weapon = kNone;
    EXPECT_EQ(check_placed_deployment(w.context, false).error().message(), kNoPlacedProfile);
  }
  {
    PlacedWorld w;  // a Mine profile on a descriptor numbered as Dynamite
    // The kind now implies number 18 while the descriptor's id is still 17, and the check compares
    // the two.
    w.weapons[kDynamite].placed.id = kPlacedMine;
    EXPECT_EQ(check_placed_deployment(w.context, false).error().message(), kPlacedProfileMismatch);
    // The exit word already holds 18, the number implied by the kind, although the check failed.
    // It is written before the comparison, so an error does not mean that the controls are
    // unchanged.
    EXPECT_EQ(w.controls().exit.exit_word, 18u);
  }
  {
    PlacedWorld w;  // the throw kind ends after the checks
    w.controls().selected_weapon = kHolyGrenade;
    EXPECT_TRUE(check_placed_deployment(w.context, false).has_value());
    EXPECT_TRUE(w.deployment.deploys.empty());
    // The throw kind also gets its number written, but no deployment is made, because its throw
    // has a path of its own.
    EXPECT_EQ(w.controls().exit.exit_word, 34u);
  }
  {
    PlacedWorld w;  // not armed: flag 0 ends without a deployment, flag 1 deploys
    w.controls().exit.exit_flag = 0;
    EXPECT_TRUE(check_placed_deployment(w.context, false).has_value());
    EXPECT_TRUE(w.deployment.deploys.empty());
    // Ending early leaves loop at 1; the deploying path is what clears it.
    EXPECT_EQ(w.controls().loop, 1);
    EXPECT_TRUE(deploy_installed_placed_actor(w.context).has_value());
    EXPECT_EQ(w.deployment.deploys.size(), 1u);
  }
}

TEST(PlacedDeploymentCallbacks, StatePacketEmissionAndArming) {
  PlacedWorld w;
  w.controls().exit = ExitRecord{17, 2, 3, 1, 1, 1};
  w.controls().exit.word1 = 44;
  w.controls().shooting.charge = 3276;
  // The fuse and bounce settings are given different values so that swapping them in the state or
  // the packet would show.
  w.controls().shooting.fuse = 2;
  w.controls().shooting.bounce = 1;
  write_inventory_rope_record(w.inventory.rope[kSlot], InventoryRopeRecord{10, 20, 0, 1, 0});
  w.aims[kSlot] = StrikeAim{1, px(900), px(100), 1};

  const PlacedDeploymentState state = *placed_deployment_state(w.context, kSlot);
  EXPECT_EQ(state, (PlacedDeploymentState{17, 1, 2, 0, 44, 1, 3276, 2, 1, 1}));
  w.controls().selected_weapon = kHolyGrenade;
  // The state is built anew on every call from the current selection, so choosing the throw kind
  // changes these two fields at once.
  EXPECT_EQ(placed_deployment_state(w.context, kSlot)->mode_class, 1u);
  EXPECT_EQ(placed_deployment_state(w.context, kSlot)->mode_mirror, 2u);
  w.controls().selected_weapon = kNone;
  EXPECT_EQ(placed_deployment_state(w.context, kSlot).error().message(), kPlacedDropWithoutProfile);
  w.controls().selected_weapon = kMine;

  // The count of 12 is handed in and is used as it stands. The target comes from the actor's aim
  // entry and the position from the actor itself.
  const PlacedDeploymentPacket packet = *placed_deployment_packet_for(w.context, kSlot, 12);
  EXPECT_EQ(packet,
            (PlacedDeploymentPacket{{px(300), px(400)}, 1, 2, 2, {px(900), px(100)}, 12, 2, 1, kPlacedMine}));
  // The Mine's placed kind is 0: its own packet carries no count.
  EXPECT_EQ(placed_deployment_packet(w.context)->count, 0);

  // A request left waiting in the slot, to show that emitting a root moves the slot's requests to
  // the journal as part of the same call.
  ASSERT_TRUE(w.slots->edit(kSlot).append_request(1, 9, 2, 5));
  ASSERT_TRUE(emit_placed_deployment_root(w.context, kSlot, PlacedRootParameters{}).has_value());
  EXPECT_EQ(w.roots.roots.size(), 1u);
  EXPECT_EQ((*w.slots)[kSlot].request_count, 0u);  // flushed into the journal

  // The first argument goes to word7 and the second to utility_exit_word. The 2 and 500 checked
  // below do not depend on either; the production drop leaves the same two values.
  ASSERT_TRUE(arm_placed_deployment(w.context, kSlot, 9, 1).has_value());
  EXPECT_EQ(w.controls().exit.word7, 9u);
  EXPECT_EQ(w.controls().exit.word2, 2u);
  EXPECT_EQ(w.controls().exit.word6, 500u);
  EXPECT_EQ(w.inventory.slot_words[kSlot].utility_exit_word, 1u);

  w.slots->edit(kSlot) = sim::vacant_actor_slot();
  EXPECT_EQ(placed_deployment_state(w.context, kSlot).error().message(), kSlotText);
  EXPECT_EQ(arm_placed_deployment(w.context, kSlot, 9, 1).error().message(), kSlotText);
}

TEST(PlacedDeploymentCallbacksDeathTest, ASlotBeyondTheTableIsABrokenInvariant) {
  PlacedWorld w;
  // A vacant slot is an ordinary error, but an index past the table stops the process here.
  // EXPECT_DEATH runs the statement in a child process, so the test program itself carries on.
  EXPECT_DEATH((void)placed_deployment_state(w.context, 48), "placed deployment actor slot");
}

// ---------------------------------------------------------------------------------------------
// From the rope.

TEST(DeployPlacedExplosive, OnlyOnTheRope) {
  PlacedWorld w;
  // Mode 112 belongs to the rope as well but does not count as hanging from it, so the call
  // returns false and leaves the key press to other handlers.
  w.set_mode(MovementMode::kToolRopeReentry);  // mode 112
  EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), false);
  w.set_mode(MovementMode::kIdle);
  EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), false);
  EXPECT_TRUE(w.deployment.deploys.empty());
}

TEST(DeployPlacedExplosive, DropsAnArmedExplosiveAndIgnoresAnUnarmedOne) {
  {
    PlacedWorld w;
    w.set_mode(MovementMode::kMobilityPose);
    w.controls().exit.exit_flag = 0;
    // The result says that the actor was on the rope, not that something was dropped. The exit
    // word has been written, yet nothing is deployed and loop keeps its 1.
    EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), true);
    EXPECT_TRUE(w.deployment.deploys.empty());
    EXPECT_EQ(w.controls().exit.exit_word, 17u);
    EXPECT_EQ(w.controls().loop, 1);
  }
  for (const MovementMode mode :
       {MovementMode::kMobilityPose, MovementMode::kMobilityPoseAlternate, MovementMode::kParachute}) {
    PlacedWorld w;
    w.set_mode(mode);
    w.controls().selected_weapon = kMingVase;
    EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), true);
    ASSERT_EQ(w.deployment.deploys.size(), 1u);
    EXPECT_EQ(w.deployment.deploys[0].kind, kPlacedMingVase);
    EXPECT_EQ(w.deployment.deploys[0].count, 10);
    EXPECT_EQ(w.controls().loop, 0);
    EXPECT_EQ(w.controls().exit.exit_word, 38u);
  }
  PlacedWorld none;
  none.set_mode(MovementMode::kMobilityPose);
  none.controls().selected_weapon = kNone;
  // On the rope a selection without a placed profile is an error and not a plain false.
  EXPECT_EQ(deploy_placed_explosive(none.context, kSlot).error().message(), kNoPlacedProfile);
}

TEST(ActorPlacedDeployment, DropsOneExplosiveWhereTheActorHangs) {
  PlacedWorld w;
  // The deployment used by the engine replaces the recording one, so the fuse, the counts and the
  // detach checked below are its own work.
  ActorPlacedDeployment production;
  w.context.deployment = &production;
  w.hold();
  w.set_mode(MovementMode::kMobilityPose);
  w.controls().shooting.fuse = 1;
  // Starts at 1 so that the drop is seen to add one, giving 2, and not simply to write a 1.
  w.controls().exit.exit_count = 1;
  w.aims[kSlot] = StrikeAim{1, px(900), px(100), 1};
  EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), true);
  ASSERT_EQ(w.roots.roots.size(), 1u);
  EXPECT_EQ(w.roots.roots[0].parameters,
            (PlacedRootParameters{{px(300), px(400)}, {0, 0}, {px(900), px(100)}, 2, 2, 30, 2000}));
  const ActorControls& a = w.controls();
  EXPECT_EQ(a.exit.exit_count, 2);
  EXPECT_EQ(a.exit.closing_count, 1);
  EXPECT_EQ(a.exit.closing_limit, 1);
  EXPECT_EQ(a.exit.word7, 5u);  // the count word of a percentage profile
  EXPECT_EQ(a.exit.word2, 2u);
  EXPECT_EQ(a.exit.word6, 500u);
  EXPECT_EQ(w.inventory.slot_words[kSlot].utility_exit_word, 0u);
  EXPECT_TRUE(w.detached());

  // A drop that is not armed deploys nothing.
  PlacedWorld unarmed;
  unarmed.context.deployment = &production;
  // The fixture's exit flag is still 1, so the zero exit word alone is what stops this drop. The
  // call succeeds all the same.
  unarmed.controls().exit.exit_word = 0;
  EXPECT_TRUE(production.deploy_placed_weapon(unarmed.context, kSlot, 5, kPlacedDynamite).has_value());
  EXPECT_TRUE(unarmed.roots.roots.empty());
}

TEST(ThrowFromRope, ThrowsWithTheSwingVelocity) {
  PlacedWorld w;
  w.hold();
  w.set_mode(MovementMode::kMobilityPose);
  w.controls().selected_weapon = kHolyGrenade;
  w.controls().exit.exit_count = 2;
  w.controls().shooting.fuse = 2;
  w.controls().shooting.bounce = 1;
  write_inventory_rope_record(w.inventory.rope[kSlot], InventoryRopeRecord{10, 20, 0, 1, 0});
  // A 3-4-5 triangle: the swing speed is exactly px(5), and the charge is that speed divided by
  // 24.
  w.slots->edit(kSlot).movement.vx = px(3);
  w.slots->edit(kSlot).movement.vy = px(-4);

  EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), true);
  const ActorControls& a = w.controls();
  EXPECT_EQ(a.shooting.charge, px(5) / 24);
  // The throw counts a use just as a drop does, from 2 to 3, and opens and closes its single
  // explosive at once.
  EXPECT_EQ(a.exit.exit_count, 3);
  EXPECT_EQ(a.exit.closing_count, 1);
  EXPECT_EQ(a.exit.closing_limit, 1);
  EXPECT_EQ(a.loop, 0);
  // The throw clears the active word of the rope record even though the actor's mode does not
  // change.
  EXPECT_EQ(read_inventory_rope_record(w.inventory.rope[kSlot]).active, 0u);
  EXPECT_TRUE(w.detached());
  EXPECT_EQ(w.movement().mode, MovementMode::kMobilityPose);  // the actor stays on the rope
  ASSERT_EQ(w.roots.roots.size(), 1u);
  const PlacedRootParameters& root = w.roots.roots[0].parameters;
  EXPECT_EQ(root.position, (sim::FixedPair{px(300), px(400)}));
  // About the swing velocity, each component a multiple of 24.
  EXPECT_EQ(root.velocity.x % 24, 0);
  EXPECT_EQ(root.velocity.y % 24, 0);
  EXPECT_NEAR(root.velocity.x, px(3), 96);
  EXPECT_NEAR(root.velocity.y, px(-4), 96);
  // The bounce setting of 1 gives 60, against 30 in the drop above, and the fuse setting of 2
  // gives 3000, against 2000 for a setting of 1.
  EXPECT_EQ(root.bounce, 60u);
  EXPECT_EQ(root.fuse, 3000u);
  EXPECT_EQ(root.team_identity, 2u);
  EXPECT_EQ(root.member_identity, 2u);
  // The throw emits its root directly and does not go through the deployment.
  EXPECT_TRUE(w.deployment.deploys.empty());
}

TEST(ThrowFromRope, ASlowSwingDropsTheGrenadeStraightDown) {
  PlacedWorld w;
  w.set_mode(MovementMode::kMobilityPoseAlternate);
  w.controls().selected_weapon = kHolyGrenade;
  w.controls().shooting.fuse = 5;  // no fuse setting
  // The swing is purely sideways, 12000 / 24 = 500 of charge. Below the speed needed for a
  // directed throw the whole amount goes downwards: 500 * 24 = 12000 in y and nothing in x.
  w.slots->edit(kSlot).movement.vx = 12000;
  w.slots->edit(kSlot).movement.vy = 0;
  EXPECT_EQ(deploy_placed_explosive(w.context, kSlot), true);
  EXPECT_EQ(w.controls().shooting.charge, 12000 / 24);
  ASSERT_EQ(w.roots.roots.size(), 1u);
  const PlacedRootParameters& root = w.roots.roots[0].parameters;
  EXPECT_EQ(root.velocity, (sim::FixedPair{0, 500 * 24}));
  EXPECT_EQ(root.bounce, 30u);
  // A fuse setting of 5 has no entry, which gives a fuse of 0 and not an error.
  EXPECT_EQ(root.fuse, 0u);

  PlacedWorld still;
  still.set_mode(MovementMode::kMobilityPose);
  still.controls().selected_weapon = kHolyGrenade;
  EXPECT_EQ(deploy_placed_explosive(still.context, kSlot), true);
  EXPECT_EQ(still.controls().shooting.charge, 0);
  // With no swing the charge is 0, so the downward velocity is 0 as well and the grenade starts at
  // rest.
  EXPECT_EQ(still.roots.roots.at(0).parameters.velocity, (sim::FixedPair{0, 0}));
}

TEST(LaunchFromRope, OnlyTheThrowKindMoves) {
  PlacedWorld w;
  w.controls().shooting.charge = 1000;
  // The last two arguments are a direction in which 65536 stands for one whole unit. Dynamite is
  // selected here, and its root has no velocity whatever the direction and charge are.
  ASSERT_TRUE(launch_from_rope(w.context, px(1), px(2), 0, 65536).has_value());
  EXPECT_EQ(w.roots.roots.at(0).parameters.velocity, (sim::FixedPair{0, 0}));
  w.controls().selected_weapon = kHolyGrenade;
  ASSERT_TRUE(launch_from_rope(w.context, px(1), px(2), 0, 65536).has_value());
  // One unit downwards with a charge of 1000 gives 1000 * 24 = 24000.
  EXPECT_EQ(w.roots.roots.at(1).parameters.velocity, (sim::FixedPair{0, 24000}));
  // The start point is the one passed in, not the actor's own position of 300, 400.
  EXPECT_EQ(w.roots.roots.at(1).parameters.position, (sim::FixedPair{px(1), px(2)}));
  w.slots->edit(kSlot) = sim::vacant_actor_slot();
  EXPECT_EQ(launch_from_rope(w.context, 0, 0, 0, 65536).error().message(), kSlotText);
}

}  // namespace
}  // namespace zk::engine::placed_weapons_test
