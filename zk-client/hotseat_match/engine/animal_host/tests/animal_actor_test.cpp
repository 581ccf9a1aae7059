// The animal actor: the phases of a release from a standing tumbet, the release pacing of the
// weapons that release several animals, the direct launch and its refusals, the launch request and
// the steps of one construction, over a recording engine world.
#include "zk/animal_host/animal_actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/try.h"
#include "zk/sim/trig.h"

namespace zk::animal_host {
namespace {

using sim::MovementMode;

// An engine world that records what the actor asks of it and lets a test refuse one call.
class RecordingWorld final : public AnimalActorWorld {
 public:
  // An empty entry stands for a vacant slot. Since actor() also answers nullopt for a slot past
  // the end, the actor code sees a vacant slot and an out-of-range one alike.
  std::array<std::optional<AnimalActorView>, kAnimalActorSlots> slots{};
  // Calls in the order they were accepted, each with its arguments in the text, for example "start
  // 107 241 0". A refused call is not in the list.
  std::vector<std::string> calls;
  std::vector<std::array<std::uint32_t, 4>> requests;
  std::vector<AnimalLaunchRequest> roots;
  AnimalTurnFacts turn{};
  std::optional<std::int32_t> retreat;
  // Matched against the whole text of a call, arguments included, so "request 20" can fail while
  // "request 1060" goes through. The ammunition calls and set_retreat_ms don't pass through call()
  // and can't be refused.
  std::string refuse;  // the call that fails
  // Empties the slot during construct_animal_root, after the root has been recorded, to play an
  // actor that is gone by the time the construction returns.
  bool vacate_on_construct = false;

  [[nodiscard]] std::optional<AnimalActorView> actor(std::uint64_t slot) const override {
    return slot < kAnimalActorSlots ? slots[slot] : std::nullopt;
  }
  // The text is "start", the mode number, the sprite or "-" when none is given, and the phase. The
  // slot changes after the call was accepted, so a refused start leaves mode and sprite as they
  // were. The slot must be occupied, because it is dereferenced unchecked.
  std::expected<void, base::TextError> start_mode(std::uint64_t slot, MovementMode mode,
                                                  std::optional<std::uint32_t> sprite,
                                                  std::int32_t phase) override {
    ZK_TRY(call("start " + std::to_string(static_cast<std::uint32_t>(mode)) + " " +
                (sprite ? std::to_string(*sprite) : std::string("-")) + " " + std::to_string(phase)));
    slots[slot]->mode = mode;
    if (sprite) slots[slot]->sprite = *sprite;
    return {};
  }
  std::expected<void, base::TextError> return_to_idle(std::uint64_t slot, std::uint32_t pose) override {
    ZK_TRY(call("idle " + std::to_string(pose)));
    slots[slot]->mode = MovementMode::kIdle;
    return {};
  }
  std::expected<void, base::TextError> detach(std::uint64_t) override { return call("detach"); }
  void consume_pending_ammo(std::uint64_t) override { calls.push_back("pending ammo"); }
  std::expected<void, base::TextError> stage_current_terrain() override { return call("terrain"); }
  std::expected<void, base::TextError> flush_and_mark_used(std::uint64_t) override { return call("flush"); }
  std::expected<void, base::TextError> push_detached_request(
      std::uint64_t, const std::array<std::uint32_t, 4>& payload) override {
    ZK_TRY(call("request " + std::to_string(payload[0])));
    requests.push_back(payload);
    return {};
  }
  [[nodiscard]] AnimalTurnFacts turn_facts(std::uint64_t) const override { return turn; }
  void consume_team_ammo(std::uint64_t) override { calls.push_back("team ammo"); }
  std::expected<void, base::TextError> recover_actor(std::uint64_t, bool attack) override {
    return call(attack ? "recover attack" : "recover");
  }
  void set_retreat_ms(std::int32_t value) override { retreat = value; }
  std::expected<void, base::TextError> construct_animal_root(std::uint64_t slot, std::uint64_t,
                                                             const AnimalLaunchRequest& request) override {
    ZK_TRY(call("root"));
    roots.push_back(request);
    // Comes after the push, so a test still finds the root of the animal whose actor vanished.
    if (vacate_on_construct) slots[slot].reset();
    return {};
  }

  [[nodiscard]] std::size_t count(std::string_view name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
  }

 private:
  // Compares before it records: a refusal returns an error carrying the call's text and leaves no
  // trace in the list, which lets a test count successful calls.
  std::expected<void, base::TextError> call(std::string name) {
    if (name == refuse) return std::unexpected(base::TextError("refused " + name));
    calls.push_back(std::move(name));
    return {};
  }
};

constexpr std::uint64_t kSlot = 9;

// The percentages are parts of 65536: launch_percent 50 gives a power of 32768 and paced_percent
// 25 gives 16384. Selector 19 comes back as the last word of request 1060.
AnimalProfile sheep_profile() {
  AnimalProfile p;
  p.present = true;
  p.launch_class = 1;
  p.quantity = 1;
  p.animation_class = 0;
  p.selector = 19;
  p.launch_percent = 50;
  p.paced_percent = 25;
  p.retreat_ms = 3000;
  p.launch_type = 2;
  return p;
}

// Differs from the sheep in its launch class, quantity and animation class. Percentages, selector,
// retreat time and launch type stay the same, so the expected powers are those of the sheep.
AnimalProfile herd_profile(std::int32_t quantity) {
  AnimalProfile p = sheep_profile();
  p.launch_class = 4;
  p.quantity = quantity;
  p.animation_class = 4;
  return p;
}

// One occupied slot and two profiles. Index 0 holds a default profile that the actors refuse as
// missing, so tests use weapon index 1. The actors work on the table and world held here, which is
// why tests can change both between steps and why the members they are built from are declared
// before them.
struct Fixture {
  AnimalActorTable table{};
  std::vector<AnimalProfile> profiles;
  RecordingWorld world;
  AnimalActors actors;

  explicit Fixture(AnimalProfile profile)
      : profiles{AnimalProfile{}, std::move(profile)}, actors(table, profiles, world) {
    AnimalActorView view;
    // Positions are 16.16 fixed point, so this is pixel 100, 50. Team 2 and member 3 differ from
    // each other and from the facing, which makes them recognisable in a request.
    view.x = 100 << 16;
    view.y = 50 << 16;
    view.facing = 1;
    view.team = 2;
    view.member = 3;
    world.slots[kSlot] = view;
  }
  // A copy would hold actors that still work on the table and world of the original.
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // Reports an error as a test failure and then answers kIdle instead of throwing, so the rest of
  // the test still runs. Tests that expect an error call animal_actor_step directly.
  AnimalStepOutcome step() {
    auto result = actors.animal_actor_step(kSlot);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result.value_or(AnimalStepOutcome::kIdle);
  }
  [[nodiscard]] const AnimalActorState& state() const { return table[kSlot]; }
};

// Follows the whole course in eight steps: one to take out, five to count down, one to start the
// release and one to finish it.
TEST(AnimalActorRelease, SingleAnimalTakesOutHoldsReleasesAndReturnsToIdle) {
  Fixture f(sheep_profile());
  ASSERT_TRUE(f.actors.begin_release(kSlot, 1).has_value());
  EXPECT_EQ(f.world.slots[kSlot]->mode, MovementMode::kToolFirstStage);

  // Taking out: the first animal is constructed at once, then the actor holds with sprite 135.
  EXPECT_EQ(f.step(), AnimalStepOutcome::kContinuing);
  EXPECT_EQ(f.world.roots.size(), 1u);
  EXPECT_EQ(f.world.slots[kSlot]->mode, MovementMode::kToolSecondStage);
  // The last number is the launch power, 50 % of 65536 = 32768.
  EXPECT_EQ(f.world.calls.back(), "start 106 135 32768");
  EXPECT_EQ(f.state().phase, AnimalPhase::kHolding);
  EXPECT_EQ(f.state().hold_countdown, 5);
  EXPECT_EQ(f.state().released, 1);
  EXPECT_EQ(f.state().launch_power, 32'768);

  // Holding: five ticks count down, the sixth starts the release with the default sprite 241.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.step(), AnimalStepOutcome::kContinuing);
  // Still the second stage: the fifth tick brings the countdown from 1 to 0 without acting on it.
  // The step that finds it at 0 starts the release.
  EXPECT_EQ(f.world.slots[kSlot]->mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(f.step(), AnimalStepOutcome::kContinuing);
  EXPECT_EQ(f.world.calls.back(), "start 107 241 0");
  EXPECT_EQ(f.state().phase, AnimalPhase::kReleasing);

  // Releasing: everything is out, so the actor goes idle with pose 4 and lets go of the weapon.
  EXPECT_EQ(f.step(), AnimalStepOutcome::kDetached);
  // Idle has to come before detach, hence the check of the last two calls and not just of the last
  // one.
  EXPECT_EQ(f.world.calls[f.world.calls.size() - 2], "idle 4");
  EXPECT_EQ(f.world.calls.back(), "detach");
  EXPECT_EQ(f.state().phase, AnimalPhase::kIdle);
  // The count is still the one from the first step, so the releasing phase constructs nothing more
  // for a quantity of 1.
  EXPECT_EQ(f.world.roots.size(), 1u);
}

// Classes 0 and 7 share the default sprite. Class 3 has no sprite at all, and a holding actor of
// that class gets an error from its step instead of the default.
TEST(AnimalActorRelease, ReleaseSpriteFollowsTheAnimationClass) {
  EXPECT_EQ(release_sprite(2), 259u);
  EXPECT_EQ(release_sprite(4), 235u);
  EXPECT_EQ(release_sprite(5), 253u);
  EXPECT_EQ(release_sprite(6), 247u);
  EXPECT_EQ(release_sprite(0), 241u);
  EXPECT_EQ(release_sprite(7), 241u);
  EXPECT_EQ(release_sprite(3), std::nullopt);
}

// The slot already shows 253, the sprite of class 5, so the mode starts with no sprite, written
// "-". The hold countdown stays at its default, which makes the first step start the release.
TEST(AnimalActorRelease, ReleaseSpriteIsNotSelectedAgainWhenTheSlotShowsIt) {
  AnimalProfile p = sheep_profile();
  p.animation_class = 5;
  Fixture f(p);
  f.world.slots[kSlot]->mode = MovementMode::kToolSecondStage;
  f.world.slots[kSlot]->sprite = 253;
  f.table[kSlot].weapon = 1;
  f.table[kSlot].phase = AnimalPhase::kHolding;
  EXPECT_EQ(f.step(), AnimalStepOutcome::kContinuing);
  EXPECT_EQ(f.world.calls.back(), "start 107 - 0");
}

TEST(AnimalActorRelease, AnimationClassThreeHasNoFinishingProviderAndChangesNothing) {
  AnimalProfile p = sheep_profile();
  p.animation_class = 3;
  Fixture f(p);
  f.world.slots[kSlot]->mode = MovementMode::kToolSecondStage;
  f.table[kSlot].weapon = 1;
  f.table[kSlot].phase = AnimalPhase::kHolding;
  // The whole row is compared afterwards, so the error has to be found before phase, countdown or
  // anything else in the row is changed.
  const AnimalActorState before = f.state();
  auto result = f.actors.animal_actor_step(kSlot);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The class2 finishing provider is unavailable.");
  EXPECT_EQ(f.state(), before);
}

// A holding actor belongs in the second tool stage. Finding it falling, the step lets go of the
// weapon and ends the phase, and the second step then has nothing left to detach.
TEST(AnimalActorRelease, ModeChangedByAnotherPartDetachesOnce) {
  Fixture f(sheep_profile());
  f.table[kSlot].weapon = 1;
  f.table[kSlot].phase = AnimalPhase::kHolding;
  f.world.slots[kSlot]->mode = MovementMode::kFalling;
  EXPECT_EQ(f.step(), AnimalStepOutcome::kDetached);
  EXPECT_EQ(f.world.count("detach"), 1u);
  EXPECT_EQ(f.step(), AnimalStepOutcome::kIdle);
  EXPECT_EQ(f.world.count("detach"), 1u);
}

TEST(AnimalActorRelease, VacantOrOutOfRangeSlotReportsIdle) {
  Fixture f(sheep_profile());
  f.world.slots[kSlot].reset();
  EXPECT_EQ(f.actors.animal_actor_step(kSlot).value(), AnimalStepOutcome::kIdle);
  EXPECT_EQ(f.actors.animal_actor_step(48).value(), AnimalStepOutcome::kIdle);
  // Neither slot is detached or charged: without an actor the step answers before it asks the
  // world for a change.
  EXPECT_TRUE(f.world.calls.empty());
}

// The actor is looked up again after the construction. With three animals asked for, pending
// counts would be left behind for a slot nobody holds, so the step charges the ammunition and
// clears them.
TEST(AnimalActorRelease, SlotVanishingWithItsAnimalChargesThePendingAmmunition) {
  Fixture f(herd_profile(3));
  ASSERT_TRUE(f.actors.begin_release(kSlot, 1).has_value());
  f.world.vacate_on_construct = true;
  EXPECT_EQ(f.step(), AnimalStepOutcome::kIdle);
  EXPECT_EQ(f.world.calls.back(), "pending ammo");
  EXPECT_EQ(f.state().phase, AnimalPhase::kIdle);
  EXPECT_EQ(f.state().pending_count, 0);
  EXPECT_EQ(f.state().pending_animal, 0u);
}

// ---------------------------------------------------------------------------------------------
// The release pacing.

TEST(AnimalReleasePacing, CountdownOf500ConstructsTheNextAnimalOnThe25thStep) {
  Fixture f(herd_profile(3));
  ASSERT_TRUE(f.actors.begin_release(kSlot, 1).has_value());
  EXPECT_EQ(f.step(), AnimalStepOutcome::kContinuing);
  ASSERT_EQ(f.world.roots.size(), 1u);
  // The remaining animals are handed to the pacing.
  EXPECT_EQ(f.state().pending_animal, 3u);
  // One animal is out, yet launches_begun is already 2: it names the next animal. pending_animal
  // keeps the full quantity of 3 and not the two that remain.
  EXPECT_EQ(f.state().launches_begun, 2);
  EXPECT_EQ(f.state().release_countdown, 500);

  // Each step takes 20 off the countdown. After 24 steps 500 - 480 = 20 is left and nothing has
  // been sent; step 25 reaches 0, constructs the animal and sets the countdown back to 500.
  for (int step = 1; step <= 24; ++step) {
    ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());
    EXPECT_EQ(f.world.roots.size(), 1u) << "step " << step;
    EXPECT_EQ(f.state().release_countdown, 500 - 20 * step);
  }
  ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(f.world.roots.size(), 2u);
  EXPECT_EQ(f.state().release_countdown, 500);
  EXPECT_EQ(f.state().launches_begun, 3);
  // Paced animals leave with the paced percentage (25 % of 65536).
  EXPECT_EQ(f.state().launch_power, 16'384);

  // The third animal 25 steps later, then the pacing ends and lets go of the weapon.
  for (int step = 0; step < 25; ++step) ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(f.world.roots.size(), 3u);
  // One more full countdown passes after the last animal. When it runs out there is nothing left
  // to send, so the pacing clears its counts and detaches, 75 steps after the first animal.
  for (int step = 0; step < 25; ++step) ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(f.world.roots.size(), 3u);
  EXPECT_EQ(f.state().pending_animal, 0u);
  EXPECT_EQ(f.state().launches_begun, 0);
  EXPECT_EQ(f.world.count("detach"), 1u);
}

TEST(AnimalReleasePacing, HoldingActorReturnsToIdleWhileThePacingKeepsReleasing) {
  Fixture f(herd_profile(2));
  ASSERT_TRUE(f.actors.begin_release(kSlot, 1).has_value());
  // Seven steps are enough here: one to take out, five to count down and one to go idle. The
  // single animal spends its seventh step on starting the release mode and needs an eighth.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(f.actors.animal_actor_step(kSlot).has_value());
  // The last call is "idle 4" and no detach follows it. The pacing still needs the weapon for the
  // second animal and lets go of it when it ends.
  EXPECT_EQ(f.world.calls.back(), "idle 4");
  EXPECT_EQ(f.state().phase, AnimalPhase::kIdle);
  EXPECT_EQ(f.state().pending_animal, 2u);
}

TEST(AnimalReleasePacing, SlotWithoutPendingAnimalsIsLeftAlone) {
  Fixture f(herd_profile(3));
  const AnimalActorState before = f.state();
  // The answer false means that the step did nothing.
  EXPECT_EQ(f.actors.step_physical_animal_actor(kSlot).value(), false);
  EXPECT_EQ(f.state(), before);
}

// The flag is cleared when the mode is none of the three tool modes listed and both locks are 0.
// One nonzero lock, the animal's or the slot's, is enough to keep it. A held pose does not count
// as a tool mode here.
TEST(AnimalReleasePacing, SettleFlagIsClearedOutsideTheToolModesWithoutLocks) {
  struct Case {
    MovementMode mode;
    std::uint32_t animal_lock;
    std::uint32_t slot_lock;
    bool cleared;
  };
  const Case cases[] = {
      {MovementMode::kIdle, 0, 0, true},         {MovementMode::kWalking, 0, 0, true},
      {MovementMode::kToolHolding, 0, 0, false}, {MovementMode::kToolExit, 0, 0, false},
      {MovementMode::kToolPose, 0, 0, false},    {MovementMode::kHeldPose, 0, 0, true},
      {MovementMode::kIdle, 1, 0, false},        {MovementMode::kIdle, 0, 1, false},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, since a step changes the pacing state and the next case must not
    // start from it.
    Fixture f(herd_profile(3));
    f.table[kSlot].weapon = 1;
    f.table[kSlot].pending_animal = 3;
    f.table[kSlot].settle_flag = 1;
    f.table[kSlot].animal_lock = c.animal_lock;
    f.world.slots[kSlot]->mode = c.mode;
    f.world.slots[kSlot]->lock_words[1] = c.slot_lock;
    // With animals pending, the returned value tells whether the flag was cleared in this step.
    EXPECT_EQ(f.actors.step_physical_animal_actor(kSlot).value(), c.cleared)
        << static_cast<std::uint32_t>(c.mode);
    EXPECT_EQ(f.state().settle_flag, c.cleared ? 0 : 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The direct launch.

TEST(AnimalDirectLaunch, QuantityZeroIsRefusedForClassFourAndIgnoredForClassOne) {
  {
    // The class passed to the launch decides, not the one in the profile: both blocks use a class
    // 4 profile, and the second is accepted because it passes class 1.
    Fixture f(herd_profile(0));
    auto result = f.actors.launch_animal_weapon(kSlot, 1, 50, 4);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The selected animal quantity must be positive.");
    // The refusal comes before the row is touched and before the first call to the world.
    EXPECT_EQ(f.state(), AnimalActorState{});
    EXPECT_TRUE(f.world.calls.empty());
  }
  {
    Fixture f(herd_profile(0));
    ASSERT_TRUE(f.actors.launch_animal_weapon(kSlot, 1, 50, 1).has_value());
    EXPECT_EQ(f.world.roots.size(), 1u);
    // Class 1 releases one animal whatever the quantity says, so 0 in the profile becomes 1 here.
    EXPECT_EQ(f.state().to_release, 1);
    EXPECT_EQ(f.state().released, 1);
    EXPECT_EQ(f.state().launch_counter, 1);
  }
}

// Class 3 is the strike carrier and is refused although weapon 1 has a valid profile. Weapon 0 is
// refused for its profile, although class 1 would be accepted.
TEST(AnimalDirectLaunch, StrikeCarrierAndMissingProfileAreRefused) {
  Fixture f(sheep_profile());
  auto carrier = f.actors.launch_animal_weapon(kSlot, 1, 50, 3);
  ASSERT_FALSE(carrier.has_value());
  EXPECT_EQ(carrier.error().message(), "A strike carrier cannot use direct animal launch.");
  auto missing = f.actors.launch_animal_weapon(kSlot, 0, 50, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "The selected actor has no checked animal profile.");
  EXPECT_EQ(f.state(), AnimalActorState{});
  EXPECT_TRUE(f.world.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// The launch request.

TEST(AnimalLaunch, VelocityFollowsTheFacingAngleAndThePower) {
  Fixture f(sheep_profile());
  f.table[kSlot].weapon = 1;
  // Full power, a factor of one, so the expected velocity is the bare direction times 24.
  f.table[kSlot].launch_power = 65'536;
  for (const std::int32_t facing : {1, -1}) {
    f.world.slots[kSlot]->facing = facing;
    // The two angles add up to 65536 and send the animal to opposite sides, upwards in both cases.
    const sim::FixedPair d = sim::angle_direction(facing > 0 ? 26'214 : 39'322);
    const AnimalLaunchRequest r = f.actors.build_animal_launch(kSlot, 1).value();
    EXPECT_EQ(r.x, 100 << 16);
    EXPECT_EQ(r.y, 50 << 16);
    EXPECT_EQ(r.vx, d.x * 24);
    // The sign is turned because world rows grow downwards while a positive y of this direction
    // points up.
    EXPECT_EQ(r.vy, -d.y * 24);
    EXPECT_EQ(r.zero, 0u);
    // Facing right the animal leaves to the right and upwards; facing left, to the left.
    EXPECT_EQ(r.vx > 0, facing > 0);
    EXPECT_LT(r.vy, 0);
  }
}

// Bounce settings 0 and 1 give 30 and 60; 2 and 255 give 0. For the fuse, setting n gives (n + 1)
// * 1000 ms in the cases up to 4, and from 5 on the tested settings give 0 and not a longer time.
TEST(AnimalLaunch, BounceAndFuseSettings) {
  const std::pair<std::uint8_t, std::uint32_t> bounces[] = {{0, 30}, {1, 60}, {2, 0}, {255, 0}};
  for (const auto& [setting, word] : bounces) EXPECT_EQ(launch_bounce_word(setting), word);
  const std::pair<std::uint8_t, std::uint32_t> fuses[] = {{0, 1000}, {1, 2000}, {4, 5000}, {5, 0}, {200, 0}};
  for (const auto& [setting, ms] : fuses) EXPECT_EQ(launch_fuse_ms(setting), ms);
}

TEST(AnimalLaunch, RefusalsOfTheLaunchRequest) {
  Fixture f(sheep_profile());
  auto missing = f.actors.build_animal_launch(kSlot, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "The selected actor has no checked animal profile.");
  // The weapon comes from the slot's row and not from an argument. Until this line the row points
  // at the default profile 0, which is why the first request fails.
  f.table[kSlot].weapon = 1;
  auto carrier = f.actors.build_animal_launch(kSlot, 3);
  ASSERT_FALSE(carrier.has_value());
  EXPECT_EQ(carrier.error().message(), "A strike carrier has no class2 launch packet.");
}

// ---------------------------------------------------------------------------------------------
// One construction.

TEST(AnimalConstruction, StepsRunInOrderWithTheJournalRequests) {
  Fixture f(sheep_profile());
  f.world.turn = AnimalTurnFacts{false, 1000, 0};
  ASSERT_TRUE(f.actors.launch_animal_weapon(kSlot, 1, 50, 1).has_value());
  // The whole list is compared, so an added, missing or swapped call fails the test. The recovery
  // stands between the two requests, and the root comes last, after everything that can still be
  // refused.
  const std::vector<std::string> expected{"terrain",        "flush",      "request 1060",
                                          "recover attack", "request 20", "root"};
  EXPECT_EQ(f.world.calls, expected);
  ASSERT_EQ(f.world.requests.size(), 2u);
  // After the request number come the actor's team 2, its member 3 and the profile's selector 19.
  EXPECT_EQ(f.world.requests[0], (std::array<std::uint32_t, 4>{1060, 2, 3, 19}));
  EXPECT_EQ(f.world.requests[1], (std::array<std::uint32_t, 4>{20, 29, 3, 1}));
  EXPECT_EQ(f.world.retreat, 3000);
}

// Without the flag the longer of the weapon's time and the second fact wins: 3000 against 5000
// gives 5000. With the flag the third fact counts, in seconds: 4 gives 4000, while 2 gives 2000
// and loses to 3000. A weapon time of -1 gives 0 without the flag and leaves the 2000 of the third
// fact with it.
TEST(AnimalConstruction, RetreatTimeRule) {
  struct Case {
    std::int32_t weapon_retreat;
    AnimalTurnFacts turn;
    std::int32_t expected;
  };
  const Case cases[] = {
      {3000, {false, 1000, 0}, 3000}, {3000, {false, 5000, 0}, 5000}, {-1, {false, 5000, 0}, 0},
      {3000, {true, 1000, 4}, 4000},  {3000, {true, 1000, 2}, 3000},  {-1, {true, 5000, 2}, 2000},
  };
  for (const Case& c : cases) {
    AnimalProfile p = sheep_profile();
    p.retreat_ms = c.weapon_retreat;
    Fixture f(p);
    f.world.turn = c.turn;
    ASSERT_TRUE(f.actors.launch_animal_weapon(kSlot, 1, 50, 1).has_value());
    // The recorded value is optional, so an expected 0 also proves that the time was set and not
    // just left alone.
    EXPECT_EQ(f.world.retreat, c.expected) << c.weapon_retreat;
  }
}

TEST(AnimalConstruction, RecoveryIsAnAttackForAnimalsButNotForTools) {
  for (const auto& [selector, call] : {std::pair<std::uint8_t, std::string>{19, "recover attack"},
                                       std::pair<std::uint8_t, std::string>{25, "recover"}}) {
    AnimalProfile p = sheep_profile();
    p.selector = selector;
    Fixture f(p);
    ASSERT_TRUE(f.actors.launch_animal_weapon(kSlot, 1, 50, 1).has_value());
    // The plus sign turns the 8-bit selector into an int; streamed as it is, it would print as a
    // character.
    EXPECT_EQ(f.world.count(call), 1u) << +selector;
  }
}

TEST(AnimalConstruction, LaterPacedAnimalChargesAmmunitionAndSkipsTheReleaseRequest) {
  Fixture f(herd_profile(3));
  f.table[kSlot].weapon = 1;
  f.table[kSlot].pending_animal = 3;
  // A launch counter above 1 marks an animal after the first. Such an animal is charged to the
  // team at its construction and sends no request 20, while request 1060 goes out as it does for
  // the first one.
  f.table[kSlot].launch_counter = 2;
  f.table[kSlot].launch_class = 4;
  ASSERT_TRUE(f.actors.construct_animal(kSlot).has_value());
  EXPECT_EQ(f.world.count("team ammo"), 1u);
  EXPECT_EQ(f.world.count("request 20"), 0u);
  EXPECT_EQ(f.world.count("request 1060"), 1u);
}

// Even a refusal at the root, the last call, leaves the row at its defaults. World calls made
// before the refusal are not taken back; the promise covers the actor's own row.
TEST(AnimalConstruction, RefusedServiceLeavesTheStateUnchanged) {
  for (const std::string refused : {"terrain", "request 1060", "request 20", "root"}) {
    Fixture f(sheep_profile());
    f.world.refuse = refused;
    auto result = f.actors.launch_animal_weapon(kSlot, 1, 50, 1);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "refused " + refused);
    EXPECT_EQ(f.state(), AnimalActorState{});
  }
}

// ---------------------------------------------------------------------------------------------
// The weapon command of a standing actor during a paced release.

TEST(AnimalNormalCommand, NotHandledWithoutAReadyPacedRelease) {
  Fixture f(herd_profile(3));
  f.table[kSlot].weapon = 1;
  // A weapon and a release marker alone don't make a paced release: no animal is pending and the
  // pacing is not ready. The answer false tells the caller that the command was not handled here.
  f.table[kSlot].release_marker = 1;
  const AnimalActorState before = f.state();
  EXPECT_EQ(f.actors.step_normal_animal_actor(kSlot).value(), false);
  EXPECT_EQ(f.state(), before);
  EXPECT_TRUE(f.world.calls.empty());
}

TEST(AnimalNormalCommand, ReadyPacedReleaseSendsTheNextAnimalAtOnce) {
  Fixture f(herd_profile(3));
  ASSERT_TRUE(f.actors.begin_release(kSlot, 1).has_value());
  ASSERT_TRUE(f.actors.animal_actor_step(kSlot).has_value());
  ASSERT_EQ(f.world.roots.size(), 1u);
  // Brings the countdown from 500 to 440. The command below does not wait for the remaining 22
  // steps.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());

  EXPECT_EQ(f.actors.step_normal_animal_actor(kSlot).value(), true);
  EXPECT_EQ(f.world.roots.size(), 2u);
  EXPECT_EQ(f.state().animal_lock, 3u);
  // The countdown starts over, so the third animal keeps its full distance from the one sent by
  // the command.
  EXPECT_EQ(f.state().release_countdown, 500);
  EXPECT_EQ(f.state().launch_counter, 2);
  EXPECT_EQ(f.state().launch_power, 16'384);
  EXPECT_EQ(f.state().launches_begun, 3);
  EXPECT_EQ(f.world.count("team ammo"), 1u);

  // The third and last animal comes from the pacing; then the pacing ends.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(f.actors.step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(f.world.roots.size(), 3u);
  EXPECT_EQ(f.state().pending_animal, 0u);
}

TEST(AnimalNormalCommand, GentleLaunchTypeAndVacantSlot) {
  AnimalProfile p = herd_profile(3);
  p.launch_type = 1;
  Fixture f(p);
  f.table[kSlot].weapon = 1;
  f.table[kSlot].pending_animal = 3;
  f.table[kSlot].quantity = 3;
  f.table[kSlot].pacing_state = kPacingReady;
  EXPECT_EQ(f.actors.step_normal_animal_actor(kSlot).value(), true);
  // Launch type 1 takes 5 % of 65536 = 3276.8, cut to 3276, in place of the paced 25 % that type 2
  // gets.
  EXPECT_EQ(f.state().launch_power, 3'276);

  f.world.slots[kSlot].reset();
  // Unlike animal_actor_step, which answers kIdle for a vacant slot, the command returns an error.
  auto vacant = f.actors.step_normal_animal_actor(kSlot);
  ASSERT_FALSE(vacant.has_value());
  EXPECT_NE(vacant.error().message().find("match actor slot"), std::string::npos);
}

TEST(AnimalCurrentActor, ReportsThePositionPowerAndPhase) {
  Fixture f(herd_profile(3));
  f.table[kSlot].weapon = 1;
  f.table[kSlot].launch_power = 1234;
  f.table[kSlot].phase = AnimalPhase::kHolding;
  const CurrentAnimalActor current = f.actors.current_animal_actor(kSlot);
  EXPECT_EQ(current, (CurrentAnimalActor{100 << 16, 50 << 16, 1, 1234, 4, AnimalPhase::kHolding, 4}));
}

// There is no error value to check here: the process ends, so a caller has to know that the slot
// is occupied before it asks.
TEST(AnimalCurrentActorDeathTest, VacantSlotIsABrokenInvariant) {
  Fixture f(herd_profile(3));
  f.world.slots[kSlot].reset();
  EXPECT_DEATH((void)f.actors.current_animal_actor(kSlot), "animal actor of an occupied slot");
}

}  // namespace
}  // namespace zk::animal_host
