// The terrain editor document: brush strokes and their one undo entry, clamping and radius bounds,
// history limits by count and by bytes, undo and redo, stale preparation results, request changes,
// drawing imports and the mask texture.
#include "zk/terrain_document/terrain_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "zk/terrain/landscape_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/held_textures.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_document {
namespace {

using terrain::kDrawingBytes;

// The shape seed is even, so that the cavern bit shows up in the build request test. Separate
// calls give equal requests, which the test of an unchanged request depends on.
terrain::TerrainRequest sample_request() {
  terrain::TerrainRequest request;
  request.theme = "Data/Level/Forest";
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0001E240;
  request.roughness_short = 50;
  request.roughness_long = 7;
  return request;
}

SharedBytes zero_drawing() {
  return std::make_shared<const std::vector<std::uint8_t>>(kDrawingBytes, 0);
}

// The fill byte covers eight pixels at once: 0 gives an empty drawing and 0xFF a solid one. No
// landscape is set, and the terrain starts out not stale.
SavedTerrain drawn_terrain(std::uint8_t fill = 0) {
  SavedTerrain terrain;
  terrain.request = sample_request();
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(kDrawingBytes, fill);
  return terrain;
}

// Reads the drawing by its layout of 240 bytes a row with the lowest bit leftmost, so x = 10 is
// bit 2 of byte 1. The terrain must hold a drawing.
bool pixel(const SavedTerrain& terrain, std::int32_t x, std::int32_t y) {
  return (((*terrain.drawing)[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8] >>
           (x % 8)) &
          1) != 0;
}

// Counts over the whole drawing, so a test can show that nothing outside the area it looks at was
// painted. A solid drawing gives 167040 * 8 = 1336320.
std::size_t solid_pixels(const SavedTerrain& terrain) {
  std::size_t count = 0;
  for (std::uint8_t byte : *terrain.drawing) count += static_cast<std::size_t>(__builtin_popcount(byte));
  return count;
}

// A complete landscape container as the pipeline writes it, for results coming back from a job.
SharedBytes complete_landscape(std::uint8_t colour) {
  terrain::GeneratedTerrain generated;
  for (std::uint32_t i = 0; i < 4; ++i) generated.palette.insert(generated.palette.end(), {10, 20, 30});
  terrain::IndexedImage image{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  // Rows 400 to 695 are ground over the full width, which puts the starting position at row 390
  // just above it.
  for (std::size_t y = 400; y < 696; ++y)
    for (std::size_t x = 0; x < 1920; ++x) image.pixels[y * 1920 + x] = colour;
  generated.terrain_plane = terrain::indexed_to_plane(image);
  generated.second_plane = terrain::OneBitPlane{std::vector<std::uint8_t>(kDrawingBytes, 0), 1920, 696};
  // One cell stands for 8 by 8 pixels: 1920 / 8 = 240 cells across, packed into 30 bytes a row,
  // and 696 / 8 = 87 rows.
  generated.cell_bitmap = terrain::OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  generated.colour_plane = std::move(image);
  generated.starting_positions.push_back({100, 390});
  terrain::TerrainBuildRequest build;
  build.theme = "Data/Level/Forest";
  build.water = "Data/Water/Blue";
  auto bytes = terrain::encode_generated_landscape(generated, build);
  // The ASSERT macros return without a value and cannot be used in a function that returns one,
  // hence the EXPECT here.
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

TEST(TerrainBrush, RadiusBoundsAreOneToEighty) {
  struct Case {
    std::uint16_t radius;
    bool accepted;
  };
  // Both limits are tested together with the value just outside each. A new document for each case
  // keeps a refused radius from affecting the next one.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{80, true}, Case{81, false}}) {
    TerrainDocument document;
    replace_terrain_document(document, drawn_terrain());
    const auto painted = paint_terrain_brush(document, {100, 100}, {100, 100}, c.radius, false);
    EXPECT_EQ(painted.has_value(), c.accepted) << c.radius;
    if (!c.accepted) EXPECT_EQ(painted.error().message(), "Brush radius must be 1–80 terrain pixels.");
  }
}

TEST(TerrainBrush, PaintingWithoutTerrainIsRefused) {
  TerrainDocument document;
  const auto painted = paint_terrain_brush(document, {0, 0}, {1, 1}, 4, false);
  ASSERT_FALSE(painted.has_value());
  EXPECT_EQ(painted.error().message(), "Choose terrain before painting.");
  // The refusal comes before a snapshot is taken, so a later commit has nothing to push.
  EXPECT_FALSE(document.pending_snapshot.has_value());
}

TEST(TerrainBrush, DiscCoversExactlyThePixelsWithinTheRadius) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  ASSERT_TRUE(paint_terrain_brush(document, {500, 300}, {500, 300}, 3, false).has_value());
  const SavedTerrain& current = *document.current;
  std::size_t expected = 0;
  // The window reaches two pixels past the radius on each side, so a disc drawn too wide shows up
  // as well as one drawn too narrow.
  for (std::int32_t y = 295; y <= 305; ++y) {
    for (std::int32_t x = 495; x <= 505; ++x) {
      const bool inside = (x - 500) * (x - 500) + (y - 300) * (y - 300) <= 9;
      EXPECT_EQ(pixel(current, x, y), inside) << x << "," << y;
      expected += inside ? 1 : 0;
    }
  }
  EXPECT_EQ(solid_pixels(current), expected);
  // Rows at distance 0 to 3 from the centre hold 7, 5, 5 and 1 pixels, which makes 7 + 2 * (5 + 5
  // + 1) = 29. The total over the whole drawing above rules out stray pixels beyond the window.
  EXPECT_EQ(expected, 29u);
  EXPECT_EQ(current.stale, 1);
  EXPECT_EQ(current.request.drawing_mode, 1);
}

TEST(TerrainBrush, StrokeIsClampedToTheDrawing) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  // Both end points lie outside the drawing and are clamped before the line is stepped. Without
  // that the line would keep the slope of the points as given and miss the far corner.
  ASSERT_TRUE(paint_terrain_brush(document, {-50, -50}, {5000, 5000}, 1, false).has_value());
  const SavedTerrain& current = *document.current;
  EXPECT_TRUE(pixel(current, 0, 0));
  EXPECT_TRUE(pixel(current, 1919, 695));
  // The clamped line runs from (0, 0) to (1919, 695): its middle step lies at (959, 347).
  EXPECT_TRUE(pixel(current, 959, 347));
  // The two corners off the diagonal stay clear, so the spans were not widened to a full
  // rectangle.
  EXPECT_FALSE(pixel(current, 1919, 0));
  EXPECT_FALSE(pixel(current, 0, 695));
}

TEST(TerrainBrush, StrokeSeriesMakesOneUndoEntryAtTheNextCommit) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  const SavedTerrain before = terrain::copy_terrain_request(*document.current);
  ASSERT_TRUE(paint_terrain_brush(document, {10, 10}, {40, 10}, 5, false).has_value());
  // The same stroke again changes no pixel and must not replace the snapshot taken by the first
  // one.
  ASSERT_TRUE(paint_terrain_brush(document, {10, 10}, {40, 10}, 5, false).has_value());
  ASSERT_TRUE(paint_terrain_brush(document, {60, 60}, {60, 90}, 5, false).has_value());
  EXPECT_TRUE(document.undo_history.empty());
  // Asking for a request identity commits the pending strokes. Until then the three applications
  // leave the undo history empty.
  ASSERT_TRUE(next_terrain_request_id(document).has_value());
  ASSERT_EQ(document.undo_history.size(), 1u);
  EXPECT_EQ(document.undo_history.front(), before);
  EXPECT_FALSE(document.pending_snapshot.has_value());
}

TEST(TerrainBrush, PaintingOverSolidChangesNothing) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain(0xFF));
  const std::uint64_t revision = document.revision;
  // Keeping the pointer makes the comparison below one of buffers rather than of contents: an
  // unchanged stroke must not even swap in an equal copy.
  const SharedBytes drawing = document.current->drawing;
  ASSERT_TRUE(paint_terrain_brush(document, {300, 300}, {400, 350}, 20, false).has_value());
  EXPECT_EQ(document.revision, revision);
  EXPECT_EQ(document.current->stale, 0);
  EXPECT_EQ(document.current->drawing, drawing);
  // The unchanged snapshot is dropped at the commit, not pushed.
  ASSERT_TRUE(next_terrain_request_id(document).has_value());
  EXPECT_TRUE(document.undo_history.empty());
}

TEST(TerrainBrush, EraseClearsAndLeavesTheSnapshotUntouched) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain(0xFF));
  ASSERT_TRUE(paint_terrain_brush(document, {100, 100}, {100, 100}, 2, true).has_value());
  EXPECT_FALSE(pixel(*document.current, 100, 100));
  // Pixel 103 lies three columns from the centre, just outside radius 2, and has to survive the
  // erasing.
  EXPECT_TRUE(pixel(*document.current, 103, 100));
  // The snapshot shares the drawing that was installed, so a fully solid snapshot shows that the
  // erasing went into a copy.
  EXPECT_EQ(solid_pixels(*document.pending_snapshot), kDrawingBytes * 8);
}

// The drawing a line of discs leaves, disc by disc: every pixel within the radius of a step's centre.
std::vector<std::uint8_t> discs_by_reference(std::vector<std::uint8_t> drawing, BrushPoint from,
                                             BrushPoint to, std::int32_t r, bool erase) {
  const auto clamp = [](std::int32_t v, std::int32_t high) { return std::clamp(v, 0, high); };
  const std::int32_t x0 = clamp(from.x, 1919);
  const std::int32_t y0 = clamp(from.y, 695);
  const std::int32_t dx = clamp(to.x, 1919) - x0;
  const std::int32_t dy = clamp(to.y, 695) - y0;
  const std::int32_t n = std::max({std::abs(dx), std::abs(dy), 1});
  // The steps use the same integer formula as paint_terrain_brush, so the centres agree exactly.
  // What differs is the painting: here each disc is tested pixel by pixel, which checks the row
  // spans and masks on the other side.
  for (std::int32_t s = 0; s <= n; ++s) {
    const std::int32_t cx = x0 + s * dx / n;
    const std::int32_t cy = y0 + s * dy / n;
    for (std::int32_t y = std::max(0, cy - r); y <= std::min(695, cy + r); ++y) {
      for (std::int32_t x = std::max(0, cx - r); x <= std::min(1919, cx + r); ++x) {
        // The loops run over the square around the centre, and this drops its corners. A pixel at
        // a distance of exactly r is kept.
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
        std::uint8_t& byte = drawing[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8];
        const auto bit = static_cast<std::uint8_t>(1u << (x % 8));
        byte = static_cast<std::uint8_t>(erase ? (byte & ~bit) : (byte | bit));
      }
    }
  }
  return drawing;
}

// A drawing with a few solid bands, so that painting and erasing both meet set and clear pixels.
std::vector<std::uint8_t> banded_drawing() {
  std::vector<std::uint8_t> bytes(kDrawingBytes, 0);
  // The drawing is divided into blocks of 37 rows by 11 bytes, of which every third along a
  // diagonal is filled: block (0, 0) and block (1, 2) are, block (0, 1) is not. The row number
  // alters the fill, so neighbouring rows differ.
  for (std::size_t y = 0; y < 696; ++y)
    for (std::size_t i = 0; i < 240; ++i)
      if ((y / 37 + i / 11) % 3 == 0) bytes[y * 240 + i] = static_cast<std::uint8_t>(0xA5 ^ (y & 0xFF));
  return bytes;
}

TEST(TerrainBrush, StrokesPaintTheUnionOfTheirDiscs) {
  struct Case {
    const char* name;
    BrushPoint from;
    BrushPoint to;
    std::uint16_t radius;
    bool erase;
  };
  // The lines cover both directions on each axis, steep and shallow slopes, a single point, the
  // smallest and largest radius, and ends beyond the left, right and bottom edges. Erasing and
  // painting are mixed among them.
  const Case cases[] = {
      {"one disc", {700, 300}, {700, 300}, 45, false},
      {"shallow right", {100, 200}, {117, 220}, 45, false},
      {"steep up left", {900, 600}, {850, 100}, 17, true},
      {"long diagonal", {0, 0}, {1919, 695}, 80, false},
      {"across the left edge", {30, 650}, {-400, 400}, 33, true},
      {"past the bottom right", {1900, 690}, {2500, 900}, 80, true},
      {"horizontal", {200, 5}, {1700, 5}, 1, false},
      {"vertical", {1000, 0}, {1000, 695}, 2, true},
  };
  for (const Case& c : cases) {
    TerrainDocument document;
    SavedTerrain terrain = drawn_terrain();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(banded_drawing());
    replace_terrain_document(document, terrain);
    ASSERT_TRUE(paint_terrain_brush(document, c.from, c.to, c.radius, c.erase).has_value()) << c.name;
    // Compared as one truth value, so a failure reports the case's name rather than the contents
    // of two drawings.
    EXPECT_TRUE(*document.current->drawing ==
                discs_by_reference(banded_drawing(), c.from, c.to, c.radius, c.erase))
        << c.name;
  }
}

TEST(TerrainBrush, LaterApplicationsPaintTheStrokesOwnDrawingInPlace) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  // This holds a reference to the installed drawing for the whole test, so its address cannot be
  // reused and the last comparison can tell that the very same buffer came back.
  const SharedBytes installed = document.current->drawing;
  ASSERT_TRUE(paint_terrain_brush(document, {100, 100}, {140, 100}, 5, false).has_value());
  // A raw pointer on purpose: a shared one would count as a further holder and force the next
  // application to paint a copy.
  const std::vector<std::uint8_t>* painted = document.current->drawing.get();
  EXPECT_NE(painted, installed.get()) << "the first application paints a copy";
  EXPECT_EQ(document.pending_snapshot->drawing, installed);
  ASSERT_TRUE(paint_terrain_brush(document, {140, 100}, {180, 130}, 5, false).has_value());
  EXPECT_EQ(document.current->drawing.get(), painted) << "the next one paints over it";
  EXPECT_TRUE(pixel(*document.current, 180, 130));
  EXPECT_EQ(solid_pixels(*document.pending_snapshot), 0u) << "the snapshot keeps the drawing as it was";

  // A drawing another holder shares is never painted over: it stays as that holder took it.
  const SharedBytes taken = document.current->drawing;
  // The contents are copied as well, since the pointer alone would not reveal a drawing painted
  // over in place.
  const std::vector<std::uint8_t> taken_bytes = *taken;
  ASSERT_TRUE(paint_terrain_brush(document, {500, 500}, {500, 500}, 9, false).has_value());
  EXPECT_NE(document.current->drawing, taken);
  EXPECT_EQ(*taken, taken_bytes);
  EXPECT_TRUE(pixel(*document.current, 500, 500));

  // After the commit the undo entry holds the drawing: the next stroke copies it again.
  commit_pending_snapshot(document);
  const SharedBytes committed = document.current->drawing;
  const std::vector<std::uint8_t> committed_bytes = *committed;
  ASSERT_TRUE(paint_terrain_brush(document, {800, 300}, {800, 300}, 9, false).has_value());
  EXPECT_NE(document.current->drawing, committed);
  EXPECT_EQ(*committed, committed_bytes);
  commit_pending_snapshot(document);
  // The history holds the installed drawing below the committed one. The first undo brings back
  // the committed bytes, and the second brings back the installed buffer itself, because copies of
  // a terrain share their buffers.
  undo_or_redo_terrain(document, true);
  EXPECT_EQ(*document.current->drawing, committed_bytes);
  undo_or_redo_terrain(document, true);
  EXPECT_EQ(document.current->drawing, installed);
}

// The mask picture the texture holds, as four bytes a pixel.
std::vector<std::uint8_t> held_mask(const ui::UiContext& context, ui::TextureId id) {
  // An identity that is not held gives an empty result, which cannot equal the mask of a terrain,
  // so the comparisons in the tests fail for a missing texture.
  for (const ui::HeldTexture& held : ui::held_textures(context)) {
    if (held.id != id) continue;
    std::vector<std::uint8_t> rgba;
    for (const ui::Color32 colour : std::get<std::shared_ptr<const ui::ColorImage>>(held.image)->pixels)
      rgba.insert(rgba.end(), {colour.r(), colour.g(), colour.b(), colour.a()});
    return rgba;
  }
  return {};
}

TEST(TerrainMaskTexture, BrushStrokesUploadOnlyTheChangedRectangle) {
  // The frames hand the texture changes queued since the last one over to the renderer.
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  const ui::UiContext& context = harness.context();
  // Each call runs one frame and returns the changes that frame hands over. Calling it and
  // ignoring the result clears what was queued, so the next call shows only newer changes.
  const auto take_texture_changes = [&harness](const ui::UiContext&) {
    return harness.frame().texture_changes;
  };
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  // The first upload creates the texture with the whole mask. Its change is taken away before the
  // strokes, so that only patches remain to be seen.
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  const ui::TextureId id = document.mask_texture->handle.id();
  (void)take_texture_changes(context);

  // Two applications between two frames: one patch over both discs' rectangle.
  ASSERT_TRUE(paint_terrain_brush(document, {100, 50}, {100, 50}, 10, false).has_value());
  ASSERT_TRUE(paint_terrain_brush(document, {130, 70}, {130, 70}, 10, false).has_value());
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  ui::TexturesDelta delta = take_texture_changes(context);
  ASSERT_EQ(delta.changes.at(id).size(), 1u);
  const ui::TextureChange& patch = delta.changes.at(id).front();
  ASSERT_TRUE(patch.position.has_value());
  // The discs cover columns 90 to 110 and 120 to 140, and rows 40 to 60 and 60 to 80. Their common
  // rectangle starts at (90, 40) and is 140 - 90 + 1 = 51 wide and 80 - 40 + 1 = 41 high.
  EXPECT_EQ(*patch.position, (std::array<std::uint64_t, 2>{90, 40}));
  EXPECT_EQ(ui::image_source_size(patch.image), (std::array<std::uint64_t, 2>{51, 41}));
  EXPECT_EQ(held_mask(context, id), terrain_mask_rgba(*document.current))
      << "the picture is the whole mask's";

  // A disc at the drawing's corner: the patch is clamped to the drawing.
  ASSERT_TRUE(paint_terrain_brush(document, {1919, 695}, {1919, 695}, 3, false).has_value());
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  delta = take_texture_changes(context);
  ASSERT_TRUE(delta.changes.at(id).front().position.has_value());
  // Radius 3 around (1919, 695) begins at 1919 - 3 = 1916 and 695 - 3 = 692, and the part past the
  // right and bottom edges is cut off.
  EXPECT_EQ(*delta.changes.at(id).front().position, (std::array<std::uint64_t, 2>{1916, 692}));
  EXPECT_EQ(held_mask(context, id), terrain_mask_rgba(*document.current));

  // A stroke that changes nothing uploads nothing.
  ASSERT_TRUE(paint_terrain_brush(document, {100, 50}, {100, 50}, 2, false).has_value());
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  EXPECT_FALSE(take_texture_changes(context).changes.contains(id));

  // Any other change, or a texture that shows another revision than the damage starts from, takes
  // the whole mask.
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing and work only on
    // the document they are given.
    void (*change)(TerrainDocument&);
  };
  const Case cases[] = {
      {"undo after a stroke",
       [](TerrainDocument& d) {
         // The stroke's damage was already used up by the upload before the change, and an undo
         // records none of its own, so there is no rectangle to patch from.
         commit_pending_snapshot(d);
         undo_or_redo_terrain(d, true);
       }},
      {"a stroke after a revert",
       [](TerrainDocument& d) {
         // The revert raises the revision without recording damage. The stroke after it therefore
         // starts from a revision that the texture has not reached.
         revert_terrain_document(d);
         ASSERT_TRUE(paint_terrain_brush(d, {300, 300}, {300, 300}, 4, false).has_value());
       }},
      {"a stroke over a forgotten picture",
       [](TerrainDocument& d) {
         ASSERT_TRUE(paint_terrain_brush(d, {400, 300}, {400, 300}, 4, false).has_value());
         // One past the document's revision matches neither the document nor the start of the
         // recorded damage, so neither the early return nor the patch applies.
         d.mask_texture->revision = d.revision + 1;
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from an uploaded texture with its changes taken away, whatever the case
    // before it left behind.
    ASSERT_TRUE(paint_terrain_brush(document, {600, 300}, {650, 320}, 6, false).has_value()) << c.name;
    ASSERT_TRUE(upload_terrain_mask_texture(document, context));
    (void)take_texture_changes(context);
    c.change(document);
    ASSERT_TRUE(upload_terrain_mask_texture(document, context)) << c.name;
    delta = take_texture_changes(context);
    ASSERT_EQ(delta.changes.at(id).size(), 1u) << c.name;
    // A change without a position replaces the whole picture, while a patch carries the corner at
    // which it is placed.
    EXPECT_FALSE(delta.changes.at(id).front().position.has_value()) << c.name;
    EXPECT_EQ(held_mask(context, id), terrain_mask_rgba(*document.current)) << c.name;
  }
}

TEST(TerrainHistory, ThirtyThirdPushDropsTheOldest) {
  TerrainHistory history;
  // The seed numbers the entries 0 to 32. After 33 pushes entry 0 is gone and entries 1 to 32
  // remain in order.
  for (std::uint32_t i = 0; i < 33; ++i) {
    SavedTerrain terrain = drawn_terrain();
    terrain.request.decoration_seed = i;
    push_terrain_history(history, std::move(terrain));
  }
  ASSERT_EQ(history.size(), 32u);
  EXPECT_EQ(history.front().request.decoration_seed, 1u);
  EXPECT_EQ(history.back().request.decoration_seed, 32u);
}

TEST(TerrainHistory, ByteBudgetDropsOldestUndoBeforeRedo) {
  TerrainDocument document;
  // Four-MiB landscapes: four of them exceed the budget together with their drawings.
  const auto big = std::make_shared<const std::vector<std::uint8_t>>(4u * 1024 * 1024, 0);
  for (std::uint32_t i = 0; i < 4; ++i) {
    SavedTerrain terrain = drawn_terrain();
    terrain.landscape = big;
    terrain.request.decoration_seed = i;
    // Added to the histories directly, so that only the trimming under test drops entries. Both
    // receive the same four, which shows that each history has its own budget.
    document.undo_history.push_back(terrain);
    document.redo_history.push_back(terrain);
  }
  trim_terrain_history(document);
  ASSERT_EQ(document.undo_history.size(), 3u);
  EXPECT_EQ(document.undo_history.front().request.decoration_seed, 1u);
  ASSERT_EQ(document.redo_history.size(), 3u);
  EXPECT_EQ(document.redo_history.front().request.decoration_seed, 1u);
}

TEST(TerrainHistory, UndoThenRedoRestoresTheValueAndRaisesTheRevisionTwice) {
  TerrainDocument document;
  // Without a terrain an undo does nothing, and the revision stays at its starting value.
  undo_or_redo_terrain(document, true);
  EXPECT_EQ(document.revision, 0u);
  replace_terrain_document(document, drawn_terrain());
  undo_or_redo_terrain(document, true);  // empty undo history: nothing happens
  EXPECT_EQ(document.revision, 1u);

  ASSERT_TRUE(paint_terrain_brush(document, {10, 10}, {20, 20}, 3, false).has_value());
  const SavedTerrain painted = terrain::copy_terrain_request(*document.current);
  const std::uint64_t revision = document.revision;
  // The stroke has not been committed yet. The undo does that itself first, and then takes the new
  // entry back.
  undo_or_redo_terrain(document, true);
  EXPECT_EQ(solid_pixels(*document.current), 0u);
  undo_or_redo_terrain(document, false);
  EXPECT_EQ(*document.current, painted);
  // The undo and the redo raise the revision once each. Going back to an earlier terrain still
  // counts as a new revision, so tickets and the mask texture notice it.
  EXPECT_EQ(document.revision, revision + 2);
  EXPECT_EQ(document.undo_history.size(), 1u);
  EXPECT_TRUE(document.redo_history.empty());
}

TEST(TerrainHistory, RevertAndReplace) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  ASSERT_TRUE(paint_terrain_brush(document, {10, 10}, {20, 20}, 3, false).has_value());
  // Leaves both an undo entry and an outstanding ticket behind, so the revert has something to
  // clear.
  ASSERT_TRUE(next_terrain_request_id(document).has_value());
  const std::uint64_t counter = document.request_counter;
  revert_terrain_document(document);
  EXPECT_EQ(solid_pixels(*document.current), 0u);
  EXPECT_TRUE(document.undo_history.empty());
  EXPECT_FALSE(document.outstanding_request.has_value());
  replace_terrain_document(document, std::nullopt);
  EXPECT_FALSE(document.current.has_value());
  EXPECT_FALSE(document.baseline.has_value());
  // The counter survives the revert and the replacement. If it started again, a late result from
  // the previous terrain could carry the identity of a new request.
  EXPECT_EQ(document.request_counter, counter);
}

TEST(TerrainPreparation, StaleResultsAreDroppedSilently) {
  TerrainDocument document;
  replace_terrain_document(document, drawn_terrain());
  const SharedBytes landscape = complete_landscape(1);
  const TerrainRequestTicket first = *next_terrain_request_id(document);
  // Nothing changed between the two calls, so both tickets carry the same revision and only the
  // identity tells them apart. The second replaces the first as the outstanding one.
  const TerrainRequestTicket second = *next_terrain_request_id(document);
  ASSERT_EQ(first.identity + 1, second.identity);

  GeneratedTerrainResult old{first, landscape, sample_request(), std::nullopt, false, std::nullopt};
  auto accepted = accept_generated_terrain(document, old);
  // A value of false, not an error: the result is dropped without anything to report to the user.
  ASSERT_TRUE(accepted.has_value());
  EXPECT_FALSE(*accepted);

  // A stroke after the request makes its result stale too.
  ASSERT_TRUE(paint_terrain_brush(document, {5, 5}, {5, 5}, 1, false).has_value());
  GeneratedTerrainResult late{second, landscape, sample_request(), std::nullopt, false, std::nullopt};
  accepted = accept_generated_terrain(document, late);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_FALSE(*accepted);
  EXPECT_EQ(document.current->stale, 1);
}

TEST(TerrainPreparation, CurrentResultIsInstalledWithItsType) {
  TerrainDocument document;
  SavedTerrain start = drawn_terrain();
  start.landscape_type = 1;
  replace_terrain_document(document, start);
  const TerrainRequestTicket ticket = *next_terrain_request_id(document);
  // The result offers type 2 but is not to be remembered, so the document keeps type 1 from the
  // terrain it had.
  GeneratedTerrainResult result{ticket, complete_landscape(2), sample_request(), std::nullopt, false, 2};
  auto accepted = accept_generated_terrain(document, result);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().message();
  EXPECT_TRUE(*accepted);
  EXPECT_EQ(document.current->landscape_type, std::optional<std::uint8_t>(1));
  EXPECT_EQ(document.current->stale, 0);
  EXPECT_FALSE(document.outstanding_request.has_value());
  // The terrain that was current before the result becomes the one undo entry.
  EXPECT_EQ(document.undo_history.size(), 1u);
  ASSERT_TRUE(current_landscape_bytes(document).has_value());

  // A drawing of the wrong size is refused and the document stays as it was.
  const TerrainRequestTicket again = *next_terrain_request_id(document);
  // Ticket, landscape and request are all in order, and only the drawing of 10 bytes, 80 by 1
  // pixels, is wrong. The import of the landscape therefore succeeds and the check of the drawing
  // is what refuses the result.
  GeneratedTerrainResult bad{again,
                             complete_landscape(3),
                             sample_request(),
                             terrain::OneBitPlane{std::vector<std::uint8_t>(10, 0), 80, 1},
                             true,
                             2};
  const std::uint64_t revision = document.revision;
  accepted = accept_generated_terrain(document, bad);
  ASSERT_FALSE(accepted.has_value());
  EXPECT_EQ(accepted.error().message(), "Generated terrain retained an invalid source drawing.");
  EXPECT_EQ(document.revision, revision);
}

TEST(TerrainPreparation, IdentitiesRunOut) {
  TerrainDocument document;
  // With the counter at its largest value another increment would wrap to 0, so the request is
  // refused. A document without terrain will do, as handing out an identity does not look at it.
  document.request_counter = UINT64_MAX;
  const auto ticket = next_terrain_request_id(document);
  ASSERT_FALSE(ticket.has_value());
  EXPECT_EQ(ticket.error().message(), "Terrain request identities exhausted.");
}

TEST(TerrainPreparation, LandscapeBytesNeedAFreshTerrain) {
  TerrainDocument document;
  EXPECT_EQ(current_landscape_bytes(document).error().message(), "Choose or generate terrain first.");
  replace_terrain_document(document, drawn_terrain());
  // The stroke marks the terrain stale, which is refused with a message of its own, apart from the
  // one for a missing terrain.
  ASSERT_TRUE(paint_terrain_brush(document, {5, 5}, {5, 5}, 1, false).has_value());
  EXPECT_EQ(current_landscape_bytes(document).error().message(),
            "Update the edited terrain preview before applying or saving.");
}

TEST(TerrainPreparation, BuildRequestCarriesCavernBitAndDrawing) {
  terrain::TerrainRequest request = sample_request();
  request.cavern = 1;
  request.drawing_mode = 1;
  const terrain::TerrainBuildRequest build = terrain_preparation_request(request, zero_drawing(), 9);
  EXPECT_EQ(build.kind, 1u);
  // The sample seed 0x0001E240 has its lowest bit clear, and cavern 1 sets it.
  EXPECT_EQ(build.shape_seed, 0x0001E241u);
  EXPECT_EQ(build.request_tag, 9u);
  ASSERT_NE(build.drawing, nullptr);
  // The same drawing is passed again, but with drawing mode 0 it is ignored and the build keeps
  // its default kind.
  request.drawing_mode = 0;
  EXPECT_EQ(terrain_preparation_request(request, zero_drawing(), 9).kind, 0u);
}

TEST(TerrainRequestChange, UnchangedRequestChangesNothingAndCavernSetsType) {
  TerrainDocument document;
  EXPECT_EQ(begin_terrain_generation(document, sample_request()).error().message(),
            "Choose or generate terrain first.");
  replace_terrain_document(document, drawn_terrain());
  const std::uint64_t revision = document.revision;
  // The request equals the one already stored, so the call succeeds without a new revision or an
  // undo entry.
  ASSERT_TRUE(begin_terrain_generation(document, sample_request()).has_value());
  EXPECT_EQ(document.revision, revision);
  EXPECT_TRUE(document.undo_history.empty());

  terrain::TerrainRequest cavern = sample_request();
  cavern.cavern = 1;
  ASSERT_TRUE(begin_terrain_generation(document, cavern).has_value());
  // Changing the cavern value from 0 to 1 sets the type to 1 + 1 = 2, although the terrain had no
  // type before.
  EXPECT_EQ(document.current->landscape_type, std::optional<std::uint8_t>(2));
  EXPECT_EQ(document.current->stale, 1);
  EXPECT_EQ(document.revision, revision + 1);
  EXPECT_EQ(document.undo_history.size(), 1u);
}

TEST(TerrainDrawingImport, SizeAndTerrainAreChecked) {
  TerrainDocument document;
  const terrain::OneBitPlane full{std::vector<std::uint8_t>(kDrawingBytes, 0x0F), 1920, 696};
  // The drawing has the right size, so this reaches the second check, the one for a missing
  // terrain.
  EXPECT_EQ(import_terrain_drawing(document, full).error().message(),
            "Choose terrain and a theme before importing a drawing.");
  replace_terrain_document(document, drawn_terrain());
  // One row short, with the byte count matching its own height, so only the comparison with the
  // fixed size can refuse it.
  const terrain::OneBitPlane short_image{std::vector<std::uint8_t>(240u * 695u, 0), 1920, 695};
  EXPECT_EQ(import_terrain_drawing(document, short_image).error().message(),
            "Imported terrain drawings must be exactly 1920×696.");
  ASSERT_TRUE(import_terrain_drawing(document, full).has_value());
  EXPECT_EQ(*document.current->drawing, full.bytes);
  EXPECT_EQ(document.current->request.drawing_mode, 1);
  EXPECT_EQ(document.undo_history.size(), 1u);
}

TEST(TerrainMaskTexture, ShownOnlyOnALargeEnoughDevice) {
  ui::UiContext context;
  TerrainDocument document;
  // Nothing can be shown without a terrain, whatever the device allows.
  EXPECT_FALSE(upload_terrain_mask_texture(document, context));
  replace_terrain_document(document, drawn_terrain());
  // A limit of 1024 is below the width of 1920 and refuses the texture, while 2048 further down is
  // enough.
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1024.0F; });
  EXPECT_FALSE(upload_terrain_mask_texture(document, context));
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 2048.0F; });
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  ASSERT_TRUE(document.mask_texture.has_value());
  EXPECT_EQ(document.mask_texture->revision, document.revision);
  const ui::TextureId id = document.mask_texture->handle.id();
  EXPECT_EQ(ui::texture_meta(context, id), (std::array<std::uint64_t, 2>{1920, 696}));
  ASSERT_TRUE(paint_terrain_brush(document, {5, 5}, {5, 5}, 1, false).has_value());
  ASSERT_TRUE(upload_terrain_mask_texture(document, context));
  // The stroke updates the existing texture, so anything that refers to it by its identity goes on
  // working.
  EXPECT_EQ(document.mask_texture->handle.id(), id);
  EXPECT_EQ(document.mask_texture->revision, document.revision);

  const std::vector<std::uint8_t> rgba = terrain_mask_rgba(*document.current);
  // 1920 * 696 pixels at four bytes each make 5345280.
  ASSERT_EQ(rgba.size(), 5'345'280u);
  // The brush of radius 1 covers pixel (5, 5), whose first channel has the solid colour's value.
  // Pixel (0, 0) is out of its reach and shows the clear colour.
  EXPECT_EQ(rgba[(5u * 1920 + 5) * 4], 240);
  EXPECT_EQ(rgba[0], 20);
}

}  // namespace
}  // namespace zk::terrain_document
