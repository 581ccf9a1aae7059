// The palette fonts' glyph runs, their texture cache per selector and colour set, and the text-cache
// box, on fonts built in memory and frames of the UI harness.
#include "zk/match_ui/palette_glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/testkit/font_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_ui::palette_glyphs_test {
namespace {

using formats::FontColour;
using formats::FontGlyph;
using formats::FontStyle;

// The span borrows the string's storage and carries its full length, so embedded NUL bytes and
// over-long labels reach the code under test uncut. A temporary string passed here lives until the
// end of the full expression, which covers a call that takes the span as an argument, but the span
// must not be stored beyond it.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A font of two colours: "A" a 3 x 2 glyph from row 1, "B" a 2 x 4 glyph, "C" an empty glyph and
// "D" mapped past the glyph table.
FontStyle test_font(std::int16_t height = 14) {
  FontStyle font;
  // Pixel values count from 1 into this palette: 2 is accepted with two colours and refused with
  // one. A pixel of 0 needs no colour.
  font.source_palette = {{200, 10, 10}, {10, 10, 200}};
  // The four numbers are left, top, right and bottom, so the pixel list must hold (3 - 0) x (3 -
  // 1) = 6 values.
  font.glyphs.push_back(FontGlyph{0, 1, 3, 3, {1, 2, 1, 0, 1, 2}});
  font.glyphs.push_back(FontGlyph{3, 0, 5, 4, {1, 1, 2, 2, 1, 1, 2, 2}});
  font.glyphs.push_back(FontGlyph{5, 0, 5, 0, {}});
  // Map entries also count from 1: 'A' = 1 names glyphs[0]. With three glyphs the highest usable
  // entry is 3, which makes the 9 given to 'D' invalid.
  font.character_map['A'] = 1;
  font.character_map['B'] = 2;
  font.character_map['C'] = 3;
  font.character_map['D'] = 9;
  font.font_height = height;
  // The digest tells the texture cache which font a selector's record was built from; a test below
  // changes this byte to force a rebuild.
  font.source_digest[0] = 7;
  return font;
}

// Two entries, to match the length of test_font's palette. A different shade gives a different
// colour set, and so a different key in the texture cache.
std::vector<FontColour> colours(std::uint8_t shade) {
  return {{shade, 0, 0}, {0, shade, 0}};
}

// A placement holds the glyph's table index, x, y, width and height. "B" lands at x = 3 + 1 + 3 =
// 7, and the advance of 10 includes the gap after the last glyph: 7 + 2 + 1.
TEST(MapFontGlyphs, PlacesEachDrawableGlyphWithAOnePixelGap) {
  const auto run = map_font_glyphs(test_font(), bytes("A B"));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  // "A" 3 wide then its gap, a space of 14 / 5 + 1 = 3, then "B".
  EXPECT_EQ(run->placements, (std::vector<GlyphPlacement>{{0, 0, 1, 3, 2}, {1, 7, 0, 2, 4}}));
  EXPECT_EQ(run->advance, 10);
  EXPECT_EQ(run->height, 14);
}

// The division truncates towards zero: 14 / 5 + 1 = 3, 4 / 5 + 1 = 1, and -1 / 5 + 1 = 1. Rounding
// down instead would make the space of the last case 0 wide.
TEST(MapFontGlyphs, TheSpaceWidthIsAFifthOfTheHeightPlusOne) {
  for (const auto& [height, width] :
       std::vector<std::pair<std::int16_t, std::int32_t>>{{14, 3}, {4, 1}, {-1, 1}}) {
    const auto run = map_font_glyphs(test_font(height), bytes(" "));
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->advance, width) << height;
    EXPECT_TRUE(run->placements.empty());
  }
}

// "C" is 0 wide but still adds its gap, which puts "A" at x = 1. The placement's first number
// stays 0 because it is the index in the glyph table, not the position in the label.
TEST(MapFontGlyphs, AnEmptyGlyphAdvancesWithoutAPlacement) {
  const auto run = map_font_glyphs(test_font(), bytes("CA"));
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->placements, (std::vector<GlyphPlacement>{{0, 1, 1, 3, 2}}));
}

TEST(MapFontGlyphs, TheLabelEndsAtItsFirstNulAndIsBoundedTo512Bytes) {
  std::string ended = "AB";
  ended.push_back('\0');
  // The buffer is 603 bytes long, over the bound, yet it maps: the label is cut at the NUL before
  // its length is checked.
  ended.append(600, 'A');
  const auto two = map_font_glyphs(test_font(), bytes(ended));
  ASSERT_TRUE(two.has_value()) << two.error().message();
  EXPECT_EQ(two->placements.size(), 2u);

  EXPECT_TRUE(map_font_glyphs(test_font(), bytes(std::string(512, 'A'))).has_value());
  const auto long_label = map_font_glyphs(test_font(), bytes(std::string(513, 'A')));
  ASSERT_FALSE(long_label.has_value());
  EXPECT_EQ(long_label.error().message(), "Font text exceeds its bounded byte length.");
}

// The valid "A" in front does not rescue the label: one bad map entry refuses the run as a whole,
// without a partial result.
TEST(MapFontGlyphs, ACharacterMapEntryBeyondTheGlyphTableIsRefused) {
  const auto run = map_font_glyphs(test_font(), bytes("AD"));
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().message(), "Font character map refers beyond its glyph table.");
}

// Runs the path from font file bytes through the loader to the mapping, where the other tests fill
// in a FontStyle by hand. "A" is 2 wide and "B" 1 wide, so "B" starts at 2 + 1 = 3 and the advance
// is 3 + 1 + 1 = 5.
TEST(MapFontGlyphs, AFontFromOurWriterMapsItsTwoLetters) {
  auto created = formats::palette_registry_with_range(1, 255);
  ASSERT_TRUE(created.has_value());
  formats::PaletteRegistry& registry = *created;
  const std::vector<std::uint8_t> file =
      testkit::write_font(testkit::sample_font_spec({250, 40, 40, 120, 0, 0}));
  const auto loaded = formats::team_font_style(base::Bytes(file), registry);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  const auto run = map_font_glyphs(*loaded->style, bytes("AB"));
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->placements, (std::vector<GlyphPlacement>{{0, 0, 0, 2, 2}, {1, 3, 0, 1, 1}}));
  EXPECT_EQ(run->advance, 5);
}

// Runs `draw` once per frame of a harness and keeps what it gave.
class GlyphFrames {
 public:
  explicit GlyphFrames(std::function<void(ui::Ui&)> draw) : harness_([draw](ui::Ui& ui) { draw(ui); }) {}
  // Gives a reference to the harness's output. A test that compares one frame with later ones
  // takes a copy first.
  const ui::FrameOutput& frame() { return harness_.frame(); }
  [[nodiscard]] const ui::FrameOutput& output() const { return harness_.output(); }
  [[nodiscard]] const ui::UiContext& context() const { return harness_.context(); }
  ui_testkit::UiHarness& harness() { return harness_; }

 private:
  ui_testkit::UiHarness harness_;
};

// Mapping alone accepts a label of spaces and gives it an advance; the refusal comes from the
// layout step, which needs at least one placement. "CC" shows that mapped but empty glyphs do not
// count as drawable.
TEST(LayoutFontLabel, RefusesLabelsWithoutDrawableGlyphs) {
  GlyphFrames frames([](ui::Ui&) {});
  for (const std::string label : {"", "   ", "CC"}) {
    const auto run = layout_font_label(test_font(), frames.context(), bytes(label));
    ASSERT_FALSE(run.has_value()) << label;
    EXPECT_EQ(run.error().message(), "No drawable glyph is mapped for this label.");
  }
}

TEST(LayoutFontLabel, RefusesGlyphsLargerThanTheTextureBoundOrTheDevice) {
  FontStyle font = test_font();
  // Replaces "B", so the label "AB" begins with a glyph that fits and is still refused for its
  // second one.
  font.glyphs[1] = FontGlyph{0, 0, 4097, 1, std::vector<std::uint8_t>(4097, 1)};
  GlyphFrames frames([](ui::Ui&) {});
  const auto huge = layout_font_label(font, frames.context(), bytes("AB"));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message(), "Original glyph exceeds the presentation texture bound.");

  // With a side of 2 the 3-pixel width of "A" is too large. With 4 both glyphs fit, including "B"
  // whose height equals the limit, so the bound is inclusive.
  ui::with_input(frames.context(), [](ui::InputState& input) { input.frame.max_texture_side = 2.0F; });
  const auto small = layout_font_label(test_font(), frames.context(), bytes("A"));
  ASSERT_FALSE(small.has_value());
  EXPECT_EQ(small.error().message(), "The graphics device cannot display the original font glyph extent.");
  ui::with_input(frames.context(), [](ui::InputState& input) { input.frame.max_texture_side = 4.0F; });
  EXPECT_TRUE(layout_font_label(test_font(), frames.context(), bytes("AB")).has_value());
}

// The textured quads of a frame's paint list, in order.
std::vector<const ui::Mesh*> textured(const ui::FrameOutput& output) {
  // The pointers lead into meshes held by the output's shapes, so the output must outlive the
  // returned list. Meshes on the default texture are left out here and are what box_quads
  // collects.
  std::vector<const ui::Mesh*> meshes;
  for (const ui::ClippedShape& shape : output.shapes) {
    if (const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
        mesh != nullptr && mesh->mesh->texture != ui::TextureId{})
      meshes.push_back(mesh->mesh.get());
  }
  return meshes;
}

TEST(PaintPreparedGlyphs, PaintsTheRunCentredOnThePointAndGivesItsBounds) {
  const FontStyle font = test_font();
  // The outer optional stays empty if the draw callback never runs, which keeps that case apart
  // from a refusal held by the inner expected.
  std::optional<std::expected<ui::Rect, base::TextError>> bounds;
  GlyphFrames frames([&](ui::Ui& ui) {
    auto run = map_font_glyphs(font, bytes("AB"));
    bounds =
        paint_prepared_glyphs(font, ui.painter(), 17, *std::move(run), {100.0F, 50.0F}, 2.0F, colours(255));
  });
  const ui::FrameOutput& output = frames.frame();
  ASSERT_TRUE(bounds && bounds->has_value()) << (*bounds).error().message();
  // Advance 7 and height 14 at scale 2: the line box is 14 x 28 around the point.
  EXPECT_EQ(**bounds, (ui::Rect{{93.0F, 36.0F}, {107.0F, 64.0F}}));
  const std::vector<const ui::Mesh*> quads = textured(output);
  ASSERT_EQ(quads.size(), 2u);
  // "A" lies one font row down, 36 + 1 x 2 = 38. "B" begins four font pixels along, 93 + 4 x 2 =
  // 101.
  EXPECT_EQ(quads[0]->vertices[0].pos, (ui::Vec2{93.0F, 38.0F}));  // "A" from row 1
  EXPECT_EQ(quads[1]->vertices[0].pos, (ui::Vec2{101.0F, 36.0F}));
  // One texture per glyph, named after the selector and the glyph.
  EXPECT_EQ(output.texture_changes.changes.size(), 2u);
}

TEST(PaintPreparedGlyphs, APixelWithoutASourceColourIsRefusedAndNothingIsKept) {
  const FontStyle font = test_font();
  std::optional<std::expected<ui::Rect, base::TextError>> bounds;
  GlyphFrames frames([&](ui::Ui& ui) {
    auto run = map_font_glyphs(font, bytes("A"));
    // One colour for a glyph whose pixels go up to 2. Pixel 1 finds its colour and pixel 2 does
    // not, so the refusal comes from the glyph's pixels.
    const std::vector<FontColour> one = {{1, 2, 3}};
    bounds = paint_prepared_glyphs(font, ui.painter(), 17, *std::move(run), {0.0F, 0.0F}, 1.0F, one);
  });
  const ui::FrameOutput& output = frames.frame();
  ASSERT_TRUE(bounds && !bounds->has_value());
  EXPECT_EQ(bounds->error().message(), "Font glyph index has no registered source colour.");
  EXPECT_TRUE(textured(output).empty());
  // A refused paint leaves no cache record for the selector, so the stats are absent rather than
  // zero.
  EXPECT_FALSE(prepared_font_stats(frames.context(), 17).has_value());
}

// Draws one label per colour set in every frame and reports the selector's cache.
struct CacheRun {
  // The draw callback holds `this`, so a CacheRun must stay where it was constructed. `frames` is
  // declared last, after the font and the sets that the callback reads.
  explicit CacheRun(std::vector<std::vector<FontColour>> sets_per_frame)
      : sets(std::move(sets_per_frame)), frames([this](ui::Ui& ui) { draw(ui); }) {}
  // Each set paints "A" and "B", which makes two textures per set; the counts in the tests below
  // are multiples of that. A failed ASSERT here leaves only this function, and the test itself
  // goes on.
  void draw(ui::Ui& ui) {
    for (const std::vector<FontColour>& set : per_frame ? *per_frame : sets) {
      auto run = map_font_glyphs(font, bytes("AB"));
      ASSERT_TRUE(paint_prepared_glyphs(font, ui.painter(), 20, *std::move(run), {10.0F, 10.0F}, 1.0F, set));
    }
  }
  PreparedFontStats stats() {
    // A missing record reads as default stats, so a paint that never reached the cache shows up as
    // a wrong count.
    return prepared_font_stats(frames.context(), 20).value_or(PreparedFontStats{});
  }
  FontStyle font = test_font();
  std::vector<std::vector<FontColour>> sets;
  // Once set, it replaces `sets` for every following frame until it is assigned again.
  std::optional<std::vector<std::vector<FontColour>>> per_frame;
  GlyphFrames frames;
};

TEST(PreparedFontTextures, TheSameColoursOnLaterFramesUploadNothing) {
  CacheRun run({colours(255)});
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 2u);
  run.frames.frame();
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 2u);
  EXPECT_EQ(run.stats().refills, 0u);
  EXPECT_TRUE(run.frames.frame().texture_changes.changes.empty());
}

TEST(PreparedFontTextures, TwoColourSetsInEveryFrameUploadOnlyInTheFirst) {
  CacheRun run({colours(255), colours(100)});
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 4u);
  // Variants count the colour sets kept beside the first one, so two sets give 1.
  EXPECT_EQ(run.stats().variants, 1u);
  run.frames.frame();
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 4u);
  EXPECT_EQ(run.stats().refills, 0u);
}

// A new colour set in a later frame takes over the textures of the set no longer drawn, where two
// sets within one frame need textures of their own. Three changes of two glyphs give 6 refills,
// with uploads still at 2 and no variant added.
TEST(PreparedFontTextures, AColourSetPerFrameRefillsTheSameTextures) {
  CacheRun run({colours(255)});
  run.frames.frame();
  // Copied, because later frames are drawn before its texture ids are compared.
  const ui::FrameOutput first = run.frames.output();
  for (const int shade : {200, 150, 100}) {
    run.per_frame = std::vector<std::vector<FontColour>>{colours(static_cast<std::uint8_t>(shade))};
    const ui::FrameOutput& output = run.frames.frame();
    // The refills change the textures the first frame registered.
    for (const auto& [id, changes] : output.texture_changes.changes)
      EXPECT_TRUE(first.texture_changes.changes.contains(id));
  }
  EXPECT_EQ(run.stats().uploads, 2u);
  EXPECT_EQ(run.stats().refills, 6u);
  EXPECT_EQ(run.stats().variants, 0u);
}

TEST(PreparedFontTextures, FiveColourSetsInOneFrameKeepFourAndEvictTheFirst) {
  CacheRun run({colours(10), colours(20), colours(30), colours(40), colours(50)});
  run.frames.frame();
  // Four sets are kept: the first place plus three variants. The uploads still count all five
  // sets, 5 x 2 = 10.
  EXPECT_EQ(run.stats().variants, 3u);
  EXPECT_EQ(run.stats().uploads, 10u);
  // In the next frame sets 2 to 5 are found again; the first was evicted and uploads anew.
  run.per_frame = std::vector<std::vector<FontColour>>{colours(20), colours(30), colours(40), colours(50)};
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 10u);
  run.per_frame = std::vector<std::vector<FontColour>>{colours(10)};
  run.frames.frame();
  // The sum is compared, so it makes no difference whether the returning set gets new textures or
  // refills existing ones: either way two glyphs are prepared again, 10 + 2.
  EXPECT_EQ(run.stats().uploads + run.stats().refills, 12u);
}

TEST(PreparedFontTextures, AnotherFontUnderTheSelectorRebuildsTheRecord) {
  CacheRun run({colours(255)});
  run.frames.frame();
  run.font.source_digest[0] = 8;
  run.frames.frame();
  // The upload count carries on over the rebuild, 2 + 2, instead of starting again from zero.
  EXPECT_EQ(run.stats().uploads, 4u);
  // A font of more glyphs under the same digest gets slots for all of them.
  run.font.glyphs.insert(run.font.glyphs.begin(), run.font.glyphs.back());
  // The table is now C, A, B, C, A. Map entry 2 names index 1 and entry 5 names index 4, beyond
  // the three slots the record had before, so a record matched by digest alone would be too short.
  run.font.glyphs.push_back(run.font.glyphs[1]);
  run.font.character_map['A'] = 2;
  run.font.character_map['B'] = 5;
  run.frames.frame();
  EXPECT_EQ(run.stats().uploads, 6u);
}

// The solid quads of the box (the mesh on the default texture) as rectangles.
std::vector<ui::Rect> box_quads(const ui::FrameOutput& output) {
  std::vector<ui::Rect> quads;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    if (mesh == nullptr || mesh->mesh->texture != ui::TextureId{}) continue;
    // Four vertices make one quad, and vertices v and v + 2 are its opposite corners. Writing the
    // bound as v + 3 < size avoids an unsigned underflow on an empty mesh.
    for (std::size_t v = 0; v + 3 < mesh->mesh->vertices.size(); v += 4)
      quads.push_back({mesh->mesh->vertices[v].pos, mesh->mesh->vertices[v + 2].pos});
  }
  return quads;
}

// Holds the inputs of one box and what drawing it gave. `output` does not own its frame: it points
// at storage that the next draw_box call overwrites.
struct BoxRun {
  TextCacheStyle style;
  std::uint8_t selector = 17;
  float scale = 1.0F;
  std::string label = "AB";
  std::optional<std::expected<ui::Rect, base::TextError>> crop;
  const ui::FrameOutput* output = nullptr;
};

// Draws the box, and checks on the way that the rectangle found without drawing it is the crop the
// drawing gives, or the same refusal.
void draw_box(BoxRun& box, const FontStyle& font = test_font()) {
  std::optional<std::expected<ui::Rect, base::TextError>> measured;
  GlyphFrames frames([&](ui::Ui& ui) {
    // Measured before the drawing in the same frame, so the rectangle cannot depend on textures
    // that the drawing prepares.
    measured = original_font_text_rect(font, ui.context(), box.selector, bytes(box.label), {100.0F, 100.0F},
                                       box.scale, box.style);
    box.crop = render_original_font_text(font, ui.painter(), box.selector, bytes(box.label), {100.0F, 100.0F},
                                         box.scale, box.style);
  });
  // Static so that the frame outlives the local harness. There is one copy for all boxes: a test
  // with two boxes must finish checking the first before it draws the second.
  static ui::FrameOutput kept;
  kept = frames.frame();
  box.output = &kept;
  // A failure here returns from draw_box alone, which is why the callers check box.crop again
  // before they dereference it.
  ASSERT_TRUE(measured && box.crop);
  ASSERT_EQ(measured->has_value(), box.crop->has_value());
  if (measured->has_value()) {
    EXPECT_EQ(**measured, **box.crop);
  } else {
    EXPECT_EQ(measured->error().message(), box.crop->error().message());
  }
}

// The cache size is the largest area the box may fill. 64 x 64 leaves the 16 x 15 box of "AB"
// whole, and a smaller width crops it.
TextCacheStyle bordered(std::int32_t width, std::int32_t height) {
  TextCacheStyle style;
  style.cache_width = width;
  style.cache_height = height;
  style.background = ui::Color32::rgba(0, 0, 0, 255);
  style.border = ui::Color32::rgba(157, 157, 157, 255);
  style.colours = colours(255);
  return style;
}

TEST(RenderOriginalFontText, ABorderedBoxIsTheAdvancePlusNineByTheHeightPlusOne) {
  BoxRun box;
  box.style = bordered(64, 64);
  box.style.background.reset();
  draw_box(box);
  ASSERT_TRUE(box.crop && box.crop->has_value()) << box.crop->error().message();
  // Advance 7: W = 16, H = 15; the crop's top-left is the centre less half of each side.
  EXPECT_EQ(**box.crop, (ui::Rect{{92.0F, 93.0F}, {108.0F, 108.0F}}));
  const auto at = [](float x, float y, float w, float h) {
    return ui::Rect{{92.0F + x, 93.0F + y}, {92.0F + x + w, 93.0F + y + h}};
  };
  // Top, bottom, left and right lines without the corner pixels, then one dot inside each corner.
  EXPECT_EQ(box_quads(*box.output),
            (std::vector<ui::Rect>{at(1, 0, 14, 1), at(1, 14, 14, 1), at(0, 1, 1, 13), at(15, 1, 1, 13),
                                   at(1, 1, 1, 1), at(14, 1, 1, 1), at(1, 13, 1, 1), at(14, 13, 1, 1)}));
  // The text starts 4 pixels from the box's left edge.
  const std::vector<const ui::Mesh*> glyphs = textured(*box.output);
  ASSERT_EQ(glyphs.size(), 2u);
  // x is 92 + 4 = 96, and y is 93 + 1 = 94 because "A" starts at row 1 of its line.
  EXPECT_EQ(glyphs[0]->vertices[0].pos, (ui::Vec2{96.0F, 94.0F}));
}

TEST(RenderOriginalFontText, ABackgroundLeavesTheCornersEmpty) {
  BoxRun box;
  box.style = bordered(64, 64);
  box.style.border.reset();
  draw_box(box);
  ASSERT_TRUE(box.crop && box.crop->has_value());
  // Without a border the box is the advance plus one wide and filled whole.
  EXPECT_EQ(**box.crop, (ui::Rect{{96.0F, 93.0F}, {104.0F, 108.0F}}));
  EXPECT_EQ(box_quads(*box.output), (std::vector<ui::Rect>{**box.crop}));

  BoxRun framed;
  framed.style = bordered(64, 64);
  draw_box(framed);
  const std::vector<ui::Rect> quads = box_quads(*framed.output);
  ASSERT_GE(quads.size(), 3u);
  // With a border the background comes first, as three quads: a top row and a bottom row, each one
  // pixel short at both ends, and the full-width middle. The four corner pixels stay uncovered.
  EXPECT_EQ(quads[0], (ui::Rect{{93.0F, 93.0F}, {107.0F, 94.0F}}));
  EXPECT_EQ(quads[1], (ui::Rect{{92.0F, 94.0F}, {108.0F, 107.0F}}));
  EXPECT_EQ(quads[2], (ui::Rect{{93.0F, 107.0F}, {107.0F, 108.0F}}));
}

TEST(RenderOriginalFontText, ANarrowCacheCropsTheBoxAtTheRight) {
  BoxRun box;
  box.style = bordered(10, 64);
  box.style.background.reset();
  draw_box(box);
  ASSERT_TRUE(box.crop && box.crop->has_value());
  // The 16-pixel box is cut to the cache's 10, and the cropped width is what gets centred: 100 - 5
  // = 95 to 105. The box's left edge moves to 95 with it.
  EXPECT_EQ(**box.crop, (ui::Rect{{95.0F, 93.0F}, {105.0F, 108.0F}}));
  // The right line and the dots by it lie beyond the crop and are not drawn.
  const std::vector<ui::Rect> quads = box_quads(*box.output);
  for (const ui::Rect& quad : quads) EXPECT_LE(quad.max.x, 105.0F);
  // A side line is 1 wide and 15 - 2 = 13 high. The single match is the left one.
  EXPECT_EQ(std::count_if(quads.begin(), quads.end(),
                          [](const ui::Rect& q) { return q.width() == 1.0F && q.height() == 13.0F; }),
            1);
}

TEST(RenderOriginalFontText, RefusesWhatItCannotDraw) {
  struct Case {
    const char* name;
    void (*change)(BoxRun&);
    const char* sentence;
  };
  // Each case changes one thing in a box that is otherwise drawable. Selectors 6 and 28 lie just
  // outside the range 7 to 27 that the last test accepts.
  const Case cases[] = {
      {"colour count", [](BoxRun& b) { b.style.colours.pop_back(); },
       "Font presentation colours must match the prepared source palette length."},
      {"zero scale", [](BoxRun& b) { b.scale = 0.0F; },
       "The source text-cache presentation bounds are invalid."},
      {"wide cache", [](BoxRun& b) { b.style.cache_width = 4097; },
       "The source text-cache presentation bounds are invalid."},
      {"no cache height", [](BoxRun& b) { b.style.cache_height = 0; },
       "The source text-cache presentation bounds are invalid."},
      {"selector 6", [](BoxRun& b) { b.selector = 6; }, "Unproved original font selector."},
      {"selector 28", [](BoxRun& b) { b.selector = 28; }, "Unproved original font selector."},
      {"only spaces", [](BoxRun& b) { b.label = "  "; }, "No drawable glyph is mapped for this label."},
      {"beyond the table", [](BoxRun& b) { b.label = "AD"; },
       "Font character map refers beyond its glyph table."},
      {"long text", [](BoxRun& b) { b.label = std::string(513, 'A'); },
       "Font text exceeds its bounded byte length."},
  };
  for (const Case& c : cases) {
    BoxRun box;
    box.style = bordered(64, 64);
    c.change(box);
    draw_box(box);
    ASSERT_TRUE(box.crop && !box.crop->has_value()) << c.name;
    EXPECT_EQ(box.crop->error().message(), c.sentence) << c.name;
    // A refusal must come before any painting, so not even the background or border may be left in
    // the frame.
    EXPECT_TRUE(box_quads(*box.output).empty()) << c.name;
    EXPECT_TRUE(textured(*box.output).empty()) << c.name;
  }
}

TEST(RenderOriginalFontText, TheRectangleAloneDrawsNothing) {
  std::optional<std::expected<ui::Rect, base::TextError>> measured;
  GlyphFrames frames([&](ui::Ui& ui) {
    measured = original_font_text_rect(test_font(), ui.context(), 17, bytes("AB"), {100.0F, 100.0F}, 1.0F,
                                       bordered(64, 64));
  });
  const ui::FrameOutput output = frames.frame();
  ASSERT_TRUE(measured && measured->has_value());
  // The same 16 x 15 rectangle as the bordered box without a background: the background does not
  // affect the size.
  EXPECT_EQ(**measured, (ui::Rect{{92.0F, 93.0F}, {108.0F, 108.0F}}));
  EXPECT_TRUE(output.shapes.empty());
  EXPECT_TRUE(output.texture_changes.changes.empty()) << "no glyph texture is prepared";
}

TEST(RenderOriginalFontText, AnEmptyCropIsRefused) {
  BoxRun box;
  box.style = bordered(64, 64);
  // A font height of -2 gives a box height of -2 + 1 = -1. The label still has drawable glyphs, so
  // the refusal comes from the crop.
  draw_box(box, test_font(-2));
  ASSERT_TRUE(box.crop && !box.crop->has_value());
  EXPECT_EQ(box.crop->error().message(), "The source text-cache crop is empty.");
}

TEST(RenderOriginalFontText, TheAnnouncementSelectorsAreDrawn) {
  for (std::uint8_t selector = 7; selector <= 27; ++selector) {
    BoxRun box;
    box.style = bordered(64, 64);
    box.selector = selector;
    draw_box(box);
    // The braces turn the selector into an int, since a std::uint8_t would be streamed as a
    // character.
    EXPECT_TRUE(box.crop && box.crop->has_value()) << int{selector};
  }
}

}  // namespace
}  // namespace zk::match_ui::palette_glyphs_test
