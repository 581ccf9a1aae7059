// Flooding of terrain rows: the water level and the actors' environment bytes, the cleared row of
// the working copy (collision bits and indexed colours, inside the clip only), the refusals of an
// incompatible working copy that leave everything as it was, and the row rule the water rise runs.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/environment_rules/flood_row_rule.h"
#include "zk/environment_rules/flooding.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::environment_rules {
namespace {

using terrain_source::TerrainCheckpoint;
using terrain_source::TerrainSource;

// Width and height differ, so a mix-up of rows and columns shows.
constexpr std::uint16_t kWidth = 40;
constexpr std::uint16_t kHeight = 20;
// Not zero, so flooded pixels can be told from untouched ones.
constexpr std::uint8_t kColour = 0x33;

// Every bit is set, so a clear bit seen later was cleared by the flooding.
TerrainSource solid_terrain(terrain::PlaneLayout layout) {
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0xFF), layout);
  EXPECT_TRUE(source.has_value());
  return std::move(*source);
}

terrain::PlaneLayout full_layout(std::uint16_t width = kWidth, std::uint16_t height = kHeight) {
  auto layout = terrain::monochrome_plane_layout(width, height);
  // EXPECT is used because a fatal ASSERT cannot return from a function with a result.
  EXPECT_TRUE(layout.has_value());
  return *layout;
}

// A staged copy of the terrain's layout whose indexed image is `indexed` bytes of one colour.
std::unique_ptr<TerrainSource> staged_copy(const terrain::PlaneLayout& layout, std::size_t indexed) {
  auto staged = std::make_unique<TerrainSource>(solid_terrain(layout));
  // The byte count is free, so callers can build images that do not fit the layout.
  staged->second_plane.assign(indexed, kColour);
  return staged;
}

// Reads a bit the way clear_row addresses it, lowest bit first: x = 12 is bit 4 of byte 1.
bool solid(const std::vector<std::uint8_t>& plane, const terrain::PlaneLayout& layout, int x, int y) {
  return ((plane[static_cast<std::size_t>(y) * layout.stride + static_cast<std::size_t>(x) / 8] >> (x % 8)) &
          1) != 0;
}

// The context points at the members of this same object, so a World must stay where it was built;
// moving it would leave the pointers on the old one.
struct World {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  sim::ActorTableTrailer trailer{};
  TerrainSource terrain;
  std::optional<TerrainCheckpoint> working;
  std::uint8_t changed = 0;
  FloodContext context;

  explicit World(terrain::PlaneLayout layout = full_layout()) : terrain(solid_terrain(layout)) {
    // Two actors in slots 0 and 9, with vacant slots around them, show that the environment byte
    // reaches the occupied slots only.
    slots->edit(0) = sim::new_actor_slot(1, 1, 100, 0, 0);
    slots->edit(9) = sim::new_actor_slot(2, 2, 100, 0, 0);
    // The level starts at the height, just below the last row, so no row is under water yet.
    trailer.entry_context.world_height = kHeight;
    trailer.entry_context.context = 7;
    // `working` is still empty here, so the first flood takes its own copy unless a test stores
    // one before.
    context = FloodContext{slots.get(), &trailer, &terrain, &working, &changed};
  }
};

TEST(FloodTerrainRow, ClearsTheRowOfANewWorkingCopy) {
  World w;
  // A real copy of the bytes, since a view would change along with the terrain it is compared to.
  const std::vector<std::uint8_t> original(w.terrain.plane().begin(), w.terrain.plane().end());
  ASSERT_TRUE(flood_terrain_row(w.context, 12));

  EXPECT_EQ(w.trailer.entry_context.world_height, 12);
  EXPECT_EQ((*w.slots)[0].context_byte, 7u);
  EXPECT_EQ((*w.slots)[9].context_byte, 7u);
  EXPECT_EQ((*w.slots)[1].context_byte, 0u);  // vacant slots keep theirs
  EXPECT_EQ(w.changed, 1);
  ASSERT_TRUE(w.working.has_value());
  const terrain::PlaneLayout& layout = w.terrain.layout();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(solid(w.working->plane, layout, x, y), y != 12) << x << "," << y;
  }
  // The match terrain itself is untouched.
  EXPECT_TRUE(
      std::equal(original.begin(), original.end(), w.terrain.plane().begin(), w.terrain.plane().end()));
}

TEST(FloodTerrainRow, ZeroesTheIndexedColoursOfTheRowAndKeepsAHeldCopy) {
  World w;
  // Staged before the checkpoint is taken, so that the held copy has an indexed image of its own.
  w.terrain.staged = staged_copy(w.terrain.layout(), std::size_t{kWidth} * kHeight);
  w.working = terrain_source::checkpoint_terrain(w.terrain);
  ASSERT_TRUE(flood_terrain_row(w.context, 3));
  // The second flood must go on with the same copy. If it took a new one from the terrain, row 3
  // would be coloured again and the loop below would fail.
  ASSERT_TRUE(flood_terrain_row(w.context, 2));
  const std::vector<std::uint8_t>& indexed = w.working->staged->second_plane;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(indexed[static_cast<std::size_t>(y) * kWidth + x], (y == 2 || y == 3) ? 0 : kColour)
          << x << "," << y;
    }
  }
  // The checkpoint holds a separate staged copy, so the terrain's own image keeps its colour.
  EXPECT_EQ(w.terrain.staged->second_plane,
            std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, kColour));
  EXPECT_EQ(w.trailer.entry_context.world_height, 2);
}

TEST(FloodTerrainRow, OnlyTheColumnsOfTheClipAreFlooded) {
  terrain::PlaneLayout layout = full_layout();
  // The clip covers columns 4 to 11 and starts and ends inside a byte: byte 0 of the row keeps its
  // low four bits (0x0F) and byte 1 its high four (0xF0). Clearing whole bytes would fail here.
  layout.clip_x0 = 4;
  layout.clip_x1 = 12;
  World w(layout);
  ASSERT_TRUE(flood_terrain_row(w.context, 5));
  for (int x = 0; x < kWidth; ++x) EXPECT_EQ(solid(w.working->plane, layout, x, 5), x < 4 || x >= 12) << x;
  EXPECT_EQ(w.changed, 1);
}

TEST(FloodTerrainRow, AnEmptyColumnRangeDoesNotMarkTheTerrain) {
  terrain::PlaneLayout layout = full_layout();
  // Start equals end, so the row is inside the clip but has no column to clear.
  layout.clip_x0 = 10;
  layout.clip_x1 = 10;
  World w(layout);
  ASSERT_TRUE(flood_terrain_row(w.context, 5));
  // The flag stays 0 although the flood succeeded and the level moved.
  EXPECT_EQ(w.changed, 0);
  EXPECT_EQ(w.trailer.entry_context.world_height, 5);
}

TEST(FloodTerrainRow, RowsOutsideTheTerrainChangeOnlyTheWaterLevel) {
  // -1 is the first row above the terrain and 20 the first below it; -40 lies well outside.
  for (std::int32_t row : {-1, -40, std::int32_t{kHeight}}) {
    World w;
    // The actors already have the environment's byte, so the flood has no slot to change and the
    // whole slot array can be compared.
    w.slots->edit(0).context_byte = 7;
    w.slots->edit(9).context_byte = 7;
    const sim::ActorSlotArray slots_before = w.slots->slots();
    ASSERT_TRUE(flood_terrain_row(w.context, row)) << row;
    EXPECT_EQ(w.trailer.entry_context.world_height, row);
    EXPECT_EQ(w.slots->slots(), slots_before);
    EXPECT_EQ(w.changed, 0);
    // The new copy is kept even though no row was cleared in it.
    ASSERT_TRUE(w.working.has_value());
    EXPECT_TRUE(std::equal(w.working->plane.begin(), w.working->plane.end(), w.terrain.plane().begin(),
                           w.terrain.plane().end()));
  }
}

TEST(FloodTerrainRow, AnIncompatibleWorkingCopyIsRefusedBeforeAnythingChanges) {
  const terrain::PlaneLayout layout = full_layout();
  // 32 columns instead of 40, with the same height.
  const terrain::PlaneLayout narrow = full_layout(kWidth - 8, kHeight);
  struct Case {
    const char* name;
    std::unique_ptr<TerrainSource> staged;
    std::size_t plane_bytes;
    std::string text;
  };
  std::vector<Case> cases;
  // One byte short: 799 where 40 * 20 = 800 are expected.
  cases.push_back({"short indexed image", staged_copy(layout, std::size_t{kWidth} * kHeight - 1),
                   layout.valid_len, "Environmental terrain has incompatible indexed row extents."});
  // A staged copy with an empty image is not treated like a missing staged copy; it is refused.
  cases.push_back({"empty indexed image", staged_copy(layout, 0), layout.valid_len,
                   "Environmental terrain has incompatible indexed row extents."});
  // 32 * 20 = 640 bytes agree with the image's own row width, so only the comparison with the
  // terrain's width can refuse it.
  cases.push_back({"narrow indexed rows", staged_copy(narrow, std::size_t{narrow.width} * kHeight),
                   layout.valid_len, "Environmental terrain has incompatible indexed row extents."});
  // Without a staged copy the indexed check is skipped, and the length of the collision plane is
  // what gets refused.
  cases.push_back({"short plane", nullptr, layout.valid_len - 4,
                   "mask storage has " + std::to_string(layout.valid_len - 4) + " bytes; expected " +
                       std::to_string(layout.valid_len)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    // The staged copy is moved out of the case, so each case can run once.
    w.working = TerrainCheckpoint{std::vector<std::uint8_t>(c.plane_bytes, 0xFF), std::move(c.staged)};
    // Together with the slots taken below, this is the state that a refusal must leave alone.
    const std::vector<std::uint8_t> held = w.working->plane;
    const sim::ActorSlotArray slots_before = w.slots->slots();
    const auto result = flood_terrain_row(w.context, 4);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_EQ(w.trailer.entry_context.world_height, kHeight);
    EXPECT_EQ(w.slots->slots(), slots_before);
    EXPECT_EQ(w.working->plane, held);
    EXPECT_EQ(w.changed, 0);
  }
}

TEST(FloodTerrainRow, ANewCopyOfAnIncompatibleTerrainIsNotKept) {
  World w;
  // Three bytes cannot fit the layout. The fault is in the terrain itself, so the copy taken
  // during the flood inherits it and must be dropped, leaving `working` empty for a later call.
  w.terrain.staged = staged_copy(w.terrain.layout(), 3);
  ASSERT_FALSE(flood_terrain_row(w.context, 4));
  EXPECT_FALSE(w.working.has_value());
  EXPECT_EQ(w.trailer.entry_context.world_height, kHeight);
}

TEST(FloodRowRule, TheWaterRiseFloodsEveryRowItPasses) {
  World w;
  // The rule floods through the same context, so its effects can be read from the World
  // afterwards.
  FloodRowRule rule(w.context);
  engine::Environment environment;
  // The rise runs from row 20 to row 16, both in 16.16.
  environment.water_start = kHeight * 65536;
  environment.water_target = 16 * 65536;
  environment.water_progress = 65535;  // nearly done: the level is row 16
  environment.water_coefficient = 10;
  // The line is still at 20, so this one step passes rows 19, 18, 17 and 16 together, and each of
  // them has to be flooded, not just the last.
  std::int32_t water_line = kHeight;
  std::uint32_t hud_wait = 0;
  ASSERT_TRUE(engine::step_water_rise(engine::environment_words(environment), water_line, hud_wait, rule));
  EXPECT_EQ(water_line, 16);
  EXPECT_EQ(w.trailer.entry_context.world_height, 16);
  const terrain::PlaneLayout& layout = w.terrain.layout();
  // One column is enough here, because the clip spans the full width and rows are cleared across
  // the clip.
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(solid(w.working->plane, layout, 5, y), y < 16) << y;
  EXPECT_EQ(w.changed, 1);
}

TEST(FloodTerrainRow, FloodsARowOfAPreparedMatch) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  auto engine = engine::build_match_engine(std::move(*prepared));
  engine->trailer.entry_context.context = 3;
  std::optional<TerrainCheckpoint> working;
  std::uint8_t changed = 0;
  FloodContext context{&engine->actors, &engine->trailer, &engine->terrain, &working, &changed};
  // One row above the present level, whatever height the prepared match has.
  const std::int32_t row = engine->trailer.entry_context.world_height - 1;
  ASSERT_TRUE(flood_terrain_row(context, row));
  EXPECT_EQ(engine->trailer.entry_context.world_height, row);
  std::size_t live = 0;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    if (!engine->actors[n].occupied()) continue;
    ++live;
    EXPECT_EQ(engine->actors[n].context_byte, 3u) << n;
  }
  // Two teams of three give six occupied slots; the count keeps the loop from passing with no
  // actor at all.
  EXPECT_EQ(live, 6u);
  ASSERT_TRUE(working.has_value());
  const terrain::PlaneLayout& layout = engine->terrain.layout();
  // The level of a prepared match may lie outside its clip, and then no bit is cleared and the
  // flag stays 0.
  if (row >= layout.clip_y0 && row < layout.clip_y1) {
    EXPECT_EQ(changed, 1);
    for (int x = layout.clip_x0; x < layout.clip_x1; ++x)
      EXPECT_FALSE(solid(working->plane, layout, x, row)) << x;
  }
}

}  // namespace
}  // namespace zk::environment_rules
