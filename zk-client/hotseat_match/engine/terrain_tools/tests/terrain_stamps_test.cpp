/*
 * Replays single terrain stamps on small terrains and checks solid bits and indexed colours at
 * chosen pixels. Cutting stamps (melee, digging, fire) open a hole with a mask and colour its rim
 * with a ring; a girder takes two records, pass 0 for the solid bits and pass 1 for the colours.
 * The fixture owns the footprints and the bank, and a sources value points at them, so a test can
 * withhold one by nulling a pointer in a copy. The last tests queue girder stamps in the change
 * log and replay them from there.
 */
#include "zk/terrain_tools/terrain_stamps.h"

#include <gtest/gtest.h>

#include "girder_test_data.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/masks/footprints.h"
#include "zk/sim/terrain_tools.h"

namespace zk::terrain_tools {
namespace {

using test::indexed_at;
using test::solid_at;
using test::test_terrain;
using test::TestTerrain;

// A fully solid footprint whose top-left pixel lands at the stamp position plus (ox, oy): a 3 x 3
// block with offset (-1, -1) stamped at (5, 5) covers 4 to 6 on both axes.
masks::OwnedFootprint block(std::uint16_t width, std::uint16_t height, std::int32_t ox, std::int32_t oy) {
  masks::OwnedFootprint f = *masks::new_mask_plane(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) f.set_pixel(x, y);
  f.offset_x = ox;
  f.offset_y = oy;
  return f;
}

// A girder cell of `width` x `height` whose pixel (x, y) is value(x, y).
template <typename Value>
GirderCell cell_of(std::uint16_t width, std::uint16_t height, Value value) {
  GirderCell cell;
  cell.width = width;
  cell.height = height;
  // Appending row by row puts pixel (x, y) at index y * width + x and leaves exactly width *
  // height indices, the count a girder stamp requires.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) cell.indices.push_back(static_cast<std::uint8_t>(value(x, y)));
  // A cell that is not bound is refused with the palette message, so a usable one must set this.
  cell.bound = true;
  return cell;
}

struct StampFixture : ::testing::Test {
  // Melee sets hold three footprints and fire sets four, so melee index 3 and fire index 4 are the
  // first ones out of range.
  MeleeFootprintSet melee_masks{block(3, 3, -1, -1), block(1, 1, 0, 0), block(1, 1, 0, 0)};
  MeleeFootprintSet melee_rings{block(5, 5, -2, -2), block(1, 1, 0, 0), block(1, 1, 0, 0)};
  FireFootprintSet fire_masks{block(1, 1, 0, 0), block(1, 1, 0, 0), block(1, 1, 0, 0), block(2, 2, 0, 0)};
  FireFootprintSet fire_rings{block(1, 1, 0, 0), block(1, 1, 0, 0), block(1, 1, 0, 0), block(2, 2, 0, 0)};
  // Cut from an image with no solid pixel. The digging test assigns new footprints here, and
  // sources sees them because it points into this member.
  ToolFootprints tools = *cut_tool_footprints(test::empty_masks_image());
  GirderBank bank;
  TerrainStampSources sources{&bank,        &tools.masks, &tools.rings, &melee_masks,
                              &melee_rings, &fire_masks,  &fire_rings};

  StampFixture() {
    // Cell 2: a 4 x 2 girder with a transparent first column; cell 17 a 1 x 1 dot.
    bank.cells[2] = cell_of(4, 2, [](int x, int y) { return x == 0 ? 0 : 40 + x + y; });
    bank.cells[17] = cell_of(1, 1, [](int, int) { return 5; });
  }

  // Replays one record onto t.checkpoint, leaving the result there for solid_at and indexed_at to
  // read. The selector is the footprint index for a cutting kind and the pass number for a girder;
  // cutting stamps pass cell 0.
  static std::expected<void, base::TextError> stamp(TestTerrain& t, const TerrainStampSources& s,
                                                    TerrainStampKind kind, std::uint8_t selector,
                                                    std::uint32_t cell, std::int32_t x, std::int32_t y) {
    return replay_terrain_stamps(t.checkpoint, t.source, s,
                                 TerrainStampRecord{static_cast<std::uint8_t>(kind), selector, cell, x, y});
  }
};

TEST(TerrainStampWords, RoundTripThroughTheChangeLogWords) {
  const std::uint64_t word = terrain_stamp_word(TerrainStampKind::Girder, 1, 17);
  // The kind sits in the low byte, the selector in the next one and the cell in the upper 32 bits.
  EXPECT_EQ(word, 3u | (1u << 8) | (std::uint64_t{17} << 32));
  const std::uint64_t position = terrain_stamp_position(-5, 7);
  // A girder or hole may start left of the landscape, so a negative coordinate must keep its sign
  // through the packed word.
  EXPECT_EQ(decode_terrain_stamp(word, position), (TerrainStampRecord{3, 1, 17, -5, 7}));
  // The engine's melee stamps carry the mask index times 256 and no cell.
  EXPECT_EQ(decode_terrain_stamp(2 * 256, terrain_stamp_position(3, 4)), (TerrainStampRecord{0, 2, 0, 3, 4}));
}

TEST_F(StampFixture, ACuttingStampPaintsTheBackdropClearsTheSolidAndRimsWhatStaysSolid) {
  // Solid in columns 0..9 of rows 0..9; material behind the left half (columns 0..4) and at (12, 5),
  // which is not solid.
  TestTerrain t = test_terrain(
      20, 12, [](int x, int y) { return x < 10 && y < 10; }, true,
      [](int x, int y) { return x < 5 || (x == 12 && y == 5); });
  // Melee mask 0 is a 3 x 3 block centred on the stamp position, its ring a 5 x 5 block.
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Melee, 0, 0, 5, 5).has_value());
  // The hole covers 4 to 6 on both axes. At (4, 4) the texture gives 8 % 251 + 1 = 9; columns 5
  // and 6 have no material behind them and turn to colour 0.
  for (int y = 4; y <= 6; ++y) {
    for (int x = 4; x <= 6; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      EXPECT_FALSE(solid_at(t, x, y));
      // Column 4 has material behind it: the theme texture at (x mod 256, y mod 256).
      EXPECT_EQ(indexed_at(t, x, y), x == 4 ? (x + y) % 251 + 1 : 0);
    }
  }
  // The ring colours its pixels that stayed solid with the edge colour, and nothing else.
  EXPECT_EQ(indexed_at(t, 3, 3), 99);
  // The ring spans 3 to 7 on both axes, so (3, 3) and (7, 7) are its corners and (8, 8) lies
  // outside. It also covers the hole, whose pixels are no longer solid and keep their backdrop.
  EXPECT_EQ(indexed_at(t, 7, 7), 99);
  EXPECT_TRUE(solid_at(t, 3, 3));
  EXPECT_EQ(indexed_at(t, 8, 8), 7);

  // Over pixels that are neither solid nor material, a stamp leaves the indexed plane unchanged;
  // material there still paints the backdrop.
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Fire, 3, 0, 12, 4).has_value());
  // Fire mask 3 is 2 x 2 and covers columns 12 and 13 of rows 4 and 5. Of these four pixels (12,
  // 5) alone has material, and it gets 17 % 251 + 1 = 18.
  EXPECT_EQ(indexed_at(t, 13, 4), 7);
  EXPECT_EQ(indexed_at(t, 13, 5), 7);
  EXPECT_EQ(indexed_at(t, 12, 5), (12 + 5) % 251 + 1);
}

TEST_F(StampFixture, ACuttingStampSkipsTargetsOutsideTheClip) {
  TestTerrain t = test_terrain(
      8, 8, [](int, int) { return true; }, true, [](int, int) { return false; });
  // At (0, 0) the mask covers -1 to 1 and the ring -2 to 2. The negative rows and columns have no
  // place in the planes and must be skipped, while the rest of the stamp still applies.
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Melee, 0, 0, 0, 0).has_value());
  EXPECT_FALSE(solid_at(t, 0, 0));
  EXPECT_FALSE(solid_at(t, 1, 1));
  EXPECT_TRUE(solid_at(t, 2, 2));
  EXPECT_EQ(indexed_at(t, 2, 2), 99);
}

TEST_F(StampFixture, DiggingStampsUseTheTerrainToolFootprints) {
  // A masks image whose digging rectangle is solid: footprint 0 is a 19 x 26 block at (-9, -11).
  const auto image =
      test::indexed_image(352, 64, [](int x, int y) { return x >= 104 && x < 123 && y >= 8 && y < 34; });
  // Assigning in place keeps the pointers in sources valid. The solid rectangle is 123 - 104 = 19
  // columns by 34 - 8 = 26 rows.
  tools = *cut_tool_footprints(image);
  TestTerrain t = test_terrain(
      64, 64, [](int, int) { return true; }, true, [](int, int) { return false; });
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Digging, 0, 0, 20, 20).has_value());
  // Stamped at (20, 20), the block runs from 20 - 9 = 11 to 29 across and from 20 - 11 = 9 to 34
  // down, so these two are opposite corners of the hole.
  EXPECT_FALSE(solid_at(t, 11, 9));
  EXPECT_FALSE(solid_at(t, 29, 34));
  EXPECT_TRUE(solid_at(t, 10, 9));
  EXPECT_TRUE(solid_at(t, 30, 34));
  // The ring reaches one column beyond the hole, where the ground is still solid. The hole has no
  // material behind it and shows colour 0.
  EXPECT_EQ(indexed_at(t, 10, 9), 99);
  EXPECT_EQ(indexed_at(t, 11, 9), 0);
}

TEST_F(StampFixture, RefusesAnUnavailableFootprintAndLeavesThePlanesAsTheyWere) {
  struct Case {
    TerrainStampKind kind;
    std::uint8_t index;
    // A copy of the pointers alone; the footprints stay owned by the fixture and must outlive the
    // table.
    TerrainStampSources sources;
    std::string_view message;
  };
  TerrainStampSources no_melee = sources;
  no_melee.melee_masks = nullptr;
  TerrainStampSources no_melee_ring = sources;
  no_melee_ring.melee_rings = nullptr;
  TerrainStampSources no_tools = sources;
  no_tools.tool_rings = nullptr;
  TerrainStampSources no_fire_ring = sources;
  no_fire_ring.fire_rings = nullptr;
  // A missing set and an index past its end give the same message. Melee tells a missing ring from
  // a missing mask, while the digging and fire rows share one message for their kind.
  const Case cases[] = {
      {TerrainStampKind::Melee, 0, no_melee, kMeleeMasksUnavailable},
      {TerrainStampKind::Melee, 3, sources, kMeleeMasksUnavailable},
      {TerrainStampKind::Melee, 0, no_melee_ring, kMeleeRingUnavailable},
      {TerrainStampKind::Digging, 0, no_tools, kDiggingFootprintUnavailable},
      {TerrainStampKind::Digging, 7, sources, kDiggingFootprintUnavailable},
      {TerrainStampKind::Fire, 4, sources, kFireMaskUnavailable},
      {TerrainStampKind::Fire, 0, no_fire_ring, kFireMaskUnavailable},
  };
  for (const Case& c : cases) {
    TestTerrain t = test_terrain(
        8, 8, [](int, int) { return true; }, true, [](int, int) { return false; });
    const std::vector<std::uint8_t> before = t.checkpoint.plane;
    const auto result = stamp(t, c.sources, c.kind, c.index, 0, 4, 4);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.message);
    // The refusal must leave no hole behind, also in the rows where the mask is present and just
    // the ring is missing.
    EXPECT_EQ(t.checkpoint.plane, before);
  }
}

TEST_F(StampFixture, ACuttingStampNeedsTheRetainedPlanesWithEqualExtents) {
  // Without a staged copy there is no material plane and no colour plane, so a cutting stamp is
  // refused, where a girder stamp would still succeed.
  TestTerrain bare = test_terrain(
      8, 8, [](int, int) { return true; }, false, [](int, int) { return false; });
  const std::vector<std::uint8_t> before = bare.checkpoint.plane;
  auto refused = stamp(bare, sources, TerrainStampKind::Melee, 0, 0, 4, 4);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kStampPlanesUnavailable);
  EXPECT_EQ(bare.checkpoint.plane, before);

  TestTerrain short_indexed = test_terrain(
      8, 8, [](int, int) { return true; }, true, [](int, int) { return false; });
  // One byte short: 63 colours for 8 * 8 = 64 pixels. The solid plane has the right size but must
  // stay uncut too.
  short_indexed.checkpoint.staged->second_plane.pop_back();
  refused = stamp(short_indexed, sources, TerrainStampKind::Melee, 0, 0, 4, 4);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kStampPlanesIncompatible);
  EXPECT_TRUE(solid_at(short_indexed, 4, 4));
}

TEST_F(StampFixture, AGirderSetsTheSolidBitsAndThenPaintsItsColours) {
  TestTerrain t = test_terrain(
      10, 10, [](int, int) { return false; }, true, [](int, int) { return false; });
  // Cell 2 placed at (3, 4) spans columns 3 to 6 and rows 4 to 5. Its first column is transparent,
  // so the solid bits appear in columns 4 to 6.
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Girder, 0, 2, 3, 4).has_value());
  EXPECT_FALSE(solid_at(t, 3, 4));  // transparent column
  EXPECT_TRUE(solid_at(t, 4, 4));
  EXPECT_TRUE(solid_at(t, 6, 5));
  EXPECT_FALSE(solid_at(t, 7, 4));
  EXPECT_EQ(indexed_at(t, 4, 4), 7);  // the solid pass paints nothing
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Girder, 1, 2, 3, 4).has_value());
  EXPECT_EQ(indexed_at(t, 3, 4), 7);
  // Landscape pixel (4, 4) is cell pixel (1, 0), 40 + 1 + 0 = 41, and (6, 5) is cell pixel (3, 1),
  // 40 + 3 + 1 = 44.
  EXPECT_EQ(indexed_at(t, 4, 4), 41);
  EXPECT_EQ(indexed_at(t, 6, 5), 44);

  // Pixels beyond the clip are skipped.
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Girder, 0, 2, 7, 9).has_value());
  ASSERT_TRUE(stamp(t, sources, TerrainStampKind::Girder, 1, 2, 7, 9).has_value());
  // From (7, 9) the girder reaches column 10 and row 10, both outside a 10 x 10 plane. Pixel (9,
  // 9) is cell pixel (2, 0), hence colour 42.
  EXPECT_TRUE(solid_at(t, 9, 9));
  EXPECT_EQ(indexed_at(t, 9, 9), 42);
}

TEST_F(StampFixture, AGirderOnATerrainWithoutColourPlanesIsItsSolidPassAlone) {
  TestTerrain bare = test_terrain(
      10, 10, [](int, int) { return false; }, false, [](int, int) { return false; });
  ASSERT_TRUE(stamp(bare, sources, TerrainStampKind::Girder, 0, 2, 3, 4).has_value());
  const std::vector<std::uint8_t> solid = bare.checkpoint.plane;
  EXPECT_TRUE(solid_at(bare, 4, 4));
  // The colour pass has nowhere to paint but succeeds, so both queued records of a girder can be
  // replayed on such a terrain.
  ASSERT_TRUE(stamp(bare, sources, TerrainStampKind::Girder, 1, 2, 3, 4).has_value());
  EXPECT_EQ(bare.checkpoint.plane, solid);
  EXPECT_EQ(bare.checkpoint.staged, nullptr);
}

TEST_F(StampFixture, RefusesAGirderStampThatCannotBeApplied) {
  // Spoiled copies of the bank, so that the fixture's own bank stays usable for the other rows.
  GirderBank unbound = bank;
  unbound.cells[2].bound = false;
  GirderBank short_indices = bank;
  // Cell 2 needs 4 * 2 = 8 indices and is left with 7.
  short_indices.cells[2].indices.pop_back();
  TerrainStampSources no_bank = sources;
  no_bank.girders = nullptr;
  TerrainStampSources unbound_sources = sources;
  unbound_sources.girders = &unbound;
  TerrainStampSources short_sources = sources;
  short_sources.girders = &short_indices;
  struct Case {
    TerrainStampSources sources;
    std::uint8_t pass;
    std::uint32_t cell;
    bool staged;
    std::string_view message;
  };
  const Case cases[] = {
      {no_bank, 0, 2, true, kGirderBankUnavailable},
      {sources, 0, 18, true, kGirderImageUnavailable},
      {unbound_sources, 0, 2, true, kGirderPaletteUnbound},
      {short_sources, 1, 2, true, kGirderIndicesIncompatible},
  };
  for (const Case& c : cases) {
    TestTerrain t = test_terrain(
        10, 10, [](int, int) { return false; }, c.staged, [](int, int) { return false; });
    const auto result = stamp(t, c.sources, TerrainStampKind::Girder, c.pass, c.cell, 3, 4);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_FALSE(solid_at(t, 4, 4));
  }
  TestTerrain no_indexed = test_terrain(
      10, 10, [](int, int) { return false; }, true, [](int, int) { return false; });
  // An empty colour plane and one of the wrong size are told apart: here the destination is
  // missing, below it has 99 bytes for 100 pixels.
  no_indexed.checkpoint.staged->second_plane.clear();
  const auto unpainted = stamp(no_indexed, sources, TerrainStampKind::Girder, 1, 2, 3, 4);
  ASSERT_FALSE(unpainted.has_value());
  EXPECT_EQ(unpainted.error().message(), kGirderNeedsIndexedDestination);

  TestTerrain wrong = test_terrain(
      10, 10, [](int, int) { return false; }, true, [](int, int) { return false; });
  wrong.checkpoint.staged->second_plane.resize(99);
  const auto result = stamp(wrong, sources, TerrainStampKind::Girder, 1, 2, 3, 4);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kGirderDestinationIncompatible);

  TestTerrain t = test_terrain(
      10, 10, [](int, int) { return false; }, true, [](int, int) { return false; });
  // Girder is kind 3, so 4 names no supported kind. The record is written out directly because
  // stamp() takes an enumerator.
  const auto unknown =
      replay_terrain_stamps(t.checkpoint, t.source, sources, TerrainStampRecord{4, 0, 0, 0, 0});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "The terrain stamp kind 4 is unsupported.");
}

TEST_F(StampFixture, TheBankAnswersWhetherAGirderTouchesSolidPixels) {
  TestTerrain t = test_terrain(
      10, 10, [](int x, int y) { return x == 3 && y == 4; }, false, [](int, int) { return false; });
  const MatchGirderBank girders(sources);
  const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(t.source);
  // The position is the girder's top-left corner in 16.16 form, not its centre. The half pixel
  // added to x must be dropped, not rounded up to the next column.
  const auto at = [](int x, int y) { return sim::FixedPair{x * 65536 + 0x8000, y * 65536}; };
  // Cell 2's first column is transparent, so a girder starting on the solid pixel does not touch it.
  EXPECT_FALSE(*girders.girder_overlaps_plane(2, view.plane, at(3, 4)));
  // From (2, 3) the opaque pixels cover columns 3 to 5 and rows 3 to 4, so they hit (3, 4); from
  // (2, 5) they start at row 5 and miss it.
  EXPECT_TRUE(*girders.girder_overlaps_plane(2, view.plane, at(2, 3)));
  EXPECT_FALSE(*girders.girder_overlaps_plane(2, view.plane, at(2, 5)));
  EXPECT_TRUE(*girders.girder_overlaps_plane(17, view.plane, at(3, 4)));
  EXPECT_EQ(girders.girder_overlaps_plane(18, view.plane, at(0, 0)).error().message(),
            kGirderImageUnavailable);
  const MatchGirderBank none(TerrainStampSources{});
  EXPECT_EQ(none.girder_overlaps_plane(2, view.plane, at(0, 0)).error().message(), kGirderBankUnavailable);
}

TEST_F(StampFixture, QueuedGirderStampsAreReplayedWithTheChangedTerrain) {
  engine::TerrainChangeLog log;
  // With one crater logged beforehand, a queued girder stamp records position 1, the number of
  // craters ahead of it.
  log.craters.push_back(engine::CraterRecord{});
  const engine::GirderPlacement placement{3, 4, 4, 2, 2};
  // The flag chooses the pass: false queues the solid bits, true the colours. The placement lists
  // left, top, width, height and cell.
  ASSERT_TRUE(queue_girder_stamp(&bank, log, false, placement).has_value());
  ASSERT_TRUE(queue_girder_stamp(&bank, log, true, placement).has_value());
  ASSERT_EQ(log.girders.size(), 2u);
  EXPECT_EQ(log.girders[0], (engine::GirderStamp{terrain_stamp_word(TerrainStampKind::Girder, 0, 2), 1,
                                                 terrain_stamp_position(3, 4)}));
  EXPECT_EQ(log.girders[1].stamp_word, terrain_stamp_word(TerrainStampKind::Girder, 1, 2));

  TestTerrain t = test_terrain(
      10, 10, [](int, int) { return false; }, true, [](int, int) { return false; });
  log.craters.clear();
  // The craters are gone, so the recorded positions go back to 0 to agree with the emptied list.
  for (auto& g : log.girders) g.position = 0;
  const MatchGirderBank girders(sources);
  auto view = engine::terrain_with_changes(log, t.source, &girders);
  ASSERT_TRUE(view.has_value()) << view.error().message();
  // Row 4, column 4 of a plane 10 wide is cell pixel (1, 0), colour 41. Reading it in the changed
  // terrain shows that the colour pass was replayed from the log with the bank's image.
  EXPECT_EQ(view->terrain().staged->second_plane[4 * 10 + 4], 41);
}

TEST_F(StampFixture, QueueingChecksTheBankThePlacementAndTheBudget) {
  engine::TerrainChangeLog log;
  EXPECT_EQ(queue_girder_stamp(nullptr, log, false, {3, 4, 4, 2, 2}).error().message(),
            kGirderBankUnavailable);
  EXPECT_EQ(queue_girder_stamp(&bank, log, false, {3, 4, 4, 2, 18}).error().message(),
            kGirderImageUnavailable);
  // The cell of a placement is signed, so a negative one must be refused and not turned into a
  // huge index.
  EXPECT_EQ(queue_girder_stamp(&bank, log, false, {3, 4, 4, 2, -1}).error().message(),
            kGirderImageUnavailable);
  // The placement repeats the size of its cell, and a width of 5 contradicts the 4 of cell 2.
  EXPECT_EQ(queue_girder_stamp(&bank, log, false, {3, 4, 5, 2, 2}).error().message(),
            kGirderPlacementMismatch);
  EXPECT_TRUE(log.girders.empty());

  // The two stamps of one girder count twice: one record short of the budget takes only the first.
  log.girders.resize(sim::kTerrainStampLimit - 1);
  ASSERT_TRUE(queue_girder_stamp(&bank, log, false, {3, 4, 4, 2, 2}).has_value());
  const auto full = queue_girder_stamp(&bank, log, true, {3, 4, 4, 2, 2});
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message(), sim::kTerrainStampBudget);
  // The refused colour pass adds no record, but the solid pass queued before it stays. A caller
  // that needs both or neither must take the first one back itself.
  EXPECT_EQ(log.girders.size(), sim::kTerrainStampLimit);
}

}  // namespace
}  // namespace zk::terrain_tools
