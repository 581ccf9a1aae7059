// The indexed image previews against images written by our own writer: colours through the image's
// own palette, the refused profiles and bounds with their sentences, the diagnostic mono view's bit
// order, the three notes and the summary line of the resource viewer.
#include "zk/preview/image_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zk/base/indexed_draw.h"
#include "zk/formats/img.h"
#include "zk/testkit/img_writer.h"

namespace zk::preview {
namespace {

using Kind = ImagePreviewError::Kind;

// The bytes stay alive beside the record, which views them.
struct ParsedImage {
  // The record's views point into this vector's heap buffer. Moving a ParsedImage keeps that
  // buffer and the views with it; a copied one would hold new bytes while its record still viewed
  // the old ones.
  std::vector<std::uint8_t> bytes;
  formats::ImgRecord record;
};

// Writes the spec out and reads it back, so the tests work on records the reader itself produced.
// A failed read is recorded without stopping the test, and the returned record then keeps its
// default fields.
ParsedImage parsed(const testkit::ImgSpec& spec) {
  ParsedImage out;
  out.bytes = testkit::write_img(spec);
  // Reads from the member, not from a temporary, because the record goes on viewing these bytes
  // after the return.
  auto record = formats::read_img_exact(out.bytes);
  EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message());
  if (record) out.record = *record;
  return out;
}

// Pixels are one index byte each, row by row, and the palette is flat with three bytes per entry.
// Index 0 is the clear pixel and index k takes entry k - 1, so n entries allow the indices 0 to n.
testkit::ImgSpec indexed_spec(std::uint16_t w, std::uint16_t h, std::vector<std::uint8_t> pixels,
                              std::vector<std::uint8_t> palette) {
  testkit::ImgSpec spec;
  spec.has_palette = true;
  spec.width = w;
  spec.height = h;
  spec.pixels = std::move(pixels);
  spec.palette = std::move(palette);
  return spec;
}

TEST(IndexedImagePreview, ColoursThroughItsOwnPalette) {
  // Entries 1 and 3 share a colour; entry 2 is blue.
  const ParsedImage image = parsed(indexed_spec(2, 2, {0, 1, 2, 3}, {9, 8, 7, 0, 0, 255, 9, 8, 7}));
  auto out = render_indexed_image_preview(image.record);
  ASSERT_TRUE(out.has_value()) << out.error().message();
  // Index 0 gives four zero bytes, clear and not black. Index 3 takes palette bytes 6 to 8, the
  // same 9, 8, 7 as index 1, and every palette colour gets alpha 255.
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 9, 8, 7, 255, 0, 0, 255, 255, 9, 8, 7, 255};
  EXPECT_EQ(out->pixels, expected);
  EXPECT_EQ(out->width, 2);
  EXPECT_EQ(out->height, 2);
  EXPECT_EQ(out->text, "Indexed image with supplied palette colors; clear pixels show the background.");
  EXPECT_EQ(out->text.size(), 77u);
}

TEST(IndexedImagePreview, RefusalsWithTheirSentences) {
  // With has_palette left unset the image reads well but has no colours of its own, so the profile
  // is refused before its pixels matter.
  testkit::ImgSpec no_palette;
  no_palette.width = 2;
  no_palette.height = 2;
  no_palette.pixels = {1, 1, 1, 1};
  const ParsedImage unsupported = parsed(no_palette);
  auto profile = render_indexed_image_preview(unsupported.record);
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(profile.error().kind, Kind::UnsupportedProfile);
  EXPECT_EQ(profile.error().message(),
            "This image profile (0x0008) has no supported indexed palette preview.");

  std::vector<std::uint8_t> pixels(12, 1);
  // Nine palette bytes make 3 entries, so 3 is the highest index allowed and 4 is the first one
  // outside. Pixel 9 is column 1 of row 2 (2 * 4 + 1), which shows that the error counts pixels
  // across rows.
  pixels[9] = 4;
  const ParsedImage outside = parsed(indexed_spec(4, 3, pixels, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  auto index = render_indexed_image_preview(outside.record);
  ASSERT_FALSE(index.has_value());
  EXPECT_EQ(index.error().kind, Kind::IndexOutOfPalette);
  EXPECT_EQ(index.error().value, 9u);
  EXPECT_EQ(index.error().stored, 4);
  EXPECT_EQ(index.error().entries, 3u);
  EXPECT_EQ(index.error().message(), "Image pixel 9 uses index 4, outside its 3 palette entries.");
}

TEST(IndexedImagePreview, BoundsOnTheRecord) {
  // The record is the reader's, so the bounds are tried on records it would never return as well.
  formats::ImgRecord record;
  // Depth and flag agree on a supported profile, so the refusals below come from the sizes and the
  // rows and not from the profile.
  record.depth_field = kPalettedEightBitDepth;
  record.eight_bits = true;
  struct Case {
    std::uint16_t w;
    std::uint16_t h;
    Kind kind;
    std::string sentence;
  };
  // Each row breaks one bound and respects those before it: 4097 × 1 is too wide but has few
  // pixels, and 4096 × 513 = 2101248 keeps both axes within 4096 but exceeds 2097152 = 4096 × 512.
  // 3 × 3 passes the size bounds and fails because no stored rows were given to the record.
  const std::vector<Case> cases = {
      {0, 5, Kind::NonPositiveSize, "Both image dimensions must be positive."},
      {4097, 1, Kind::AxisLimit, "Image is 4097 × 1; previews are limited to 4096 pixels per axis."},
      {4096, 513, Kind::PixelLimit, "Image has 2101248 pixels; previews are limited to 2097152."},
      {3, 3, Kind::Inconsistent, "The image metadata or stored rows are inconsistent."},
  };
  for (const Case& c : cases) {
    record.width = c.w;
    record.height = c.h;
    auto out = render_indexed_image_preview(record);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().kind, c.kind);
    EXPECT_EQ(out.error().message(), c.sentence);
    // What a page shows is the same sentence, borrowed or not.
    EXPECT_EQ(display_image_preview_error(out.error()), c.sentence);
    EXPECT_EQ(display_image_error_ref(out.error()), c.sentence);
  }
  // The depth field still says paletted eight-bit while the flag now denies it. Width and height
  // stay 3 × 3 from the last case, so no size bound answers first.
  record.eight_bits = false;
  EXPECT_EQ(render_indexed_image_preview(record).error().kind, Kind::Inconsistent);
}

TEST(IndexedImagePreview, DrawingRefusalsShowTheDrawingError) {
  // The error is built by hand: of() is given just the kind, so the nested drawing error is
  // assigned afterwards. The message puts its own prefix before the nested text.
  ImagePreviewError draw = ImagePreviewError::of(Kind::Draw);
  draw.draw = base::IndexedDrawRequestError{base::IndexedDrawError::invalid_dimensions(0, 3)};
  EXPECT_EQ(draw.message(),
            "Could not draw the image preview: invalid or unsupported indexed drawing request: "
            "InvalidDimensions { width: 0, height: 3 }");
  EXPECT_EQ(ImagePreviewError::of(Kind::NoDrawableArea).message(), "The image has no drawable area.");
}

TEST(ImageResourcePreview, MonoViewReadsBitsLeastSignificantFirst) {
  // 9 pixels wide: 2 bytes a row, pixel 8 is bit 0 of the second byte.
  testkit::ImgSpec spec;
  spec.eight_bits = false;
  spec.width = 9;
  spec.height = 2;
  // Two bytes per row. In row 0, bit 1 of the first byte lights pixel 1 and bit 0 of the second
  // lights pixel 8. Read from the most significant bit, the first byte would light pixel 6
  // instead. Row 1 is all clear.
  spec.pixels = {0b0000'0010, 0b0000'0001, 0, 0};
  const ParsedImage image = parsed(spec);
  auto preview = build_img_resource_preview(image.record, 0, ImageResourceKind::Img, 0);
  ASSERT_TRUE(preview.has_value()) << preview.error().message();
  ASSERT_TRUE(preview->image.has_value());
  const DecodedImage& view = *preview->image;
  // Four output bytes per pixel and 9 pixels per row with no padding, unlike the stored rows: (8,
  // 1) starts at (9 + 8) * 4 = 68, the last pixel of the 72 bytes.
  auto px = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = view.pixels.data() + (y * 9 + x) * 4;
    return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  using Px = std::array<std::uint8_t, 4>;
  // A clear bit is opaque black here, whereas index 0 of an indexed preview is transparent.
  EXPECT_EQ(px(0, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(px(1, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(px(8, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(px(8, 1), (Px{0, 0, 0, 255}));
  EXPECT_EQ(view.text.size(), 154u);
}

TEST(ImageResourcePreview, SummaryOfALargeMonoImage) {
  testkit::ImgSpec spec;
  spec.eight_bits = false;
  // 1920 / 8 gives the 240 packed bytes per row of the summary, and 1920 × 696 = 1336320 pixels
  // stays below the 2097152 limit of the diagnostic view.
  spec.width = 1920;
  spec.height = 696;
  const ParsedImage image = parsed(spec);
  auto preview = build_img_resource_preview(image.record, 0, ImageResourceKind::Img, 0);
  ASSERT_TRUE(preview.has_value()) << preview.error().message();
  EXPECT_EQ(
      preview->summary,
      "IMG: 1920 × 696, 1-bit stored data, 240 packed bytes per row; compact palette absent (0 entries). "
      "Diagnostic mono view uses stored row order. Game colors, screen orientation and collision roles "
      "remain unverified.");
  EXPECT_TRUE(preview->entries.empty());
  EXPECT_EQ(preview->stream_count, 0u);
}

TEST(ImageResourcePreview, EightBitImagesWithAndWithoutPalette) {
  testkit::ImgSpec plain;
  plain.width = 3;
  plain.height = 1;
  plain.pixels = {1, 2, 3};
  const ParsedImage without = parsed(plain);
  // The 4 comes back as stream_count and the 2 as the ordinal in the summary. A missing palette is
  // no error here, though render_indexed_image_preview refuses it: the preview succeeds with a
  // summary and no image.
  auto metadata_only = build_img_resource_preview(without.record, 4, ImageResourceKind::LndStream, 2);
  ASSERT_TRUE(metadata_only.has_value()) << metadata_only.error().message();
  EXPECT_FALSE(metadata_only->image.has_value());
  EXPECT_EQ(
      metadata_only->summary,
      "LND stream ordinal 2: 3 × 1, 8-bit stored data, 3 packed bytes per row; compact palette absent (0 "
      "entries). This indexed profile has no supported supplied-palette preview; stored pixels remain "
      "metadata only.");
  EXPECT_EQ(metadata_only->stream_count, 4u);

  const ParsedImage with = parsed(indexed_spec(3, 1, {1, 0, 1}, {10, 20, 30}));
  auto coloured = build_img_resource_preview(with.record, 0, ImageResourceKind::Img, 0);
  ASSERT_TRUE(coloured.has_value()) << coloured.error().message();
  ASSERT_TRUE(coloured->image.has_value());
  EXPECT_EQ(coloured->image->pixels.size(), 12u);
  EXPECT_TRUE(coloured->summary.ends_with(
      "compact palette present (1 entries). Indexed preview uses supplied palette colors and the supported "
      "zero-skip draw profile. Live game palette state remains separate."));

  // One entry allows the indices 0 and 1, so the 2 at pixel 1 is outside. Unlike a missing
  // palette, this fails the whole preview, and the indexed error's sentence is kept behind the
  // viewer's prefix.
  const ParsedImage outside = parsed(indexed_spec(3, 1, {1, 2, 1}, {10, 20, 30}));
  auto refused = build_img_resource_preview(outside.record, 0, ImageResourceKind::Img, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ResourcePreviewError::Kind::IndexedImage);
  EXPECT_EQ(refused.error().message(),
            "Could not inspect indexed image: Image pixel 1 uses index 2, outside its 1 palette entries.");
}

TEST(ImageResourcePreview, DiagnosticBoundsAndSentences) {
  formats::ImgRecord record;
  record.eight_bits = false;
  record.depth_field = 1;
  record.width = 4097;
  record.height = 1;
  // 4097 bits need 513 bytes, so the row size fits the width and the axis is what gets refused.
  // The record holds no pixel rows, which shows that the size bounds are checked ahead of them.
  record.row_bytes = 513;
  auto axis = build_img_resource_preview(record, 0, ImageResourceKind::Img, 0);
  ASSERT_FALSE(axis.has_value());
  EXPECT_EQ(
      axis.error().message(),
      "Image is 4097 × 1; diagnostic images are limited to 4096 pixels per axis. Choose a smaller image.");
  record.width = 4096;
  record.height = 513;
  // Row size follows the new width, 4096 / 8 = 512. Both axes now pass, and the product 2101248 is
  // refused with a sentence that names the dimensions instead of the total.
  record.row_bytes = 512;
  auto pixels = build_img_resource_preview(record, 0, ImageResourceKind::Img, 0);
  ASSERT_FALSE(pixels.has_value());
  EXPECT_EQ(pixels.error().message(),
            "Image is 4096 × 513; diagnostic images are limited to 2097152 pixels. Choose a smaller image.");
  // Filled in by hand, so the sentence is checked without an allocation having to fail.
  ResourcePreviewError reserve;
  reserve.kind = ResourcePreviewError::Kind::Reserve;
  reserve.bytes = 1024;
  EXPECT_EQ(
      resource_preview_error_text(reserve),
      "Could not reserve 1024 bytes for the resource viewer. Close other resources and retry with a smaller "
      "image.");
}

TEST(ResourceLabel, PlainAndFormattedTexts) {
  EXPECT_EQ(*format_resource_label("IMG"), "IMG");
  // The argument replaces the braces; a text passed alone comes back unchanged.
  EXPECT_EQ(*format_resource_label("LND stream ordinal {}", std::uint64_t{3}), "LND stream ordinal 3");
  // The reservation is a first allocation, not a limit.
  const std::string long_text(2000, 'x');
  EXPECT_EQ(*format_resource_label(std::string_view(long_text)), long_text);
}

}  // namespace
}  // namespace zk::preview
