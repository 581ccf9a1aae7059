/*
 * Checks how the state of one actor is turned into a queue of draw packets, each with a payload
 * and a key. Two small tests fix the size and the rounding of single packets; the others place an
 * actor in an engine double, change its overlay, run the queueing and compare what was appended.
 * The actor and the queue live in a fixture and are shared by successive runs, so a test that runs
 * twice has to clear the queue or count on what is already there. Errors are compared by their
 * exact sentence, and several tests also check that a failed run leaves the queue as it was.
 */
#include "zk/presentation/world_packets.h"

#include <gtest/gtest.h>

#include <vector>

#include "packet_engine_double.h"

namespace zk::presentation {
namespace {

using test::px;

constexpr std::size_t kSlot = 5;
// The left margin is 100 and the top is 50. The right edge is not stored here; the tests below
// expect it at 1820.
constexpr PacketViewBounds kPacketBounds{px(100), px(50)};
constexpr WorldPoint kInView{px(500), px(300)};

// The actor is a reference into the engine double, so a test changes the engine's state through
// it. The engine has to stay declared before it, because members are built in that order and
// place_actor() needs a finished engine.
struct PacketFixture {
  test::PacketEngineDouble engine;
  ActorOverlay& actor;
  WorldQueue queue;

  explicit PacketFixture(WorldPoint position = kInView) : actor(engine.place_actor(kSlot, position)) {
    engine.bounds = kPacketBounds;
  }
  // Appends to the fixture's queue and does not clear it first.
  std::expected<void, base::TextError> run(const ControlPreview* preview = nullptr, std::uint32_t clock = 0,
                                           std::uint8_t mode = 0) {
    return queue_actor_packets(queue, engine, preview, kSlot, clock, mode);
  }
  // The pointers lead into the queue and must not be used after it has been cleared or run again.
  std::vector<const WorldPacket*> of_kind(WorldPacketKind kind) const {
    std::vector<const WorldPacket*> found;
    for (const auto& packet : queue) {
      if (packet.kind() == kind) found.push_back(&packet);
    }
    return found;
  }
  std::vector<const EffectSpritePacket*> sprites(std::uint32_t sprite) const {
    std::vector<const EffectSpritePacket*> found;
    for (const auto* packet : of_kind(WorldPacketKind::EffectSprite)) {
      const auto& effect = std::get<EffectSpritePacket>(packet->payload);
      // Only the low 16 bits are compared, so flags above them, such as the mirror bit, do not
      // hide a match.
      if ((effect.sprite & 0xFFFF) == sprite) found.push_back(&effect);
    }
    return found;
  }
};

TEST(WorldPacketSize, FollowsTheKindAndTheHeapPayload) {
  const std::vector<std::pair<WorldPacketPayload, std::uint64_t>> cases = {
      {HudCuePacket{}, 40},
      {PreActionBannerPacket{}, 40},
      {ReplayBorderPacket{}, 24},
      {BackdropLayerPacket{.variant = 0, .stored_size = 99}, 36},
      {BackdropLayerPacket{.variant = 3, .stored_size = 99}, 99},
      {WorldEntityPacket{}, 36},
      {PointListPacket{}, 32},
      {PointListPacket{std::vector<WorldPoint>(258)}, 12 * 258 + 32},
      {EffectSpritePacket{}, 36},
      {GirderPreviewPacket{}, 52},
      {HealthNoticePacket{}, 52},
      {TumbetLabelPacket{}, 52},
      {MovingTextPacket{}, 52},
      {FontTextPacket{}, 52},
      {AnchoredFontTextPacket{}, 52},
  };
  // A point list costs 12 bytes a point on top of 32, so 258 points give 3128. A backdrop uses its
  // stored size for variant 3 but not for variant 0, where 99 is ignored and 36 is returned.
  for (const auto& [payload, size] : cases) {
    const WorldPacket packet{{}, payload, 0};
    EXPECT_EQ(world_packet_size(packet), size) << static_cast<int>(packet.kind());
  }
}

TEST(WorldPacketSnap, ClearsTheFractionOfWholePixelKindsOnly) {
  // The y of -2.25 has to become -3 and not -2: the fraction is floored, not cut toward zero. A
  // positive value alone would not show the difference.
  const WorldPoint fractional{px(3) + 0x8000, -px(2) - 0x4000};
  const WorldPoint floored{px(3), -px(3)};
  WorldPacket label{{}, TumbetLabelPacket{.point = fractional}, 0};
  WorldPacket girder{{}, GirderPreviewPacket{.point = fractional}, 0};
  WorldPacket anchored{{}, AnchoredFontTextPacket{.point = fractional}, 0};
  WorldPacket sprite{{}, EffectSpritePacket{.point = fractional}, 0};
  for (auto* packet : {&label, &girder, &anchored, &sprite}) snap_world_packet_point(*packet);
  EXPECT_EQ(std::get<TumbetLabelPacket>(label.payload).point, floored);
  EXPECT_EQ(std::get<GirderPreviewPacket>(girder.payload).point, floored);
  EXPECT_EQ(std::get<AnchoredFontTextPacket>(anchored.payload).point, floored);
  EXPECT_EQ(std::get<EffectSpritePacket>(sprite.payload).point, fractional);
}

TEST(QueueActorPackets, RefusesAStaleSlotOrAMissingRank) {
  PacketFixture f;
  // A packet put in beforehand. It must be the only one left after the three refusals.
  f.queue.push_back(WorldPacket{});
  EXPECT_EQ(queue_actor_packets(f.queue, f.engine, nullptr, 6, 0, 0).error().message(),
            "The admitted actor identity is no longer live.");
  EXPECT_EQ(queue_actor_packets(f.queue, f.engine, nullptr, 48, 0, 0).error().message(),
            "The admitted actor identity is no longer live.");
  f.engine.actor_ranks[kSlot].reset();
  EXPECT_EQ(f.run().error().message(), "The actor overlay has no common rank.");
  EXPECT_EQ(f.queue.size(), 1u);
}

TEST(QueueActorPackets, AnInViewActorGetsItsTwoLabelLines) {
  PacketFixture f;
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.queue.size(), 2u);
  EXPECT_EQ(f.queue[0],
            (WorldPacket{{}, TumbetLabelPacket{10, 0, kSlot, {px(500), px(300 - 42)}}, 12 + 0xB0101}));
  EXPECT_EQ(f.queue[1],
            (WorldPacket{{}, TumbetLabelPacket{10, 1, kSlot, {px(500), px(300 - 25)}}, 12 + 0xB0100}));
}

TEST(QueueActorPackets, HealthNoticeRisesWithItsProgress) {
  struct Case {
    std::int32_t progress;
    std::int32_t y;
  };
  // The notice starts 42 pixels above the actor and climbs 55 more during the first half of the
  // progress. At 0x4000 it has done half of that, 27.5 pixels; from 0x8000 on it stays 97 pixels
  // above.
  for (const Case c : {Case{0, px(300 - 42)}, Case{0x4000, px(300 - 42) - 55 * 0x8000},
                       Case{0x8000, px(300 - 97)}, Case{0x10000, px(300 - 97)}}) {
    PacketFixture f;
    f.actor.notice_amount = 12;
    f.actor.notice_progress = c.progress;
    ASSERT_TRUE(f.run());
    const auto notices = f.of_kind(WorldPacketKind::HealthNotice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->key, 12 + 0xB0103);
    EXPECT_EQ(std::get<HealthNoticePacket>(notices[0]->payload), (HealthNoticePacket{kSlot, {px(500), c.y}}));
  }
  PacketFixture quiet;
  // Progress without an amount draws no notice.
  quiet.actor.notice_progress = 0x8000;
  ASSERT_TRUE(quiet.run());
  EXPECT_TRUE(quiet.of_kind(WorldPacketKind::HealthNotice).empty());
}

TEST(QueueActorPackets, DirectionLineRunsAlongItsAngleToItsEndSprite) {
  PacketFixture f;
  f.actor.direction_line = DirectionLine{30, 0x4000};  // a quarter turn: sine 1, cosine 0
  ASSERT_TRUE(f.run());
  const auto lines = f.of_kind(WorldPacketKind::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->key, 0xC0000);
  const std::vector<WorldPoint> expected{kInView, {px(530), px(300)}};
  EXPECT_EQ(std::get<PointListPacket>(lines[0]->payload).points, expected);
  const auto end = f.sprites(kDirectionLineEndSprite);
  ASSERT_EQ(end.size(), 1u);
  // The end sprite sits on the line's last point, and its phase is 0x8000 minus the line's angle.
  EXPECT_EQ(*end[0], (EffectSpritePacket{475, 0x8000 - 0x4000, {px(530), px(300)}}));
}

TEST(QueueActorPackets, SkipOverlayKeepsOnlyTheNoticeAndTheDirectionLine) {
  PacketFixture f({px(10), px(300)});  // off-world, stationary: would fail without the flag
  f.actor.skip_overlay = true;
  f.actor.notice_amount = 1;
  f.actor.direction_line = DirectionLine{10, 0};
  f.actor.label_scale.marker = kWorldPixel;
  // A rope without usable segments is another state that would fail if the flag did not skip it.
  f.actor.rope = ActorRope{.attached = true};
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.queue.size(), 3u);
  EXPECT_EQ(f.queue[0].kind(), WorldPacketKind::HealthNotice);
  EXPECT_EQ(f.queue[1].kind(), WorldPacketKind::Polyline);
  EXPECT_EQ(f.queue[2].kind(), WorldPacketKind::EffectSprite);
}

TEST(QueueActorPackets, OffWorldTestHasNoBottomAndATolerance) {
  struct Case {
    WorldPoint position;
    bool arrow;
  };
  const Case cases[] = {
      {{px(100 - 10), px(300)}, false},       // 10 pixels left of the margin
      {{px(100 - 16), px(300)}, false},       // at the tolerance
      {{px(100 - 17), px(300)}, true},        // beyond it
      {{px(1936 - 100), px(300)}, false},     // the right edge with its tolerance
      {{px(1936 - 100) + 1, px(300)}, true},  // just beyond
      {{px(500), px(50 - 16)}, false},        // the top with its tolerance
      {{px(500), px(50 - 17)}, true},         // above it
      {{px(500), px(5000)}, false},           // far below the bottom
  };
  for (const Case& c : cases) {
    PacketFixture f(c.position);
    // The velocity must not be zero, because a stationary actor outside the bounds is an error and
    // gets no arrow.
    f.actor.velocity = {0, -px(1)};
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.sprites(615 + 2).size(), c.arrow ? 1u : 0u) << c.position.x << "," << c.position.y;
  }
}

TEST(QueueActorPackets, OffWorldArrowIsPinnedInsideTheViewWithItsDistance) {
  PacketFixture f({px(100 - 17), px(300)});
  f.actor.velocity = {-px(2), 0};  // moving left: direction angle -16384
  ASSERT_TRUE(f.run());
  const auto arrows = f.sprites(617);
  ASSERT_EQ(arrows.size(), 1u);
  // The arrow is held 48 pixels inside the left margin, at 100 + 48 = 148. The actor is at 83,
  // which makes the gap 65 pixels.
  EXPECT_EQ(*arrows[0], (EffectSpritePacket{617, 0x8000 + 16384, {px(148), px(300)}}));
  const auto texts = f.of_kind(WorldPacketKind::FontText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->key, 12 + 0xB0000);
  // 65 pixels away reads 6; 32 pixels back along the velocity is to the right of the arrow.
  EXPECT_EQ(std::get<FontTextPacket>(texts[0]->payload), (FontTextPacket{15, {px(180), px(300)}, "6"}));
  const auto arrow_packet = f.of_kind(WorldPacketKind::EffectSprite);
  EXPECT_EQ(arrow_packet[0]->key, 12 + 0xB0001);
}

TEST(QueueActorPackets, DistanceTextReadsTenthsOfTheGap) {
  struct Case {
    std::int32_t gap;
    const char* text;
  };
  // An off-world tumbet lies more than 64 pixels from its arrow; the short gaps are the projectile
  // arrow's.
  for (const Case c : {Case{255, "25"}, Case{100, "10"}, Case{69, "6"}}) {
    // Above the top: the arrow sits at y = top + 48, straight below the actor.
    PacketFixture f({px(500), px(50 + 48 - c.gap)});
    f.actor.velocity = {0, px(1)};
    ASSERT_TRUE(f.run());
    const auto texts = f.of_kind(WorldPacketKind::FontText);
    ASSERT_EQ(texts.size(), 1u) << c.gap;
    EXPECT_EQ(std::get<FontTextPacket>(texts[0]->payload).text, c.text);
    EXPECT_EQ(std::get<FontTextPacket>(texts[0]->payload).point, (WorldPoint{px(500), px(98 - 32)}));
  }
}

TEST(QueueActorPackets, StationaryOffWorldActorFailsWithItsPositionAndBounds) {
  PacketFixture f({px(10), px(300)});
  f.actor.notice_amount = 1;
  f.queue.push_back(WorldPacket{});
  EXPECT_EQ(
      f.run().error().message(),
      "Original stationary off-world arrow is undefined (actor5, position=GroundPosition { x: 655360, y: "
      "19660800 }, map bounds=[6553600, 119275520, 3276800], velocity=0).");
  // The numbers in the sentence are fixed point: 655360 is 10 pixels, and the bounds are 100, 1820
  // and 50.
  EXPECT_EQ(f.queue.size(), 1u);  // the notice pushed before the failure is taken back
}

TEST(QueueActorPackets, LabelModesAndTheSuppressedSecondLine) {
  struct Case {
    std::uint8_t mode;
    bool suppressed;
    bool hidden_team;
    std::vector<std::pair<std::uint8_t, std::int32_t>> lines;  // (line, y)
  };
  const Case cases[] = {
      {0, false, false, {{0, px(258)}, {1, px(275)}}},
      {1, false, false, {{1, px(275)}}},
      {2, false, false, {}},
      {0, true, false, {{0, px(275)}}},
      {1, true, false, {}},
      {0, false, true, {{1, px(275)}}},
  };
  for (const Case& c : cases) {
    PacketFixture f;
    f.actor.second_line_suppressed = c.suppressed;
    f.engine.hidden_labels[2] = c.hidden_team;
    ASSERT_TRUE(f.run(nullptr, 0, c.mode));
    std::vector<std::pair<std::uint8_t, std::int32_t>> lines;
    for (const auto* packet : f.of_kind(WorldPacketKind::TumbetLabel)) {
      const auto& label = std::get<TumbetLabelPacket>(packet->payload);
      lines.emplace_back(label.line, label.point.y);
    }
    EXPECT_EQ(lines, c.lines) << int{c.mode} << c.suppressed << c.hidden_team;
  }
}

TEST(QueueActorPackets, LabelScaleMovesTheLabelsTowardTheSkyAndZeroHidesThem) {
  PacketFixture f;
  f.actor.label_scale.label = kWorldPixel / 2;
  ASSERT_TRUE(f.run());
  // w = (300 + 384) / 2 - 384 = -42.
  EXPECT_EQ(std::get<TumbetLabelPacket>(f.queue.at(0).payload).point.y, px(-42 - 42));
  PacketFixture hidden;
  hidden.actor.label_scale.label = 0;
  hidden.actor.health_context = false;  // not consulted without labels
  ASSERT_TRUE(hidden.run());
  EXPECT_TRUE(hidden.queue.empty());
}

TEST(QueueActorPackets, LabelsFlashWhiteOnOddHalfSecondsUnlessSuppressed) {
  struct Case {
    std::uint32_t clock;
    bool suppressed;
    std::uint8_t colour;
  };
  // The clock is divided by 25 and an odd result flashes: 25 and 49 give 1 and colour 15, while 24
  // gives 0 and 50 gives 2, which keep colour 10.
  for (const Case c : {Case{25, false, 15}, Case{49, false, 15}, Case{50, false, 10}, Case{24, false, 10},
                       Case{25, true, 10}}) {
    PacketFixture f;
    f.actor.flashing = true;
    f.actor.flash_suppressed = c.suppressed;
    ASSERT_TRUE(f.run(nullptr, c.clock));
    EXPECT_EQ(std::get<TumbetLabelPacket>(f.queue.at(0).payload).colour, c.colour) << c.clock;
  }
}

TEST(QueueActorPackets, LabelsNeedAHealthContextAndANormalTeam) {
  PacketFixture f;
  f.actor.health_context = false;
  EXPECT_EQ(f.run().error().message(), "The label actor has no health context.");
  // Team numbers 0 and 7 are both refused.
  for (const std::uint32_t team : {0u, 7u}) {
    PacketFixture g;
    g.actor.team = team;
    EXPECT_EQ(g.run().error().message(), "The label actor has no normal physical team.");
  }
}

struct AimFixture : PacketFixture {
  AimFixture() {
    // Zero scales turn off the labels and the turn marker, so the queue holds nothing but the
    // packets of the aim.
    actor.label_scale = {};
    actor.aiming = true;
    actor.movement_mode = kAimingMovementMode;
    actor.committed_aim = AimRecord{true, 0x8000, kWorldPixel};
  }
};

TEST(QueueActorPackets, AimCrosshairFollowsTheFacing) {
  AimFixture right;
  ASSERT_TRUE(right.run());
  ASSERT_EQ(right.queue.size(), 1u);
  // Half of 0x8000 is a quarter turn: 14 pixels to the base and 80 more at full distance.
  EXPECT_EQ(right.queue[0],
            (WorldPacket{
                {}, EffectSpritePacket{(603 + 2) | kSpriteMirrored, 0x8200, {px(594), px(300)}}, 0x10000}));
  // Facing left mirrors the offset, 500 - 94 = 406, and clears the mirror bit. The phase is the
  // same for both sides.
  AimFixture left;
  left.actor.facing = -1;
  ASSERT_TRUE(left.run());
  ASSERT_EQ(left.queue.size(), 1u);
  EXPECT_EQ(left.queue[0], (WorldPacket{{}, EffectSpritePacket{605, 0x8200, {px(406), px(300)}}, 0x10000}));
}

TEST(QueueActorPackets, AimNeedsTheAimingMarkTheShownFlagAndTheModeOrFlag) {
  {
    AimFixture f;
    f.actor.aiming = false;
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.queue.empty());
  }
  {
    AimFixture f;
    f.actor.committed_aim->shown = false;
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.queue.empty());
  }
  {
    AimFixture f;
    f.actor.movement_mode = 101;
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.queue.empty());
    // The flag stands in for the aiming mode, which is still 101 here.
    f.actor.aim_flag = true;
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.queue.size(), 1u);
  }
  {
    AimFixture f;
    f.actor.committed_aim->distance = 0;  // no crosshair at zero distance
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.queue.empty());
  }
}

TEST(QueueActorPackets, ControlPreviewStandsInForAMissingCommittedAim) {
  AimFixture f;
  f.actor.committed_aim.reset();
  f.actor.current_aim = 0x8000;
  ASSERT_TRUE(f.run());
  EXPECT_TRUE(f.queue.empty());  // without a preview only a committed aim is drawn

  // The angle 0 given here is not used yet, because overrides_angle is not set.
  ControlPreview preview{.aim_shown = true, .angle = 0, .distance = kWorldPixel / 2};
  ASSERT_TRUE(f.run(&preview));
  ASSERT_EQ(f.queue.size(), 1u);
  // The engine's current aim with the preview's half distance: 40 pixels of reach.
  EXPECT_EQ(std::get<EffectSpritePacket>(f.queue[0].payload).point, (WorldPoint{px(554), px(300)}));
  // Full distance gave 0x8200 in the crosshair test, and half distance gives 0x18200 here. Both
  // equal the aim minus twice the distance plus 0x20200.
  EXPECT_EQ(std::get<EffectSpritePacket>(f.queue[0].payload).phase, 0x8000 - kWorldPixel + 0x20200);

  f.queue.clear();
  preview.overrides_angle = true;  // angle 0: straight down, cosine 1
  // With both flags set the crosshair lies 14 + 80 = 94 pixels below the actor. That is the full
  // reach, although the preview still holds half the distance.
  preview.all_slots = true;
  ASSERT_TRUE(f.run(&preview));
  EXPECT_EQ(std::get<EffectSpritePacket>(f.queue.at(0).payload).point, (WorldPoint{px(500), px(394)}));

  f.queue.clear();
  // This aim is marked as not shown. It still takes precedence, so nothing is drawn and the
  // preview does not fill in.
  f.actor.committed_aim = AimRecord{false, 0x8000, kWorldPixel};  // a committed aim wins over the preview
  ASSERT_TRUE(f.run(&preview));
  EXPECT_TRUE(f.queue.empty());
}

TEST(QueueActorPackets, ChargeDotsSpreadAlongTheReach) {
  AimFixture f;
  f.actor.movement_mode = kChargingMovementMode;
  f.actor.aim_flag = true;
  // The bits from 12 up are the number of dots, three here. The low 12 bits, 0x100, move all the
  // dots a little along the reach.
  f.actor.charge = (3 << 12) | 0x100;
  ASSERT_TRUE(f.run());
  const auto dots = f.of_kind(WorldPacketKind::EffectSprite);
  ASSERT_EQ(dots.size(), 4u);  // the crosshair and three dots
  const std::int32_t reach = px(80);
  for (std::int32_t i = 1; i <= 3; ++i) {
    const auto& dot = *dots[static_cast<std::size_t>(i)];
    EXPECT_EQ(dot.key, 0xA0000 + i);
    // The second dot has 68812 / 16 = 4300, plus 256, which is 4556 of 65536, or about 5.6 of the
    // 80 pixels. The product with the reach does not fit in 32 bits, hence the wider type.
    const std::int64_t along = (std::int64_t{i - 1} * 68812) / 16 + 0x100;
    const auto x = static_cast<std::int32_t>(px(514) + std::int64_t{reach} * along / 65536);
    EXPECT_EQ(std::get<EffectSpritePacket>(dot.payload),
              (EffectSpritePacket{603, (i - 1) * 4096, {x, px(300)}}));
  }
}

TEST(QueueActorPackets, ChargeBeyondSixteenDotsFailsAndZeroDrawsNone) {
  AimFixture f;
  f.actor.movement_mode = kChargingMovementMode;
  f.actor.aim_flag = true;
  f.actor.charge = 17 << 12;
  EXPECT_EQ(f.run().error().message(), "The committed charge exceeds the checked normal power-dot domain.");
  EXPECT_TRUE(f.queue.empty());
  // Sixteen is the most that is accepted: sixteen dots and the crosshair make 17 packets. A charge
  // of 0xFFF is just short of one dot and leaves the crosshair alone.
  f.actor.charge = 16 << 12;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.queue.size(), 17u);
  f.queue.clear();
  f.actor.charge = 0xFFF;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.queue.size(), 1u);
}

TEST(QueueActorPackets, TurnMarkerHangsEightyPixelsAboveAndCyclesEveryFiftySteps) {
  PacketFixture f;
  f.actor.label_scale = {0, kWorldPixel};
  // Clock 25 is half way through the fifty steps, so the phase is 0x8000.
  ASSERT_TRUE(f.run(nullptr, 25));
  ASSERT_EQ(f.queue.size(), 1u);
  EXPECT_EQ(f.queue[0], (WorldPacket{{}, EffectSpritePacket{609 + 2, 0x8000, {px(500), px(220)}}, 0x30000}));
}

TEST(QueueActorPackets, RopeRunsFromTheAnchorAndEndsAtTheActor) {
  PacketFixture f;
  // The rope refers to these angles without owning them, so the vector has to outlive the run.
  const std::vector<std::int32_t> angles{0, 0x4000, 0};
  f.actor.rope = ActorRope{true, true, {px(400), px(100)}, 3, angles};
  ASSERT_TRUE(f.run());
  const auto hook = f.sprites(kRopeHookSprite);
  ASSERT_EQ(hook.size(), 1u);
  EXPECT_EQ(*hook[0], (EffectSpritePacket{474, 0x8100, {px(400), px(100)}}));
  const auto lists = f.of_kind(WorldPacketKind::Polyline);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->key, 0xC0000);
  // Angle 0 goes up 8 pixels; the running sum then turns a quarter to the right.
  const std::vector<WorldPoint> expected{{px(400), px(100)}, {px(400), px(92)}, {px(408), px(92)}, kInView};
  EXPECT_EQ(std::get<PointListPacket>(lists[0]->payload).points, expected);
}

TEST(QueueActorPackets, RopeWithoutBoundedSegmentsFails) {
  const std::vector<std::int32_t> angles(257, 0);
  // In order: no segments, one more than the limit of 256, the second flag not set, and a count of
  // 4 with only three angles behind it.
  const ActorRope cases[] = {
      {true, true, {}, 0, angles},
      {true, true, {}, 257, angles},
      {true, false, {}, 3, angles},
      {true, true, {}, 4, std::span(angles).first(3)},
  };
  for (const ActorRope& rope : cases) {
    PacketFixture f;
    f.actor.rope = rope;
    EXPECT_EQ(f.run().error().message(), "The attached actor draw has no bounded active constraint storage.");
    // This actor would normally get its two label lines as well. None of them may stay in the
    // queue when the rope fails.
    EXPECT_TRUE(f.queue.empty());
  }
  PacketFixture full;
  full.actor.rope = ActorRope{true, true, {}, 256, angles};
  ASSERT_TRUE(full.run());
  // A rope of n segments has n + 1 points, the last being the actor's own position.
  EXPECT_EQ(std::get<PointListPacket>(full.of_kind(WorldPacketKind::Polyline).at(0)->payload).points.size(),
            257u);
}

TEST(QueueActorPackets, PacketsComeInTheirProducersOrder) {
  // Above the top edge by more than the tolerance, so the arrow and its distance text are queued
  // along with everything else.
  PacketFixture f({px(500), px(0)});
  f.actor.velocity = {0, -px(1)};
  f.actor.notice_amount = 5;
  f.actor.direction_line = DirectionLine{10, 0};
  f.actor.label_scale.marker = kWorldPixel;
  f.actor.aiming = true;
  f.actor.movement_mode = kAimingMovementMode;
  f.actor.committed_aim = AimRecord{true, 0, kWorldPixel};
  const std::vector<std::int32_t> angles{0};
  f.actor.rope = ActorRope{true, true, {px(500), px(-8)}, 1, angles};
  ASSERT_TRUE(f.run());
  std::vector<std::int32_t> keys;
  for (const auto& packet : f.queue) keys.push_back(packet.key);
  // The queue keeps the order in which packets were added and is not sorted by key here. The
  // direction line and the rope even share the key 0xC0000.
  const std::vector<std::int32_t> expected{0xB0103 + 12, 0xC0000,      0x40000,      0xB0001 + 12,
                                           0xB0000 + 12, 0xB0101 + 12, 0xB0100 + 12, 0x10000,
                                           0x30000,      0xBFFFF,      0xC0000};
  EXPECT_EQ(keys, expected);
}

TEST(QueueActorLabelsAndAim, UsesTheGivenRankAndScale) {
  PacketFixture f;
  ASSERT_TRUE(
      queue_actor_labels_and_aim(f.queue, f.engine, nullptr, kSlot, 10, {kWorldPixel, kWorldPixel}, 0, 1));
  ASSERT_EQ(f.queue.size(), 2u);
  EXPECT_EQ(f.queue[0].key, 40 + 0xB0100);
  EXPECT_EQ(f.queue[1].kind(), WorldPacketKind::EffectSprite);
  EXPECT_EQ(queue_actor_labels_and_aim(f.queue, f.engine, nullptr, 7, 10, {}, 0, 0).error().message(),
            "The admitted actor identity is no longer live.");
}

}  // namespace
}  // namespace zk::presentation
