/*
 * Exercises two per-slot steps, the prefix and the ordinary death step, together with the mobility
 * entry and idle weapon step they share a fixture with. A Scene puts one idle actor on a flat
 * floor and wires fake services, journal, camera and random words into one context. A test changes
 * the slot or a record, runs a step, then compares the slot, the random words and the records with
 * values worked out beforehand. The fakes count their calls and leave marks on the slot, which
 * shows which branch ran and whether a failure was taken back. In a running match the prefix comes
 * first and advances the animation phase that the death step then reads.
 */
#include "zk/engine/death_scenes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine::death_scenes_test {
namespace {

using base::TextError;
using sim::MatchActorSlot;
using M = sim::MovementMode;

using sim::test::px;

// Slots run in blocks of eight per team, counted from zero: (2 - 1) * 8 + (2 - 1) = 9. Team 2 is
// likewise entry 1 of the surrendered list.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2

// The request array has a fixed size and request_count says how much of it is in use. Entries past
// the count are left out, so a test drops earlier requests by setting the count to 0.
std::vector<sim::ActorRequest> requests_of(const MatchActorSlot& s) {
  return {s.requests.begin(), s.requests.begin() + static_cast<std::ptrdiff_t>(s.request_count)};
}

// Keeps queue order, so a comparison also checks that the cues were queued in sequence.
std::vector<std::uint32_t> cue_ids(const MatchActorSlot& s) {
  std::vector<std::uint32_t> ids;
  for (const sim::ActorRequest& r : requests_of(s)) {
    if (r.kind == kDeathCueKind) ids.push_back(r.a);
  }
  return ids;
}

// Keeps queue order, which lets a test tell a fidget sprite from the return pose queued behind it.
std::vector<std::uint32_t> queued_sprites(const MatchActorSlot& s) {
  std::vector<std::uint32_t> sprites;
  for (const sim::ActorRequest& r : requests_of(s)) {
    if (r.kind == sim::kRequestProviderSprite) sprites.push_back(r.a);
  }
  return sprites;
}

// The layers around the death scenes: a sprite table, a scene that records its effects, and
// movement and weapon steps that record what they were asked and leave a mark on the slot.
class FakeServices : public DeathSceneServices {
 public:
  bool prepared = true;
  // Sprites whose lookup is refused; the set is empty by default, so each lookup succeeds.
  std::set<std::uint32_t> missing{};
  std::vector<sim::NormalSceneEffect> effects{};
  std::vector<std::uint32_t> effect_heights{};
  // When set, an emission is refused with this text before anything is recorded.
  std::optional<std::string> emission_failure{};
  int idle_poses = 0;
  int idle_weapon_steps = 0;
  int ticks = 0;
  bool fail_tick = false;

  bool fidget_sprites_prepared() override { return prepared; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    if (missing.contains(sprite)) return std::unexpected(TextError(fmt_sprite(sprite)));
    // The entry starts at the phase the caller asked for, so the requested phase can be seen on
    // the slot afterwards.
    return sim::ProviderEntry{phase, sprite, 65536, 0, 1};
  }
  std::expected<void, TextError> emit_normal_scene_effect(std::uint32_t world_height,
                                                          const sim::NormalSceneEffect& effect) override {
    if (emission_failure) return std::unexpected(TextError(*emission_failure));
    effects.push_back(effect);
    effect_heights.push_back(world_height);
    return {};
  }
  std::expected<void, MovementSessionError> resolve_idle_pose(MatchActorSlot& slot, std::uint64_t) override {
    ++idle_poses;
    // The changed anchor is this step's mark on the slot.
    slot.movement.walk_anchor += 1;
    return {};
  }
  std::expected<void, MovementSessionError> step_idle_weapon(std::uint64_t, MatchActorSlot& slot,
                                                             const sim::MoverCollisionView&,
                                                             sim::EngineRandomSet& random) override {
    ++idle_weapon_steps;
    // walk_step counts the weapon steps on the slot itself, and the draw moves the play stream by
    // one word. A test can therefore check that both results were written back.
    slot.movement.walk_step += 1;
    random.play.draw();
    return {};
  }
  // Moves the actor one pixel right and draws one play word before it looks at fail_tick. A
  // refused tick has thus already changed the slot and the stream, and the caller has something
  // real to take back.
  std::expected<void, sim::PreparedMovementError> tick_tumbet_movement(
      std::uint64_t, MatchActorSlot& slot, const sim::MoverCollisionView&,
      sim::EngineRandomSet& random) override {
    ++ticks;
    slot.movement.x += px(1);
    random.play.draw();
    if (fail_tick)
      return std::unexpected(
          sim::PreparedMovementError::simple(sim::PreparedMovementError::Cause::ControlInputCapacity));
    return {};
  }

 private:
  static std::string fmt_sprite(std::uint32_t sprite) { return "Match sprite " + std::to_string(sprite); }
};

// Stands in for the retirement that a fidget asks for. Promotion moves the entry to the front of
// the registry, which a test sees as rank 0.
class PromotingRetirement : public IdentityRetirement {
 public:
  int calls = 0;
  bool refuse_after_promoting = false;
  std::expected<void, TextError> retire_physical_identity(RequestJournal& journal,
                                                          std::uint16_t entry) override {
    ++calls;
    promote_physical_identity(journal.registry, entry);
    // The refusal comes after the registry has changed, so the caller can't treat an error here as
    // "nothing happened" and must undo the promotion.
    if (refuse_after_promoting) return std::unexpected(TextError("The retirement is refused."));
    return {};
  }
};

// One actor in slot 9 standing idle on a floor (rows 50 and below of a 200 by 100 terrain), with the
// tick-world records the death scenes use.
struct Scene {
  // The terrain is 200 columns by 100 rows and starts empty; the constructor fills in the floor.
  sim::test::OwnedPlane terrain = sim::test::blank_plane(200, 100);
  // A footprint of one pixel keeps the arithmetic simple: the actor touches the floor exactly when
  // the row below its y is solid.
  sim::test::OwnedPlane foot = sim::test::filled_plane(1, 1);
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors{};
  FakeServices services{};
  PromotingRetirement retirement{};
  RequestJournal journal{};
  TickDeath death{};
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  IdleFidgetWords fidget{};
  std::array<std::uint8_t, sim::kActorSlots> surrender_hold{};
  std::array<std::uint8_t, sim::kActorSlots> weapon_use_mark{};
  IdleWeaponEntry weapon{0, {}, 2, {2, 0}};
  CameraRegionRecord camera{};
  CameraBounds bounds = camera_bounds(base::Fixed::from_int(0), base::Fixed::from_int(0));
  std::unique_ptr<CameraCandidates> candidates = std::make_unique<CameraCandidates>();
  std::optional<std::string> last_failure{};
  // The fixed seed makes each Scene start from the same words, so a test can compare with a
  // freshly seeded set instead of keeping a copy.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(12345);
  sim::MoverCollisionView view{};
  // Holds raw pointers to the members above, so a Scene has to stay where it was built and outlive
  // each step that uses its context.
  DeathStepContext context{};

  Scene() {
    for (int y = 50; y < 100; ++y)
      for (int x = 0; x < 200; ++x) terrain.set(x, y);
    MatchActorSlot s = sim::test::actor_with_sprites(2, 2, {sim::kSpriteWalking, sim::kSpriteFalling});
    s.movement.x = px(100);
    // Row 49 is the last empty row above the floor at row 50, so the actor stands and does not
    // fall.
    s.movement.y = px(49);
    s.movement.probe_ground = 0;
    s.movement.provider.current = sim::ProviderEntry{0, sim::kSpriteIdle, 65536, 1, 1};
    slots->edit(kSlot) = s;
    actors.slots = slots.get();
    // The registry starts without the actor. A test in which a fidget is to play calls
    // register_actor first, because the fidget needs the actor's rank.
    journal.registry = new_common_registry();
    // The view has to follow the terrain's own bytes: the mobility test cuts the floor away after
    // construction and expects the actor to fall.
    view.terrain = terrain.view().plane;
    view.footprint = foot.view();
    context.services = &services;
    context.retirement = &retirement;
    context.journal = &journal;
    context.death = &death;
    context.inventory = inventory.get();
    context.fidget = &fidget;
    context.surrender_hold = &surrender_hold;
    context.weapon_use_mark = &weapon_use_mark;
    context.selected_weapon = &weapon;
    context.camera_regions = &camera;
    context.camera_bounds = &bounds;
    context.camera_candidates = candidates.get();
    context.team_count = 6;
    context.last_failure = &last_failure;
    context.random = &random;
    context.view = &view;
    context.world_height = 696;
    // Normal mobility is on by default. Tests of the plain movement tick switch it off.
    context.normal_mobility = true;
  }

  [[nodiscard]] const MatchActorSlot& actor() const { return (*slots)[kSlot]; }
  // While a mark is open on the table, an edit also logs the slot for rollback. Tests that count
  // logged slots rely on this.
  [[nodiscard]] MatchActorSlot& edit() { return slots->edit(kSlot); }
  void register_actor() {
    // The world object is registered first so that the actor gets rank 1, not 0. A later promotion
    // to rank 0 is then a visible change. A failed assertion here leaves this helper but not the
    // test that called it.
    ASSERT_TRUE(
        register_physical_identity(journal.registry, PhysicalIdentity::world_object(1, 1)).has_value());
    ASSERT_TRUE(register_physical_identity(journal.registry, PhysicalIdentity::actor(kSlot)).has_value());
    ASSERT_EQ(physical_identity_rank(journal.registry, PhysicalIdentity::actor(kSlot)), 1u);
  }
  std::expected<void, MovementSessionError> prefix() { return actor_prefix_step(actors, kSlot, context); }
  std::expected<bool, MovementSessionError> death_step() {
    return actor_ordinary_death(actors, kSlot, context);
  }
  // Sets up the actor playing its death at `phase` with `stage` cues queued.
  void dying(std::int32_t phase, std::uint32_t stage) {
    // Mode, sprite and animation record are set together because the death step checks that they
    // agree. The request field stays empty, as it is once a death has started.
    edit().movement.mode = M::kDeath;
    edit().movement.provider.current = sim::ProviderEntry{phase, kSpriteOrdinaryDeath, 65536, 0, 1};
    death.animation = DeathAnimation{static_cast<std::uint8_t>(kSlot), stage};
  }
};

// A failed step leaves the slot and the random words as they were.
void expect_untouched(const Scene& scene, const MatchActorSlot& slot, const sim::EngineRandomSet& random) {
  // Compares just the slot and the random words. Fidget words, bubble accumulators, camera records
  // and the journal need checks of their own.
  EXPECT_EQ(scene.actor(), slot);
  EXPECT_EQ(scene.random, random);
}

TEST(DeathScenes, EveryOperationRefusesAMissingActor) {
  // Slot 48 lies past six teams of eight slots (0 to 47). Slot 3 is inside the table but holds no
  // actor, since the fixture fills slot 9 alone. Both give the same error.
  for (const std::uint64_t slot : {std::uint64_t{48}, std::uint64_t{3}}) {
    Scene scene;
    EXPECT_EQ(actor_prefix_step(scene.actors, slot, scene.context).error(), actor_slot_error());
    EXPECT_EQ(actor_ordinary_death(scene.actors, slot, scene.context).error(), actor_slot_error());
    EXPECT_EQ(enter_slot_normal_mobility(scene.actors, slot, scene.view, false).error(), actor_slot_error());
    EXPECT_EQ(run_slot_idle_weapon_step(scene.actors, slot, scene.context).error(), actor_slot_error());
    EXPECT_EQ(actor_slot_error().text, "match actor slot");
  }
}

TEST(DeathScenes, PrefixRefusesATeamOutsideOneToSix) {
  // The two values lie just outside the accepted range at either end.
  for (const std::uint32_t team : {0u, 7u}) {
    Scene scene;
    scene.edit().movement.team = team;
    const MatchActorSlot before = scene.actor();
    EXPECT_EQ(scene.prefix().error(), MovementSessionError::invalid("idle surrender team identity"));
    // A new set with the fixture's seed equals the untouched words, so no copy has to be taken
    // first.
    expect_untouched(scene, before, sim::EngineRandomSet::seeded(12345));
  }
}

// Each tick adds 917 to the progress. After 71 ticks it is 65107, still below 65536; the 72nd
// would bring it to 66024, so the display ends there and both the progress and the acknowledged
// word return to 0.
TEST(DeathScenes, DamageDisplayLastsSeventyTwoTicks) {
  Scene scene;
  scene.services.prepared = false;  // no fidget while the idle animation runs on
  scene.edit().health.record.acknowledged = 1;
  for (int tick = 1; tick <= 71; ++tick) ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.actor().health.record.acknowledge_progress, 71u * 917u);
  EXPECT_EQ(scene.actor().health.record.acknowledged, 1u);
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.actor().health.record.acknowledge_progress, 0u);
  EXPECT_EQ(scene.actor().health.record.acknowledged, 0u);
  // Without a display nothing moves.
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.actor().health.record.acknowledge_progress, 0u);
}

// Each tick adds 16384 to the slot's accumulator, and the fourth brings it to 65536, which
// releases a bubble and sets it back to 0. Both drowning modes and both facings are covered.
TEST(DeathScenes, DrowningActorGivesOffABubbleEveryFourthTick) {
  struct Case {
    M mode;
    std::int32_t facing;
  };
  for (const Case c : {Case{M::kDrowning, 1}, Case{M::kDrowningPose, -1}}) {
    Scene scene;
    scene.edit().movement.mode = c.mode;
    scene.edit().movement.facing = c.facing;
    for (int tick = 1; tick <= 3; ++tick) {
      ASSERT_TRUE(scene.prefix().has_value());
      EXPECT_TRUE(scene.services.effects.empty());
      EXPECT_EQ(scene.death.bubble_accumulators[kSlot], tick * 16384);
    }
    // A copy of the effects stream predicts the word the step will draw. Comparing the streams
    // afterwards proves that exactly one word was taken.
    sim::EngineRandom effects = scene.random.effects;
    const std::uint32_t draw = effects.draw();
    ASSERT_TRUE(scene.prefix().has_value());
    ASSERT_EQ(scene.services.effects.size(), 1u);
    const sim::NormalSceneEffect& bubble = scene.services.effects[0];
    // The bubble starts three pixels in front of the actor and five above it. For facing -1 that
    // is x = 97, y = 44, and it also drifts to the left.
    EXPECT_EQ(bubble.x.raw(), px(100 + 3 * c.facing));
    EXPECT_EQ(bubble.y.raw(), px(49 - 5));
    ASSERT_TRUE(bubble.velocity.has_value());
    EXPECT_EQ(bubble.velocity->first.raw(), px(3 * c.facing));
    EXPECT_EQ(bubble.velocity->second.raw(), 0);
    // The low two bits of the draw choose one of the kinds 1 to 4; a draw ending in binary 10
    // gives kind 3.
    EXPECT_EQ(bubble.kind, (draw & 3u) + 1);
    EXPECT_EQ(scene.services.effect_heights[0], 696u);
    EXPECT_EQ(scene.random.effects, effects);
    EXPECT_EQ(scene.death.bubble_accumulators[kSlot], 0);
  }
}

TEST(DeathScenes, AFailedBubbleKeepsItsTextAndChangesNothing) {
  Scene scene;
  scene.edit().movement.mode = M::kDrowning;
  // Three ticks' worth is already gathered, so the very next prefix is due to emit.
  scene.death.bubble_accumulators[kSlot] = 3 * 16384;
  scene.services.emission_failure = "Unsupported normal scene emission kind.";
  const MatchActorSlot before = scene.actor();
  const sim::EngineRandomSet random = scene.random;
  // The returned error has a fixed text naming the operation, while the text of the service goes
  // to last_failure.
  EXPECT_EQ(scene.prefix().error(), MovementSessionError::invalid("drowning scene emission"));
  EXPECT_EQ(scene.last_failure, "Unsupported normal scene emission kind.");
  expect_untouched(scene, before, random);
  // The accumulator keeps its 49152, so the bubble is still due on the next tick.
  EXPECT_EQ(scene.death.bubble_accumulators[kSlot], 3 * 16384);
}

TEST(DeathScenes, PendingCameraRegionIsRecordedOnce) {
  Scene scene;
  // The mask has one bit per slot. The step for slot 9 may clear bit 9 alone; bit 4 belongs to
  // another actor and has to survive.
  scene.camera.pending_mask = (std::uint64_t{1} << kSlot) | (std::uint64_t{1} << 4);
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.camera.pending_mask, std::uint64_t{1} << 4);
  // The expected box comes from calling the recorder directly on the slot as the prefix left it.
  CameraRegionRecord expected{};
  record_camera_region(expected, 6, nullptr, scene.actor(), scene.bounds);
  EXPECT_EQ(scene.camera.regions, expected.regions);
  // A second tick records nothing more.
  const CameraRegionRecord once = scene.camera;
  // The actor moves between the ticks to give a repeated recording another position to work from.
  // The whole record is compared, mask included.
  scene.edit().movement.x = px(150);
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.camera, once);
}

// A refused prefix records no region: the actor's region stays pending, and a region of no actor
// due is left as it was, with or without a failure.
TEST(DeathScenes, ARefusedPrefixLeavesThePendingRegion) {
  Scene scene;
  scene.camera.pending_mask = (std::uint64_t{1} << kSlot) | (std::uint64_t{1} << 4);
  // A box with recognisable values, so that overwriting it would show even though the step fails.
  scene.camera.regions[0] = CameraRegionBox{1, base::Fixed::from_raw(px(1)), base::Fixed::from_raw(px(2)),
                                            base::Fixed::from_raw(px(3)), base::Fixed::from_raw(px(4))};
  const CameraRegionRecord before = scene.camera;
  // An unsupported mode makes the prefix fail while the region of slot 9 is still pending.
  scene.edit().movement.mode = static_cast<M>(100);
  ASSERT_FALSE(scene.prefix().has_value());
  EXPECT_EQ(scene.camera, before);

  // Now nothing is pending for slot 9, and neither the failing nor the passing prefix may touch
  // the record.
  scene.camera.pending_mask = std::uint64_t{1} << 4;
  const CameraRegionRecord other = scene.camera;
  ASSERT_FALSE(scene.prefix().has_value());
  EXPECT_EQ(scene.camera, other);
  scene.edit().movement.mode = M::kIdle;
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.camera, other);
}

TEST(DeathScenes, FidgetSpriteFollowsTheDrawnBounds) {
  struct Case {
    std::uint32_t x;
    std::uint32_t sprite;
  };
  // The pairs 10081 and 10082, and 64526 and 64527, sit on either side of a bound: the first of
  // each still belongs to the lower sprite. 0 and 65535 are the ends of the 16-bit range.
  for (const Case c : {Case{0, 48}, Case{10081, 48}, Case{10082, 51}, Case{32263, 66}, Case{58478, 81},
                       Case{64526, 87}, Case{64527, 90}, Case{65535, 90}}) {
    // Bits outside 8 to 23 do not count.
    EXPECT_EQ(fidget_sprite_for((c.x << 8) | 0xFF0000FFu), c.sprite) << c.x;
  }
}

// Follows one countdown from 2 to a played fidget. The phase is set again before each tick because
// the prefix itself advances the animation.
TEST(DeathScenes, IdleFidgetCountsDownThenPlays) {
  Scene scene;
  scene.register_actor();
  scene.fidget.countdown[kSlot] = 2;
  scene.edit().movement.provider.current.phase = 60000;
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.fidget.countdown[kSlot], 1u);
  scene.edit().movement.provider.current.phase = 60000;
  ASSERT_TRUE(scene.prefix().has_value());
  // The tick that brings the countdown to 0 does not play yet, although phase 60000 is already
  // late enough. A fidget played here would have left a new countdown of at least 200.
  EXPECT_EQ(scene.fidget.countdown[kSlot], 0u);
  // At 0 the phase decides: at 0.9 or below the countdown waits.
  scene.edit().movement.provider.current.phase = 58982;
  const sim::EngineRandomSet before = scene.random;
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.fidget.countdown[kSlot], 0u);
  // Waiting for the phase must not cost a random word, or the number of waiting ticks would shift
  // each later draw.
  EXPECT_EQ(scene.random, before);

  // 0.9 of 65536 is 58982.4, so 58983 is the first phase that lets the fidget play.
  scene.edit().movement.provider.current.phase = 58983;
  scene.edit().request_count = 0;
  // The draw order is part of the behaviour: the first word sets the next countdown, the second
  // picks the sprite.
  sim::EngineRandom play = scene.random.play;
  const std::uint32_t first = play.draw();
  const std::uint32_t second = play.draw();
  ASSERT_TRUE(scene.prefix().has_value());
  // The fidget is followed at once by the pose to return to, so both requests belong to the same
  // tick.
  EXPECT_EQ(queued_sprites(scene.actor()), (std::vector<std::uint32_t>{fidget_sprite_for(second), 40}));
  // The new countdown lies between 200 and 299. A low half of 12345, for example, gives 45 + 200 =
  // 245.
  EXPECT_EQ(scene.fidget.countdown[kSlot], (first & 0xFFFFu) % 100 + 200);
  EXPECT_EQ(scene.random.play, play);
  EXPECT_EQ(scene.retirement.calls, 1);
  // The actor was registered at rank 1, so rank 0 shows that the retirement took effect.
  EXPECT_EQ(physical_identity_rank(scene.journal.registry, PhysicalIdentity::actor(kSlot)), 0u);
}

// A fidget takes two queue entries, itself and its return pose, and must not start unless both
// fit.
TEST(DeathScenes, AFidgetWaitsForRoomInTheQueue) {
  // A slow base pose with earlier fidgets and their return poses waiting behind it: 14 entries,
  // room for one more only (the ring of 16 holds 15).
  Scene scene;
  scene.register_actor();
  sim::ProviderQueue& q = scene.edit().movement.provider;
  q.current.phase = 65000;
  q.queue_read = 2;
  q.queue_write = 0;
  // Fills entries 2 to 15 and stops when the index wraps to 0, where queue_write stands.
  for (std::uint32_t i = 2; i != 0; i = (i + 1) % 16) q.queue[i] = sim::ProviderEntry{0, 48, 4096, 1, 8};
  const MatchActorSlot before = scene.actor();
  const sim::EngineRandomSet random = scene.random;
  // A full queue is no error: the prefix passes and the fidget is put off. The countdown stays at
  // 0 and no word is drawn, so a later tick can try again.
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.actor().movement.provider.queue_write, before.movement.provider.queue_write);
  EXPECT_EQ(scene.fidget.countdown[kSlot], 0u);
  EXPECT_EQ(scene.random.play, random.play);
  EXPECT_EQ(scene.retirement.calls, 0);

  // With one entry fewer waiting (13) both fit and the fidget plays.
  scene.edit().movement.provider = before.movement.provider;
  // Reading from entry 3 leaves 13 waiting. The two new entries go to 0 and 1, queue_write becomes
  // 2, and the ring then holds its full 15.
  scene.edit().movement.provider.queue_read = 3;
  ASSERT_TRUE(scene.prefix().has_value());
  EXPECT_EQ(scene.actor().movement.provider.queue_write, 2u);
  EXPECT_EQ(scene.retirement.calls, 1);
}

TEST(DeathScenes, FidgetOverrideAndReturnPose) {
  struct Case {
    std::uint32_t override_word;
    bool surrendered;
    std::int32_t health;
    std::uint32_t bound;
    std::uint32_t sprite;
    std::uint32_t back;
  };
  // An override word of 25 or less gives sprite 78 and a larger one 63. The return pose is 40 with
  // health of at least 30 and a nonzero bound, and 43 when health is 29 or bound is 0. A
  // surrendered team returns to 271, even at health 100 with bound 1.
  for (const Case c : {Case{25, false, 30, 1, 78, 40}, Case{26, false, 29, 1, 63, 43},
                       Case{1, false, 100, 0, 78, 43}, Case{200, true, 100, 1, 63, 271}}) {
    Scene scene;
    scene.register_actor();
    scene.fidget.override_word[kSlot] = c.override_word;
    scene.inventory->surrendered[1] = c.surrendered ? 1 : 0;
    scene.edit().health.record.health = c.health;
    scene.edit().health.bound = c.bound;
    scene.edit().movement.provider.current.phase = 65000;
    sim::EngineRandom play = scene.random.play;
    play.draw();  // the override takes the place of the second draw
    ASSERT_TRUE(scene.prefix().has_value()) << c.override_word;
    EXPECT_EQ(queued_sprites(scene.actor()), (std::vector<std::uint32_t>{c.sprite, c.back}));
    // The override works once and is cleared when the fidget is queued.
    EXPECT_EQ(scene.fidget.override_word[kSlot], 0u);
    // The countdown word is still drawn, so an overridden fidget uses one play word instead of
    // two.
    EXPECT_EQ(scene.random.play, play);
  }
}

// Each row breaks a single condition: the sprite shown, the fall block, the activation word or the
// prepared sprites. The prefix still succeeds, but the countdown stands still.
TEST(DeathScenes, FidgetWaitsWhileTheActorIsNotPlainlyIdle) {
  struct Case {
    std::uint32_t sprite;
    std::int32_t fall_block;
    std::uint32_t activation;
    bool prepared;
  };
  for (const Case c :
       {Case{43, 0, 0, true}, Case{40, 1, 0, true}, Case{40, 0, 1, true}, Case{40, 0, 0, false}}) {
    Scene scene;
    scene.register_actor();
    scene.fidget.countdown[kSlot] = 7;
    scene.services.prepared = c.prepared;
    scene.edit().movement.provider.current.sprite = c.sprite;
    scene.edit().movement.fall_block = c.fall_block;
    scene.edit().context.activation_word = c.activation;
    ASSERT_TRUE(scene.prefix().has_value());
    EXPECT_EQ(scene.fidget.countdown[kSlot], 7u) << c.sprite;
  }
}

TEST(DeathScenes, FidgetFailuresLeaveNoTrace) {
  {
    Scene scene;
    scene.register_actor();
    // The missing sprite is the return pose, not the fidget itself. Both are looked up before the
    // retirement is asked for, so its call count stays 0.
    scene.services.missing = {sim::kSpriteIdle};
    scene.edit().movement.provider.current.phase = 65000;
    const MatchActorSlot before = scene.actor();
    const sim::EngineRandomSet random = scene.random;
    EXPECT_EQ(scene.prefix().error(), MovementSessionError::invalid("idle fidget resource"));
    expect_untouched(scene, before, random);
    EXPECT_EQ(scene.retirement.calls, 0);
  }
  {
    Scene scene;  // the actor's identity is not registered
    scene.edit().movement.provider.current.phase = 65000;
    const MatchActorSlot before = scene.actor();
    const sim::EngineRandomSet random = scene.random;
    EXPECT_EQ(scene.prefix().error(), MovementSessionError::invalid("idle fidget rank"));
    expect_untouched(scene, before, random);
    // The countdown is part of what a failure must leave alone; it isn't covered by the slot
    // comparison.
    EXPECT_EQ(scene.fidget.countdown[kSlot], 0u);
  }
  {
    // A movement failure after the fidget takes its retirement back.
    Scene scene;
    scene.register_actor();
    scene.edit().movement.provider.current.phase = 65000;
    scene.edit().movement.provider.current.divisor = 0;  // refused by the provider advance
    // The fidget is queued before the provider advance fails, so by then the journal has already
    // changed. The copies show that the later failure undoes it.
    const CommonRegistry registry = scene.journal.registry;
    const RequestJournal journal = scene.journal;
    const auto result = scene.prefix();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().cause, MovementSessionError::Cause::ActorSlot);
    EXPECT_EQ(scene.journal.registry, registry);
    EXPECT_TRUE(scene.journal == journal);
    // The undo mark opened on the registry must be closed on the failing path too, or later
    // changes would still be logged under it.
    EXPECT_FALSE(scene.journal.registry.marked());
  }
  {
    // A retirement refused after it changed the journal is taken back with the fidget.
    Scene scene;
    scene.register_actor();
    scene.retirement.refuse_after_promoting = true;
    scene.edit().movement.provider.current.phase = 65000;
    const MatchActorSlot before = scene.actor();
    const sim::EngineRandomSet random = scene.random;
    const RequestJournal journal = scene.journal;
    EXPECT_EQ(scene.prefix().error(), MovementSessionError::invalid("idle fidget rank"));
    // One call proves that the failure came from the retirement itself and not from an earlier
    // check.
    EXPECT_EQ(scene.retirement.calls, 1);
    expect_untouched(scene, before, random);
    EXPECT_TRUE(scene.journal == journal);
    EXPECT_FALSE(scene.journal.registry.marked());
  }
}

TEST(DeathScenes, SettleFirstForAFastFallInTheAir) {
  struct Case {
    M mode;
    std::int32_t vy;
    bool settle;
    bool context_copied;
  };
  // The limit is a downward speed of eight pixels a tick, inclusive: px(8) settles first and one
  // unit less does not. Walking does not count as being in the air, so even px(9) leaves the flag
  // off.
  for (const Case c : {Case{M::kJumpInAir, px(8), true, true}, Case{M::kFalling, px(8) - 1, false, true},
                       Case{M::kToolFlagCleared, px(9), true, true},
                       Case{M::kLandedSliding, px(8), true, true}, Case{M::kWalking, px(9), false, false}}) {
    Scene scene;
    scene.edit().movement.mode = c.mode;
    scene.edit().movement.vy = c.vy;
    scene.edit().context_byte = 5;
    // Starts as the opposite of the expected value, so the step has to write the flag in both
    // directions.
    scene.context.settle_first = !c.settle;
    ASSERT_TRUE(scene.prefix().has_value()) << sim::mode_code(c.mode);
    EXPECT_EQ(scene.context.settle_first, c.settle) << sim::mode_code(c.mode);
    // The context byte is copied in the airborne modes even when the fall is too slow to settle
    // first; the walking actor keeps 0.
    EXPECT_EQ(scene.actor().movement.context_flag, c.context_copied ? 5 : 0);
    // The animation advanced by one tick.
    EXPECT_EQ(scene.actor().movement.provider.current.phase, sim::kProviderTickStep);
  }
}

TEST(DeathScenes, WithoutNormalMobilityThePassiveStepRuns) {
  for (const M mode : {M::kIdle, M::kDeath}) {
    Scene scene;
    scene.context.normal_mobility = false;
    // The flag starts set and the speed is above the limit, so a cleared flag shows that the
    // passive step ignores the fall speed.
    scene.context.settle_first = true;
    scene.edit().movement.mode = mode;
    scene.edit().movement.vy = px(9);
    ASSERT_TRUE(scene.prefix().has_value()) << sim::mode_code(mode);
    EXPECT_FALSE(scene.context.settle_first);
    EXPECT_EQ(scene.actor().movement.provider.current.phase, sim::kProviderTickStep);
  }
}

TEST(DeathScenes, PrefixRefusesAModeOutsideTheWalkingModes) {
  Scene scene;
  scene.edit().movement.mode = static_cast<M>(100);
  const MatchActorSlot before = scene.actor();
  const auto result = scene.prefix();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().cause, MovementSessionError::Cause::ActorSlot);
  EXPECT_EQ(result.error().slot, kSlot);
  // The message gives the slot in decimal and the mode in hexadecimal: 100 is 0x64.
  EXPECT_EQ(result.error().message(), "movement actor slot 9: unsupported movement mode 0x64");
  EXPECT_EQ(scene.actor(), before);
}

TEST(DeathScenes, SurrenderHoldStaysOnlyInTheHoldingModes) {
  for (const M mode : {M::kToolHolding, M::kToolExit, M::kToolPose, M::kHeldPose, M::kIdle, M::kDeath}) {
    Scene scene;
    scene.edit().movement.mode = mode;
    scene.surrender_hold[kSlot] = 1;
    // A hold on another slot checks that the step clears its own actor's entry and not the whole
    // array.
    scene.surrender_hold[3] = 1;
    ASSERT_TRUE(scene.prefix().has_value()) << sim::mode_code(mode);
    // The expected value comes from is_tool_mode, so the test follows that classification and does
    // not keep a second list of holding modes.
    const bool holding = sim::is_tool_mode(mode);
    EXPECT_EQ(scene.surrender_hold[kSlot], holding ? 1 : 0) << sim::mode_code(mode);
    EXPECT_EQ(scene.surrender_hold[3], 1);
  }
}

TEST(DeathScenes, DeathCueStagesByPhase) {
  struct Case {
    std::int32_t phase;
    std::uint32_t stage;
    std::vector<std::uint32_t> cues;
    bool finished;
  };
  // A cue is due from its phase on, so the rows come in pairs around each limit. Stages already
  // queued are skipped: phase 27756 from stage 1 gives 7 and 8. A jump to 65536 queues all that
  // remain in one tick, while phase 4000 at stage 5 queues nothing and does not finish.
  const std::vector<Case> cases{
      {5396, 0, {}, false},         {5397, 0, {6}, false},  {19274, 0, {6}, false},
      {19275, 0, {6, 7}, false},    {27755, 1, {7}, false}, {27756, 1, {7, 8}, false},
      {47801, 3, {}, false},        {47802, 3, {9}, false}, {59366, 4, {}, false},
      {59367, 4, {10}, false},      {65535, 5, {}, false},  {65536, 0, {6, 7, 8, 9, 10}, true},
      {65536, 2, {8, 9, 10}, true}, {4000, 5, {}, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.dying(c.phase, c.stage);
    const sim::EngineRandomSet random = scene.random;
    const auto result = scene.death_step();
    ASSERT_TRUE(result.has_value()) << c.phase;
    EXPECT_FALSE(*result);
    EXPECT_EQ(cue_ids(scene.actor()), c.cues) << c.phase << " from " << c.stage;
    for (const sim::ActorRequest& r : requests_of(scene.actor())) {
      // All requests of the tick must have this form, so a stray request of another kind would
      // fail the test as well.
      EXPECT_EQ(r, (sim::ActorRequest{1, 20, r.a, 3, 0}));
    }
    // The cue state is the number of cues queued so far. Starting at stage 1 with cues 7 and 8
    // queued, it becomes 3.
    EXPECT_EQ(scene.death.animation->cue_state, c.stage + c.cues.size());
    EXPECT_EQ(scene.death.finished.has_value(), c.finished) << c.phase;
    EXPECT_EQ(scene.random, random);
    // A dying actor gets neither an idle pose nor a movement tick.
    EXPECT_EQ(scene.services.ticks + scene.services.idle_poses, 0);
  }
}

// The cue number is the stage plus 6, and each pair tests the last phase before a limit and the
// limit itself. Stage 5 has no cue left, whatever the phase.
TEST(DeathScenes, DeathCuesOfTheWorkedExample) {
  EXPECT_EQ(death_cue_due(0, 5396), std::nullopt);
  EXPECT_EQ(death_cue_due(0, 5397), 6u);
  EXPECT_EQ(death_cue_due(1, 19274), std::nullopt);
  EXPECT_EQ(death_cue_due(1, 19275), 7u);
  EXPECT_EQ(death_cue_due(2, 27755), std::nullopt);
  EXPECT_EQ(death_cue_due(2, 27756), 8u);
  EXPECT_EQ(death_cue_due(3, 47801), std::nullopt);
  EXPECT_EQ(death_cue_due(3, 47802), 9u);
  EXPECT_EQ(death_cue_due(4, 59366), std::nullopt);
  EXPECT_EQ(death_cue_due(4, 59367), 10u);
  EXPECT_EQ(death_cue_due(5, 65536), std::nullopt);
}

// A request stays pending while the actor walks, and the actor still gets its normal movement
// tick. Once the actor is idle, the next step starts the death.
TEST(DeathScenes, ARequestedDeathWaitsForTheIdleActor) {
  Scene scene;
  scene.death.requested = static_cast<std::uint8_t>(kSlot);
  scene.edit().movement.mode = M::kWalking;
  scene.context.normal_mobility = false;
  ASSERT_EQ(scene.death_step(), false);
  EXPECT_EQ(scene.death.requested, kSlot);
  EXPECT_FALSE(scene.death.animation.has_value());
  EXPECT_EQ(scene.services.ticks, 1);
  EXPECT_EQ(scene.actor().movement.mode, M::kWalking);

  scene.edit().movement.mode = M::kIdle;
  // Drops the requests of the walking tick so that the ones from the start of the death stand
  // alone.
  scene.edit().request_count = 0;
  sim::EngineRandom play = scene.random.play;
  const std::uint32_t draw = play.draw();
  ASSERT_EQ(scene.death_step(), false);
  EXPECT_EQ(scene.actor().movement.mode, M::kDeath);
  EXPECT_EQ(scene.actor().movement.provider.current.sprite, kSpriteOrdinaryDeath);
  const std::vector<sim::ActorRequest> requests = requests_of(scene.actor());
  ASSERT_FALSE(requests.empty());
  // Bit 16 of one play word chooses between 6 and 33. The request resembles a cue in its first two
  // fields and differs in the last one, 1 here and 0 for a cue.
  EXPECT_EQ(requests.back(), (sim::ActorRequest{1, 20, (draw & 0x10000u) != 0 ? 6u : 33u, 3, 1}));
  EXPECT_EQ(scene.random.play, play);
  EXPECT_FALSE(scene.death.requested.has_value());
  EXPECT_EQ(scene.death.animation, (DeathAnimation{static_cast<std::uint8_t>(kSlot), 0}));
  EXPECT_EQ(scene.services.ticks, 1);  // no movement tick for the death's first tick

  // The next ticks play the animation; a jump past its end queues all five cues and finishes it.
  scene.edit().request_count = 0;
  // The death step reads the phase but doesn't advance it, so the test sets it by hand in place of
  // the prefix.
  scene.edit().movement.provider.current.phase = 65536;
  ASSERT_EQ(scene.death_step(), false);
  EXPECT_EQ(cue_ids(scene.actor()), (std::vector<std::uint32_t>{6, 7, 8, 9, 10}));
  EXPECT_EQ(scene.death.finished, kSlot);
}

TEST(DeathScenes, DeathFailures) {
  {
    Scene scene;
    scene.death.requested = static_cast<std::uint8_t>(kSlot);
    // The sprite is looked up before the request is used up, so after a failure the request is
    // still standing and the actor unchanged.
    scene.services.missing = {kSpriteOrdinaryDeath};
    const MatchActorSlot before = scene.actor();
    EXPECT_EQ(scene.death_step().error(), MovementSessionError::invalid("ordinary death sprite"));
    EXPECT_EQ(scene.actor(), before);
    EXPECT_EQ(scene.death.requested, kSlot);
  }
  {
    Scene scene;
    scene.dying(10000, 0);
    // The animation record names its actor. One that belongs to slot 3, or none at all, must not
    // drive the death of slot 9.
    scene.death.animation->slot = 3;
    EXPECT_EQ(scene.death_step().error(), MovementSessionError::invalid("ordinary death animation owner"));
    scene.death.animation.reset();
    EXPECT_EQ(scene.death_step().error(), MovementSessionError::invalid("ordinary death animation owner"));
  }
  {
    Scene scene;
    scene.dying(10000, 0);
    // The phase is meaningful for the death sprite alone, so a death mode with another sprite is
    // refused before its phase is read as cue timing.
    scene.edit().movement.provider.current.sprite = sim::kSpriteIdle;
    EXPECT_EQ(scene.death_step().error(), MovementSessionError::invalid("ordinary death provider"));
  }
  {
    Scene scene;
    scene.dying(65536, 0);
    // All five cues are due at phase 65536, but after 62 requests there isn't room for them all.
    // The step then takes back what it queued, and neither the cue state nor the finished mark
    // moves.
    scene.edit().request_count = 62;
    const MatchActorSlot before = scene.actor();
    const auto result = scene.death_step();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "movement actor slot 9: movement request capacity exceeded");
    EXPECT_EQ(scene.actor(), before);
    EXPECT_EQ(scene.death.animation->cue_state, 0u);
    EXPECT_FALSE(scene.death.finished.has_value());
  }
}

// The scenes work on the slot in the table under a mark of their own. Under an outer mark that logged
// the slot already (as the actor step's does) a passing scene adds no copy to the log, and a failing
// one takes back what it had changed before it failed, in the table and in the log.
TEST(DeathScenes, ScenesUnderAMarkKeepOneCopyOfTheSlot) {
  Scene scene;
  const MatchActorSlot start = scene.actor();
  // Plays the part of the actor step's outer mark. The edit after it puts the slot in the log, so
  // the scenes find it logged already.
  const SlotTable::Mark step = scene.slots->mark();
  scene.edit().movement.x += 1;
  ASSERT_EQ(scene.slots->logged_slots(), 1u);
  ASSERT_TRUE(scene.prefix().has_value());
  ASSERT_TRUE(scene.death_step().has_value());
  // A second entry would mean that an inner mark had copied the slot again.
  EXPECT_EQ(scene.slots->logged_slots(), 1u);

  scene.dying(65536, 0);
  scene.edit().request_count = 62;  // too little room for the cues the phase reached
  // Taken after the outer mark's own edits, so it is the state the inner rollback must return to,
  // not the state at the start.
  const MatchActorSlot before = scene.actor();
  const sim::EngineRandomSet random = scene.random;
  ASSERT_FALSE(scene.death_step().has_value());
  expect_untouched(scene, before, random);
  EXPECT_EQ(scene.slots->logged_slots(), 1u);
  EXPECT_TRUE(scene.slots->marked());
  // The inner failure left the outer mark open, and rolling it back also removes the edits this
  // test made itself.
  scene.slots->rollback(step);
  EXPECT_EQ(scene.actor(), start);
}

// Inside the actor step the scenes open no mark: the step's mark, which logged the slot already,
// takes a failed scene back together with the failed step.
TEST(DeathScenes, InsideTheStepTheStepsMarkTakesAFailedSceneBack) {
  Scene scene;
  // With this flag set, a failed scene leaves its partial changes on the slot. A caller that sets
  // it must hold a mark that has logged the slot, and roll it back on failure.
  scene.context.slot_undo_by_step = true;
  const MatchActorSlot start = scene.actor();
  const SlotTable::Mark step = scene.slots->mark();
  scene.dying(65536, 0);
  scene.edit().request_count = 62;
  const MatchActorSlot before = scene.actor();
  ASSERT_FALSE(scene.death_step().has_value());
  EXPECT_NE(scene.actor(), before) << "the cue that fitted stays until the step's rollback";
  EXPECT_EQ(scene.slots->logged_slots(), 1u);
  scene.slots->rollback(step);
  EXPECT_EQ(scene.actor(), start);
  // The rollback also closes the mark.
  EXPECT_FALSE(scene.slots->marked());
}

// Without a mark around, a passing scene leaves no mark open and nothing in the log.
TEST(DeathScenes, ScenesWithoutAMarkLeaveNoLog) {
  Scene scene;
  ASSERT_TRUE(scene.prefix().has_value());
  ASSERT_TRUE(scene.death_step().has_value());
  EXPECT_FALSE(scene.slots->marked());
  EXPECT_EQ(scene.slots->logged_slots(), 0u);
}

// A surrendered team's idle actor still gets its idle pose and movement tick, and it becomes a
// camera candidate, even though its weapon mark is set.
TEST(DeathScenes, IdleActorOfASurrenderedTeam) {
  Scene scene;
  scene.inventory->surrendered[1] = 1;
  scene.context.normal_mobility = false;
  scene.weapon_use_mark[kSlot] = 1;  // not read for a surrendered team's idle actor
  const std::int32_t x = scene.actor().movement.x;
  ASSERT_EQ(scene.death_step(), false);
  EXPECT_EQ(scene.services.idle_poses, 1);
  EXPECT_EQ(scene.services.ticks, 1);
  EXPECT_EQ(scene.services.idle_weapon_steps, 0);
  EXPECT_EQ(scene.actor().movement.x, x + px(1));
  ASSERT_NE(scene.candidates->find(kSlot), nullptr);
  // The candidate is compared with the motion after the tick, so it has to be recorded once the
  // movement is done.
  EXPECT_EQ(*scene.candidates->find(kSlot), (CameraCandidate{camera_motion(scene.actor().movement), true}));
}

// A true result means that the actor stops here: it gets its idle pose but no movement tick and no
// camera candidate. The weapon step runs in addition only with normal mobility off and a weapon
// that passes the test.
TEST(DeathScenes, ActorWhoseWeaponIsInUseLivesOn) {
  struct Case {
    bool normal_mobility;
    IdleWeaponEntry weapon;
    int steps;
  };
  // The first two weapons pass the test, and normal mobility alone holds back the second. Each
  // later row changes one part of a passing weapon so that the test fails.
  for (const Case& c : {Case{false, {0, {}, 2, {0, 2}}, 1}, Case{true, {0, {}, 2, {2, 2}}, 0},
                        Case{false, {46, {}, 2, {2, 2}}, 0}, Case{false, {0, {0, 0, 5}, 2, {2, 2}}, 0},
                        Case{false, {0, {}, 1, {2, 2}}, 0}, Case{false, {0, {}, 2, {1, 1}}, 0}}) {
    Scene scene;
    scene.weapon_use_mark[kSlot] = 1;
    scene.weapon = c.weapon;
    scene.context.normal_mobility = c.normal_mobility;
    // The row with normal mobility has a passing weapon but no step, so the step count alone can't
    // give the expected test result.
    EXPECT_EQ(passes_idle_weapon_test(c.weapon), c.steps == 1 || c.normal_mobility);
    ASSERT_EQ(scene.death_step(), true);
    EXPECT_EQ(scene.services.idle_weapon_steps, c.steps);
    EXPECT_EQ(scene.services.idle_poses, 1);
    EXPECT_EQ(scene.services.ticks, 0);
    EXPECT_EQ(scene.candidates->find(kSlot), nullptr);
    EXPECT_EQ(scene.actor().movement.walk_step, c.steps);
  }
}

TEST(DeathScenes, OrdinaryActorTakesItsMovementTick) {
  Scene scene;
  scene.context.normal_mobility = false;
  sim::EngineRandom play = scene.random.play;
  play.draw();
  ASSERT_EQ(scene.death_step(), false);
  EXPECT_EQ(scene.services.idle_poses, 1);
  EXPECT_EQ(scene.services.ticks, 1);
  EXPECT_EQ(scene.random.play, play);
  EXPECT_EQ(*scene.candidates->find(kSlot), (CameraCandidate{camera_motion(scene.actor().movement), true}));

  // A failed tick leaves the slot, the random words and the candidates alone.
  Scene failing;
  failing.context.normal_mobility = false;
  failing.services.fail_tick = true;
  const MatchActorSlot before = failing.actor();
  const sim::EngineRandomSet random = failing.random;
  const auto result = failing.death_step();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().cause, MovementSessionError::Cause::ActorSlot);
  EXPECT_EQ(result.error().slot, kSlot);
  expect_untouched(failing, before, random);
  EXPECT_EQ(failing.candidates->find(kSlot), nullptr);
}

TEST(DeathScenes, NormalMobilityReleaseClearsTheBinding) {
  // Walking right off the end of a floor that stops at column 100, with the fall mark set.
  Scene scene;
  // Each pixel is one bit, the lowest bit of a byte being its leftmost column. Column 100 is bit 4
  // of byte 12 in its row. Clearing columns 100 to 199 leaves column 99 as the last one with
  // floor.
  for (int y = 50; y < 100; ++y)
    for (int x = 100; x < 200; ++x)
      scene.terrain.bytes[static_cast<std::size_t>(y) * scene.terrain.layout.stride + x / 8] &=
          static_cast<std::uint8_t>(~(1u << (x % 8)));
  MatchActorSlot& s = scene.edit();
  s.movement.mode = M::kWalking;
  // The actor stands on the last solid column with right held, so its next step goes over the
  // edge.
  s.movement.x = px(99);
  s.movement.walk_anchor = px(99);
  s.movement.walk_cycle = 0xC000;
  s.movement.fall_block = 1;
  s.movement.provider.current = sim::ProviderEntry{1000, sim::kSpriteWalking, 65536, 0, 1};
  s.controls.right = 1;
  s.controls.up = 1;
  s.movement.entry_word = 5;
  s.movement.entry_value = 6;
  const auto fell = enter_slot_normal_mobility(scene.actors, kSlot, scene.view, false);
  ASSERT_TRUE(fell.has_value()) << fell.error().message();
  // The falling actor ends in the idle mode with the falling sprite, so the mode alone does not
  // tell standing from falling. Both binding words are cleared on this path.
  EXPECT_EQ(scene.actor().movement.mode, M::kIdle);
  EXPECT_EQ(scene.actor().movement.provider.current.sprite, sim::kSpriteFalling);
  EXPECT_EQ(scene.actor().movement.entry_word, 0u);
  EXPECT_EQ(scene.actor().movement.entry_value, 0u);

  // A tumbet that does not fall keeps its binding words.
  Scene standing;
  standing.edit().movement.entry_word = 5;
  standing.edit().movement.entry_value = 6;
  ASSERT_TRUE(enter_slot_normal_mobility(standing.actors, kSlot, standing.view, false).has_value());
  EXPECT_EQ(standing.actor().movement.entry_word, 5u);
  EXPECT_EQ(standing.actor().movement.entry_value, 6u);

  // A refused entry changes nothing.
  Scene dead;
  // This entry refuses the death mode, although the prefix accepts an actor in that mode with
  // normal mobility on.
  dead.edit().movement.mode = M::kDeath;
  const MatchActorSlot before = dead.actor();
  const auto refused = enter_slot_normal_mobility(dead.actors, kSlot, dead.view, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "movement actor slot 9: unavailable prepared movement profile: normal mobility common mode");
  EXPECT_EQ(dead.actor(), before);
}

// The weapon step runs here with normal mobility on: the choice whether to run it is made in the
// death step, not in this function.
TEST(DeathScenes, IdleWeaponStepWritesSlotAndRandomBack) {
  Scene scene;
  sim::EngineRandom play = scene.random.play;
  play.draw();
  ASSERT_TRUE(run_slot_idle_weapon_step(scene.actors, kSlot, scene.context).has_value());
  EXPECT_EQ(scene.services.idle_weapon_steps, 1);
  EXPECT_EQ(scene.actor().movement.walk_step, 1);
  EXPECT_EQ(scene.random.play, play);
}

// A whole ordinary death of a spawned tumbet of a prepared match: the prefix plays the animation
// on (1310 of phase a tick), the death step queues each cue on the tick its phase is reached and
// marks the death finished once the phase has passed the end.
TEST(DeathScenes, WholeDeathOfASpawnedTumbet) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*prepared));
  constexpr std::uint64_t slot = 8;  // team 2, member 1
  ASSERT_TRUE((engine->actors)[slot].occupied());
  ASSERT_EQ((engine->actors)[slot].movement.mode, M::kIdle);

  Scene scene;  // for its services and records; the actors and random words are the engine's
  ActorTable actors{};
  actors.slots = &engine->actors;
  // Inventory and random words must come from the same match as the slot. Terrain, camera records
  // and services remain those of the fixture.
  scene.context.inventory = &engine->inventory;
  scene.context.random = &engine->trailer.random;
  scene.death.requested = static_cast<std::uint8_t>(slot);

  // This first call starts the death and doesn't play it, so the loop below begins with phase 0.
  ASSERT_EQ(actor_ordinary_death(actors, slot, scene.context), false);
  ASSERT_EQ((engine->actors)[slot].movement.mode, M::kDeath);
  // Requests from the start of the death are skipped, because its opening request shares its first
  // two fields with a cue and could be counted as one.
  std::uint64_t seen = (engine->actors)[slot].request_count;

  struct Reached {
    std::uint32_t cue;
    int tick;
  };
  std::vector<Reached> reached;
  int finished_at = 0;
  // The limit of 60 ends the loop if the death never finishes; finished_at then stays 0 and the
  // check at the end fails.
  for (int tick = 1; tick <= 60 && finished_at == 0; ++tick) {
    // The prefix has to run before the death step, so that tick k reads phase 1310 * k. In the
    // opposite order each cue would come one tick later.
    ASSERT_TRUE(actor_prefix_step(actors, slot, scene.context).has_value()) << tick;
    ASSERT_EQ(actor_ordinary_death(actors, slot, scene.context), false) << tick;
    const MatchActorSlot& s = (engine->actors)[slot];
    for (std::uint64_t i = seen; i < s.request_count; ++i) {
      if (s.requests[i].kind == kDeathCueKind) reached.push_back({s.requests[i].a, tick});
    }
    // Nothing empties the queue in this loop, so the count marks where the requests of the next
    // tick begin.
    seen = s.request_count;
    if (scene.death.finished == slot) finished_at = tick;
  }
  // Phases 1310 k: 6550 >= 5397, 19650 > 19274, 28820 > 27755, 48470 > 47801, 60260 >= 59367.
  ASSERT_EQ(reached.size(), 5u);
  // Each tick is the cue's phase divided by 1310, rounded up: 5397 / 1310 is about 4.1, so cue 6
  // comes on tick 5, and 47802 / 1310 is about 36.5, so cue 9 comes on tick 37.
  const std::array<Reached, 5> expected{{{6, 5}, {7, 15}, {8, 22}, {9, 37}, {10, 46}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reached[i].cue, expected[i].cue);
    EXPECT_EQ(reached[i].tick, expected[i].tick) << reached[i].cue;
  }
  // Fifty ticks reach just 65500, so one more is needed to pass the end.
  EXPECT_EQ(finished_at, 51);  // 66810 > 65535
  EXPECT_EQ(scene.death.animation->cue_state, 5u);
}

}  // namespace
}  // namespace zk::engine::death_scenes_test
