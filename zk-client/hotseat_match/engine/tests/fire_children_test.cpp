#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fire_test_world.h"
#include "zk/base/debug_text.h"
#include "zk/engine/fire_children.h"
#include "zk/terrain_source/cluster_terrain.h"

namespace zk::engine::fire_children_test {
namespace {

using base::TextError;
using fire_test::FireWorld;
using fire_test::px;

// The match terrain of a real match carries its cluster planes (the staged copy with the indexed
// plane and the soil tile), which the crater of a blast of power 75 or more is painted into; the
// test landscape gets plain ones.
void give_cluster_planes(MatchEngine& engine) {
  terrain_source::TerrainSource& terrain = engine.terrain;
  auto staged =
      std::make_unique<terrain_source::TerrainSource>(terrain_source::clone_terrain_source(terrain));
  staged->second_plane.assign(std::size_t{terrain.layout().width} * terrain.layout().height, 2);
  staged->resources = std::make_shared<const terrain_source::TerrainResources>(
      terrain_source::TerrainResources{std::vector<std::uint8_t>(terrain_source::kSoilTileBytes, 4), 11});
  staged->flag = 11;
  terrain.staged = std::move(staged);
}

FireChildRequest explosion(std::int32_t power, std::int32_t source_kind = 0) {
  return FireChildRequest{
      fire_child::ExplosionFire{source_kind, BlastNotice{px(900), px(380), power, 100, 0}}};
}

// A debris body already in the table, as spawn_fire_debris leaves it.
void add_debris(FireWorld& w) {
  ProjectileRecord record;
  record.common_debris.present = 1;
  record.common_debris.x = px(100);
  record.common_debris.y = px(100);
  record.order = (*w.c.order)++;
  const std::optional<std::size_t> index = take_projectile_slot(w.table());
  ASSERT_TRUE(index.has_value());
  w.table()[*index] = record;
}

TEST(FireChildren, ExplosionDebrisIsOnePiecePerSixPower) {
  struct Case {
    std::int32_t power;
    std::size_t debris;
  };
  // 255 asks for 42 pieces; only 24 debris bodies may be alive at once.
  for (const Case k :
       {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}, Case{12, 2}, Case{74, 12}, Case{255, 24}}) {
    FireWorld w;
    give_cluster_planes(*w.engine);
    const std::expected<bool, TextError> lived = construct_fire_children(w.c, explosion(k.power));
    ASSERT_TRUE(lived.has_value()) << k.power << ": " << lived.error().message();
    EXPECT_TRUE(*lived);
    EXPECT_EQ(w.debris(), k.debris) << k.power;
    // Every explosion makes its crater and enters the blast list.
    EXPECT_TRUE(w.staged.has_value()) << k.power;
    ASSERT_EQ(w.blasts.size(), 1u) << k.power;
    EXPECT_EQ(w.blasts[0], (BlastNotice{px(900), px(380), k.power, 100, 0}));
  }
}

TEST(FireChildren, DebrisBeyondTheCapIsDroppedWithoutTakingARecordAndStillDrawsItsRandomWords) {
  // Two explosions of power 255 from the same random words: one into an empty table, one with 20
  // debris bodies alive. Both ask for 42 pieces.
  FireWorld empty;
  FireWorld crowded;
  give_cluster_planes(*empty.engine);
  give_cluster_planes(*crowded.engine);
  for (int i = 0; i < 20; ++i) add_debris(crowded);
  const std::size_t crowded_records =
      crowded.table().size() -
      static_cast<std::size_t>(std::ranges::count_if(crowded.table(), &ProjectileRecord::vacant));
  const std::size_t crowded_events = crowded.journal.task_events.size();

  ASSERT_TRUE(construct_fire_children(empty.c, explosion(255)).has_value());
  ASSERT_TRUE(construct_fire_children(crowded.c, explosion(255)).has_value());

  EXPECT_EQ(empty.debris(), 24u);
  EXPECT_EQ(crowded.debris(), 24u);  // 4 more: the other 38 pieces are dropped
  // The dropped pieces drew their four EffectRandom words each all the same.
  EXPECT_EQ(empty.random(), crowded.random());
  // The only other records the explosion took are its fan's sparks; each record taken was
  // registered once, and no dropped piece took one.
  const std::size_t sparks = empty.sparks();
  EXPECT_EQ(crowded.sparks(), sparks);
  const std::size_t records_now = crowded.table().size() - static_cast<std::size_t>(std::ranges::count_if(
                                                               crowded.table(), &ProjectileRecord::vacant));
  EXPECT_EQ(records_now - crowded_records, 4u + sparks);
  EXPECT_EQ(crowded.journal.task_events.size() - crowded_events, 4u + sparks);
}

TEST(FireChildren, PowerAbove255FailsBeforeAnythingIsQueued) {
  struct Case {
    std::int32_t power;
    std::string text;
  };
  for (const Case& k : {Case{256, "Common terrain effects failed: PowerOutside(256)"},
                        Case{-1, "Common terrain effects failed: PowerOutside(4294967295)"}}) {
    FireWorld w;
    const sim::EngineRandomSet random = w.random();
    const std::size_t records = w.table().size();
    const std::expected<bool, TextError> lived = construct_fire_children(w.c, explosion(k.power, 1));
    ASSERT_FALSE(lived.has_value());
    EXPECT_EQ(lived.error().message(), k.text);
    EXPECT_TRUE(w.blasts.empty());
    EXPECT_FALSE(w.staged.has_value());
    EXPECT_TRUE(w.journal.common_cues.empty());  // no burst
    EXPECT_TRUE(w.journal.fall_sprites.empty());
    EXPECT_EQ(w.random(), random);
    EXPECT_EQ(w.table().size(), records);
  }
}

TEST(FireChildren, TheFirstExplosionOfATickStagesTheTerrainAndTheSecondReusesIt) {
  FireWorld w;
  ASSERT_TRUE(construct_fire_children(w.c, explosion(20)).has_value());
  ASSERT_TRUE(w.staged.has_value());
  const std::uint8_t* plane = w.staged->plane.data();
  const std::vector<std::uint8_t> after_first = w.staged->plane;
  EXPECT_NE(after_first, std::vector<std::uint8_t>(w.engine->terrain.plane().begin(),
                                                   w.engine->terrain.plane().end()));  // the crater
  FireChildRequest second = explosion(20);
  std::get<fire_child::ExplosionFire>(second.payload).notice.x = px(600);
  ASSERT_TRUE(construct_fire_children(w.c, second).has_value());
  EXPECT_EQ(w.staged->plane.data(), plane);
  EXPECT_NE(w.staged->plane, after_first);  // the second crater went into the same copy
  EXPECT_EQ(w.blasts.size(), 2u);
  // The live terrain is untouched.
  EXPECT_EQ(w.engine->terrain.staged, nullptr);
}

TEST(FireChildren, AFailedCraterReportsTheStagingErrorInItsDebugForm) {
  // Without cluster planes only craters below power 75 can be staged.
  FireWorld w;
  const std::expected<bool, TextError> lived = construct_fire_children(w.c, explosion(75));
  ASSERT_FALSE(lived.has_value());
  EXPECT_EQ(lived.error().message(),
            fmt::format("Common terrain effects failed: Staging({})",
                        base::quoted("Blast terrain staging failed: AdditionalComposition")));
  EXPECT_TRUE(w.blasts.empty());
  EXPECT_FALSE(w.staged.has_value());
  EXPECT_EQ(w.debris(), 0u);
}

TEST(FireChildren, AnExplosionOfSourceKindOneBurstsAndQueuesTheFansExplosionSprite) {
  FireWorld w;
  ASSERT_TRUE(construct_fire_children(w.c, explosion(20, 1)).has_value());
  // The common source journals its burst as a common cue: sprite 37..39, count 7.
  ASSERT_EQ(w.journal.common_cues.size(), 1u);
  EXPECT_GE(w.journal.common_cues[0].sound, 37u);
  EXPECT_LE(w.journal.common_cues[0].sound, 39u);
  EXPECT_EQ(w.journal.common_cues[0].kind, 7u);
  ASSERT_EQ(w.journal.fall_sprites.size(), 1u);
  EXPECT_EQ(w.journal.fall_sprites[0].request.x.raw(), px(900));
  EXPECT_EQ(w.journal.fall_sprites[0].request.y.raw(), px(380));
  // A source kind without a burst or a closing child.
  FireWorld plain;
  ASSERT_TRUE(construct_fire_children(plain.c, explosion(20, 0)).has_value());
  EXPECT_TRUE(plain.journal.common_cues.empty());
  EXPECT_TRUE(plain.journal.fall_sprites.empty());
}

TEST(FireChildren, ANameBurstSpreadsTwoMoreFansForEveryTwelveCharacters) {
  struct Case {
    std::string name;
    std::int32_t fans;
  };
  const std::string eleven(11, 'a');
  for (const Case& k :
       {Case{eleven, 3}, Case{std::string(12, 'b'), 5}, Case{std::string(24, 'c'), 7},
        Case{std::string(13, 'd') + std::string(1, '\0') + std::string(20, 'e'), 5}, Case{"", 3}}) {
    FireWorld w;
    const std::int32_t x = px(900);
    const std::int32_t y = px(300);
    sim::EngineRandom play = w.random().play;
    static_cast<void>(play.draw());
    const std::expected<bool, TextError> lived =
        construct_fire_children(w.c, FireChildRequest{fire_child::NameBurst{
                                         x, y, std::vector<std::uint8_t>(k.name.begin(), k.name.end())}});
    ASSERT_TRUE(lived.has_value()) << lived.error().message();
    EXPECT_TRUE(*lived);
    // The small explosion of power 30 under the name, then one fan after another, 24 pixels apart
    // and centred on the name, 33 pixels above it.
    ASSERT_EQ(w.journal.fall_sprites.size(), static_cast<std::size_t>(1 + k.fans)) << k.name.size();
    EXPECT_EQ(w.journal.fall_sprites[0].request.x.raw(), x);
    EXPECT_EQ(w.journal.fall_sprites[0].request.y.raw(), y + px(10));
    ASSERT_EQ(w.blasts.size(), 1u);
    EXPECT_EQ(w.blasts[0], (BlastNotice{x, y + px(10), 30, 100, 0}));
    const std::int32_t k_pairs = (k.fans - 3) / 2;
    for (std::int32_t i = 0; i < k.fans; ++i) {
      const sim::EffectSpriteRequest& fan = w.journal.fall_sprites[static_cast<std::size_t>(1 + i)].request;
      EXPECT_EQ(fan.x.raw(), x - px(24) - px(24) * k_pairs + px(24) * i) << i;
      EXPECT_EQ(fan.y.raw(), y - px(33));
    }
    // EngineRandom is stepped once at the end (the blast reached nothing that draws it).
    EXPECT_EQ(w.random().play, play);
  }
}

TEST(FireChildren, ASceneBubbleIsRefused) {
  FireWorld w;
  const std::expected<bool, TextError> lived =
      construct_fire_children(w.c, FireChildRequest{fire_child::SceneBubble{}});
  ASSERT_FALSE(lived.has_value());
  EXPECT_EQ(lived.error().message(), "A scene bubble must reach the existing scene task owner.");
}

TEST(FireChildren, ALiveSparkRequestAddsNothingWith24SparksAliveAndStillAnswersTrue) {
  for (const std::uint32_t alive : {23u, 24u, 30u}) {
    FireWorld w;
    w.owner.live_sparks = alive;
    fire_child::LiveSpark request;
    request.spark =
        SparkRequest{kFireSparkFirstWord, px(50), px(60), 0x8000, -0x8000, kSmokeSparkKind, 0x1000};
    const std::expected<bool, TextError> lived = construct_fire_children(w.c, FireChildRequest{request});
    ASSERT_TRUE(lived.has_value());
    EXPECT_TRUE(*lived);
    EXPECT_EQ(w.sparks(), alive < 24 ? 1u : 0u) << alive;
    EXPECT_EQ(w.owner.live_sparks, alive < 24 ? alive + 1 : alive);
  }
}

TEST(FireChildren, AFlameFallsAtFourPixelsPerTickWithHalfItsGenerationByte) {
  FireWorld w;
  const FireChildRequest request{fire_child::Flame{px(300), px(200), 5, 1200, 0x07}};
  const std::expected<bool, TextError> lived = construct_fire_children(w.c, request);
  ASSERT_TRUE(lived.has_value()) << lived.error().message();
  EXPECT_TRUE(*lived);
  ASSERT_EQ(w.flames_alive(), 1u);
  EXPECT_EQ(w.owner.live_flames, 1u);
  const auto flame =
      std::ranges::find_if(w.table(), [](const ProjectileRecord& r) { return r.flame.present != 0; });
  const FlameRequest& made = flame->flame.request;
  EXPECT_EQ(made.x, px(300));
  EXPECT_EQ(made.y, px(200));
  EXPECT_EQ(made.vx, 0);
  EXPECT_EQ(made.vy, px(4));
  EXPECT_EQ(made.direction, 0);
  EXPECT_EQ(made.construction, (std::array<std::int32_t, 2>{8, 1}));
  EXPECT_EQ(made.burn_weight, 5);
  EXPECT_EQ(made.child_delay, 1200);
  EXPECT_EQ(made.generation, 3);
  // Its burst: sprite 27, count 5.
  ASSERT_EQ(w.journal.common_cues.size(), 1u);
  EXPECT_EQ(w.journal.common_cues[0].sound, 27u);
  EXPECT_EQ(w.journal.common_cues[0].kind, 5u);
}

TEST(FireChildren, AFlameWithoutBurnWeightIsRefusedAndTakesNoRecord) {
  FireWorld w;
  const std::size_t records = w.table().size();
  const std::expected<bool, TextError> lived =
      construct_fire_children(w.c, FireChildRequest{fire_child::Flame{px(300), px(200), 0, 1200, 2}});
  ASSERT_FALSE(lived.has_value());
  EXPECT_EQ(lived.error().message(), "Flame constructor is unavailable: DivideByZero");
  EXPECT_EQ(w.flames_alive(), 0u);
  EXPECT_EQ(w.owner.live_flames, 0u);
  EXPECT_EQ(w.table().size(), records);
  EXPECT_TRUE(w.journal.common_cues.empty());
}

// Builds a flame at (x, y) and answers its record.
std::size_t make_flame(FireWorld& w, std::int32_t x, std::int32_t y) {
  EXPECT_TRUE(
      construct_fire_children(w.c, FireChildRequest{fire_child::Flame{x, y, 5, 1200, 0}}).has_value());
  const auto flame = std::ranges::find_if(
      w.table(), [x](const ProjectileRecord& r) { return r.flame.present != 0 && r.flame.request.x == x; });
  return static_cast<std::size_t>(flame - w.table().begin());
}

TEST(FireChildren, AFlameStepAnswersWhetherTheFlameLivesAndADeathLowersTheCount) {
  FireWorld w;
  const std::size_t burning = make_flame(w, px(300), px(200));
  const std::size_t drowning = make_flame(w, px(500), px(fire_test::kWaterRow + 20));
  ASSERT_NE(burning, drowning);
  ASSERT_EQ(w.owner.live_flames, 2u);

  const std::expected<bool, TextError> lives =
      construct_fire_children(w.c, FireChildRequest{fire_child::FlameStep{burning}});
  ASSERT_TRUE(lives.has_value()) << lives.error().message();
  EXPECT_TRUE(*lives);
  EXPECT_EQ(w.owner.live_flames, 2u);
  // The step ran on the record: the falling flame moved.
  EXPECT_NE(w.table()[burning].flame.live.y, px(200));

  const std::expected<bool, TextError> drowned =
      construct_fire_children(w.c, FireChildRequest{fire_child::FlameStep{drowning}});
  ASSERT_TRUE(drowned.has_value()) << drowned.error().message();
  EXPECT_FALSE(*drowned);
  EXPECT_EQ(w.owner.live_flames, 1u);
}

TEST(FireChildren, ADyingFlameWithNoLiveFlameCountedIsInconsistent) {
  FireWorld w;
  const std::size_t drowning = make_flame(w, px(500), px(fire_test::kWaterRow + 20));
  w.owner.live_flames = 0;
  const std::expected<bool, TextError> drowned =
      construct_fire_children(w.c, FireChildRequest{fire_child::FlameStep{drowning}});
  ASSERT_FALSE(drowned.has_value());
  EXPECT_EQ(drowned.error().message(), "The live flame count is inconsistent.");
}

TEST(FireChildren, AFallSpriteIsHandedOnAndTheClosingReportsADeferredError) {
  FireWorld w;
  fire_child::FallSprite request;
  request.request.x = base::Fixed::from_raw(px(40));
  request.request.sprite = 653;
  ASSERT_TRUE(construct_fire_children(w.c, FireChildRequest{request}).has_value());
  ASSERT_EQ(w.journal.fall_sprites.size(), 1u);
  EXPECT_EQ(w.journal.fall_sprites[0].request, request.request);

  // An error a constructor stored earlier is what the request reports when it closes, and the slot
  // is emptied.
  w.c.deferred = TextError("The live spark order is exhausted.");
  const std::expected<bool, TextError> closed = construct_fire_children(w.c, FireChildRequest{request});
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().message(), "The live spark order is exhausted.");
  EXPECT_FALSE(w.c.deferred.has_value());
}

TEST(FireChildren, AnExplosionAtAPointAsksForTheFirePartOfSourceKindOne) {
  const BlastNotice notice{px(10), px(20), 40, 80, 1};
  const FireChildRequest request = explosion_fire_request(notice, kExplosionChildProfile);
  EXPECT_EQ(request.tag(), kFireExplosionTag);
  EXPECT_EQ(request, (FireChildRequest{fire_child::ExplosionFire{1, notice}}));
}

}  // namespace
}  // namespace zk::engine::fire_children_test
