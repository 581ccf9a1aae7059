// The sprite frame preview against sprites written by our own writer: colours through the sprite's
// own palette, clear pixels, the frame descriptor, each size bound at its edge, the envelope checks
// and the fixed sentences of the refusals.
#include "zk/sprite_preview/sprite_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zk/base/indexed_draw.h"
#include "zk/testkit/spr_writer.h"

namespace zk::sprite_preview {
namespace {

using formats::SprProfile;
using Kind = SpritePreviewError::Kind;

// Builds a Packed80 sprite in memory. An empty `palette` leaves the writer's own colours in place,
// so tests that check exact colours must pass one. The default box of 8 × 6 puts the centre at (4,
// 3).
std::vector<std::uint8_t> sprite_of(std::vector<testkit::SprFrameImage> frames, std::uint16_t box_w = 8,
                                    std::uint16_t box_h = 6, std::vector<std::uint8_t> palette = {}) {
  testkit::SprSpec spec = testkit::packed_spr_spec(SprProfile::Packed80, box_w, box_h, 0, frames, 1);
  if (!palette.empty()) spec.palette = std::move(palette);
  return testkit::write_spr(spec);
}

// Pixel i occupies bytes 4i to 4i + 3, so pixel 5 is bytes 20 to 23. There is no range check; the
// caller asserts the buffer size first.
std::array<std::uint8_t, 4> pixel(const DecodedFrame& frame, std::size_t i) {
  return {frame.pixels[4 * i], frame.pixels[4 * i + 1], frame.pixels[4 * i + 2], frame.pixels[4 * i + 3]};
}

TEST(SpritePreview, ColoursThroughTheSpritePaletteWithClearZeros) {
  // Entry 1 is red, entry 2 green, entry 3 blue.
  std::vector<std::uint8_t> palette(240, 0);
  // Entry n starts at byte 3(n - 1): byte 0 is the red of entry 1, byte 4 the green of entry 2 (3
  // + 1), and byte 8 the blue of entry 3 (6 + 2). The other bytes stay 0, so these are pure
  // colours.
  palette[0] = 255;
  palette[4] = 255;
  palette[8] = 255;
  // The frame sits at offset (1, 2) in the box and is 3 × 2. Its pixels use the values 0 to 3, so
  // clear and all three colours are covered, and the repeated 0 and 1 land in the second row to
  // show the row order.
  const auto bytes = sprite_of({{1, 2, 3, 2, {0, 1, 2, 3, 0, 1}}}, 8, 6, palette);
  // Phase 7 on a sprite of one frame still selects frame 0, and the descriptor below must report 7
  // as it was asked.
  auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 7);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  EXPECT_EQ(frame->width, 3);
  EXPECT_EQ(frame->height, 2);
  // A fatal assertion, because the pixel reads below would run past a shorter buffer.
  ASSERT_EQ(frame->pixels.size(), 3u * 2 * 4);
  using Px = std::array<std::uint8_t, 4>;
  EXPECT_EQ(pixel(*frame, 0), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*frame, 1), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*frame, 2), (Px{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*frame, 3), (Px{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*frame, 4), (Px{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*frame, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(frame->text,
            "Selected sprite frame with supplied palette colors; clear pixels show the background.");
  // The length is pinned because the renderer reports it as the byte count when reserving the text
  // fails.
  EXPECT_EQ(frame->text.size(), 85u);
  // The anchor is the box centre (4, 3) in frame coordinates: 4 - 1 and 3 - 2.
  EXPECT_EQ(frame->descriptor, (FrameDescriptor{7, 3, 1, 0, 1, 3, 2}));
}

// Skipping zeros means the stamp copies no pixel at all here. The test keeps that apart from
// NoDrawableArea: the result is a full 5 × 4 picture of 80 zero bytes, alpha included.
TEST(SpritePreview, AllClearFrameIsAClearImageNotAnError) {
  const auto bytes = sprite_of({{0, 0, 5, 4, std::vector<std::uint8_t>(20, 0)}});
  auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  EXPECT_EQ(frame->width, 5);
  EXPECT_EQ(frame->height, 4);
  EXPECT_EQ(frame->pixels, std::vector<std::uint8_t>(5 * 4 * 4, 0));
}

// Entries 1 and 2 hold the same bytes, and the two pixels reach them through different map
// elements. Both must come out as (10, 20, 30), opaque; the slot numbers behind them are not
// checked.
TEST(SpritePreview, EqualPaletteColoursShareOneColour) {
  std::vector<std::uint8_t> palette(240, 0);
  for (std::size_t k : {0u, 1u}) {
    palette[3 * k] = 10;
    palette[3 * k + 1] = 20;
    palette[3 * k + 2] = 30;
  }
  const auto bytes = sprite_of({{0, 0, 2, 1, {1, 2}}}, 2, 1, palette);
  auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  const std::vector<std::uint8_t> expected = {10, 20, 30, 255, 10, 20, 30, 255};
  EXPECT_EQ(frame->pixels, expected);
}

// The two frames differ in size, 1 × 1 and 2 × 3, so the width and height prove that the second
// one was decoded and not merely named. The phase lies beyond the signed 16-bit range and must
// return unnarrowed in the descriptor.
TEST(SpritePreview, SecondFrameOfAWrappingSprite) {
  const auto bytes = testkit::write_spr(testkit::packed_spr_spec(
      SprProfile::Packed80, 4, 4, formats::kSprFlagWrap,
      std::vector<testkit::SprFrameImage>{{0, 0, 1, 1, {1}}, {0, 0, 2, 3, std::vector<std::uint8_t>(6, 2)}},
      1));
  auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 40000);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  EXPECT_EQ(frame->descriptor.frame_index, 1);
  EXPECT_EQ(frame->descriptor.frame_count, 2);
  EXPECT_EQ(frame->descriptor.phase, 40000);
  EXPECT_EQ(frame->width, 2);
  EXPECT_EQ(frame->height, 3);
}

TEST(SpritePreview, EnvelopeRefusals) {
  // A valid sprite with one byte appended, so the trailing count is the sole reason for refusal
  // and must be 1.
  auto bytes = sprite_of({{0, 0, 2, 2, {1, 1, 1, 1}}});
  bytes.push_back(0);
  auto trailing = render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().kind, Kind::Envelope);
  EXPECT_EQ(trailing.error().envelope,
            formats::SprEnvelopeError::of(formats::SprEnvelopeError::Kind::TrailingBytes, 1));
  // Just the opening is compared, since the rest of the sentence comes from the nested error's own
  // `message`.
  EXPECT_TRUE(trailing.error().message().starts_with("Could not read sprite: "));

  // One byte over the limit. The zeros are no sprite either, so getting RecordTooLarge shows that
  // the size is tested before the parser runs.
  const std::vector<std::uint8_t> huge(4'194'305, 0);
  auto large = render_sprite_frame_preview(huge, SprProfile::Packed80, 0);
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(large.error().kind, Kind::Envelope);
  EXPECT_EQ(large.error().envelope,
            formats::SprEnvelopeError::of(formats::SprEnvelopeError::Kind::RecordTooLarge, 4'194'305));
}

TEST(SpritePreview, SizeBoundsAtTheirEdges) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    Kind kind;
    std::string sentence;
  };
  // Each case breaks one bound alone. 4096 × 513 is within both axes but has 2101248 pixels, 4097
  // × 1 has few pixels but one axis too long, and 0 × 3 has no width.
  const std::vector<Case> cases = {
      {4096, 513, Kind::PixelLimit,
       "Sprite frame has 2101248 pixels; previews are limited to 2097152. Choose a smaller sprite."},
      {4097, 1, Kind::AxisLimit,
       "Sprite frame is 4097 × 1; previews are limited to 4096 pixels per axis. Choose a smaller sprite."},
      {0, 3, Kind::NonPositiveSize, "Sprite frame is 0 × 3; both dimensions must be positive."},
  };
  for (const Case& c : cases) {
    // The bounds are checked before the pixels are decoded, so the frame needs no real pixels.
    const auto bytes = sprite_of({{0, 0, c.width, c.height, {1}}});
    auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
    ASSERT_FALSE(frame.has_value()) << c.width << " x " << c.height;
    EXPECT_EQ(frame.error().kind, c.kind);
    EXPECT_EQ(frame.error().message(), c.sentence);
  }
}

// The counterpart of the refusals above: 4096 × 512 meets the axis limit and the pixel limit
// exactly, and both are inclusive.
TEST(SpritePreview, LargestFrameIsAccepted) {
  std::vector<std::uint8_t> pixels(4096u * 512u, 0);
  // The last pixel alone is set, so the final alpha byte of 255 proves that the picture was
  // carried through to its end. The writer's default palette is in use, so the colour itself is
  // not compared.
  pixels.back() = 1;
  const auto bytes = sprite_of({{0, 0, 4096, 512, pixels}}, 4096, 512);
  auto frame = render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  EXPECT_EQ(frame->pixels.size(), 4096u * 512u * 4u);
  EXPECT_EQ(frame->pixels.back(), 255);
}

TEST(SpritePreview, SelectionAndDecoderRefusalsCarryTheirSentences) {
  // A sprite without frames passes the envelope and the metadata and fails when a frame is to be
  // chosen.
  auto empty = render_sprite_frame_preview(sprite_of({}), SprProfile::Packed80, 0);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, Kind::FrameSelection);
  EXPECT_TRUE(empty.error().message().starts_with("Could not select the sprite frame: "));

  // Theme sprites keep their pixels unpacked; the packed frame decoder refuses them.
  const auto theme = testkit::write_spr(testkit::theme_spr_spec(
      SprProfile::Theme32, 2, 2, 0, std::vector<testkit::SprFrameImage>{{0, 0, 2, 2, {1, 1, 1, 1}}}));
  // The theme sprite gets through parsing, selection, the size bounds and palette registration, so
  // FrameCache pins the refusal to the creation of the cache.
  auto refused = render_sprite_frame_preview(theme, SprProfile::Theme32, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, Kind::FrameCache);
  EXPECT_TRUE(refused.error().message().starts_with("Could not decode sprite: "));
}

// Builds the errors by hand, which reaches sentences whose conditions, such as failed memory, are
// hard to bring about through a rendered sprite.
TEST(SpritePreview, FixedSentences) {
  SpritePreviewError slot = SpritePreviewError::of(Kind::UnregisteredSlot, 9);
  // `of` fills `kind` and `value` alone, so the slot is set separately. The value 9 is the pixel
  // position and 7 the slot, and their order in the sentence matters.
  slot.slot = 7;
  SpritePreviewError draw = SpritePreviewError::of(Kind::Draw);
  // The sentence is nested twice: the preview's own opening, then the request error's opening,
  // then the drawing error with its needed and actual sizes.
  draw.draw = base::IndexedDrawRequestError{base::IndexedDrawError::storage_too_short(12, 11)};
  const std::vector<std::pair<SpritePreviewError, std::string>> cases = {
      {SpritePreviewError::of(Kind::PaletteEntry, 3), "Sprite palette entry 3 could not be registered."},
      {slot, "Sprite pixel 9 uses palette slot 7, which has no registered color."},
      {SpritePreviewError::of(Kind::Reserve, 85),
       "Could not reserve 85 bytes for the sprite preview. Close other resources and retry with a smaller "
       "sprite."},
      {SpritePreviewError::of(Kind::StorageLimit), "Sprite preview dimensions exceed supported storage."},
      {SpritePreviewError::of(Kind::NoDrawableArea), "The selected sprite frame has no drawable area."},
      {draw,
       "Could not draw the sprite frame: invalid or unsupported indexed drawing request: StorageTooShort { "
       "needed: 12, actual: 11 }"},
  };
  // Both entry points run over the same cases, so a change to the forwarding one alone would show.
  for (const auto& [error, sentence] : cases) {
    EXPECT_EQ(display_sprite_preview_error(error), sentence);
    EXPECT_EQ(display_sprite_preview_error_ref(error), sentence);
  }
}

}  // namespace
}  // namespace zk::sprite_preview
