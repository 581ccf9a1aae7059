// Plain theme sprite frames: compact and tail columns, transparency, class maps and palette images
// per group, hotspots, frame order in the pixel bytes, and the sentences of every refusal.
#include "zk/presentation/plain_theme_sprites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zk/formats/palette_registry.h"
#include "zk/presentation/palette.h"
#include "zk/testkit/spr_writer.h"

namespace zk::presentation {
namespace {

// Compact entry k is (10 + k, 20 + k, 30 + k).
std::vector<std::uint8_t> plain_compact_palette(std::uint16_t count) {
  // Three bytes per entry in red, green, blue order, with no alpha. The casts wrap modulo 256, so
  // the entries stay distinct, rising values only while 30 + k fits a byte, that is for counts up
  // to 226.
  std::vector<std::uint8_t> palette;
  for (std::uint16_t k = 0; k < count; ++k) {
    palette.insert(palette.end(), {static_cast<std::uint8_t>(10 + k), static_cast<std::uint8_t>(20 + k),
                                   static_cast<std::uint8_t>(30 + k)});
  }
  return palette;
}

// The width and height given here belong to the sprite as a whole. Each frame image brings its own
// size and offset, so a frame can be smaller than the sprite around it.
std::vector<std::uint8_t> plain_sprite(std::uint16_t palette_count, std::uint16_t width, std::uint16_t height,
                                       const std::vector<testkit::SprFrameImage>& frames) {
  testkit::SprSpec spec = testkit::theme_spr_spec(formats::SprProfile::Theme80, width, height, 0, frames);
  spec.name = "plain";
  // The count and the palette bytes come from the same argument, so the header's colour count
  // matches the three-byte entries that follow.
  spec.palette_count = palette_count;
  spec.palette = plain_compact_palette(palette_count);
  return testkit::write_spr(spec);
}

// Builds a one-pixel-high frame at offset (0, 0), as wide as the number of pixels passed. Braced
// initialisers run left to right, so the size is read before the vector is moved from.
testkit::SprFrameImage plain_row(std::vector<std::uint8_t> pixels) {
  return {0, 0, static_cast<std::uint16_t>(pixels.size()), 1, std::move(pixels)};
}

constexpr formats::PaletteEntry kPlainTail200{1, 7, 8, 9};

// The compact palette's colours registered in `group`, and device slot 200 bound to (7, 8, 9).
PresentationPalette plain_palette(std::uint16_t compact_count, std::uint64_t group) {
  // Groups are numbered from 1 while the container is indexed from 0, hence the group - 1 below.
  // Group 0 would wrap to a huge index, so callers pass 1 or more.
  PaletteGroups groups = new_palette_groups();
  const std::vector<std::uint8_t> compact = plain_compact_palette(compact_count);
  // Steps through whole colour triples. The bound i + 3 <= size keeps all three reads inside the
  // vector and runs no pass for an empty palette.
  for (std::size_t i = 0; i + 3 <= compact.size(); i += 3) {
    EXPECT_TRUE(formats::palette_index_for(groups[group - 1],
                                           formats::colour_key(compact[i], compact[i + 1], compact[i + 2])));
  }
  // The colour table is derived from the registered groups, so registration has to be finished
  // here. The groups are moved away and must not be touched afterwards.
  PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  // Written after the build, since the table does not exist before it. Slot 200 belongs to no
  // registered colour of the sprite, so a pixel showing (7, 8, 9) can only have come from this
  // binding.
  palette.colour_table[200] = kPlainTail200;
  return palette;
}

std::vector<std::uint8_t> plain_rgba(std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
  std::vector<std::uint8_t> out;
  for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Of the six columns the first four are compact and the last two are tail. A compact value v picks
// entry v - 1, so stored 3 gives (12, 22, 32), while a tail value names a device slot directly, so
// 200 gives (7, 8, 9).
TEST(PlainThemeFrames, CompactColumnsAndTailColumnsOfASixPixelFrame) {
  const auto sprite = plain_sprite(3, 6, 1, {plain_row({1, 2, 0, 3, 200, 0})});
  const std::vector<std::uint8_t> expected = plain_rgba(
      {{10, 20, 30, 255}, {11, 21, 31, 255}, {0, 0, 0, 0}, {12, 22, 32, 255}, {7, 8, 9, 255}, {0, 0, 0, 0}});

  struct Case {
    std::uint64_t group;
    std::vector<std::uint8_t> classes;
  };
  // The RGBA is the same for both groups and only the class map differs. Compact pixels take the
  // class of the group they are resolved into, 3 or 2, slot 200 has class 3 in both cases, and
  // transparent pixels have class 0.
  for (const Case& c :
       {Case{kBackdropPaletteGroup, {3, 3, 0, 3, 3, 0}}, Case{kWaterLayerPaletteGroup, {2, 2, 0, 2, 3, 0}}}) {
    const PresentationPalette palette = plain_palette(3, c.group);
    const PlainLayerOutcome layer = plain_theme_frames(sprite, &palette, c.group);
    // A failed ASSERT returns from the whole test, not just from this case, which keeps the
    // dereferences below from reading an outcome that holds an error.
    ASSERT_TRUE(layer.has_value()) << layer.error().message();
    ASSERT_EQ(layer->frames.size(), 1u);
    const PlainLayerFrame& frame = layer->frames[0];
    EXPECT_EQ(*frame.rgba, expected);
    ASSERT_TRUE(frame.palette_identity);
    EXPECT_EQ(*frame.palette_identity, c.classes) << c.group;
    EXPECT_EQ(frame.width, 6);
    EXPECT_EQ(frame.height, 1);
    // Built ready for shading: valid, from these buffers, the pair (0, 0), nothing shaded yet.
    EXPECT_TRUE(frame.recipient.valid);
    EXPECT_EQ(frame.recipient.source_rgba, frame.rgba);
    EXPECT_EQ(frame.recipient.source_identity, frame.palette_identity);
    EXPECT_EQ(frame.recipient.source_length, expected.size());
    EXPECT_EQ(frame.recipient.stored_pair, FadePair{});
    EXPECT_FALSE(frame.recipient.shaded_image);
    EXPECT_FALSE(frame.recipient.texture.has_value());
    ASSERT_TRUE(frame.recipient.cached_image.has_value());
    // Five distinct (class, colour) keys: the transparent pixels share one entry.
    EXPECT_EQ(frame.recipient.cached_image->entries->size(), 5 * kPaletteEntryBytes);
  }

  // Without a presentation palette the tail slot has no colour.
  EXPECT_EQ(plain_theme_frames(sprite, nullptr, kBackdropPaletteGroup).error().message(),
            "Selected plain frame has an unresolved global tail color.");
}

// The palette pointer may be null as long as no visible pixel lies in a tail column. Compact
// colours come from the sprite itself, but classes need the presentation palette, so there is no
// identity and the recipient stays invalid.
TEST(PlainThemeFrames, FramesWithoutPaletteKeepRgbaOnly) {
  const auto sprite = plain_sprite(2, 4, 1, {plain_row({0, 1, 2, 0})});
  const PlainLayerOutcome layer = plain_theme_frames(sprite, nullptr, kBackdropPaletteGroup);
  ASSERT_TRUE(layer.has_value()) << layer.error().message();
  const PlainLayerFrame& frame = layer->frames[0];
  // Four pixels wide: no tail columns, so no device colour is needed.
  EXPECT_EQ(*frame.rgba, plain_rgba({{0, 0, 0, 0}, {10, 20, 30, 255}, {11, 21, 31, 255}, {0, 0, 0, 0}}));
  EXPECT_FALSE(frame.palette_identity);
  EXPECT_FALSE(frame.recipient.valid);
  EXPECT_FALSE(frame.recipient.cached_image.has_value());
}

// Seven columns cover both kinds, four compact and three tail. Zero is settled before any slot
// lookup, which is why the null palette succeeds here although a nonzero tail value would be
// refused. The expected 28 bytes are 7 pixels of 4 bytes.
TEST(PlainThemeFrames, StoredZeroIsTransparentInEveryColumn) {
  const auto sprite = plain_sprite(1, 7, 1, {plain_row({0, 0, 0, 0, 0, 0, 0})});
  const PresentationPalette palette = plain_palette(1, kBackdropPaletteGroup);
  // The cast is needed because a bare nullptr and &palette have different types, from which the
  // loop's initializer list could not deduce one.
  for (const PresentationPalette* p : {static_cast<const PresentationPalette*>(nullptr), &palette}) {
    const PlainLayerOutcome layer = plain_theme_frames(sprite, p, kBackdropPaletteGroup);
    ASSERT_TRUE(layer.has_value()) << layer.error().message();
    EXPECT_EQ(*layer->frames[0].rgba, std::vector<std::uint8_t>(28, 0));
  }
}

TEST(PlainThemeFrames, StoredIndexBeyondTheCompactPaletteIsATailSlotOnlyInTailColumns) {
  // Ten compact colours: stored 11 names no compact entry.
  const auto compact_column = plain_sprite(10, 7, 1, {plain_row({11, 0, 0, 0, 0, 0, 0})});
  const PresentationPalette palette = plain_palette(10, kBackdropPaletteGroup);
  EXPECT_EQ(plain_theme_frames(compact_column, &palette, kBackdropPaletteGroup).error().message(),
            "Selected plain frame has an invalid compact color.");
  // The same sentence without a palette shows that the range check on compact columns depends only
  // on the sprite's own colour count.
  EXPECT_EQ(plain_theme_frames(compact_column, nullptr, kBackdropPaletteGroup).error().message(),
            "Selected plain frame has an invalid compact color.");

  // Stored 10 in column 0 is the last valid compact value and picks entry 9, (19, 29, 39). Stored
  // 11 sits in column 5, a tail column, so its colour is expected at bytes 20 to 23.
  const auto tail_column = plain_sprite(10, 7, 1, {plain_row({10, 0, 0, 0, 0, 11, 0})});
  // Binds slot 11 in a copy, so that the original palette still lacks it for the unbound check at
  // the end.
  PresentationPalette bound = palette;
  bound.colour_table[11] = {1, 40, 50, 60};
  const PlainLayerOutcome layer = plain_theme_frames(tail_column, &bound, kBackdropPaletteGroup);
  ASSERT_TRUE(layer.has_value()) << layer.error().message();
  const std::vector<std::uint8_t>& rgba = *layer->frames[0].rgba;
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4),
            (std::vector<std::uint8_t>{19, 29, 39, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 20, rgba.begin() + 24),
            (std::vector<std::uint8_t>{40, 50, 60, 255}));
  // Slot 11 lies in group 1's range, whatever group the sprite's own colours went to.
  EXPECT_EQ(*layer->frames[0].palette_identity, (std::vector<std::uint8_t>{3, 0, 0, 0, 0, 1, 0}));

  // An unbound tail slot fails even with a presentation palette.
  EXPECT_EQ(plain_theme_frames(tail_column, &palette, kBackdropPaletteGroup).error().message(),
            "Selected plain frame has an unresolved global tail color.");
  EXPECT_EQ(plain_theme_frames(tail_column, nullptr, kBackdropPaletteGroup).error().message(),
            "Selected plain frame has an unresolved global tail color.");
}

TEST(PlainThemeFrames, Hotspots) {
  struct Case {
    std::int16_t width, height, x0, y0;
    PlainFrameHotspot hotspot;
  };
  // Each expected hotspot is the halved dimension minus the offset. For (7, -7) with offset (-4,
  // 0) that is 3 + 4 = 7 and -3 - 0 = -3, so negative offsets push the hotspot outward.
  const Case cases[] = {
      {-5, 7, 1, 2, {-3, 1}},  // The dimensions halve toward zero, to (-2, 3).
      {8, 6, 1, 2, {3, 1}},
      {7, -7, -4, 0, {7, -3}},
      {0, 0, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_frame_hotspot(c.width, c.height, c.x0, c.y0), c.hotspot) << c.width << " " << c.height;
  }
  // The frame is 4 x 1 inside an 8 x 6 sprite, which tells the two sizes apart: the sprite's gives
  // (4 - 1, 3 - 2) = (3, 1), while the frame's own would give (1, -2).
  testkit::SprFrameImage image = plain_row({1, 1, 1, 1});
  image.x0 = 1;
  image.y0 = 2;
  const PlainLayerOutcome layer = plain_theme_frames(plain_sprite(1, 8, 6, {image}), nullptr, 3);
  ASSERT_TRUE(layer.has_value()) << layer.error().message();
  EXPECT_EQ(layer->frames[0].hotspot_x, 3);
  EXPECT_EQ(layer->frames[0].hotspot_y, 1);
}

TEST(PlainThemeFrames, FramesTakeThePixelBytesInOrderWithTheHeader) {
  testkit::SprFrameImage second = {0, 0, 5, 1, {3, 3, 3, 3, 0}};
  testkit::SprFrameImage empty = {0, 0, 0, 4, {}};
  // Built by hand because plain_sprite fixes the flags at 0 and sets no header word, and both must
  // be seen to reach the layer's header unchanged.
  testkit::SprSpec spec = testkit::theme_spr_spec(formats::SprProfile::Theme80, 9, 4, 0x0003,
                                                  std::vector{plain_row({1, 2, 1, 2}), empty, second});
  spec.name = "plain";
  spec.palette_count = 3;
  spec.palette = plain_compact_palette(3);
  spec.header_word = 0x12345678;
  const auto sprite = testkit::write_spr(spec);
  const PresentationPalette palette = plain_palette(3, kWaterLayerPaletteGroup);
  const PlainLayerOutcome layer = plain_theme_frames(sprite, &palette, kWaterLayerPaletteGroup);
  ASSERT_TRUE(layer.has_value()) << layer.error().message();
  EXPECT_EQ(layer->header.header_word, 0x12345678u);
  EXPECT_EQ(layer->header.flags, 0x0003);
  EXPECT_EQ(layer->header.width, 9);
  EXPECT_EQ(layer->header.height, 4);
  EXPECT_EQ(layer->header.frame_count, 3);
  ASSERT_EQ(layer->frames.size(), 3u);
  EXPECT_EQ(*layer->frames[0].rgba,
            plain_rgba({{10, 20, 30, 255}, {11, 21, 31, 255}, {10, 20, 30, 255}, {11, 21, 31, 255}}));
  // A frame without pixels has nothing to recolour and no identity.
  EXPECT_TRUE(layer->frames[1].rgba->empty());
  EXPECT_FALSE(layer->frames[1].palette_identity);
  EXPECT_FALSE(layer->frames[1].recipient.valid);
  // The empty frame keeps its declared height of 4 even though its width of 0 leaves it without
  // pixels.
  EXPECT_EQ(layer->frames[1].height, 4);
  // The third frame starts right after the first frame's four bytes; its tail column is clear.
  EXPECT_EQ(
      *layer->frames[2].rgba,
      plain_rgba({{12, 22, 32, 255}, {12, 22, 32, 255}, {12, 22, 32, 255}, {12, 22, 32, 255}, {0, 0, 0, 0}}));
  EXPECT_EQ(*layer->frames[2].palette_identity, (std::vector<std::uint8_t>{2, 2, 2, 2, 0}));
}

// A frame one to three pixels wide would hold only tail columns; the reader refuses such a sprite,
// so the layer fails with the reader's sentence instead of colouring device slots.
TEST(PlainThemeFrames, FramesNarrowerThanFourPixelsAreRefusedByTheReader) {
  PresentationPalette palette = plain_palette(1, kBackdropPaletteGroup);
  // Binds slots 200 to 206, every value the two narrow frames store, so a missing tail colour
  // cannot be the cause of the refusal.
  for (std::uint8_t k = 0; k < 7; ++k) palette.colour_table[200 + k] = {1, 100, 0, k};
  const testkit::SprFrameImage four = {0, 0, 4, 1, {1, 1, 1, 1}};
  const testkit::SprFrameImage square = {0, 0, 2, 2, {200, 201, 202, 203}};
  const testkit::SprFrameImage row = {0, 0, 3, 1, {204, 205, 206}};
  const auto narrow_first = plain_sprite(1, 4, 2, {square, row});
  EXPECT_EQ(plain_theme_frames(narrow_first, &palette, kBackdropPaletteGroup).error().message(),
            "invalid or unsupported plain theme SPR: UnsafeNarrowFrame { frame: 0, width: 2 }");
  // The first frame is acceptable, so the message names frame 1. With no palette its tail values
  // have no colour either, yet the width is what gets reported, because reading comes before
  // colouring.
  const auto narrow_second = plain_sprite(1, 4, 2, {four, row});
  EXPECT_EQ(plain_theme_frames(narrow_second, nullptr, kBackdropPaletteGroup).error().message(),
            "invalid or unsupported plain theme SPR: UnsafeNarrowFrame { frame: 1, width: 3 }");
}

TEST(PlainThemeFrames, Refusals) {
  // A sprite with zero frames gets the layer's own sentence, without the reader's prefix that the
  // next two cases carry.
  EXPECT_EQ(plain_theme_frames(plain_sprite(1, 4, 1, {}), nullptr, 3).error().message(),
            "Selected plain theme has no frames.");

  std::vector<std::uint8_t> trailing = plain_sprite(1, 4, 1, {plain_row({1, 1, 1, 1})});
  trailing.push_back(0);
  EXPECT_EQ(plain_theme_frames(trailing, nullptr, 3).error().message(),
            "invalid or unsupported plain theme SPR: TrailingBytes(1)");
  // Only the prefix is compared, so the reader's wording for a truncated file can change without
  // breaking this test.
  EXPECT_TRUE(plain_theme_frames(std::vector<std::uint8_t>{'S', 'P', 'R'}, nullptr, 3)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported plain theme SPR: "));

  // The sprite's colours are not in the group it is resolved into.
  const auto sprite = plain_sprite(2, 4, 1, {plain_row({1, 2, 1, 2})});
  // The same two colours are registered, but in the water group. The message names the first
  // pixel's colour and gives its index as the stored value 1, not as the zero-based entry 0.
  const PresentationPalette water = plain_palette(2, kWaterLayerPaletteGroup);
  EXPECT_EQ(plain_theme_frames(sprite, &water, kBackdropPaletteGroup).error().message(),
            "The selected color was not registered in its original palette group. Native group3, compact "
            "index1, RGB(10, 20, 30).");
  // Group 4 is out of range and has its own sentence, which wins over the complaint about an
  // unregistered colour.
  EXPECT_EQ(plain_theme_frames(sprite, &water, 4).error().message(), "Invalid scene palette group.");
}

TEST(PlainThemeFrames, RgbaBudgetOverAllFrames) {
  // Two frames of 2048 x 2048: the first fills the 16 MiB of RGBA exactly, the second goes beyond.
  const testkit::SprFrameImage large = {0, 0, 2048, 2048, std::vector<std::uint8_t>(2048 * 2048, 0)};
  // All pixels are zero and 2048 is a multiple of four, so no colour is looked up and only the
  // size can decide the outcome.
  const auto one = plain_sprite(1, 2048, 2048, {large});
  const PlainLayerOutcome fits = plain_theme_frames(one, nullptr, 3);
  ASSERT_TRUE(fits.has_value()) << fits.error().message();
  // 2048 x 2048 x 4 is 16777216 bytes, equal to the limit, so the limit itself is still allowed.
  EXPECT_EQ(fits->frames[0].rgba->size(), kMaxPlainLayerBytes);
  // Each frame would fit alone. The refusal shows that the budget counts the sum over the sprite's
  // frames.
  const auto two = plain_sprite(1, 2048, 2048, {large, large});
  EXPECT_EQ(plain_theme_frames(two, nullptr, 3).error().message(),
            "Selected plain frames exceed the bounded scene cache.");
}

}  // namespace
}  // namespace zk::presentation
