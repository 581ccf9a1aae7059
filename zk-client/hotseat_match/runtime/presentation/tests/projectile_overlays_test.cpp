/*
 * Drives the functions that queue world packets for a projectile in flight: an arrow with a
 * distance text when it has left the view, and a countdown on its fuse. The tests that go through
 * a packet source use a fixture, whose engine double holds one task that the source must match by
 * slot and identity. The remaining tests call the inner functions directly with plain values.
 * Expected packets are compared whole, including the order key that is built from the task's rank.
 * A case with nothing to show succeeds and leaves the queue empty, while a broken link between
 * source, task, rank or team is an error.
 */
#include "zk/presentation/projectile_overlays.h"

#include <gtest/gtest.h>

#include <vector>

#include "packet_engine_double.h"

namespace zk::presentation {
namespace {

using test::px;

// With these bounds the view runs from x = 100 to x = 1820, equally far in from both sides of a
// 1920 pixel world, and starts at y = 50.
constexpr PacketViewBounds kBounds{px(100), px(50)};
constexpr std::uint32_t kTask = 2;
constexpr std::uint64_t kIdentity = 0x1234'5678'9ABC;
constexpr WorldPacketSource kReference{WorldPacketSource::kCommonEntity, kTask, kIdentity};

// The engine must be declared before the task: the reference is bound during construction to the
// task stored inside the engine. Resizing the task list or emptying the slot would leave it
// dangling.
struct Fixture {
  test::PacketEngineDouble engine;
  ProjectileOverlay& task;
  WorldQueue queue;

  Fixture() : task(make_task()) {}
  ProjectileOverlay& make_task() {
    engine.bounds = kBounds;
    // Slots 0 to 3 exist and only one is filled, so slot 4 is the first one past the end.
    engine.tasks.resize(4);
    engine.tasks[kTask] = ProjectileOverlay{.identity = kIdentity,
                                            .position = {px(500), px(300)},
                                            .velocity = {px(1), 0},
                                            .owning_team = 3,
                                            .plain_flight = true};
    // The rank shows up in the order keys: the arrow and its distance use four times the rank, 28,
    // and the fuse text uses twice the rank, 14.
    engine.task_ranks[kTask] = 7;
    // Looked up by weapon index: 1 is kind 5 and 2 is kind 34.
    engine.kinds = {0, 5, 34};
    return *engine.tasks[kTask];
  }
};

TEST(QueueProjectileIndicator, LeftEdgeIsExact) {
  Fixture f;
  // A body exactly on the edge still counts as in view, and one pixel further left does not.
  f.task.position = {px(100), px(300)};
  ASSERT_TRUE(queue_projectile_indicator(f.queue, f.engine, kReference));
  EXPECT_TRUE(f.queue.empty());

  f.task.position = {px(99), px(300)};
  ASSERT_TRUE(queue_projectile_indicator(f.queue, f.engine, kReference));
  // The arrow is pinned 48 pixels inside the left edge, at 100 + 48 = 148, and keeps the body's
  // height. Its sprite is 615 plus the team: 618 for team 3 here, 621 for team 6 further down.
  ASSERT_EQ(f.queue.size(), 2u);
  // Moving right: direction angle 16384.
  EXPECT_EQ(f.queue[0], (WorldPacket{kReference, EffectSpritePacket{618, 0x8000 - 16384, {px(148), px(300)}},
                                     28 + 0x50001}));
  // 49 pixels read 4, placed 32 pixels back along the velocity.
  EXPECT_EQ(f.queue[1], (WorldPacket{kReference, FontTextPacket{15, {px(116), px(300)}, "4"}, 28 + 0xB0000}));
}

TEST(QueueProjectileIndicator, OnlyPlainVisibleFlightOutsideTheViewCounts) {
  // Leaving by the left, right or top counts, but falling below the bottom does not. On the right
  // the first fixed-point unit past 1820 pixels is already outside.
  struct Case {
    WorldPoint position;
    bool plain;
    bool hidden;
    std::size_t packets;
  };
  const Case cases[] = {
      {{px(500), px(300)}, true, false, 0},       // in view
      {{px(500), px(9000)}, true, false, 0},      // below the bottom
      {{px(1820), px(300)}, true, false, 0},      // on the right edge
      {{px(1820) + 1, px(300)}, true, false, 2},  // beyond it
      {{px(500), px(49)}, true, false, 2},        // above the top
      {{px(500), px(49)}, false, false, 0},       // not in plain flight
      {{px(500), px(49)}, true, true, 0},         // hidden
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that packets of an earlier case are not counted again.
    Fixture f;
    f.task.position = c.position;
    f.task.plain_flight = c.plain;
    f.task.hidden = c.hidden;
    ASSERT_TRUE(queue_projectile_indicator(f.queue, f.engine, kReference));
    EXPECT_EQ(f.queue.size(), c.packets) << c.position.x << "," << c.position.y;
  }
}

TEST(QueueProjectileIndicator, OtherReferencesGiveNothing) {
  Fixture f;
  // This point is outside the view on two sides, so a packet would appear if the kind of the
  // source were ignored.
  f.task.position = {px(0), px(0)};
  for (const std::uint8_t kind :
       {WorldPacketSource::kActor, WorldPacketSource::kGrave, WorldPacketSource::kNone}) {
    ASSERT_TRUE(queue_projectile_indicator(f.queue, f.engine, WorldPacketSource{kind, kTask, kIdentity}));
  }
  EXPECT_TRUE(f.queue.empty());
}

TEST(QueueProjectileIndicator, BrokenLinksFail) {
  const auto failure = [](auto&& setup, WorldPacketSource reference = kReference) {
    Fixture f;
    f.task.position = {px(0), px(300)};
    // The position is written before the setup runs, because one setup empties the slot that the
    // task reference points into.
    setup(f);
    auto result = queue_projectile_indicator(f.queue, f.engine, reference);
    // A failure must not leave half an indicator behind, so the checks come before the first
    // packet is queued.
    EXPECT_TRUE(f.queue.empty());
    // Success becomes an empty string, which equals none of the expected messages.
    return result ? std::string() : result.error().message();
  };
  const std::string stale = "The projectile indicator has a stale task identity.";
  // A wrong identity, a slot past the end and an empty slot are all reported as the same stale
  // task.
  EXPECT_EQ(failure([](Fixture&) {}, WorldPacketSource{1, kTask, kIdentity + 1}), stale);
  EXPECT_EQ(failure([](Fixture&) {}, WorldPacketSource{1, 4, kIdentity}), stale);
  EXPECT_EQ(failure([](Fixture& f) { f.engine.tasks[kTask].reset(); }), stale);
  EXPECT_EQ(failure([](Fixture& f) { f.engine.task_ranks.clear(); }),
            "The projectile indicator has no physical registry rank.");
  // The task belongs to team 3, which does not exist when there are only two.
  EXPECT_EQ(failure([](Fixture& f) { f.engine.teams = 2; }),
            "The projectile indicator has an invalid owning team.");
  // The arrow is turned along the velocity, and a zero velocity has no direction.
  EXPECT_EQ(failure([](Fixture& f) { f.task.velocity = {}; }),
            "Original stationary owned-projectile off-world arrow is undefined.");
}

TEST(QueueOffworldArrow, WithoutAnOwnerOnlyTheDistanceIsShown) {
  WorldQueue queue;
  // Owner 0 means no arrow sprite, so a zero velocity is no error here. The rank is 1, which makes
  // the order key 4.
  ASSERT_TRUE(queue_offworld_arrow(queue, {px(500), px(300)}, {}, 0, 1, kBounds, kReference));
  ASSERT_EQ(queue.size(), 1u);
  // A stationary body keeps its text on the arrow point; the body is in view, so the gap is 0.
  EXPECT_EQ(queue[0], (WorldPacket{kReference, FontTextPacket{15, {px(500), px(300)}, "0"}, 4 + 0xB0000}));
}

TEST(QueueOffworldArrow, DistanceReadsTenthsOfWholePixels) {
  struct Case {
    // The gap is cut to whole pixels and then divided by ten, dropping the rest. The extra 0x100
    // puts the body slightly more than 9 pixels away, which must still read 0; rounding up to 10
    // would show 1.
    std::int32_t gap;
    const char* text;
  };
  for (const Case c : {Case{255, "25"}, Case{9, "0"}, Case{10, "1"}}) {
    WorldQueue queue;
    // The arrow sits at y = top + 48 = 98; the body lies straight above it, a fraction included.
    ASSERT_TRUE(
        queue_offworld_arrow(queue, {px(500), px(98 - c.gap) - 0x100}, {0, -px(1)}, 0, 0, kBounds, {}));
    // Without an owner the text is the only packet, hence index 0.
    EXPECT_EQ(std::get<FontTextPacket>(queue.at(0).payload).text, c.text) << c.gap;
  }
}

TEST(QueueOffworldArrow, ArrowIsPinnedFortyEightPixelsInsideEveryEdge) {
  WorldQueue queue;
  // Far out to the upper right, both coordinates are clamped independently: x to 1772 and y to 50
  // + 48 = 98.
  ASSERT_TRUE(queue_offworld_arrow(queue, {px(5000), px(-400)}, {px(1), -px(1)}, 6, 0, kBounds, {}));
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(std::get<EffectSpritePacket>(queue[0].payload).sprite, 621u);
  EXPECT_EQ(std::get<EffectSpritePacket>(queue[0].payload).point, (WorldPoint{px(1920 - 100 - 48), px(98)}));
}

TEST(FuseText, ShowsRoundedUpSecondsBelowTheLimit) {
  // Seconds are rounded up, so 2400 ms reads 3 and even 1 ms reads 1.
  struct Case {
    std::int32_t remaining;
    std::int32_t limit;
    bool hidden;
    std::optional<FuseText> text;
  };
  // The remaining time must be above zero and strictly below the limit, so 3000 of 3000 shows
  // nothing. The font is 9 below 3000 ms and 15 from there on, whatever the limit, and a limit of
  // 0 turns the text off.
  const Case cases[] = {
      {2400, 5000, false, FuseText{9, "3"}},  {4000, 5000, false, FuseText{15, "4"}},
      {5000, 5000, false, std::nullopt},      {1, 5000, false, FuseText{9, "1"}},
      {0, 5000, false, std::nullopt},         {2400, 5000, true, std::nullopt},
      {3000, 3000, false, std::nullopt},      {2999, 3000, false, FuseText{9, "3"}},
      {3000, 5000, false, FuseText{15, "3"}}, {100, 0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fuse_text(c.remaining, c.limit, c.hidden), c.text) << c.remaining << "/" << c.limit;
  }
}

TEST(FuseWarningLimit, OwnLimitThenFlagsThenWeaponKind) {
  const std::vector<std::uint8_t> kinds{5, 6, 7, 8, 17, 38, 33, 34, 1, 0};
  // Kinds 33 and 34 warn from 3000 ms, the six kinds before them from 5000 ms, and the last two
  // not at all.
  const std::int32_t expected[] = {5000, 5000, 5000, 5000, 5000, 5000, 3000, 3000, 0, 0};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(fuse_warning_limit(kinds, ProjectileOverlay{.weapon_index = i}), expected[i]) << i;
  }
  // An index past the end of the list gives no limit instead of an error.
  EXPECT_EQ(fuse_warning_limit(kinds, ProjectileOverlay{.weapon_index = kinds.size()}), 0);
  // The task's own limit wins even though the flag alone, as the next line shows, would turn the
  // warning off.
  EXPECT_EQ(
      fuse_warning_limit(kinds, ProjectileOverlay{.own_warning_limit_ms = 1234, .pending_sub_effect = true}),
      1234);
  EXPECT_EQ(fuse_warning_limit(kinds, ProjectileOverlay{.pending_sub_effect = true}), 0);
  EXPECT_EQ(fuse_warning_limit(kinds, ProjectileOverlay{.override_flag = true}), 0);
}

TEST(QueueFuseText, ShortWeaponWarnsFromThreeSeconds) {
  Fixture f;
  f.task.weapon_index = 2;  // kind 34
  f.task.remaining_fuse_ms = 3000;
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, kReference));
  EXPECT_TRUE(f.queue.empty());
  // One millisecond below the limit the text appears, 8 pixels left of and above the body at (500,
  // 300).
  f.task.remaining_fuse_ms = 2999;
  f.task.hidden = false;
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, kReference));
  ASSERT_EQ(f.queue.size(), 1u);
  EXPECT_EQ(f.queue[0],
            (WorldPacket{kReference, AnchoredFontTextPacket{9, {px(492), px(292)}, "3"}, 14 + 0x50000}));
}

TEST(QueueFuseText, NeedsALivePlainFlightTaskAndARankForAText) {
  Fixture f;
  f.task.weapon_index = 1;  // kind 5
  // 4000 is below the 5000 limit of kind 5, so only the flags set next keep the text away.
  f.task.remaining_fuse_ms = 4000;
  f.task.hidden = true;
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, kReference));
  EXPECT_TRUE(f.queue.empty());
  f.task.hidden = false;
  f.task.plain_flight = false;
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, kReference));
  EXPECT_TRUE(f.queue.empty());
  // An actor source is skipped before its identity is compared, so the 0 here is not reported as
  // stale.
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, WorldPacketSource{WorldPacketSource::kActor, kTask, 0}));

  f.task.plain_flight = true;
  f.engine.task_ranks.clear();
  EXPECT_EQ(queue_fuse_text(f.queue, f.engine, kReference).error().message(),
            "The fuse text has no physical registry rank.");
  // The rank is missing here too, yet the identity is what gets reported: the task is resolved
  // first.
  EXPECT_EQ(queue_fuse_text(f.queue, f.engine, WorldPacketSource{1, kTask, 9}).error().message(),
            "The fuse text has a stale task identity.");
  f.task.remaining_fuse_ms = 0;  // no text: the missing rank is never looked at
  ASSERT_TRUE(queue_fuse_text(f.queue, f.engine, kReference));
  EXPECT_TRUE(f.queue.empty());
}

}  // namespace
}  // namespace zk::presentation
