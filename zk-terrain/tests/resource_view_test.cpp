/*
 * Opens archives, images, landscapes and sprites held in memory and compares the resulting
 * description, RGBA pixels, or error tag and message with fixed expectations. Input comes mostly
 * from the testkit writers; a damaged input is a well-formed one with a byte changed or appended,
 * or a bare magic followed by junk. Archive entries are picked through open_terrain_resource,
 * open_single_resource takes one resource, and render_diagnostic_image is fed records filled in by
 * hand. The last test trips the cancel token from inside a reader callback.
 */
#include "zk/terrain/resource_view.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/testkit/text_bytes.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain {
namespace {

using testkit::bytes_of;

// Turns either outcome into text, so a resource that opens unexpectedly shows up as "<opened>" in
// the mismatch instead of error() being called on a result that holds a value.
std::string error_text(const std::expected<ResourceView, ResourceViewError>& result) {
  return result ? std::string("<opened>") : result.error().message();
}

TEST(ResourceView, ClassifiesByMagic) {
  // The character after \x1A must not be a hex digit, because a C++ hex escape swallows as many
  // digits as follow it. The dots end the escape and pad the input beyond the four magic bytes.
  EXPECT_EQ(resource_magic_class(bytes_of("DIR\x1A....")), ResourceKind::Directory);
  EXPECT_EQ(resource_magic_class(bytes_of("SPR\x1A....")), ResourceKind::Sprite);
  EXPECT_EQ(resource_magic_class(bytes_of("IMG\x1A....")), ResourceKind::Image);
  EXPECT_EQ(resource_magic_class(bytes_of("LND\x1A....")), ResourceKind::Landscape);
  EXPECT_EQ(resource_magic_class(bytes_of("hello")), ResourceKind::Unknown);
  EXPECT_EQ(resource_kind_name(ResourceKind::Game), "Game");
  EXPECT_EQ(resource_kind_name(ResourceKind::Unknown), "Unknown");
}

TEST(ResourceView, ListsAnArchiveOfThreeHundredEntries) {
  testkit::DirWriter writer;
  // Three-digit padding makes name order equal to insertion order, so e000.txt is the first name
  // listed. Without it, e10 would sort before e2.
  for (int i = 0; i < 300; ++i) writer.add(fmt::format("e{:03}.txt", i), std::string_view("x"));
  const auto view = open_terrain_resource(writer.bytes(), std::nullopt, 0);
  ASSERT_TRUE(view) << view.error().message();
  // The description gives the full count of 300, while the name list stops at 256 and leaves out
  // the last 44.
  EXPECT_EQ(
      view->description,
      "DIR archive: 300 entries; listing the first 256 in stored-name order. Select an IMG, LND or SPR entry "
      "for inspection.");
  ASSERT_EQ(view->entry_names.size(), 256u);
  EXPECT_EQ(view->entry_names.front(), "e000.txt");
  EXPECT_FALSE(view->image);
}

TEST(ResourceView, OpensOneEntryOfAnArchive) {
  const auto archive = testkit::fixture_theme_archive();
  // The request is in capitals and the view answers with the stored spelling, rock.img, so the
  // lookup ignores case.
  const auto view = open_terrain_resource(archive, "ROCK.IMG", 0);
  ASSERT_TRUE(view) << view.error().message();
  EXPECT_EQ(view->selected_entry, "rock.img");
  ASSERT_TRUE(view->image);
  EXPECT_EQ(view->image->width, 16u);
  EXPECT_EQ(view->image->height, 12u);
  // Pixel (0, 0) is the rock's grey, the clear top-right corner stays transparent.
  EXPECT_EQ(std::vector<std::uint8_t>(view->image->rgba.begin(), view->image->rgba.begin() + 4),
            (std::vector<std::uint8_t>{160, 160, 160, 255}));
  // Alpha of the last pixel in row 0: x = 15 in a picture 16 wide, four bytes per pixel, so byte
  // 15 * 4 + 3 = 63.
  EXPECT_EQ(view->image->rgba[15 * 4 + 3], 0);

  EXPECT_EQ(error_text(open_terrain_resource(archive, "none.img", 0)),
            "That archive entry was not found. Choose a listed entry.");
  // The index is not a viewable format.
  EXPECT_EQ(error_text(open_terrain_resource(archive, "index.txt", 0)),
            "No resource viewer is available for Unknown. Choose an IMG, LND, SPR or DIR resource.");
  // An entry that is itself an archive.
  testkit::DirWriter outer;
  // The inner archive is found by name but not opened further; its own kind, Directory, is what
  // the refusal names.
  outer.add("inner.dir", archive);
  EXPECT_EQ(error_text(open_terrain_resource(outer.bytes(), "inner.dir", 0)),
            "No resource viewer is available for Directory. Choose an IMG, LND, SPR or DIR resource.");
}

// Each limit is probed one step beyond its edge. The order of the checks matters too: the overlong
// name is given with a plain image, yet yields tag 22 for its length and not tag 23 for selecting
// an entry outside an archive.
TEST(ResourceView, RefusalsTable) {
  const auto img = testkit::write_sample_img8(4, 4, 3);
  auto lnd = testkit::write_lnd(testkit::small_lnd_spec());
  const std::vector<std::uint8_t> huge(kMaxViewedResourceBytes + 1, 0);
  const auto archive = testkit::fixture_theme_archive();
  const std::string long_name(256, 'a');
  auto broken_dir = archive;
  // Byte 5 lies behind the four magic bytes, so the damaged copy is still recognised as an archive
  // and fails while being parsed.
  broken_dir[5] ^= 0x40;
  struct Case {
    std::string label;
    std::expected<ResourceView, ResourceViewError> result;
    std::uint16_t tag;
    std::string text;
  };
  // All the results are computed while this table is built, so the inputs must still be intact
  // here; lnd gets its extra byte further down. The two image limits are separate: 4097 × 1 breaks
  // the axis limit with few pixels, while 2048 × 1025 = 2099200 keeps both axes under 4096 but
  // exceeds 2097152 pixels.
  const std::vector<Case> cases = {
      {"too large", open_terrain_resource(huge, std::nullopt, 0), 21,
       "Resource has 16777217 bytes; the viewer accepts at most 16777216. Choose a smaller file."},
      {"name too long", open_terrain_resource(img, long_name, 0), 22,
       "Archive entry names must be at most 255 bytes. Choose a listed entry."},
      {"entry of an image", open_terrain_resource(img, "x.img", 0), 23,
       "An archive entry can only be selected from a DIR file."},
      {"ordinal 4", open_terrain_resource(lnd, std::nullopt, 4), 25,
       "LND image ordinal 4 is unavailable. Choose an ordinal from 0 through 3."},
      {"game file", open_terrain_resource(testkit::write_game_block({}), std::nullopt, 0), 26,
       "No resource viewer is available for Game. Choose an IMG, LND, SPR or DIR resource."},
      {"wide image", open_single_resource(testkit::write_sample_img8(4097, 1, 2), 0), 27,
       "Image is 4097 × 1; diagnostic images are limited to 4096 pixels per axis. Choose a smaller image."},
      {"big image", open_single_resource(testkit::write_sample_img1(2048, 1025), 0), 28,
       "Image is 2048 × 1025; diagnostic images are limited to 2097152 pixels. Choose a smaller image."},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.label;
    EXPECT_EQ(c.result.error().tag_value(), c.tag) << c.label;
    EXPECT_EQ(c.result.error().message(), c.text) << c.label;
  }
  // A 255-byte name is looked up.
  EXPECT_EQ(open_terrain_resource(archive, std::string(255, 'a'), 0).error().tag_value(), 24);

  auto trailing = img;
  trailing.push_back(0);
  const auto image_error = open_single_resource(trailing, 0);
  ASSERT_FALSE(image_error);
  EXPECT_EQ(image_error.error().tag_value(), 31);
  EXPECT_EQ(image_error.error().message(), "Could not inspect image: TrailingBytes(1)");

  lnd.push_back(0);
  const auto landscape_error = open_single_resource(lnd, 0);
  ASSERT_FALSE(landscape_error);
  // Just an upper bound on the tag and the start of the message are checked, so the test does not
  // depend on which landscape fault is reported for the extra byte.
  EXPECT_LE(landscape_error.error().tag_value(), 20);
  EXPECT_TRUE(landscape_error.error().message().starts_with("Could not inspect landscape: "))
      << landscape_error.error().message();

  const auto archive_error = open_terrain_resource(broken_dir, std::nullopt, 0);
  ASSERT_FALSE(archive_error);
  EXPECT_EQ(archive_error.error().tag_value(), 30);
  EXPECT_TRUE(archive_error.error().message().starts_with("Could not inspect archive: "));

  // The magic is enough to choose the sprite reader, which then fails on the rest. The space after
  // \x1A is needed: a "b" directly behind it would be read as part of the hex escape.
  const auto sprite_error = open_single_resource(bytes_of("SPR\x1A broken"), 0);
  ASSERT_FALSE(sprite_error);
  EXPECT_EQ(sprite_error.error().tag_value(), 33);
  EXPECT_TRUE(sprite_error.error().message().starts_with("Could not inspect sprite: "));
}

TEST(ResourceView, RendersImagesLandscapesAndSprites) {
  const auto mono = open_single_resource(testkit::write_sample_img1(3, 1), 0);
  ASSERT_TRUE(mono) << mono.error().message();
  ASSERT_EQ(mono->image->rgba.size(), 12u);

  // Ordinal 3 is the last one a landscape accepts; the refusal table covers 4.
  const auto landscape =
      open_terrain_resource(testkit::write_lnd(testkit::small_lnd_spec()), std::nullopt, 3);
  ASSERT_TRUE(landscape) << landscape.error().message();
  EXPECT_TRUE(landscape->image);

  const testkit::SprFrameImage frame = testkit::sample_spr_frame(5, 3, 4, 1);
  const auto spec = testkit::packed_spr_spec(formats::SprProfile::Packed80, 5, 3, 0, std::span(&frame, 1), 1);
  // Ordinals count from 0 but the description counts from 1, so ordinal 0 of a single-frame sprite
  // reads "frame 1 of 1".
  const auto sprite = open_single_resource(testkit::write_spr(spec), 0);
  ASSERT_TRUE(sprite) << sprite.error().message();
  EXPECT_TRUE(sprite->description.starts_with("SPR: frame 1 of 1, 5 × 3; palette stored in the resource."))
      << sprite->description;
  EXPECT_EQ(sprite->image->rgba.size(), 5u * 3u * 4u);
}

// Every pixel of both depths against the colours it stands for, an unmapped index reported at the
// first such pixel in reading order, and a record whose invariants are broken.
TEST(ResourceView, RendersEveryPixelOfBothDepths) {
  // A width that is no multiple of 8 makes each one-bit row end inside its second byte: 13 pixels
  // use 8 + 5 bits and leave three unused.
  constexpr std::uint16_t kWidth = 13;
  constexpr std::uint16_t kHeight = 3;
  std::vector<std::uint8_t> palette;
  for (std::uint8_t k = 0; k < 5; ++k)
    palette.insert(palette.end(), {k, static_cast<std::uint8_t>(k * 40), 7});
  std::vector<std::uint8_t> indexed(std::size_t{kWidth} * kHeight);
  // Since 7 leaves 1 when divided by 6, this runs 0, 1, 2, 3, 4, 5 and repeats. It covers the
  // transparent index 0 and each of the five palette colours.
  for (std::size_t at = 0; at < indexed.size(); ++at) indexed[at] = static_cast<std::uint8_t>((at * 7) % 6);
  formats::ImgRecord eight;
  eight.pixels = indexed;
  eight.palette = base::Bytes(palette);
  eight.palette_count = 5;
  eight.row_bytes = kWidth;
  eight.depth_field = 0x8008;
  eight.width = kWidth;
  eight.height = kHeight;
  eight.eight_bits = true;
  const auto colour = render_diagnostic_image(eight);
  ASSERT_TRUE(colour) << colour.error().message();
  ASSERT_EQ(colour->rgba.size(), indexed.size() * 4);
  for (std::size_t at = 0; at < indexed.size(); ++at) {
    // Index 0 is fully transparent and index v takes colour v - 1. Index 5, for example, reads
    // palette bytes 12 to 14, which hold {4, 160, 7}, and gets alpha 255.
    const std::uint8_t value = indexed[at];
    const std::vector<std::uint8_t> expected =
        value == 0 ? std::vector<std::uint8_t>{0, 0, 0, 0}
                   : std::vector<std::uint8_t>{palette[(value - 1u) * 3], palette[(value - 1u) * 3 + 1],
                                               palette[(value - 1u) * 3 + 2], 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(colour->rgba.begin() + static_cast<std::ptrdiff_t>(at * 4),
                                        colour->rgba.begin() + static_cast<std::ptrdiff_t>(at * 4 + 4)),
              expected)
        << at;
  }

  std::vector<std::uint8_t> unmapped = indexed;
  // With five colours, 9, 6 and 8 are all unmapped. They sit at (2, 1), (5, 1) and (0, 2), so a
  // row-by-row scan meets 9 first, while a column-by-column scan would meet 8.
  unmapped[kWidth + 2] = 9;
  unmapped[kWidth + 5] = 6;
  unmapped[2 * kWidth] = 8;
  eight.pixels = unmapped;
  EXPECT_EQ(render_diagnostic_image(eight).error().message(),
            "Could not inspect indexed image: UnmappedIndex(9)");
  // Rows of 14 bytes need 42 bytes for three rows, but 39 are present. The bad indices are still
  // in place, so the answer also shows that the layout is checked before any index is looked up.
  eight.row_bytes = kWidth + 1;
  EXPECT_EQ(render_diagnostic_image(eight).error().message(),
            "Could not inspect indexed image: PixelOutside(0, 0)");
  // A palette shorter than its count is refused before a colour is read from it.
  eight.row_bytes = kWidth;
  // The good pixels return so that the palette is the one remaining fault: 6 bytes hold two
  // colours where the count says five.
  eight.pixels = indexed;
  eight.palette = base::Bytes(palette).first(6);
  EXPECT_EQ(render_diagnostic_image(eight).error().message(),
            "Could not inspect indexed image: PixelOutside(0, 0)");

  std::vector<std::uint8_t> bits(2u * kHeight);
  // The sum passes 255 from the fifth byte on and the cast wraps it, for example 90 + 4 * 49 = 286
  // becomes 30.
  for (std::size_t at = 0; at < bits.size(); ++at) bits[at] = static_cast<std::uint8_t>(0x5A + at * 0x31);
  formats::ImgRecord mono;
  mono.pixels = bits;
  mono.row_bytes = 2;
  mono.depth_field = 1;
  mono.width = kWidth;
  mono.height = kHeight;
  const auto shown = render_diagnostic_image(mono);
  ASSERT_TRUE(shown) << shown.error().message();
  ASSERT_EQ(shown->rgba.size(), std::size_t{kWidth} * kHeight * 4);
  const std::vector<std::uint8_t> soil = {0x66, 0x3C, 0x00, 0xFF};
  const std::vector<std::uint8_t> sky = {0x00, 0xA0, 0xFF, 0xFF};
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      // The lowest bit is the leftmost pixel. The first byte, 0x5A, has bit 0 clear and bit 1 set,
      // so the top row starts with one sky pixel and then one soil pixel.
      const bool set = ((bits[y * 2 + x / 8] >> (x & 7)) & 1u) != 0;
      const std::size_t at = (y * kWidth + x) * 4;
      EXPECT_EQ(std::vector<std::uint8_t>(shown->rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                          shown->rgba.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                set ? soil : sky)
          << x << ", " << y;
    }
  }
}

TEST(ResourceView, CancellationGuards) {
  TerrainCancelToken token;
  EXPECT_TRUE(ensure_not_cancelled(&token));
  EXPECT_TRUE(ensure_not_cancelled(nullptr));
  int reads = 0;
  // The callback captures the counter and token by reference. Cancelling inside it makes the token
  // change after any check made before the read and before any check made after it.
  const ResourceFileReader reader =
      [&](std::string_view) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    ++reads;
    token.request_cancel();  // the user cancels while the read runs
    return std::vector<std::uint8_t>{1, 2, 3};
  };
  // The reader hands back three bytes successfully, but they are discarded because the token is
  // looked at again once the read returns.
  const auto late = cancellable_read(reader, "Data/x.img", &token);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().path, "Data/x.img");
  EXPECT_EQ(late.error().io_message, "Loading cancelled. Previous resources retained.");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ensure_not_cancelled(&token).error().message(),
            "Loading cancelled. Previous resources retained.");
  EXPECT_FALSE(cancellable_read(reader, "Data/x.img", &token));
  EXPECT_EQ(reads, 1);  // already cancelled: nothing is read
  // With no token there is nothing to consult, so the same reader succeeds although it requests
  // cancellation again.
  const auto plain = cancellable_read(reader, "Data/x.img", nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 3u);
}

}  // namespace
}  // namespace zk::terrain
