// The whole engine projection: both modes agree byte for byte, the trace covers the record, the
// header, the sections' fixed shapes, the cache and the refusal of a record over the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "projection_test_support.h"
#include "zk/base/sha256.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/flame_step.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/replay/state_projection.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::replay {
namespace {

// Projects one engine twice, by the named writer and by the compact one with a cache, and compares
// the bytes. It then walks the named trace, since the other tests find their fields through that
// trace and rely on its offsets.
TEST(StateProjection, NamedAndCompactRecordsAreIdenticalAndTheTraceCoversTheRecord) {
  auto engine = test::even_engine(3, 2);
  ASSERT_TRUE(engine);
  const SnapshotWriter named = test::named(*engine);
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value()) << compact.error();
  EXPECT_EQ(named.buffer, compact->buffer);
  // The compact writer keeps no trace, so a field can be looked up by its path only in a named
  // record; compact records are compared as whole buffers.
  EXPECT_TRUE(compact->trace.empty());
  EXPECT_FALSE(compact->named);

  // Holds the offset at which the next field has to begin. A gap, an overlap or an entry out of
  // order breaks the equality in the loop: after a field at 0 of length 4, the next one must start
  // at 4.
  std::uint64_t next = 0;
  for (const SnapshotFieldTrace& t : named.trace) {
    ASSERT_EQ(t.offset, next) << t.path;
    next = t.offset + t.length;
  }
  // The loop alone would pass if bytes were written after the last traced field; this ties the end
  // of the trace to the end of the buffer.
  EXPECT_EQ(next, named.buffer.size());
  // Paths hold no spaces.
  EXPECT_TRUE(std::none_of(named.trace.begin(), named.trace.end(), [](const SnapshotFieldTrace& t) {
    return t.path.find(' ') != std::string::npos;
  }));
}

TEST(StateProjection, EveryRecordStartsWithItsMagicAndVersion) {
  // Two engine sizes are tried, because the first eight bytes must not depend on how many teams
  // the match has.
  for (const std::size_t teams : {2u, 4u}) {
    auto engine = test::even_engine(teams, 2);
    ASSERT_TRUE(engine);
    ReplayCache cache;
    auto w = project_engine_state(*engine, &cache);
    ASSERT_TRUE(w.has_value()) << w.error();
    // Must stay an ASSERT: the next check reads up to begin() + 8, which is valid only when the
    // buffer has at least eight bytes.
    ASSERT_GE(w->buffer.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(w->buffer.begin(), w->buffer.begin() + 8),
              (std::vector<std::uint8_t>{'Z', 'K', 'H', 'S', 37, 0, 0, 0}));
  }
}

// Pins counts, widths and neighbours of sections whose size is fixed or follows from the engine. A
// changed table size or an inserted field shows up here as a changed count, a missing path or a
// shifted offset.
TEST(StateProjection, FixedShapesOfTheEarlySections) {
  auto engine = test::even_engine(2, 3);
  ASSERT_TRUE(engine);
  const SnapshotWriter w = test::named(*engine);
  // Without a planner the computer-player words carry no planner groups.
  EXPECT_EQ(test::field_u32(w, "cpu.words[14]"), 0u);  // planner present
  // Every root HUD entry takes 34 words: the team list, 14 frame words and 8 x 34.
  EXPECT_EQ(test::field_u32(w, "root_hud.word_count"), engine->root_hud.teams.size() + 1 + 14 + 8 * 34);
  // Only a non-zero word is required, so the test does not depend on which provenance the test
  // engine was built with.
  EXPECT_NE(test::field_u32(w, "seed.provenance"), 0u);
  EXPECT_EQ(test::field_bytes(w, "profile").size(), 8u);
  // An empty draw-task tree still writes eight counts.
  EXPECT_EQ(test::field_u32(w, "draw_tasks.word_count") >= 8, true);
  // 48 rows of every per-actor mobility table, and nine bytes per absent target.
  EXPECT_NE(test::find_field(w, "actor[47].animal.268"), nullptr);
  EXPECT_NE(test::find_field(w, "actor[47].rope.240"), nullptr);
  // An absent target keeps its place in the record: its presence byte is 0 and its x still follows
  // as 0. Vacant projectiles differ, as they write the presence byte alone.
  EXPECT_EQ(test::field_bytes(w, "controls.target[5].present"), std::vector<std::uint8_t>{0});
  EXPECT_EQ(test::field_u32(w, "controls.target[5].x"), 0u);
  // find_field gives null for a path that was not written, so dereferencing its result requires
  // the field to be in every record, as the two digests are.
  EXPECT_EQ(test::find_field(w, "configuration.digest")->length, 32u);
  EXPECT_EQ(test::find_field(w, "resources.digest")->length, 32u);
  // The configuration section follows the digests.
  EXPECT_EQ(test::find_field(w, "config.cpu.present")->offset,
            test::find_field(w, "resources.digest")->offset + 32);
}

// Measures the same engine three times: without a planner, with a default one and with routes. The
// counts are compared with each other, so the test does not depend on the total size of the
// section.
TEST(StateProjection, APlannerAddsItsWordsAndItsRoutes) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  const std::uint32_t without = test::field_u32(test::named(*engine), "cpu.word_count");
  auto planner = std::make_shared<engine::CpuPlayerRecord>();
  // The engine and the local pointer share one record, so the route fields set further down reach
  // the engine without another assignment.
  engine->cpu.record = planner;
  const std::uint32_t empty = test::field_u32(test::named(*engine), "cpu.word_count");
  // Two routes and ten pool bytes are set together, so the expected growth is 2 * 3 + 10 = 16
  // words over the planner that has neither.
  planner->navigation.route_count = 2;
  planner->navigation.pool_used = 10;
  const SnapshotWriter routed = test::named(*engine);
  EXPECT_GT(empty, without);
  // Two route entries of three words and ten pool bytes of one word each.
  EXPECT_EQ(test::field_u32(routed, "cpu.word_count"), empty + 2 * 3 + 10);
  // This word tells the two layouts apart: it is 1 with a planner and 0 without one, as the test
  // of the early sections checks.
  EXPECT_EQ(test::field_u32(routed, "cpu.words[14]"), 1u);
}

// The two death fields treat absence differently. The request has a fixed width, with a zero slot
// as filler, while the animation shrinks to its presence byte, so the length of the record depends
// on the animation.
TEST(StateProjection, NoRequestedDeathStillWritesItsSlotAndNoAnimationWritesNothingMore) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  engine->death_requested.reset();
  engine->death_animation.reset();
  const SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_bytes(w, "death.requested.present"), std::vector<std::uint8_t>{0});
  // The slot is eight bytes wide, and all of them are written as zero when there is no request.
  EXPECT_EQ(test::field_bytes(w, "death.requested.slot"), std::vector<std::uint8_t>(8, 0));
  EXPECT_EQ(test::find_field(w, "death.animation.slot"), nullptr);
  EXPECT_EQ(test::find_field(w, "death.animation.present")->offset,
            test::find_field(w, "death.requested.slot")->offset + 8);

  // Slot 5 comes out as a 64-bit little-endian value, that is 5 followed by seven zero bytes.
  engine->death_animation = engine::DeathAnimation{5, 9};
  const SnapshotWriter animated = test::named(*engine);
  EXPECT_EQ(test::field_bytes(animated, "death.animation.slot"),
            (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StateProjection, ProjectilesFromIndex512WriteNothingWhileVacant) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // Starts with 600 vacant records so that the range passes index 512, then fills the first 500.
  // This leaves vacant records on both sides of the limit: 500 to 511 below it and 512 to 599
  // above it.
  engine->projectile.assign(600, engine::vacant_projectile_record());
  for (std::size_t i = 0; i < 500; ++i) {
    // A default record counts as present, and only vacant_projectile_record() gives a vacant one.
    // Resizing or clearing with default records would therefore fill the table instead of emptying
    // it.
    engine->projectile[i] = engine::ProjectileRecord{};
    // Each record gets its own x, so two records written in the wrong order would change the
    // bytes. The largest value, 499 << 16 = 32,702,464, fits in 32 bits.
    engine->projectile[i].body.x = static_cast<std::int32_t>(i) << 16;
  }
  const SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_bytes(w, "projectile[499].present"), std::vector<std::uint8_t>{1});
  // Below index 512 a vacant record still costs one zero byte, so records 500 to 511 add twelve
  // bytes. From 512 on, the vacant records add nothing, not even that byte.
  EXPECT_EQ(test::field_bytes(w, "projectile[500].present"), std::vector<std::uint8_t>{0});
  EXPECT_EQ(test::field_bytes(w, "projectile[511].present"), std::vector<std::uint8_t>{0});
  EXPECT_EQ(test::find_field(w, "projectile[512].present"), nullptr);
  EXPECT_EQ(test::find_field(w, "projectile[599].present"), nullptr);
  // A plain projectile ends with its motion state; a vacant one writes only its presence byte.
  EXPECT_NE(test::find_field(w, "projectile[0].notice"), nullptr);
  EXPECT_EQ(test::find_field(w, "projectile[500].order"), nullptr);
  // A projectile that is not an animal still writes its loop fields.
  EXPECT_NE(test::find_field(w, "projectile[0].animal.loop.cue"), nullptr);

  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(compact->buffer, w.buffer);
}

// A fireball's record: the weapon's seven profile words it carries (packet words 2 to 8) as its
// profile, the eleven packet words after them (the speed among them), then its position, phase and
// time left; no motion state.
TEST(StateProjection, AFireballWritesItsProfileWordsAndItsPacket) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  engine::ProjectileRecord ball{};
  ball.dragon_ball.present = 1;
  // A reference into ball, so the packet must be filled in before ball is copied into the
  // projectile table below; later writes through d would not reach the engine.
  engine::DragonBallPacket& d = ball.dragon_ball.packet;
  d.x = 300 << 16;
  d.y = 200 << 16;
  d.word2 = 66;
  d.sound = 67;
  d.word4 = 503;
  d.damage = 30;
  d.knock_power = 60;
  d.knock_angle = 45;
  // This array is split between two parts of the record: its first word, 500, is written as the
  // profile's active_ms, and the other four open the packet words.
  d.words8 = {500, 1, 2, 3, 4};
  // One pixel per unit in 16.16 fixed point, negative: -65536 is 0xFFFF0000 when read back
  // unsigned, which is the value expected at packet[4].
  d.speed = -(1 << 16);
  d.words14 = {5, 6, 7, 8, 9, 10};
  d.phase = 0x1999;
  d.remaining_ms = 480;
  engine->projectile[3] = ball;
  const SnapshotWriter w = test::named(*engine);
  // The id is not set by this test; the projection writes 14 as the profile id of such a record.
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.id"), 14u);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.initial_sound"), 66u);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.contact_sound"), 67u);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.resource"), 503u);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.angle"), 45u);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.profile.active_ms"), 500u);
  // The order is the last four words of words8, then the speed, then the six words of words14: 4 +
  // 1 + 6 = 11.
  const std::uint32_t packet[] = {1, 2, 3, 4, 0xFFFF0000u, 5, 6, 7, 8, 9, 10};
  for (std::size_t i = 0; i < std::size(packet); ++i) {
    EXPECT_EQ(test::field_u32(w, fmt::format("projectile[3].dragon_ball.packet[{}]", i)), packet[i]) << i;
  }
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.x"), 300u << 16);
  EXPECT_EQ(test::field_u32(w, "projectile[3].dragon_ball.remaining_ms"), 480u);
  // The field that plain projectiles do write, as checked in the test before, is missing here.
  EXPECT_EQ(test::find_field(w, "projectile[3].notice"), nullptr);
}

// A record with every part at once, the largest a projectile writes, and a plain body in contact,
// the largest motion state, many times over so that they meet the staging block's end at every
// offset: both modes write the same bytes, and the parts' names are where the named record says.
TEST(StateProjection, ProjectilesWithEveryPartWriteTheSameBytesInBothModes) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // The parts get different values, 7, 3000 and then 11 to 19, so a field read from the wrong part
  // is recognised by its number.
  engine::ProjectileRecord full{};
  full.world.present = static_cast<std::int32_t>(engine::WorldKind::kCrate);
  full.world.contents = 7;
  full.mine.present = 1;
  full.mine.fuse_ms = 3000;
  full.homing.present = 1;
  full.homing.target_x = 11;
  full.strike.sprite.present = 1;
  full.strike.sprite.phase = 12;
  full.strike.carrier.present = 1;
  full.strike.carrier.x = 13;
  full.animal.present = 1;
  full.animal.loop_present = 1;
  full.animal.loop_cue = 14;
  full.common_debris.present = 1;
  full.common_debris.x = 15;
  full.flame.present = 1;
  full.flame.live.x = 16;
  full.fire_spark.present = 1;
  full.fire_spark.x = 17;
  full.dragon_ball.present = 1;
  full.dragon_ball.packet.x = 18;
  full.order = 19;
  engine::ProjectileRecord plain{};
  plain.body.contact.present = 1;
  plain.body.contact.remaining = 20;
  plain.body.x = 21;
  // Gives 48 records, full ones at even indexes and plain ones at odd indexes. The engine's table
  // must already hold that many, because the loop assigns by index and does not grow it.
  constexpr std::size_t kEach = 24;
  // The two kinds differ in length, so alternating them keeps shifting where each part starts.
  for (std::size_t i = 0; i < 2 * kEach; ++i) engine->projectile[i] = i % 2 == 0 ? full : plain;
  const SnapshotWriter w = test::named(*engine);
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(compact->buffer, w.buffer);
  // Record 46 is the last full one and 47 the last plain one. By then any length error in an
  // earlier record would have moved these fields.
  EXPECT_EQ(test::field_u32(w, "projectile[46].world[1]"), 7u);
  EXPECT_EQ(test::field_u32(w, "projectile[46].mine.fuse_ms"), 3000u);
  EXPECT_EQ(test::field_u32(w, "projectile[46].strike.carrier[2]"), 13u);
  EXPECT_EQ(test::field_u32(w, "projectile[46].fire_spark.word[1]"), 17u);
  EXPECT_EQ(test::field_u32(w, "projectile[46].dragon_ball.x"), 18u);
  EXPECT_EQ(test::field_u32(w, "projectile[47].contact.remaining"), 20u);
  EXPECT_EQ(test::field_u32(w, "projectile[47].x"), 21u);
}

// The bodies' side of a blast, recording which crates it loosened.
class LooseningBodies final : public engine::BodyBlastReceiver {
 public:
  // Keeps every call in order, duplicates included, so a crate loosened by two blasts appears
  // twice.
  std::vector<std::size_t> loosened;
  // Answering false leaves every record to the main pass, so no record drops out of the blast
  // through this receiver.
  bool skipped_by_main_pass(const engine::ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(engine::ProjectileRecord&, std::size_t index) override { loosened.push_back(index); }
  void ignite_oil_drum(engine::ProjectileRecord&, std::size_t) override {}
};

TEST(StateProjection, TheBlastDamageARecordGatheredOverTwoBlastsIsInItsProjection) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // One pixel in the 16.16 fixed-point coordinates of bodies and blasts.
  constexpr std::int32_t kPixel = 0x10000;
  const auto body = [&](std::int32_t x, engine::WorldKind kind) {
    engine::ProjectileRecord r{};
    r.world.present = static_cast<std::int32_t>(kind);
    r.body.x = x * kPixel;
    r.body.y = 100 * kPixel;
    r.suspended() = 1;
    return r;
  };
  // All three bodies lie on the blasts' own height, so only x matters. From the first blast at 100
  // they are 0, 50 and 110 pixels away; from the second at 200 they are 100, 50 and 10.
  engine->projectile[0] = body(100, engine::WorldKind::kCrate);
  engine->projectile[1] = body(150, engine::WorldKind::kNone);
  engine->projectile[2] = body(210, engine::WorldKind::kNone);
  engine::FlamePartBlastReceiver flames;
  LooseningBodies bodies;
  std::uint8_t bands = 0;
  // Power 40 at the crate, then power 30 by the third record, out of the crate's reach: the crate
  // keeps its 40 and is loosened by it again, the second record gathers 20 and 11, the third 0 and 30.
  ASSERT_TRUE(engine::projectile_blast(engine->projectile,
                                       engine::BlastNotice{100 * kPixel, 100 * kPixel, 40, 100, 0}, false, 0,
                                       bands, {&flames, &bodies}));
  // Runs on the same records without clearing them, because the accumulated damage is what the
  // test is about.
  ASSERT_TRUE(engine::projectile_blast(engine->projectile,
                                       engine::BlastNotice{200 * kPixel, 100 * kPixel, 30, 100, 0}, false, 0,
                                       bands, {&flames, &bodies}));
  // Index 0 appears once per blast. The second blast adds nothing to the crate, so it is the
  // damage already stored that loosens it again.
  EXPECT_EQ(bodies.loosened, (std::vector<std::size_t>{0, 0}));

  const SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "projectile[0].blast_damage"), 40u);
  // The sum of both blasts, 20 + 11. A projection of only the latest blast would give 11.
  EXPECT_EQ(test::field_u32(w, "projectile[1].blast_damage"), 31u);
  EXPECT_EQ(test::field_u32(w, "projectile[2].blast_damage"), 30u);
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(compact->buffer, w.buffer);
}

TEST(StateProjection, AnEngineWhoseRecordExceedsTheLimitIsRefused) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // About 257 bytes per plain projectile: 9,000 of them take the record past 2 MiB.
  engine->projectile.assign(9'000, engine::ProjectileRecord{});
  // Default records are present, so those from index 512 on are written too, and 9,000 * 257 =
  // 2,313,000 bytes exceeds the 2,097,152 of the limit. With the first 512 alone the record would
  // stay far below it.
  ReplayCache cache;
  const auto refused = project_engine_state(*engine, &cache);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The match snapshot exceeds the replay limit.");
  // A refusal must also hand back what was borrowed from the cache and leave no length behind, so
  // that the cache can serve the next projection.
  EXPECT_FALSE(cache.borrowed);
  EXPECT_EQ(cache.last_length, 0u);
}

TEST(StateProjection, SceneTasksGravesAndActivationEntries) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // The entry's first number is written with 22 added, so 2 becomes kind 24 and 0 becomes kind 22.
  // The low half of the 64-bit word, 4, is written as x.
  engine->environment.scene_tasks[0][0] = engine::SceneTaskEntry{2, 7, 0x0000000500000004ull};
  engine->environment.scene_tasks[0][1] = engine::SceneTaskEntry{0, 8, 1};
  engine->inventory.activated[3] = engine::ActivityStamp{1, 1234};
  const SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "environment.scene_tasks[0].kind"), 24u);
  EXPECT_EQ(test::field_u32(w, "environment.scene_tasks[0].x"), 4u);
  EXPECT_EQ(test::find_field(w, "environment.scene_tasks[0].text")->length, 16u);
  EXPECT_EQ(test::field_u32(w, "environment.scene_tasks[1].kind"), 22u);
  // Whether a text follows depends on the kind: the entry of kind 24 writes 16 bytes, the one of
  // kind 22 none.
  EXPECT_EQ(test::find_field(w, "environment.scene_tasks[1].text"), nullptr);
  EXPECT_EQ(test::find_field(w, "environment.scene_tasks[2].order"), nullptr);
  // Empty entries still write their presence byte up to index 95, but no further fields, as entry
  // 2 shows.
  EXPECT_NE(test::find_field(w, "environment.scene_tasks[95].present"), nullptr);
  EXPECT_EQ(test::find_field(w, "grave[0].team"), nullptr);
  EXPECT_NE(test::find_field(w, "grave[47].present"), nullptr);
  EXPECT_EQ(test::field_u32(w, "inventory.activated160[3].value"), 1234u);
  EXPECT_EQ(test::find_field(w, "inventory.activated160[2].value"), nullptr);
  // This presence byte is the last byte of the record. A section appended after the inventory
  // would make this check fail.
  EXPECT_EQ(test::find_field(w, "inventory.retired164[47].present")->offset + 1, w.buffer.size());
}

TEST(StateProjection, TurnFieldsFollowTheActiveTurnAndTheOutcome) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // Team and member are set although no owner is present, to show that the projection writes 0 for
  // them in that state and does not leak the stale values.
  engine->turn.owner_present = 0;
  engine->turn.owner_team = 2;
  engine->turn.owner_member = 3;
  engine->turn.no_winner = 0;
  engine->turn.outcome_team = 0;
  SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "turn.team"), 0u);
  EXPECT_EQ(test::field_u32(w, "turn.tumbet"), 0u);
  EXPECT_EQ(test::field_u32(w, "turn.outcome"), 0u);
  // The team stored earlier becomes visible once the owner is present. A writer holds the state at
  // the time of the call, so each change needs a new projection.
  engine->turn.owner_present = 1;
  engine->turn.no_winner = 1;
  w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "turn.team"), 2u);
  EXPECT_EQ(test::field_u32(w, "turn.outcome"), 1u);
  // Cleared so that the team decides the outcome. The three cases share one word: 0 for no outcome
  // yet, 1 for no winner, and 3 for team 2, one above the team number.
  engine->turn.no_winner = 0;
  engine->turn.outcome_team = 2;
  w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "turn.outcome"), 3u);
  // A terrain tool without a girder writes its 19 words with the five girder values 0.
  for (const char* piece : {"girder.variant", "girder.left", "girder.top", "girder.width", "girder.height"}) {
    EXPECT_EQ(test::field_u32(w, fmt::format("terrain_tool[4].{}", piece)), 0u) << piece;
  }
  EXPECT_NE(test::find_field(w, "terrain_tool[4].loop_volume"), nullptr);
}

TEST(StateProjection, InventorySectionShapes) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // An empty deck still writes all 16 places of both its lists, so the section keeps its length
  // and only available_len tells how many places count.
  engine->mine_deck = sim::MineDeck{};
  const SnapshotWriter w = test::named(*engine);
  EXPECT_EQ(test::field_u32(w, "mine.deck.available_len"), 0u);
  EXPECT_NE(test::find_field(w, "mine.deck.available[15]"), nullptr);
  EXPECT_NE(test::find_field(w, "mine.deck.dealt[15]"), nullptr);
  // The last valid index and the first missing one together fix the registry at 149 words;
  // checking only the first would let the table grow unnoticed.
  EXPECT_NE(test::find_field(w, "world.registry[148]"), nullptr);
  EXPECT_EQ(test::find_field(w, "world.registry[149]"), nullptr);
  EXPECT_EQ(test::field_u32(w, "common_sprites.word[0]"), 0u);
  EXPECT_NE(test::find_field(w, "world.configuration[448]"), nullptr);
  EXPECT_NE(test::find_field(w, "ammo[48][5]"), nullptr);
  EXPECT_EQ(test::find_field(w, "projectile_sequence")->length, 8u);
}

// The cluster layer is the terrain's staged copy: without it the section goes from the terrain
// bitmap and a 0 byte straight to the scalar; with it the material bitmap and the indexed plane's
// stride, length and digest follow, as the layer holds them.
TEST(StateProjection, TheTerrainSectionWritesTheClusterLayerWhenTheTerrainHoldsOne) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // Must be taken before the layer is installed below, since it is the record without a layer that
  // the first half examines.
  const SnapshotWriter plain = test::named(*engine);
  EXPECT_EQ(test::field_bytes(plain, "terrain.cluster.present"), std::vector<std::uint8_t>{0});
  for (const char* absent : {"terrain.material.width", "terrain.material.rows", "terrain.indexed_stride",
                             "terrain.indexed_length", "terrain.indexed.sha256"}) {
    EXPECT_EQ(test::find_field(plain, absent), nullptr) << absent;
  }
  const SnapshotFieldTrace* present = test::find_field(plain, "terrain.cluster.present");
  const SnapshotFieldTrace* scalar = test::find_field(plain, "terrain.scalar");
  ASSERT_TRUE(present != nullptr && scalar != nullptr);
  // Nothing lies between the presence byte and the scalar, so an absent layer costs exactly one
  // byte.
  EXPECT_EQ(scalar->offset, present->offset + present->length);

  engine->terrain.staged =
      std::make_unique<terrain_source::TerrainSource>(match_testkit::test_cluster_layer(engine->terrain));
  // A crater of the layer: its material and indexed plane differ from the terrain's own.
  const terrain_source::TerrainSource& layer = *engine->terrain.staged;
  // Goes through the engine, but layer refers to the same object and sees the change. Without this
  // difference, a projection that wrote the terrain's own planes could still pass.
  engine->terrain.staged->plane_for_change()[0] ^= 0xFF;
  engine->terrain.staged->second_plane[1] = 200;
  const SnapshotWriter clustered = test::named(*engine);
  EXPECT_EQ(test::field_bytes(clustered, "terrain.cluster.present"), std::vector<std::uint8_t>{1});
  EXPECT_EQ(test::field_u32(clustered, "terrain.material.width"), 1920u);
  EXPECT_EQ(test::field_u32(clustered, "terrain.material.height"), 696u);
  EXPECT_EQ(test::field_bytes(clustered, "terrain.material.rows"),
            std::vector<std::uint8_t>(layer.plane().begin(), layer.plane().end()));
  // Lengths and strides are 64-bit little-endian: 1920 is 0x780 and gives 0x80, 0x07 and six zero
  // bytes.
  const auto le64 = [](std::uint64_t v) {
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return bytes;
  };
  EXPECT_EQ(test::field_bytes(clustered, "terrain.indexed_stride"), le64(1920));
  EXPECT_EQ(test::field_bytes(clustered, "terrain.indexed_length"), le64(1920 * 696));
  // Hashed here straight from the layer's plane, so the expected value does not come from the
  // projection or its cache.
  const Sha256Digest digest = base::sha256(layer.second_plane);
  EXPECT_EQ(test::field_bytes(clustered, "terrain.indexed.sha256"),
            std::vector<std::uint8_t>(digest.begin(), digest.end()));
  // The compact record takes the same digest through the replay cache.
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(clustered.buffer, compact->buffer);
}

TEST(ReplayCache, DigestsAreComputedOnceWhileTheirKeyHoldsAndAgreeWithTheNamedPath) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  engine->terrain.staged =
      std::make_unique<terrain_source::TerrainSource>(match_testkit::test_cluster_layer(engine->terrain));
  ReplayCache cache;
  auto first = replay_cache_digests(cache, *engine);
  // Nothing changed since the first call, so both counters must still be 1 afterwards; a second
  // computation would raise them even though the digests agreed.
  auto second = replay_cache_digests(cache, *engine);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(cache.configuration_projections, 1u);
  EXPECT_EQ(cache.terrain_digests, 1u);
  EXPECT_EQ(first->identity, second->identity);
  EXPECT_FALSE(cache.borrowed);
  // Computes the identity without the cache, which checks that caching changes only the cost and
  // not the result.
  auto direct = project_configuration_fields(*engine);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(first->identity, *direct);
  EXPECT_EQ(first->identity.schema_version, 37u);

  // New terrain data (a tick that changes the terrain replaces its cluster layer by a changed
  // copy): only the terrain digest is taken again.
  engine->terrain.staged = std::make_unique<terrain_source::TerrainSource>(
      terrain_source::clone_terrain_source(*engine->terrain.staged));
  // Flips one bit in the copy, so the terrain now differs from the one hashed before while the
  // configuration stays the same: the terrain counter goes to 2 and the other stays at 1.
  engine->terrain.staged->second_plane[0] ^= 1;
  auto third = replay_cache_digests(cache, *engine);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(cache.configuration_projections, 1u);
  EXPECT_EQ(cache.terrain_digests, 2u);

  // A changed rule: the configuration digest changes.
  engine->configuration.turn_seconds += 1;
  // The same cache is used throughout, so the counters add up over all four calls and the order of
  // the steps matters to the expected numbers.
  auto fourth = replay_cache_digests(cache, *engine);
  ASSERT_TRUE(fourth.has_value());
  EXPECT_EQ(cache.configuration_projections, 2u);
  EXPECT_NE(fourth->identity.configuration_digest, first->identity.configuration_digest);

  // Named and compact records still agree with an indexed plane.
  const SnapshotWriter named = test::named(*engine);
  // Uses the cache already filled by the calls above, so this also shows that stored digests give
  // the same bytes as the named record.
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(named.buffer, compact->buffer);
  EXPECT_EQ(test::find_field(named, "terrain.indexed.sha256")->length, 32u);
}

TEST(ReplayCache, ItsKeyIsTheSnapshotOfTheEnginesConfiguration) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // Taken apart from any cache, to be compared first with the engine's own fields and then with
  // the key that a digest call stores.
  const ReplayCache::ConfigurationKey snapshot = snapshot_engine_configuration(*engine);
  EXPECT_EQ(snapshot.configuration, engine->configuration);
  EXPECT_EQ(snapshot.profile, engine->profile);
  EXPECT_EQ(snapshot.seed, engine->seed);
  EXPECT_EQ(snapshot.seed_provenance, engine->seed_provenance);
  EXPECT_EQ(snapshot.resources, engine->resource_fields);
  const configuration::EngineConfigurationWords& c = engine->world_configuration;
  // The key holds the weapon settings as one flat list of words derived from three parts of the
  // world configuration, so a change in those words shows as a different key.
  const auto words = weapons::weapon_scheme_words(c.lead, c.descriptor, c.initial_inventory);
  EXPECT_EQ(snapshot.weapon_words, std::vector<std::uint32_t>(words.begin(), words.end()));

  ReplayCache cache;
  ASSERT_TRUE(replay_cache_digests(cache, *engine).has_value());
  // The key is optional, so it must be checked before the comparisons below dereference it.
  ASSERT_TRUE(cache.key.has_value());
  EXPECT_EQ(cache.key->configuration, snapshot.configuration);
  EXPECT_EQ(cache.key->weapon_words, snapshot.weapon_words);
  EXPECT_EQ(cache.key->resources, snapshot.resources);
}

TEST(ReplayCache, TheDigestRecordsTheLengthAsTheNextCapacity) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  ReplayCache cache;
  auto digest = engine_state_digest(*engine, cache);
  ASSERT_TRUE(digest.has_value());
  // The stored length is the full size of the record just projected, as measured on an independent
  // named projection.
  EXPECT_EQ(cache.last_length, test::named(*engine).buffer.size());
  // Hashing the named bytes gives the same digest, so the digest does not depend on which mode
  // produced the record.
  EXPECT_EQ(*digest, projection_digest(test::named(*engine).buffer));
}

}  // namespace
}  // namespace zk::replay
