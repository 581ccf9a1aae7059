// The menu picture decoders: palette expansion, IMG rows of both depths, the three sprite modes with
// their refusals, archive wording, and the scene themes' production decoders.
#include "zk/menu_art_frontend/menu_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/formats/dir_archive.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::menu_art_frontend {
namespace {

using formats::SprProfile;

// The three channels run through different ranges, so swapped channels or a neighbouring entry
// show up in a comparison. The first entry, (10, 100, 200), belongs to index 1, not 0.
std::vector<std::uint8_t> palette_of(std::size_t entries) {
  std::vector<std::uint8_t> palette;
  for (std::size_t k = 0; k < entries; ++k) {
    palette.push_back(static_cast<std::uint8_t>(10 + k));
    palette.push_back(static_cast<std::uint8_t>(100 + k));
    palette.push_back(static_cast<std::uint8_t>(200 - k));
  }
  return palette;
}

// The RGBA a frame of indices should give with palette_of's colours.
std::vector<std::uint8_t> expected_rgba(const std::vector<std::uint8_t>& indices) {
  // Works out the colours by formula instead of reading the palette, so it doesn't share the
  // decoder's offset arithmetic. Index 2 gives 11, 101, 199 and full alpha.
  std::vector<std::uint8_t> rgba;
  for (const std::uint8_t k : indices) {
    if (k == 0) {
      rgba.insert(rgba.end(), {0, 0, 0, 0});
    } else {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 + k - 1), static_cast<std::uint8_t>(100 + k - 1),
                               static_cast<std::uint8_t>(200 - (k - 1)), 255});
    }
  }
  return rgba;
}

// The frames are built from different arguments, and the tests compare each decoded frame with its
// source by position, so a wrong order or a wrong offset can be noticed.
std::vector<testkit::SprFrameImage> two_frames() {
  return {testkit::sample_spr_frame(4, 3, 5, 1), testkit::sample_spr_frame(6, 2, 3, 2)};
}

TEST(MenuPictures, PaletteExpansion) {
  const std::vector<std::uint8_t> zero = {0, 0};
  // Index 0 needs no palette at all, whereas index 1 already fails with an empty one.
  EXPECT_EQ(expand_palette_indices(zero, {}).value(), std::vector<std::uint8_t>(8, 0));
  const std::vector<std::uint8_t> one = {1};
  EXPECT_EQ(expand_palette_indices(one, {}).error().message(), "index 1 outside its palette");
  const auto palette = palette_of(2);
  const std::vector<std::uint8_t> indices = {2, 0, 1};
  EXPECT_EQ(expand_palette_indices(indices, palette).value(), expected_rgba(indices));
  // Two entries fill bytes 0 to 5, so index 3 is the first that starts past the end.
  const std::vector<std::uint8_t> three = {3};
  EXPECT_EQ(expand_palette_indices(three, palette).error().message(), "index 3 outside its palette");
}

TEST(MenuPictures, OneBitImgRowsReadLeastSignificantBitFirst) {
  testkit::ImgSpec spec;
  spec.eight_bits = false;
  spec.width = 8;
  spec.height = 1;
  // Only the lowest bit is set, so just the leftmost pixel may be white. Reading from the highest
  // bit would colour the last pixel instead.
  spec.pixels = {0b00000001};
  const auto picture = decode_img_rgba(testkit::write_img(spec));
  ASSERT_TRUE(picture.has_value()) << picture.error().message();
  ASSERT_EQ(picture->rgba.size(), 32U);
  EXPECT_EQ(std::vector<std::uint8_t>(picture->rgba.begin(), picture->rgba.begin() + 4),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(picture->rgba.begin() + 4, picture->rgba.end()),
            std::vector<std::uint8_t>(28, 0));
}

TEST(MenuPictures, EightBitImgUsesItsOwnPalette) {
  testkit::ImgSpec spec;
  spec.has_palette = true;
  spec.palette = palette_of(3);
  spec.width = 3;
  spec.height = 2;
  spec.pixels = {0, 1, 2, 3, 2, 1};
  const auto picture = decode_img_rgba(testkit::write_img(spec));
  ASSERT_TRUE(picture.has_value()) << picture.error().message();
  EXPECT_EQ(picture->width, 3U);
  EXPECT_EQ(picture->height, 2U);
  EXPECT_EQ(picture->rgba, expected_rgba(spec.pixels));

  // The palette has three entries and the bad index sits in the second row, so a good first row
  // doesn't save the picture.
  spec.pixels[4] = 4;
  EXPECT_EQ(decode_img_rgba(testkit::write_img(spec)).error().message(), "index 4 outside its palette");
  // The bad index is still in place, so the expected message also shows that a missing palette is
  // reported before any pixel is looked at.
  spec.has_palette = false;
  spec.palette.clear();
  EXPECT_EQ(decode_img_rgba(testkit::write_img(spec)).error().message(),
            "8-bit IMG without an embedded palette needs the global palette");
}

TEST(MenuPictures, ImgRefusalsCarryTheRecordError) {
  auto bytes = testkit::write_sample_img8(4, 4, 3);
  // The record itself stays valid; the one added byte is what must be refused, and its count
  // appears in the message.
  bytes.push_back(0);
  EXPECT_EQ(decode_img_rgba(bytes).error().message(), "invalid or unsupported IMG record: TrailingBytes(1)");
  const std::vector<std::uint8_t> junk = {'X', 'M', 'G'};
  // Only the beginning is compared, as the test doesn't fix which kind of record error the junk
  // gives.
  EXPECT_TRUE(decode_img_rgba(junk).error().message().starts_with("invalid or unsupported IMG record: "));
}

TEST(MenuPictures, PackedFramesRoundTrip) {
  const auto frames = two_frames();
  for (const SprProfile profile : {SprProfile::Packed80, SprProfile::Packed16, SprProfile::Packed32}) {
    auto spec = testkit::packed_spr_spec(profile, 20, 10, 0x0002, frames, 1);
    // The palette is sized from the spec's own count, which belongs to the profile under test, and
    // must be set before the sprite is written.
    spec.palette = palette_of(spec.palette_count);
    const auto decoded = decode_theme_sprite_frames(testkit::write_spr(spec), SpriteDecodeMode::Packed);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    EXPECT_EQ(decoded->extent_width, 20);
    EXPECT_EQ(decoded->extent_height, 10);
    EXPECT_EQ(decoded->flags, 0x0002);
    ASSERT_EQ(decoded->frames.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(decoded->frames[i].width, frames[i].width);
      EXPECT_EQ(decoded->frames[i].height, frames[i].height);
      EXPECT_EQ(decoded->frames[i].x0, frames[i].x0);
      // Comparing colours rather than indices covers the identity map too: if decoding shifted the
      // indices by one, each opaque pixel would take its neighbour's colour.
      EXPECT_EQ(decoded->frames[i].rgba, expected_rgba(frames[i].pixels));
    }
  }
}

TEST(MenuPictures, PackedRefusals) {
  auto spec = testkit::packed_spr_spec(SprProfile::Packed80, 8, 8, 0, two_frames(), 2);
  auto bytes = testkit::write_spr(spec);
  // The envelope must end exactly with the file, so one extra byte leaves no profile that fits.
  bytes.push_back(0);
  EXPECT_EQ(decode_theme_sprite_frames(bytes, SpriteDecodeMode::Packed).error().message(),
            "not a supported packed SPR profile");
  // One byte over the limit is enough for a refusal, with the same text as an unknown profile.
  EXPECT_EQ(decode_theme_sprite_frames(std::vector<std::uint8_t>(kMaxMenuSpriteBytes + 1, 0),
                                       SpriteDecodeMode::Packed)
                .error()
                .message(),
            "not a supported packed SPR profile");

  auto negative = spec;
  // Setting the top bit makes the group negative when read as signed; group 0 would become -128.
  // The offset in the low 24 bits is unchanged.
  negative.frames[0].location |= 0x8000'0000U;
  EXPECT_EQ(
      decode_theme_sprite_frames(testkit::write_spr(negative), SpriteDecodeMode::Packed).error().message(),
      "negative group");
  auto outside = spec;
  // The addition goes to the offset in the low bits, so the range check on the decoded group is
  // what fails.
  outside.frames[1].location += 1000;
  EXPECT_EQ(
      decode_theme_sprite_frames(testkit::write_spr(outside), SpriteDecodeMode::Packed).error().message(),
      "frame outside its decoded group");
}

TEST(MenuPictures, EmptyFramesKeepTheirOffsetsAndCostNoPixels) {
  auto spec = testkit::packed_spr_spec(SprProfile::Packed80, 8, 8, 0, two_frames(), 2);
  // Both x values are 5, so the record has no width. Its location names group 127, which would
  // have to be decoded if the frame weren't recognised as empty first.
  spec.frames.push_back(testkit::SprFrameSpec{0x7F00'0000U, 5, -3, 5, 9});
  const auto decoded = decode_theme_sprite_frames(testkit::write_spr(spec), SpriteDecodeMode::Packed);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  ASSERT_EQ(decoded->frames.size(), 3U);
  // The height comes out as 0 although the record spans -3 to 9, because an empty frame keeps only
  // its corner.
  EXPECT_EQ(decoded->frames[2], (SpriteFrame{{}, 5, -3, 0, 0}));
}

TEST(MenuPictures, PlainThemeAndUnpackedFrames) {
  const auto frames = two_frames();
  auto spec = testkit::theme_spr_spec(SprProfile::Theme80, 30, 20, 1, frames);
  spec.palette = palette_of(spec.palette_count);
  const auto unpacked = decode_theme_sprite_frames(testkit::write_spr(spec), SpriteDecodeMode::Unpacked);
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error().message();
  ASSERT_EQ(unpacked->frames.size(), 2U);
  EXPECT_EQ(unpacked->frames[1].rgba, expected_rgba(frames[1].pixels));
  // The same bytes that decode as Unpacked are refused as Packed: the mode is taken from the
  // caller and no other is tried.
  EXPECT_EQ(decode_theme_sprite_frames(testkit::write_spr(spec), SpriteDecodeMode::Packed).error().message(),
            "not a supported packed SPR profile");
  auto outside = spec;
  // An offset equal to the blob's size leaves no room for even one pixel, which makes this the
  // smallest location that must fail for every drawable frame.
  outside.frames[1].location = static_cast<std::uint32_t>(spec.blob.size());
  EXPECT_EQ(
      decode_theme_sprite_frames(testkit::write_spr(outside), SpriteDecodeMode::Unpacked).error().message(),
      "frame outside its blob");

  auto plain = testkit::write_plain_theme_spr(6, 30, 20, 1, frames);
  const auto decoded = decode_theme_sprite_frames(plain, SpriteDecodeMode::PlainTheme);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(decoded->extent_width, 30);
  ASSERT_EQ(decoded->frames.size(), 2U);
  EXPECT_EQ(decoded->frames[0].width, frames[0].width);
  // The plain parser hands leftover bytes back instead of failing, so this covers the decoder's
  // own check.
  plain.push_back(0);
  EXPECT_EQ(decode_theme_sprite_frames(plain, SpriteDecodeMode::PlainTheme).error().message(),
            "invalid or unsupported plain theme SPR: TrailingBytes(1)");
}

TEST(MenuPictures, ArchiveEntriesAreNamedAsRequested) {
  testkit::ImgSpec spec;
  spec.has_palette = true;
  spec.palette = palette_of(1);
  spec.pixels = {1};
  testkit::DirWriter writer;
  writer.add("soil.img", testkit::write_img(spec)).add("broken.img", "bad");
  const auto bytes = writer.bytes();
  const auto archive = formats::parse_dir_archive(bytes);
  ASSERT_TRUE(archive.has_value());
  // The entry was added as soil.img, so the lookup must disregard case.
  EXPECT_EQ(load_archive_img(*archive, "SOIL.IMG").value().rgba, expected_rgba({1}));
  // The message repeats the name as the caller gave it, backslash included.
  EXPECT_EQ(load_archive_img(*archive, "layer\\layer.spr").error().message(), "layer\\layer.spr not found");
  // A decoding failure gets the entry's name in front, so that the user can tell which picture of
  // the archive was bad.
  EXPECT_TRUE(load_archive_img(*archive, "broken.img")
                  .error()
                  .message()
                  .starts_with("broken.img: invalid or unsupported IMG record: "));
}

TEST(MenuPictures, SceneDecodersPlaceHotspotsAtTheExtentCentre) {
  const auto frames = two_frames();
  auto spec = testkit::theme_spr_spec(SprProfile::Theme32, 30, 20, 3, frames);
  const MenuArtSceneDecoders decoders;
  // The calls below go through the base type, so they test the interface by which the scene theme
  // code uses these decoders.
  const theme::MenuArtDecoders& base = decoders;
  const auto sprite = base.decode_sprite(testkit::write_spr(spec), theme::kDebrisSpriteMode);
  ASSERT_TRUE(sprite.has_value()) << sprite.error().message();
  EXPECT_EQ(sprite->flags, 3);
  ASSERT_EQ(sprite->frames.size(), 2U);
  // Half of the 30 by 20 extent is 15 and 10, from which each frame's own corner is subtracted.
  EXPECT_EQ(sprite->frames[0].hotspot_x, 15 - frames[0].x0);
  EXPECT_EQ(sprite->frames[0].hotspot_y, 10 - frames[0].y0);
  EXPECT_EQ(sprite->frames[0].picture.width, frames[0].width);
  // The sprite is valid, so only the mode can cause this refusal: 3 is one past the last mode.
  EXPECT_FALSE(base.decode_sprite(testkit::write_spr(spec), 3).has_value());
  EXPECT_TRUE(base.decode_picture(testkit::write_sample_img1(9, 2)).has_value());
}

TEST(MenuPictures, ReadAssetWithChecksThePathFirst) {
  testkit::GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "abc");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  // Backslashes and other letter case than on disk must still find the file, as the path is
  // normalised before the lookup.
  const auto bytes = read_asset_with(*store, assets::read_asset_file, "Data\\Gfx\\GFX.DIR");
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  EXPECT_EQ(bytes->size(), 3U);
  // This path is turned away for climbing out of the root, while the next one is well formed and
  // fails only because no such file exists.
  EXPECT_FALSE(read_asset_with(*store, assets::read_asset_file, "../Data/Gfx/Gfx.dir").has_value());
  EXPECT_FALSE(read_asset_with(*store, assets::read_asset_file, "Data/missing.dir").has_value());
}

}  // namespace
}  // namespace zk::menu_art_frontend
