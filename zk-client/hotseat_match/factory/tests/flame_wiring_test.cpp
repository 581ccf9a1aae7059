// The parts a running match lends its flames: the scorch stamper carves a mark into the terrain copy
// with the match's fire masks and records it in the change log after the tick's craters (or keeps it
// queued only in a match without a stamp replay, and refuses a full log), an oil drum's heat words
// go back into its record once a flame's contact has heated it, and in the deferred step a burning
// flame burns the tumbet it reaches and heats the oil drum it reaches.
#include "flame_wiring.h"

#include <gtest/gtest.h>

#include "factory_test_support.h"
#include "match_step_resources.h"
#include "world_steps.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/engine/blast_application.h"
#include "zk/engine/firearms.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/terrain_changes.h"
#include "zk/masks/footprints.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::factory {
namespace {

constexpr std::uint16_t kScorchSide = 32;

// A stamp replay that records what it is asked to carve, or refuses with `refusal`.
class RecordingReplay final : public engine::GirderStamper {
 public:
  std::expected<void, base::TextError> stamp_girder_pixels(terrain_source::TerrainCheckpoint&,
                                                           const terrain_source::TerrainSource&,
                                                           std::uint64_t stamp_word,
                                                           std::uint64_t placement_word) const override {
    calls.push_back({stamp_word, placement_word});
    if (refusal) return std::unexpected(base::TextError(*refusal));
    return {};
  }
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  std::optional<std::string> refusal;
};

// A square terrain, solid everywhere, with the staged planes a stamp cuts (material, indexed colours,
// the soil tile and the edge colour).
struct ScorchTerrain {
  terrain_source::TerrainSource source;
  terrain_source::TerrainCheckpoint checkpoint;

  ScorchTerrain() : source(make_source()) { checkpoint = terrain_source::checkpoint_terrain(source); }
  [[nodiscard]] bool solid(int x, int y) const {
    const terrain::PlaneLayout& l = source.layout();
    return (checkpoint.plane[std::size_t(y) * l.stride + std::size_t(x) / 8] >> (x % 8) & 1) != 0;
  }

 private:
  static terrain_source::TerrainSource make_source() {
    const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(kScorchSide, kScorchSide);
    std::vector<std::uint8_t> full(layout.valid_len, 0xFF);
    terrain_source::TerrainSource s = *terrain_source::TerrainSource::from_plane(full, layout);
    auto staged = std::make_unique<terrain_source::TerrainSource>(
        *terrain_source::TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout));
    staged->second_plane.assign(std::size_t{kScorchSide} * kScorchSide, 7);
    auto resources = std::make_shared<terrain_source::TerrainResources>();
    resources->soil.assign(terrain_source::kSoilTileBytes, 3);
    staged->resources = std::move(resources);
    staged->flag = 9;
    s.staged = std::move(staged);
    return s;
  }
};

masks::OwnedFootprint fw_test_block(std::uint16_t side) {
  masks::OwnedFootprint f = *masks::new_mask_plane(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) f.set_pixel(x, y);
  f.offset_x = -(side / 2);
  f.offset_y = -(side / 2);
  return f;
}

TEST(FlameScorches, AMarkIsCarvedAndRecordedAfterTheTicksCraters) {
  ScorchTerrain t;
  RecordingReplay replay;
  engine::TerrainChangeLog changes;
  changes.craters.push_back(engine::CraterRecord{});
  const std::vector<engine::BlastNotice> pending(2);
  const FlameScorches scorches(&replay, changes, pending);

  ASSERT_TRUE(scorches.stamp_scorch(t.checkpoint, t.source, 2, 11, 17).has_value());
  const std::uint64_t word = terrain_tools::terrain_stamp_word(terrain_tools::TerrainStampKind::Fire, 2, 0);
  const std::uint64_t placement = terrain_tools::terrain_stamp_position(11, 17);
  ASSERT_EQ(replay.calls.size(), 1u);
  EXPECT_EQ(replay.calls[0], std::make_pair(word, placement));
  ASSERT_EQ(changes.girders.size(), 1u);
  // One crater in the log and two the step still holds come before it.
  EXPECT_EQ(changes.girders[0], (engine::GirderStamp{word, 3, placement}));
}

TEST(FlameScorches, ARefusedMarkIsNeitherCarvedNorKept) {
  ScorchTerrain t;
  RecordingReplay replay;
  replay.refusal = std::string(terrain_tools::kFireMaskUnavailable);
  engine::TerrainChangeLog changes;
  const std::vector<engine::BlastNotice> pending;
  const FlameScorches scorches(&replay, changes, pending);
  const auto stamped = scorches.stamp_scorch(t.checkpoint, t.source, 0, 4, 4);
  ASSERT_FALSE(stamped.has_value());
  EXPECT_EQ(stamped.error().message(), terrain_tools::kFireMaskUnavailable);
  EXPECT_TRUE(changes.girders.empty());
}

TEST(FlameScorches, AFullChangeLogRefusesTheMarkWithTheBudgetText) {
  ScorchTerrain t;
  RecordingReplay replay;
  engine::TerrainChangeLog changes;
  changes.girders.resize(sim::kTerrainStampLimit);
  const std::vector<engine::BlastNotice> pending;
  const FlameScorches scorches(&replay, changes, pending);
  const auto stamped = scorches.stamp_scorch(t.checkpoint, t.source, 1, 4, 4);
  ASSERT_FALSE(stamped.has_value());
  EXPECT_EQ(stamped.error().message(), sim::kTerrainStampBudget);
  EXPECT_TRUE(replay.calls.empty());
  EXPECT_EQ(changes.girders.size(), sim::kTerrainStampLimit);
}

TEST(FlameScorches, WithoutAStampReplayTheMarkStaysQueuedOnly) {
  ScorchTerrain t;
  engine::TerrainChangeLog changes;
  const std::vector<engine::BlastNotice> pending;
  const FlameScorches scorches(nullptr, changes, pending);
  ASSERT_TRUE(scorches.stamp_scorch(t.checkpoint, t.source, 0, 4, 4).has_value());
  EXPECT_TRUE(changes.girders.empty());
  EXPECT_TRUE(t.solid(4, 4));
}

TEST(FlameScorches, TheMatchFireMasksBurnAHoleThatTheRebuiltTerrainKeeps) {
  ScorchTerrain t;
  terrain_tools::FireFootprintSet masks{fw_test_block(6), fw_test_block(5), fw_test_block(4),
                                        fw_test_block(3)};
  terrain_tools::FireFootprintSet rings{fw_test_block(8), fw_test_block(7), fw_test_block(6),
                                        fw_test_block(5)};
  terrain_tools::TerrainStampSources sources;
  sources.fire_masks = &masks;
  sources.fire_rings = &rings;
  const terrain_tools::MatchGirderBank bank(sources);
  engine::TerrainChangeLog changes;
  const std::vector<engine::BlastNotice> pending;
  const FlameScorches scorches(&bank, changes, pending);

  ASSERT_TRUE(scorches.stamp_scorch(t.checkpoint, t.source, 3, 16, 16).has_value());
  EXPECT_FALSE(t.solid(16, 16));
  EXPECT_FALSE(t.solid(15, 15));
  EXPECT_TRUE(t.solid(16, 20));
  // The terrain rebuilt from the change log has the same hole.
  const auto rebuilt = engine::current_terrain_copy(changes, t.source, &bank);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().message();
  EXPECT_EQ(rebuilt->plane, t.checkpoint.plane);
}

engine::ProjectileRecord fw_drum(std::int32_t damage, std::int32_t lock) {
  engine::ProjectileRecord r;
  r.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
  r.world.contents = damage;
  r.world.amount = 50;
  r.world.settle = lock;
  return r;
}

TEST(FlameDrumContacts, AFlamesHeatGoesIntoTheDrumAndLightsItAtItsThreshold) {
  struct Case {
    const char* name;
    std::int32_t damage;
    std::int32_t lock;
    std::int32_t damage_after;
    std::uint8_t ignites;
  };
  const Case cases[] = {
      {"heated", 10, 0, 10 + static_cast<std::int32_t>(kFlameContactHeat), 0},
      {"reaches the threshold", 50 - static_cast<std::int32_t>(kFlameContactHeat), 0, 50, 1},
      {"burning already", 10, 1, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ProjectileTable table(3);
    table[2] = fw_drum(c.damage, c.lock);
    FlameDrumContacts drums(table);
    engine::ContactDelivery delivery;
    delivery.world_objects = &drums;
    engine::ContactRecord contact;
    contact.value = kFlameContactHeat;
    ASSERT_TRUE(engine::deliver_fire_contact(delivery, engine::projectile_entity_id(2), contact).has_value());
    drums.settle();
    EXPECT_EQ(table[2].world.contents, c.damage_after);
    EXPECT_EQ(table[2].world.oil_event, c.ignites);
    EXPECT_EQ(table[2].world.amount, 50);
  }
}

TEST(FlameDrumContacts, OnlyOccupiedRecordsAnswerAndNoProjectileContactIsTaken) {
  engine::ProjectileTable table(2);
  table[0] = engine::vacant_projectile_record();
  table[1] = fw_drum(0, 0);
  FlameDrumContacts drums(table);
  EXPECT_FALSE(drums.occupied_kind(0).has_value());
  EXPECT_FALSE(drums.occupied_kind(2).has_value());
  EXPECT_EQ(drums.occupied_kind(1), static_cast<std::int32_t>(engine::WorldKind::kOilDrum));
  EXPECT_FALSE(drums.receive_contact(1, engine::ContactRecord{}).has_value());
  // A second lending writes the first drum's words back first.
  drums.oil_drum_heat(1).heat = 20;
  static_cast<void>(drums.oil_drum_heat(1));
  EXPECT_EQ(table[1].world.contents, 20);
}

// The deferred step of a prepared match over one tick world kept across the steps, as the tick
// services run it.
template <typename T>
void fw_fill(engine::TickCell<T>& cell, T value) {
  *cell.borrow_mut() = std::move(value);
}

struct FlameStepMatch {
  masks::MatchFootprints footprints = test::world_footprints();
  masks::MatchHolderFootprints holders{footprints};
  test::FixedSprites sprites;
  MatchStepResources resources{&footprints, &holders, &sprites, nullptr};
  std::unique_ptr<engine::MatchEngine> engine;
  std::unique_ptr<engine::TickWorld> tick = std::make_unique<engine::TickWorld>();

  FlameStepMatch() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
    EXPECT_TRUE(prepared.has_value());
    engine = engine::build_match_engine(std::move(*prepared));
    engine->projectile = engine::initial_projectile_table();
    tick->configuration = &engine->configuration;
    tick->terrain = &engine->terrain;
    {
      auto objects = tick->world_objects.borrow_mut();
      objects->projectile = engine->projectile;
      objects->grave = engine->grave;
    }
    tick->projectile_sequence.borrow_mut()->sequence = engine->projectile_sequence;
    engine::RequestJournal journal;
    journal.registry = engine->common_registry;
    fw_fill(tick->journal, std::move(journal));
    tick->inventory.borrow_mut()->inventory = engine->inventory;
    fw_fill(tick->turn, engine::TickTurn{engine->turn, engine->turn_control});
    fw_fill(tick->actor_blast_words, engine->actor_blast_words);
    engine::TickEnvironment environment;
    environment.controller = engine->environment.controller;
    fw_fill(tick->environment, environment);
    engine::TickSharedWords shared;
    shared.fire = engine->fire;
    fw_fill(tick->shared, std::move(shared));
  }

  // One tick's deferred step; like the engine tick, it starts with every contact mark clear.
  std::expected<void, std::string> deferred() {
    ++engine->trailer.tick_counter;
    engine::clear_contact_marks(*tick->actor_blast_words.borrow_mut());
    const auto stepped = step_match_homing_constructors(engine->actors, engine->trailer, *tick, resources);
    if (!stepped) return std::unexpected(std::string(stepped.error().message()));
    return {};
  }
  engine::ProjectileTable& table() { return tick->world_objects.borrow_mut()->projectile; }
  std::size_t target() const {
    for (std::size_t s = 8; s < sim::kActorSlots; ++s) {
      if (engine->actors[s].occupied()) return s;
    }
    return 0;
  }
  // A flame of full size at (x, y), with no splits left, burning as long as the test needs.
  void light(std::size_t index, std::int32_t x, std::int32_t y) {
    engine::ProjectileRecord r;
    r.order = 900 + index;
    r.body.x = x;
    r.body.y = y;
    r.flame.present = 1;
    r.flame.request.x = x;
    r.flame.request.y = y;
    r.flame.request.burn_weight = 1;
    r.flame.live.x = x;
    r.flame.live.y = y;
    r.flame.live.size = 0xFFFF;
    r.flame.live.decay = 1;
    r.flame.live.split_timer = -1;
    table()[index] = r;
    ++tick->shared.borrow_mut()->fire.live_flames;
  }
};

// The flame burns the tumbet every time its contact pause has run out (at least 100 ms, five ticks),
// each time with the heat of one contact.
TEST(FlameDeferredStep, ABurningFlameBurnsTheTumbetItReachesAgainAndAgain) {
  FlameStepMatch m;
  const std::size_t target = m.target();
  const sim::MovementRecord tumbet = m.engine->actors[target].movement;
  const std::int32_t health = m.engine->actors[target].health.record.health;
  m.light(2, tumbet.x, tumbet.y);
  std::vector<int> contact_ticks;
  for (int t = 0; t < 40; ++t) {
    const auto stepped = m.deferred();
    ASSERT_TRUE(stepped.has_value()) << "tick " << t << ": " << stepped.error();
    if ((*m.tick->actor_blast_words.borrow())[target].contact_mark != 0) contact_ticks.push_back(t);
  }
  ASSERT_FALSE(m.table()[2].vacant());
  ASSERT_GE(contact_ticks.size(), 2u);
  for (std::size_t i = 1; i < contact_ticks.size(); ++i) {
    EXPECT_GE(contact_ticks[i] - contact_ticks[i - 1], 5) << i;
  }
  const auto contacts = static_cast<std::uint32_t>(contact_ticks.size());
  const engine::ActorBlastWords words = (*m.tick->actor_blast_words.borrow())[target];
  EXPECT_EQ(words.damage_total, contacts * kFlameContactHeat);
  EXPECT_EQ(m.engine->actors[target].health.record.health,
            health - static_cast<std::int32_t>(contacts * kFlameContactHeat));
}

TEST(FlameDeferredStep, ABurningFlameHeatsTheOilDrumItReachesUntilItIgnites) {
  FlameStepMatch m;
  // A point on the ground: the flame rests there beside the drum.
  const sim::BitPlane plane = terrain_source::terrain_layout_view(m.engine->terrain).plane;
  std::int32_t row = 0;
  while (row < plane.clip_y1 && !sim::plane_bit_at(plane, 300, row + 1)) ++row;
  ASSERT_LT(row, plane.clip_y1 - 1);
  const std::int32_t x = 300 * 0x10000;
  const std::int32_t y = row * 0x10000;
  m.light(2, x, y);
  engine::ProjectileRecord drum = fw_drum(0, 0);
  drum.order = 950;
  drum.world.event = 0;
  drum.body.x = x;
  drum.body.y = y;
  // The drum is held where it stands: only the flame's heat changes it.
  m.table()[3] = drum;
  std::int32_t last = 0;
  int contacts = 0;
  for (int t = 0; t < 600 && m.table()[3].world.oil_event == 0; ++t) {
    m.table()[3].body = drum.body;
    const auto stepped = m.deferred();
    ASSERT_TRUE(stepped.has_value()) << "tick " << t << ": " << stepped.error();
    const std::int32_t heat = m.table()[3].world.contents;
    if (heat != last) {
      EXPECT_EQ(heat, last + static_cast<std::int32_t>(kFlameContactHeat));
      last = heat;
      ++contacts;
    }
  }
  EXPECT_EQ(m.table()[3].world.oil_event, 1);
  EXPECT_EQ(contacts, 50 / static_cast<int>(kFlameContactHeat));
}

}  // namespace
}  // namespace zk::factory
