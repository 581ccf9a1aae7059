/*
 * Checks how a frame's world queue is filled, trimmed and sorted, with the game state replaced by
 * canned answers. The tests climb from the parts to the whole: first the cue and moving-text
 * packets, then the budget and the ordering as separate calls on hand-made queues, and last the
 * two builders, which turn a list of observed events into one finished queue. Results are compared
 * through packet keys, payloads and sources, because the greatest key ends up first and the source
 * ties a packet to the event behind it. Failures are compared by their exact sentence, so
 * rewording an error breaks these tests.
 */
#include "zk/presentation/effect_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "packet_engine_double.h"

namespace zk::presentation {
namespace {

using test::px;

class ServicesDouble final : public WorldQueueServices {
 public:
  std::optional<std::string> visit_error;
  std::optional<std::string> border_error;
  // A team missing from this map counts as no recipient, so a test lists just the teams that
  // should get a banner.
  std::map<std::uint32_t, bool> banner_recipients;
  std::vector<CommonSpriteRecord> sprites;
  // The round brackets make a vector of kMovingTextSlots default slots, so tests can write to a
  // slot by index without growing it first.
  std::vector<MovingTextSlot> texts = std::vector<MovingTextSlot>(kMovingTextSlots);
  std::optional<std::int16_t> font_height;
  std::optional<std::array<std::uint32_t, 2>> measured;
  // Mutable because measure_moving_text is const yet has to record its calls; a test can then
  // prove which colour was measured and how often.
  mutable std::vector<std::uint8_t> measured_colours;

  // The events passed in are ignored: setting visit_error fails the check even for an empty event
  // list, which AnyFailureEndsTheBuild relies on.
  std::expected<void, base::TextError> check_observed_visits(
      std::span<const ObservedWorldEvent>) const override {
    if (visit_error) return std::unexpected(base::TextError(*visit_error));
    return {};
  }
  std::expected<void, base::TextError> check_replay_border_piece(std::uint32_t, std::int32_t) const override {
    if (border_error) return std::unexpected(base::TextError(*border_error));
    return {};
  }
  // The packet's sprite is 700 plus the team and its key is fixed at 0x40001, so a test can
  // recognise it in a sorted queue by key alone.
  std::expected<void, base::TextError> queue_team_packets(WorldQueue& queue,
                                                          std::uint32_t team) const override {
    queue.push_back(WorldPacket{{}, EffectSpritePacket{700 + team, 0, {}}, 0x40001});
    return {};
  }
  std::expected<bool, base::TextError> pre_action_banner_recipient(std::uint32_t team) const override {
    const auto it = banner_recipients.find(team);
    return it != banner_recipients.end() && it->second;
  }
  // The packet is pushed with an empty source on purpose. When a built queue shows the event's
  // reference on it, the builder must have put it there.
  std::expected<void, base::TextError> queue_entity_packets(
      WorldQueue& queue, const WorldPacketSource& reference) const override {
    queue.push_back(WorldPacket{{}, WorldEntityPacket{reference.kind, reference.index}, 0x200000});
    return {};
  }
  std::span<const CommonSpriteRecord> common_sprites() const override { return sprites; }
  std::span<const MovingTextSlot> moving_texts() const override { return texts; }
  std::optional<std::int16_t> text_font_height() const override { return font_height; }
  // Returns the canned size whatever the text is, and no size when the test sets none, which
  // stands for a font that cannot measure it.
  std::optional<std::array<std::uint32_t, 2>> measure_moving_text(
      std::uint8_t colour, std::span<const std::uint8_t>) const override {
    measured_colours.push_back(colour);
    return measured;
  }
};

// The tag travels in the sprite field, where ordering has no use for it, so packets with equal
// keys can still be told apart after a sort.
WorldPacket keyed(std::int32_t key, std::uint32_t tag = 0) {
  return WorldPacket{{}, EffectSpritePacket{tag, 0, {}}, key};
}

// std::get throws on another payload kind, so call this just for packets known to be effect
// sprites.
std::uint32_t tag_of(const WorldPacket& packet) {
  return std::get<EffectSpritePacket>(packet.payload).sprite;
}

std::vector<std::int32_t> keys_of(const WorldQueue& queue) {
  std::vector<std::int32_t> keys;
  for (const auto& packet : queue) keys.push_back(packet.key);
  return keys;
}

// The status cues come first, then the border piece with its own key 77, then two cues per filled
// health row. An empty row adds nothing but still counts as a position: team 5 is at index 2 and
// gets key 13 - 2 * 2 = 9, while team 3 at index 0 gets 13. The queue is still in the order of
// pushing here, not sorted by key.
TEST(QueueHudCues, StatusAnnouncementBorderAndHealthRows) {
  ServicesDouble services;
  const std::vector<ReplayBorderItem> border{{{px(1), px(2)}, 77, 10, 3}};
  const std::vector<std::uint8_t> rows{3, 0, 5};
  const HudCueInputs inputs{true, 9, 1, 4, border, rows};
  auto queue = queue_hud_cues(inputs, services);
  ASSERT_TRUE(queue);
  const WorldQueue expected{
      {{}, HudCuePacket{0, 0, 0}, 1},
      {{}, HudCuePacket{1, 0, 0}, 0},
      {{}, HudCuePacket{2, 0, 0}, 0},
      {{}, HudCuePacket{3, 0, 0}, 0},
      {{}, ReplayBorderPacket{{px(1), px(2)}, 10, 3}, 77},
      {{}, HudCuePacket{4, 3, 0}, 13},
      {{}, HudCuePacket{5, 3, 0}, 13},
      {{}, HudCuePacket{4, 5, 2}, 9},
      {{}, HudCuePacket{5, 5, 2}, 9},
  };
  EXPECT_EQ(*queue, expected);
}

// Either a false flag or a zero status value silences the cues altogether. With both set, zero in
// the third and fourth inputs leaves two cues of the four seen in the test above.
TEST(QueueHudCues, QuietStatusGivesNoCues) {
  ServicesDouble services;
  EXPECT_TRUE(queue_hud_cues(HudCueInputs{true, 0, 1, 0, {}, {}}, services)->empty());
  auto flagless = queue_hud_cues(HudCueInputs{false, 5, 1, 0, {}, {}}, services);
  EXPECT_TRUE(flagless->empty());
  auto no_cue_two = queue_hud_cues(HudCueInputs{true, 5, 0, 0, {}, {}}, services);
  EXPECT_EQ(no_cue_two->size(), 2u);
}

TEST(QueueHudCues, HealthRowsOutsideTheTeamDomainFail) {
  ServicesDouble services;
  // Round brackets give seven rows of team 1, which are too many rows although the team is valid;
  // the braces on the next line give two rows, of which the second names team 7. Both limits share
  // one sentence.
  const std::vector<std::uint8_t> seven_rows(7, 1);
  const std::vector<std::uint8_t> team_seven{1, 7};
  for (const auto& rows : {seven_rows, team_seven}) {
    EXPECT_EQ(queue_hud_cues(HudCueInputs{.health_rows = rows}, services).error().message(),
              "The common root health rows exceed the checked physical team domain.");
  }
  services.border_error = "border piece failed";
  // One default item is enough to make the piece check run, and its error text must reach the
  // caller unchanged.
  const std::vector<ReplayBorderItem> border(1);
  EXPECT_EQ(queue_hud_cues(HudCueInputs{.replay_border = border}, services).error().message(),
            "border piece failed");
}

TEST(MovingTextPacket, FiveBytesBecomeAPacketWithItsKeyOffset) {
  ServicesDouble services;
  MovingTextSlot& slot = services.texts[4];
  // The point carries a fraction on both axes, which the packet must drop: px(10) + 0x8000 becomes
  // px(10) and px(20) + 1 becomes px(20). The 3 is the slot's key offset, and 99 is the identity
  // that the call must repeat.
  slot = MovingTextSlot{kMovingTextShowsText,      12, 3,
                        {'h', 'e', 'l', 'l', 'o'}, 99, {px(10) + 0x8000, px(20) + 1}};
  services.font_height = 11;
  services.measured = std::array<std::uint32_t, 2>{30, 20};
  auto packet = moving_text_packet(services, 4, 99);
  ASSERT_TRUE(packet && *packet);
  EXPECT_EQ((*packet)->key, 0x120001 + 3);
  EXPECT_EQ((*packet)->source, WorldPacketSource{});
  const auto& text = std::get<MovingTextPacket>((*packet)->payload);
  EXPECT_EQ(text.text_length, 5);
  EXPECT_EQ(text.text, slot.text);
  EXPECT_EQ(text.point, (WorldPoint{px(10), px(20)}));
  EXPECT_EQ(text.box_width, 39u);   // measured + 9
  EXPECT_EQ(text.box_height, 12u);  // limited by the font set's height + 1
  // One entry means the text was measured once, with the slot's own colour.
  EXPECT_EQ(services.measured_colours, std::vector<std::uint8_t>{12});
}

// The numbers fit two rules: width is the measured width + 9, at most 48, and height is the
// measured height + 1, at most the font limit. For a measure of 100 by 3 that gives 109, cut to
// 48, and 4. Without a usable measure both limits are taken as they are.
TEST(MovingTextPacket, BoxLimitsWithoutFontsOrMeasures) {
  struct Case {
    std::optional<std::int16_t> font_height;
    std::uint8_t colour;
    std::optional<std::array<std::uint32_t, 2>> measured;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Case cases[] = {
      {std::nullopt, 12, std::array<std::uint32_t, 2>{10, 10}, 19, 1},  // no font set: height 1
      {-1, 12, std::array<std::uint32_t, 2>{100, 3}, 48, 4},            // -1 means 9; width capped at 48
      {-1, 12, std::nullopt, 48, 9},                                    // the font cannot measure it
      {-1, 8, std::array<std::uint32_t, 2>{1, 1}, 48, 9},               // colour 8 has no palette font
      {-1, 16, std::array<std::uint32_t, 2>{1, 1}, 48, 9},
  };
  for (const Case& c : cases) {
    ServicesDouble services;
    services.texts[0] = MovingTextSlot{kMovingTextShowsText, c.colour, 0, {'a'}, 1};
    services.font_height = c.font_height;
    services.measured = c.measured;
    auto packet = moving_text_packet(services, 0, 1);
    ASSERT_TRUE(packet && *packet);
    const auto& text = std::get<MovingTextPacket>((*packet)->payload);
    // The braces turn the colour into an int, as a std::uint8_t would be printed as a character.
    EXPECT_EQ(text.box_width, c.width) << int{c.colour};
    EXPECT_EQ(text.box_height, c.height) << int{c.colour};
  }
}

// Separates two outcomes that callers must not mix up: a live slot showing a sprite succeeds with
// an empty optional, while a slot that does not match the request is an error.
TEST(MovingTextPacket, StaleSlotsFailAndSpriteSlotsGiveNothing) {
  ServicesDouble services;
  services.texts[1] = MovingTextSlot{7, 12, 0, {}, 5};
  // With all bytes filled there is no zero to end the text, so its length has to stop at the
  // array's 16 bytes.
  services.texts[2].text.fill('x');
  services.texts[2].state = kMovingTextShowsText;
  auto sprite = moving_text_packet(services, 1, 5);
  ASSERT_TRUE(sprite);
  EXPECT_FALSE(*sprite);
  EXPECT_EQ(std::get<MovingTextPacket>(moving_text_packet(services, 2, 0).value()->payload).text_length, 16);
  // Identity 6 does not match the 5 stored in slot 1. Slot 3 was never filled, so its default
  // identity 0 does match, which shows that a matching identity is not enough for an idle slot.
  for (const auto& [slot, identity] : {std::pair<std::size_t, std::uint64_t>{1, 6}, {3, 0}, {96, 0}}) {
    EXPECT_EQ(moving_text_packet(services, slot, identity).error().message(),
              "The moving-text draw has a stale committed identity.");
  }
}

// The count limit acts alone here: 1024 packets of 24 bytes come to 24,576, well under the 65,536
// bytes allowed. The 76 dropped packets are the tail, so the last one kept is piece 1023.
TEST(ApplyWorldQueueBudget, KeepsTheFirst1024Packets) {
  WorldQueue queue;
  for (std::uint32_t i = 0; i < 1100; ++i)
    queue.push_back(WorldPacket{{}, ReplayBorderPacket{.piece = i}, 0});
  const WorldQueueBudget budget = apply_world_queue_budget(queue);
  EXPECT_EQ(budget, (WorldQueueBudget{1024, 76, 1024 * 24}));
  ASSERT_EQ(queue.size(), 1024u);
  EXPECT_EQ(std::get<ReplayBorderPacket>(queue.back().payload).piece, 1023u);
}

// Dropping one packet does not end the pass. 30,000 + 40,004 would exceed 65,536, so the point
// list goes, but the two sprites of 36 bytes each after it are kept. The second backdrop then
// fills the rest exactly: 30,000 + 72 + 35,464 = 65,536, which leaves no room for the last sprite.
TEST(ApplyWorldQueueBudget, ALargePacketOverTheBytesIsDroppedAndSmallerOnesStillFit) {
  WorldQueue queue;
  queue.push_back(WorldPacket{{}, BackdropLayerPacket{.index = 1, .variant = 1, .stored_size = 30'000}, 0});
  queue.push_back(WorldPacket{{}, PointListPacket{std::vector<WorldPoint>(3331)}, 0});  // 40,004 bytes
  queue.push_back(keyed(0, 1));
  queue.push_back(keyed(0, 2));
  queue.push_back(WorldPacket{{}, BackdropLayerPacket{.variant = 1, .stored_size = 35'536 - 72}, 0});
  queue.push_back(keyed(0, 3));  // one byte too many
  const WorldQueueBudget budget = apply_world_queue_budget(queue);
  EXPECT_EQ(budget, (WorldQueueBudget{4, 2, 65'536}));
  ASSERT_EQ(queue.size(), 4u);
  EXPECT_EQ(queue[0].kind(), WorldPacketKind::BackdropLayer);
  EXPECT_EQ(tag_of(queue[1]), 1u);
  EXPECT_EQ(tag_of(queue[2]), 2u);
  EXPECT_EQ(queue[3].kind(), WorldPacketKind::BackdropLayer);
}

// The budget pass also rounds positions, even when nothing is dropped. Rounding goes down, not
// towards zero, so -1 becomes -px(1). Effect sprites are not among the rounded kinds and keep (7,
// 7).
TEST(ApplyWorldQueueBudget, SnapsWholePixelKinds) {
  WorldQueue queue{{{}, HealthNoticePacket{1, {px(3) + 5, -1}}, 0},
                   {{}, EffectSpritePacket{0, 0, {7, 7}}, 0}};
  (void)apply_world_queue_budget(queue);
  EXPECT_EQ(std::get<HealthNoticePacket>(queue[0].payload).point, (WorldPoint{px(3), -px(1)}));
  EXPECT_EQ(std::get<EffectSpritePacket>(queue[1].payload).point, (WorldPoint{7, 7}));
}

// The two packets with key 5 keep their order of pushing in this short queue. That is no general
// promise of stability, as the test with nine equal keys shows.
TEST(OrderWorldQueue, ShortQueueOrdersGreatestFirstWithTheProceduresTies) {
  WorldQueue queue{keyed(5, 0), keyed(1, 1), keyed(5, 2), keyed(3, 3)};
  order_world_queue(queue);
  EXPECT_EQ(keys_of(queue), (std::vector<std::int32_t>{5, 5, 3, 1}));
  EXPECT_EQ(tag_of(queue[0]), 0u);
  EXPECT_EQ(tag_of(queue[1]), 2u);
}

TEST(OrderWorldQueue, LongQueuesAreOrderedAsSignedKeys) {
  WorldQueue queue;
  std::uint32_t seed = 12345;
  for (std::uint32_t i = 0; i < 500; ++i) {
    // The unsigned multiplication wraps by definition, so the sequence is the same on every
    // platform. The top eight bits minus 128 give keys from -128 to 127, at most 256 different
    // values for 500 packets, so ties are certain.
    seed = seed * 1664525u + 1013904223u;
    queue.push_back(keyed(static_cast<std::int32_t>(seed >> 24) - 128, i));  // many equal keys
  }
  // The two extreme keys would end up in the wrong places if keys were compared as unsigned
  // numbers or by a subtraction that overflows.
  queue.push_back(keyed(std::numeric_limits<std::int32_t>::min(), 1000));
  queue.push_back(keyed(std::numeric_limits<std::int32_t>::max(), 1001));
  WorldQueue before = queue;
  order_world_queue(queue);
  ASSERT_EQ(queue.size(), before.size());
  EXPECT_TRUE(
      std::is_sorted(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.key > b.key; }));
  // Sorted keys alone would not reveal a lost or doubled packet; the unique tags make this
  // comparison notice one.
  EXPECT_TRUE(std::is_permutation(queue.begin(), queue.end(), before.begin(), before.end()));
  EXPECT_EQ(tag_of(queue.front()), 1001u);
  EXPECT_EQ(tag_of(queue.back()), 1000u);
  WorldQueue again = before;
  order_world_queue(again);
  EXPECT_EQ(again, queue);  // the same input always gives the same tie order
}

TEST(OrderWorldQueue, NineEqualKeysKeepTheProceduresOrder) {
  // A range of nine takes the partition: the pivot (index 4) goes first, then the rest in turn, and
  // the reversal puts them back to front.
  WorldQueue queue;
  for (std::uint32_t i = 0; i < 9; ++i) queue.push_back(keyed(7, i));
  order_world_queue(queue);
  std::vector<std::uint32_t> tags;
  for (const auto& packet : queue) tags.push_back(tag_of(packet));
  // Traced: swapping index 4 with index 0 gives 4 1 2 3 0 5 6 7 8, and reading that backwards
  // gives this list. Replacing the procedure with std::sort or a stable sort could change the
  // order of ties.
  EXPECT_EQ(tags, (std::vector<std::uint32_t>{8, 7, 6, 5, 0, 3, 2, 1, 4}));
}

// Holds what one build reads. The inputs point at the engine and services inside the fixture, so
// it must outlive the build; tests call inputs() anew for each build, which picks up changes made
// in between.
struct BuildFixture {
  test::PacketEngineDouble engine;
  ServicesDouble services;
  std::vector<ObservedWorldEvent> events;
  std::vector<ThemeSceneChild> scene;
  std::vector<RetainedSceneChild> retained;

  WorldQueueInputs inputs() {
    WorldQueueInputs in;
    in.engine = &engine;
    in.services = &services;
    in.events = events;
    in.scene_children = scene;
    in.retained_children = retained;
    return in;
  }
};

TEST(BuildWorldQueue, NoEventsNoStatusGiveAnEmptyQueue) {
  BuildFixture f;
  auto built = build_world_queue(f.inputs());
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->packets.empty());
  EXPECT_EQ(built->budget, WorldQueueBudget{});
  EXPECT_TRUE(build_plain_world_queue(f.inputs())->packets.empty());
}

// The events are listed in another order than the result, so the keys decide the places: the scene
// child has the greatest key and the banner, with key 0, comes last. Packets 2 and 3 are the
// actor's labels, which the builder adds next to the entity packet from the services.
TEST(BuildWorldQueue, ThemeEventsBecomeOrderedPacketsWithTheirSources) {
  BuildFixture f;
  f.engine.place_actor(3, {px(500), px(300)});
  f.services.banner_recipients[2] = true;
  f.services.sprites = {CommonSpriteRecord{0, 800, 1, {px(5), px(6)}, 0x50}};
  f.scene = {ThemeSceneChild{BackdropLayerPacket{1, 4}, 0x300000}};
  const WorldPacketSource actor{WorldPacketSource::kActor, 3, 42};
  f.events = {{ObservedWorldEvent::kSceneChildren},
              {ObservedWorldEvent::kTeam, 0, 2},
              {ObservedWorldEvent::kCommonSprites},
              {ObservedWorldEvent::kEntity, 0, 0, actor}};
  auto built = build_world_queue(f.inputs());
  ASSERT_TRUE(built);
  const std::vector<std::int32_t> expected_keys{0x300000, 0x200000, 0xB0101 + 12, 0xB0100 + 12, 0x40001,
                                                0x50,     0};
  EXPECT_EQ(keys_of(built->packets), expected_keys);
  EXPECT_EQ(built->packets[0].kind(), WorldPacketKind::BackdropLayer);
  EXPECT_EQ(built->packets[1].source, actor);  // the entity packet
  EXPECT_EQ(built->packets[2].source, actor);  // the actor's labels
  EXPECT_EQ(built->packets[3].source, actor);
  EXPECT_EQ(built->packets[6], (WorldPacket{{}, PreActionBannerPacket{2}, 0}));

  // The plain builder draws neither the scene children nor the actor's own packets.
  auto plain = build_plain_world_queue(f.inputs());
  ASSERT_TRUE(plain);
  EXPECT_EQ(keys_of(plain->packets), (std::vector<std::int32_t>{0x200000, 0x40001, 0x50, 0}));
}

// One entity event yields four packets: the entity packet and three overlays for the task whose
// index 0 and identity 8 the reference names. All four carry that reference, including the one the
// services pushed without a source.
TEST(BuildWorldQueue, ProjectileEventsAddTheirOverlaysWithTheirReference) {
  BuildFixture f;
  f.engine.bounds = {px(100), px(50)};
  f.engine.tasks.resize(1);
  f.engine.tasks[0] = ProjectileOverlay{.identity = 8,
                                        .position = {px(50), px(300)},
                                        .velocity = {px(1), 0},
                                        .owning_team = 1,
                                        .remaining_fuse_ms = 1500,
                                        .own_warning_limit_ms = 5000,
                                        .plain_flight = true};
  f.engine.task_ranks[0] = 1;
  const WorldPacketSource reference{WorldPacketSource::kCommonEntity, 0, 8};
  f.events = {{ObservedWorldEvent::kEntity, 0, 0, reference}};
  auto built = build_world_queue(f.inputs());
  ASSERT_TRUE(built);
  ASSERT_EQ(built->packets.size(), 4u);
  for (const auto& packet : built->packets) EXPECT_EQ(packet.source, reference);
  EXPECT_EQ(keys_of(built->packets), (std::vector<std::int32_t>{0x200000, 0xB0004, 0x50005, 0x50002}));
}

// For a slot that shows a sprite, the theme builder takes the prepared child with its own key. The
// plain builder ignores that child and makes an effect sprite from the slot: sprite 900, phase 7,
// the point rounded to whole pixels and key 0x120000.
TEST(BuildWorldQueue, MovingTextSpritesUseTheRetainedChildOrTheFallbackSprite) {
  BuildFixture f;
  f.services.texts[6] = MovingTextSlot{1, 0, 0, {}, 21, {px(4) + 3, px(5)}, 900, 7};
  f.events = {{ObservedWorldEvent::kMovingText, 6, 0, WorldPacketSource{.identity = 21}}};
  f.retained = {RetainedSceneChild{6, 21, ThemeSceneChild{BackdropLayerPacket{1, 9}, 0x130000}}};
  auto theme = build_world_queue(f.inputs());
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->packets, (WorldQueue{{{}, BackdropLayerPacket{1, 9}, 0x130000}}));

  auto plain = build_plain_world_queue(f.inputs());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->packets, (WorldQueue{{{}, EffectSpritePacket{900, 7, {px(4), px(5)}}, 0x120000}}));

  // A child may hold an error from its preparation. It surfaces when the child is needed, and the
  // theme builder does not fall back to the plain sprite.
  f.retained = {RetainedSceneChild{6, 21, std::unexpected(base::TextError("prepared child failed"))}};
  EXPECT_EQ(build_world_queue(f.inputs()).error().message(), "prepared child failed");
  // Slot 6 matches but identity 22 is not the event's 21, so the child belongs to another use of
  // the slot and must not be drawn.
  f.retained = {RetainedSceneChild{6, 22, ThemeSceneChild{}}};
  EXPECT_EQ(build_world_queue(f.inputs()).error().message(),
            "The retained scene child has no matching prepared draw admission.");
}

TEST(BuildWorldQueue, AnyFailureEndsTheBuild) {
  BuildFixture f;
  f.services.visit_error = "visit check failed";
  EXPECT_EQ(build_world_queue(f.inputs()).error().message(), "visit check failed");

  BuildFixture g;
  // The record's first field is 1, while the records that succeed in this file have 0 there.
  g.services.sprites = {CommonSpriteRecord{1}};
  g.events = {{ObservedWorldEvent::kCommonSprites}};
  EXPECT_EQ(build_plain_world_queue(g.inputs()).error().message(),
            "The common sprite packet has an unsupported draw word.");

  BuildFixture h;  // an actor event for a slot that is no longer live
  h.events = {{ObservedWorldEvent::kEntity, 0, 0, WorldPacketSource{WorldPacketSource::kActor, 9, 0}}};
  EXPECT_EQ(build_world_queue(h.inputs()).error().message(),
            "The admitted actor identity is no longer live.");
  // The same event passes here because the plain builder adds no actor labels and so never looks
  // up the actor.
  EXPECT_TRUE(build_plain_world_queue(h.inputs()));
}

TEST(BuildWorldQueue, ReportsWhatTheBudgetDropped) {
  BuildFixture f;
  f.services.sprites.assign(64, CommonSpriteRecord{});
  // 17 events of 64 sprites make 1088 packets, 64 more than fit. The limit applies to the whole
  // queue, not to each event.
  for (int i = 0; i < 17; ++i) f.events.push_back({ObservedWorldEvent::kCommonSprites});
  auto built = build_world_queue(f.inputs());
  ASSERT_TRUE(built);
  EXPECT_EQ(built->packets.size(), 1024u);
  EXPECT_EQ(built->budget.dropped, 17u * 64u - 1024u);
}

// The sentence is returned for the first frame with drops and not again, while the totals go on:
// 12 + 3 = 15 packets over 2 frames. A frame without drops changes neither the flag nor the frame
// count.
TEST(NoteWorldQueueDrops, RaisesOnceAndKeepsCounting) {
  WorldQueueDropNotice notice;
  EXPECT_FALSE(note_world_queue_drops(notice, WorldQueueBudget{10, 0, 0}));
  EXPECT_FALSE(notice.raised);
  EXPECT_EQ(note_world_queue_drops(notice, WorldQueueBudget{1024, 12, 0}),
            "The world queue dropped 12 packets beyond its budget of 1024 packets and 65536 bytes.");
  EXPECT_FALSE(note_world_queue_drops(notice, WorldQueueBudget{1024, 3, 0}));
  EXPECT_EQ(notice.dropped_total, 15u);
  EXPECT_EQ(notice.frames_with_drops, 2u);
}

}  // namespace
}  // namespace zk::presentation
