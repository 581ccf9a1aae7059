/*
 * Steps the children a fire leaves behind: sparks and debris in the projectile table, and scene
 * children in a table of their own. A spawn puts a registration into the world's journal, the
 * helpers copy it into a lifecycle list, and construct_fire_children follows the keys of that list
 * to the records. Jitter is predicted by copying the setup generator before a step and drawing
 * from the copy in the order of the visits, so the order in which children are added matters. The
 * refusal tests compare tables, generators and journal length with copies taken just before the
 * step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fire_test_world.h"
#include "zk/engine/common_children.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/task_tree.h"

namespace zk::engine::common_children_test {
namespace {

using base::TextError;
using fire_test::FireWorld;
using fire_test::kWaterRow;
using fire_test::px;

// Both constants are 16.16 fixed point. 0xF333 / 65536 is about 0.95, so a spark keeps about 95%
// of its speed at each step; -9830 / 65536 is about -0.15 pixel, which points up because y grows
// downwards.
constexpr std::int32_t kSparkDamping = 0xF333;
constexpr std::int32_t kSparkLift = -9830;

// Advances the generator it is given, so the order of calls matters: in the movement tests the
// first result is the x jitter and the second the y jitter. The result lies in 0 to 0xFFFF, and
// those tests subtract 0x8000 to centre it on zero, about half a pixel either way.
std::int32_t low16(sim::EngineRandom& random) {
  return static_cast<std::int32_t>(random.draw() & 0xFFFFu);
}

// Multiplies in 64 bits because even 1.0 times 1.0, 0x10000 * 0x10000, does not fit in 32. The
// shift rounds towards minus infinity: product(-1, 0x8000) is -1, where a division by 65536 would
// give 0, so expected negative speeds depend on it.
std::int32_t product(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>((a * b) >> 16);
}

// The children the step works on, and the lifecycle list that retains them.
struct Children {
  // An untouched slot counts as retired, not as a live child: the "retired scene child" case below
  // names slot 7 without filling it and is refused.
  SceneChildTable scenes{};
  std::vector<TaskEvent> lifecycle;

  // Admits the whole list as it stands at the call; an entry pushed after the request was made is
  // not covered by its prefix.
  FireChildRequest request() { return request(lifecycle.size()); }
  // The request refers to this object's scene table through a span, so the results of a step show
  // up in children.scenes and the object has to outlive the request.
  FireChildRequest request(std::uint64_t prefix) {
    return FireChildRequest{fire_child::RetainedChildren{std::span(scenes), lifecycle, prefix}};
  }
};

// A spark made by the fire host, and the lifecycle entry of its registration.
std::size_t add_spark(FireWorld& w, Children& children, std::int32_t age_step, std::int32_t vx = 0x8000,
                      std::int32_t vy = -0x8000) {
  // Counting the events first proves that the spawn added exactly one, so back() below is this
  // spark's registration and not an older event. The checks are EXPECT because ASSERT returns
  // without a value, which does not compile in a function returning a size.
  const std::size_t events = w.journal.task_events.size();
  spawn_live_spark(w.c, SparkRequest{kFireSparkFirstWord, px(50), px(60), vx, vy, kSmokeSparkKind, age_step},
                   false);
  EXPECT_FALSE(w.c.deferred.has_value());
  EXPECT_EQ(w.journal.task_events.size(), events + 1);
  const TaskEvent registration = w.journal.task_events.back();
  // Only listed keys are visited by a step, so a spark whose registration is not copied here would
  // keep its age for ever.
  children.lifecycle.push_back(registration);
  return task_event_identity(registration).index();
}

std::size_t add_debris(FireWorld& w, Children& children, const DebrisRequest& debris) {
  const std::size_t events = w.journal.task_events.size();
  spawn_fire_debris(w.c, debris);
  EXPECT_FALSE(w.c.deferred.has_value());
  EXPECT_EQ(w.journal.task_events.size(), events + 1);
  const TaskEvent registration = w.journal.task_events.back();
  children.lifecycle.push_back(registration);
  return task_event_identity(registration).index();
}

// A debris at (x, y) moving (vx, vy) with the age and age step given.
DebrisRequest debris_at(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                        std::int32_t age_step, std::int32_t age = 0) {
  DebrisRequest d;
  d.x = x;
  d.y = y;
  d.vx = vx;
  d.vy = vy;
  // zero_a carries the starting age, whatever its name suggests: 0x5555 put in here has become
  // 0x5855 after three steps of 0x100.
  d.zero_a = age;
  d.long_timing = age_step;
  // Integer division: an age step of 0x100 gives a timing of 17.
  d.timing = age_step / 15;
  d.flags = kDebrisFlags;
  return d;
}

// Fills the slot and lists its key together, because a step compares the identity in the key with
// the one in the slot and refuses a mismatch. Whatever the slot held before is overwritten.
void add_scene_child(Children& children, std::size_t index, const SceneChild& child) {
  children.scenes[index] = child;
  children.lifecycle.push_back(
      scene_task_event(kSceneChildLifecycleTag, static_cast<std::uint16_t>(index), child.identity));
}

std::expected<bool, TextError> step(FireWorld& w, Children& children) {
  // The tests look only at whether an error came back, not at the bool inside the result.
  return construct_fire_children(w.c, children.request());
}

TEST(CommonChildren, ASparkWithAgeStepOneHalfLivesExactlyTwoSteps) {
  FireWorld w;
  Children children;
  const std::size_t index = add_spark(w, children, 0x8000);
  ASSERT_EQ(w.owner.live_sparks, 1u);
  // Read before the steps, because the release event checked at the end carries this order and the
  // record is vacant by then.
  const std::uint64_t order = w.table()[index].order;

  // The first step moves it and ages it to one half; the jitter comes from the first random word.
  sim::EngineRandom first = w.random().setup;
  const std::int32_t r1 = low16(first);
  const std::int32_t r2 = low16(first);
  const sim::EngineRandom effects = w.random().effects;
  ASSERT_TRUE(step(w, children).has_value());
  const FireSparkPart& spark = w.table()[index].fire_spark;
  EXPECT_EQ(spark.age, 0x8000);
  // The position moves by the speed the spark had before the step, half a pixel each way; lift,
  // jitter and damping change only the speed for the next step.
  EXPECT_EQ(spark.x, px(50) + 0x8000);
  EXPECT_EQ(spark.y, px(60) - 0x8000);
  EXPECT_EQ(spark.vx, product(kSparkDamping, std::int64_t{0x8000} + r1 - 0x8000));
  EXPECT_EQ(spark.vy, product(kSparkDamping, std::int64_t{-0x8000} + kSparkLift + r2 - 0x8000));
  // Equal generators prove that the spark took exactly two draws, and the next line that none came
  // from the effects generator.
  EXPECT_EQ(w.random().setup, first);
  EXPECT_EQ(w.random().effects, effects);

  // The second would reach 1.0: the spark dies, its task slot is released and its record freed.
  ASSERT_TRUE(step(w, children).has_value());
  EXPECT_TRUE(w.table()[index].vacant());
  EXPECT_EQ(w.owner.live_sparks, 0u);
  EXPECT_EQ(w.journal.task_events.back(),
            removed_body_event(PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order)));
}

TEST(CommonChildren, ABubbleRisesAndRetiresAtTheWaterLevel) {
  FireWorld w;
  // 0x2000 is an eighth of a pixel per step. With the weight 0x8000, one half, it adds 0x1000 of
  // upward speed, which is the 0x1000 subtracted in the expected vy below.
  w.c.gravity = 0x2000;
  Children children;
  SceneChild rising;
  rising.state = 0;
  rising.x = px(300);
  rising.y = px(650);
  rising.vx = 0x4000;
  rising.vy = -px(1);
  rising.weight = 0x8000;
  rising.animation_phase = 0xFFF0;
  rising.identity = 71;
  add_scene_child(children, 3, rising);
  // Starts at row 601 and moves up one pixel, so it lands exactly on the water row. Its retirement
  // shows that reaching the level is enough and that the row is compared after the move.
  SceneChild surfacing = rising;  // reaches row 600, the water level itself
  surfacing.y = px(kWaterRow + 1);
  surfacing.identity = 72;
  add_scene_child(children, 4, surfacing);
  SceneChild held = rising;  // state 2 keeps its animation phase
  held.state = kSceneChildHeld;
  held.identity = 73;
  add_scene_child(children, 5, held);
  SceneChild retiring = rising;  // state 1 retires wherever it is
  retiring.state = kSceneChildRetiring;
  retiring.identity = 74;
  add_scene_child(children, 6, retiring);

  // Slot 3 was listed first, so the first two draws of the step are its own; listing another child
  // before it would shift the expected speeds.
  sim::EngineRandom first = w.random().setup;
  const std::int32_t r1 = low16(first);
  const std::int32_t r2 = low16(first);
  const std::size_t events = w.journal.task_events.size();
  ASSERT_TRUE(step(w, children).has_value());

  const SceneChild& moved = children.scenes[3];
  EXPECT_EQ(moved.state, 0);
  EXPECT_EQ(moved.x, px(300) + 0x4000);
  EXPECT_EQ(moved.y, px(649));
  // 52428 / 65536 is about 0.8, the share of its speed a bubble keeps at each step.
  EXPECT_EQ(moved.vx, product(std::int64_t{0x4000} + r1 - 0x8000, 52428));
  // Gravity times the weight pulls it up: 0x2000 * 0.5.
  EXPECT_EQ(moved.vy, product(std::int64_t{-px(1)} + r2 - 0x1000 - 0x8000, 52428));
  // The phase is 16 bits wide and wraps: 65520 + 393 = 65913, which is stored as 377.
  EXPECT_EQ(moved.animation_phase, static_cast<std::uint16_t>(0xFFF0 + 393));
  EXPECT_EQ(children.scenes[5].state, kSceneChildHeld);
  EXPECT_EQ(children.scenes[5].animation_phase, 0xFFF0);

  EXPECT_EQ(children.scenes[4].state, kSceneChildRetired);
  EXPECT_EQ(children.scenes[6].state, kSceneChildRetired);
  // Only the two retirements are journaled, in the order of the lifecycle list: slot 4, then slot
  // 6.
  ASSERT_EQ(w.journal.task_events.size(), events + 2);
  EXPECT_EQ(w.journal.task_events[events], scene_task_event(kSceneChildLifecycleTag, 4, 72));
  EXPECT_EQ(w.journal.task_events[events + 1], scene_task_event(kSceneChildLifecycleTag, 6, 74));
  // Four children, two draws of the first random word each.
  EXPECT_EQ(w.random().setup.state, [&] {
    sim::EngineRandom r = sim::EngineRandom{first.state};
    r.draw_many(6);
    return r.state;
  }());
}

TEST(CommonChildren, FastDebrisAboveTheWaterSmokesOneSparkPerTwentyPixelsOfSpeed) {
  struct Case {
    std::int32_t vx;
    std::int32_t vy;
    std::vector<std::size_t> sparks_after;  // live sparks after each step
  };
  const Case cases[] = {
      {px(20), 0, {1, 2, 3}},
      {px(-12), px(8), {1, 2, 3}},  // |vx| + |vy|
      {px(10), 0, {0, 1, 1}},       // half a spark a step
      {px(1), 0, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    FireWorld w;
    Children children;
    // The small age step keeps the debris alive for all three steps. The smoke sparks are not put
    // on the lifecycle list, so they are not aged and the count of live sparks can only grow.
    const std::size_t index = add_debris(w, children, debris_at(px(200), px(100), k.vx, k.vy, 0x100, 0x5555));
    for (std::size_t s = 0; s < k.sparks_after.size(); ++s) {
      ASSERT_TRUE(step(w, children).has_value());
      EXPECT_EQ(w.sparks(), k.sparks_after[s]) << k.vx << " step " << s;
    }
    const CommonDebrisPart& debris = w.table()[index].common_debris;
    // Gravity and smoke leave the horizontal speed alone: 20 pixels a step over three steps takes
    // x from 200 to 260.
    EXPECT_EQ(debris.x, px(200) + 3 * k.vx);
    EXPECT_EQ(debris.age, 0x5555 + 3 * 0x100);
  }
}

TEST(CommonChildren, ASmokeSparkOfDebrisCarriesItsAgeAndTheFirstRandomWord) {
  FireWorld w;
  Children children;
  w.c.gravity = 0x3000;
  const std::size_t index =
      add_debris(w, children, debris_at(px(200), px(100), px(20), -0x3000, 0x100, 0x8000));
  sim::EngineRandom first = w.random().setup;
  // This single draw sets the smoke spark's age step, so the debris itself must draw nothing for
  // the final comparison of generators to hold.
  const std::int32_t r = low16(first);
  ASSERT_TRUE(step(w, children).has_value());
  // Gravity is added before the speed is measured: vy is 0 now and the speed exactly 20 pixels.
  EXPECT_EQ(w.table()[index].common_debris.vy, 0);
  // Twenty pixels make exactly one spark, so no fraction is carried over to the next step.
  EXPECT_EQ(w.table()[index].common_debris.smoke, 0);
  ASSERT_EQ(w.sparks(), 1u);
  const auto smoke = std::ranges::find_if(
      w.table(), [](const ProjectileRecord& rec) { return rec.fire_spark.present != 0; });
  EXPECT_EQ(smoke->fire_spark.first_word, kDebrisSmokeFirstWord);
  EXPECT_EQ(smoke->fire_spark.x, px(220));
  // The debris moved with its old vy of -0x3000 before gravity cancelled it, and the smoke starts
  // at the place it moved to.
  EXPECT_EQ(smoke->fire_spark.y, px(100) - 0x3000);
  EXPECT_EQ(smoke->fire_spark.vx, 0);
  EXPECT_EQ(smoke->fire_spark.vy, 0);
  // The age counted is the one after the step, 0x8100. Times three that is 99072, which shifted
  // down by 16 gives 1, so the kind falls from 641 to 640.
  EXPECT_EQ(smoke->fire_spark.kind, 641u - ((0x8100u * 3u) >> 16));  // 640
  // With r up to 65535 the integer division gives 0 to 655, so the age step lies between 1638 and
  // 2293.
  EXPECT_EQ(smoke->fire_spark.age_step, r / 100 + 1638);
  EXPECT_EQ(w.random().setup, first);
}

TEST(CommonChildren, DebrisThatReachesTheWaterBurstsInItsOwnNameAndDies) {
  FireWorld w;
  Children children;
  const std::size_t index =
      add_debris(w, children, debris_at(px(200), px(kWaterRow - 2), px(1), px(3), 0x100));
  const std::uint64_t order = w.table()[index].order;
  // The splash is raised under the debris's entity id, which the step gets by changing the
  // context's fire source for a while; the last check makes sure that change does not leak into
  // later spawns.
  const std::size_t effects = w.journal.entity_effects.size();
  ASSERT_TRUE(step(w, children).has_value());
  EXPECT_TRUE(w.table()[index].vacant());
  ASSERT_EQ(w.journal.entity_effects.size(), effects + 1);
  EXPECT_EQ(w.journal.entity_effects.back().entity, projectile_entity_id(index));
  EXPECT_EQ(w.journal.entity_effects.back().value, kDebrisSplashSprite);
  EXPECT_EQ(w.journal.task_events.back(),
            removed_body_event(PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order)));
  EXPECT_EQ(w.sparks(), 0u);
  // The fire source is the context's own again.
  EXPECT_EQ(w.c.source, FireSource::common());
}

TEST(CommonChildren, DebrisWhoseAgePasses0xFFFFDiesWithoutABurst) {
  // The ages straddle the limit. 0xFEFF + 0x100 is 0xFFFF and still lives, while 0xFF00 + 0x100 is
  // 0x10000 and dies. At row 100 the water is far away, so no splash may appear in any round.
  for (const std::int32_t age : {0xFE00, 0xFEFF, 0xFF00}) {
    FireWorld w;
    Children children;
    const std::size_t index = add_debris(w, children, debris_at(px(200), px(100), 0, 0, 0x100, age));
    const std::size_t effects = w.journal.entity_effects.size();
    ASSERT_TRUE(step(w, children).has_value());
    EXPECT_EQ(w.table()[index].vacant(), age + 0x100 > 0xFFFF) << age;
    EXPECT_EQ(w.journal.entity_effects.size(), effects);
  }
}

TEST(CommonChildren, AKeyRetainedTwiceIsVisitedOnceAndThePrefixBoundsTheVisits) {
  FireWorld w;
  Children children;
  const std::size_t first = add_spark(w, children, 0x1000);
  const std::size_t second = add_spark(w, children, 0x1000);
  // The list is now first, second, first. A second visit in the same step would leave the first
  // spark at 0x2000 instead of 0x1000.
  children.lifecycle.push_back(children.lifecycle.front());
  ASSERT_TRUE(step(w, children).has_value());
  EXPECT_EQ(w.table()[first].fire_spark.age, 0x1000);
  EXPECT_EQ(w.table()[second].fire_spark.age, 0x1000);

  // A prefix of one admits only the first entry, so the first spark ages on to 0x2000 and the
  // second stays behind.
  ASSERT_TRUE(construct_fire_children(w.c, children.request(1)).has_value());
  EXPECT_EQ(w.table()[first].fire_spark.age, 0x2000);
  EXPECT_EQ(w.table()[second].fire_spark.age, 0x1000);
}

TEST(CommonChildren, RefusedKeysLeaveEveryChildAsItWas) {
  struct Case {
    std::string name;
    std::function<void(FireWorld&, Children&, std::size_t)> spoil;
    std::string text;
  };
  const Case cases[] = {
      {"both parts", [](FireWorld& w, Children&, std::size_t i) { w.table()[i].common_debris.present = 1; },
       "The common child has conflicting spark and debris owners."},
      {"neither part", [](FireWorld& w, Children&, std::size_t i) { w.table()[i].fire_spark.present = 0; },
       "The address5 child has no recovered spark or debris principal."},
      {"reused record", [](FireWorld& w, Children&, std::size_t i) { w.table()[i].order += 1; },
       "The common child identity is absent or has a reused physical slot."},
      {"vacant record",
       [](FireWorld& w, Children&, std::size_t i) { w.table()[i] = vacant_projectile_record(); },
       "The common child identity is absent or has a reused physical slot."},
      {"record beyond the table",
       [](FireWorld&, Children& c, std::size_t) {
         c.lifecycle.push_back(constructed_body_event(
             kTaskConstructedBody, PhysicalIdentity::world_object(60'000, 1), std::nullopt));
       },
       "The common child identity is absent or has a reused physical slot."},
      {"scene index 96",
       [](FireWorld&, Children& c, std::size_t) { c.lifecycle.push_back(scene_task_event(5, 96, 9)); },
       "The address5 scene child identity is absent or reused."},
      {"retired scene child",
       [](FireWorld&, Children& c, std::size_t) { c.lifecycle.push_back(scene_task_event(5, 7, 9)); },
       "The address5 scene child identity is absent or reused."},
      {"reused scene child",
       [](FireWorld&, Children& c, std::size_t) {
         c.scenes[7].state = 0;
         c.scenes[7].identity = 10;
         c.lifecycle.push_back(scene_task_event(5, 7, 9));
       },
       "The address5 scene child identity is absent or reused."},
      {"attached scene task",
       [](FireWorld&, Children& c, std::size_t) {
         c.lifecycle.push_back(scene_task_event(kTaskSceneAttached, 7, 9));
       },
       "The address5 child has no admitted common projectile identity."},
      {"actor identity",
       [](FireWorld&, Children& c, std::size_t) {
         c.lifecycle.push_back(
             constructed_body_event(kTaskConstructedBody, PhysicalIdentity::actor(3), std::nullopt));
       },
       "The address5 child has no admitted common projectile identity."},
  };
  for (const Case& k : cases) {
    FireWorld w;
    Children children;
    SceneChild bubble;
    bubble.state = 0;
    bubble.y = px(650);
    bubble.identity = 5;
    add_scene_child(children, 2, bubble);
    const std::size_t index = add_spark(w, children, 0x1000);
    const std::size_t other = add_spark(w, children, 0x1000);
    k.spoil(w, children, other);
    // Copied after the spoiling, so that the comparison shows what the step did and not what the
    // case arranged.
    const ProjectileTable table = w.table();
    const SceneChildTable scenes = children.scenes;
    const sim::EngineRandomSet random = w.random();
    const std::size_t events = w.journal.task_events.size();

    const std::expected<bool, TextError> stepped = step(w, children);
    ASSERT_FALSE(stepped.has_value()) << k.name;
    EXPECT_EQ(stepped.error().message(), k.text) << k.name;
    EXPECT_EQ(w.table(), table) << k.name;
    EXPECT_EQ(w.table()[index].fire_spark.age, 0) << k.name;
    EXPECT_EQ(children.scenes, scenes) << k.name;
    EXPECT_EQ(w.random(), random) << k.name;
    EXPECT_EQ(w.journal.task_events.size(), events) << k.name;
  }
}

TEST(CommonChildren, TheLifecycleListAndItsPrefixAreBounded) {
  FireWorld w;
  Children children;
  add_spark(w, children, 0x1000);
  // The list holds one entry, so a prefix of two reaches past its end.
  const std::expected<bool, TextError> beyond = construct_fire_children(w.c, children.request(2));
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().message(), "The common child visits exceed their admitted lifecycle prefix.");

  children.lifecycle.resize(kCommonChildLifecycleLimit + 1, children.lifecycle.front());
  // The prefix of one is within the list, so this refusal comes from the length of the whole list:
  // the bound covers entries beyond the prefix too.
  const std::expected<bool, TextError> long_list = construct_fire_children(w.c, children.request(1));
  ASSERT_FALSE(long_list.has_value());
  EXPECT_EQ(long_list.error().message(), "The common child lifecycle prefix exceeds its journal bound.");

  // At the bound itself the list is admitted (the repeated key is visited once).
  children.lifecycle.resize(kCommonChildLifecycleLimit);
  ASSERT_TRUE(step(w, children).has_value());
}

TEST(CommonChildren, ADyingSparkWithoutALiveSparkCountedIsInconsistent) {
  FireWorld w;
  Children children;
  // An age step of 0x10000 takes the spark from 0 to 1.0, so it dies in its first step, when the
  // live count has to be lowered but is already zero.
  add_spark(w, children, 0x10000);
  w.owner.live_sparks = 0;
  const std::expected<bool, TextError> stepped = step(w, children);
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error().message(), "The live spark count is inconsistent.");
}

TEST(CommonChildren, ARetiredBubbleThatDoesNotFitTheJournalFailsTheStep) {
  FireWorld w;
  Children children;
  SceneChild bubble;
  bubble.state = kSceneChildRetiring;
  bubble.identity = 5;
  add_scene_child(children, 0, bubble);
  // Set after the child is listed; from here the journal refuses the retirement event with the
  // same text as an exhausted budget.
  w.journal.poisoned = true;
  const std::expected<bool, TextError> stepped = step(w, children);
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error().message(), "The match task event budget is exhausted.");
  // The table is written back only after every visit succeeded.
  EXPECT_EQ(children.scenes[0].state, kSceneChildRetiring);
}

}  // namespace
}  // namespace zk::engine::common_children_test
