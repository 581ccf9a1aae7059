/*
 * Builds theme archives in memory, loads them and checks either the finished theme or the exact
 * sentence of the refusal. Most tests start from the fixture theme and change one part of it, so
 * the sentence can be traced to that part; small helpers turn a load into plain text for the
 * comparison. Where two faults meet in one input, the expected answer fixes the order of the
 * checks. Later tests load through a reader function or an indexed game folder, and the last ones
 * cover the texture preview and the choice of titles and water colours. Each test builds its own
 * data, so no state passes between them.
 */
#include "zk/terrain/theme_archive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/formats/palette_registry.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/text_bytes.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain {
namespace {

using testkit::fixture_theme;
using testkit::solid_theme_picture;
using testkit::ThemeBuilder;

using testkit::bytes_of;

// Goes from the builder straight to the bytes of an archive, so neither a folder nor an index is
// involved.
std::expected<TerrainTheme, base::TextError> load(const ThemeBuilder& theme) {
  return load_theme_archive_bytes(theme.build());
}

// A theme that loads against expectation gives the marker text, so the comparison fails with a
// readable difference and error() is not called on a success.
std::string load_error(const ThemeBuilder& theme) {
  const auto result = load(theme);
  return result ? std::string("<loaded>") : result.error().message();
}

// Gives the path check's own sentence, so that a test can expect the loader to pass it on without
// repeating its wording.
std::string path_error(std::string_view name) {
  const auto checked = assets::normalize_asset_path(name);
  return checked ? std::string("<valid>") : checked.error().message();
}

// A theme whose index names `count` small objects "o0", "o1", ...; `terminated` adds the "!".
ThemeBuilder theme_with_objects(std::size_t count, bool terminated, std::size_t name_bytes = 0) {
  ThemeBuilder theme = fixture_theme();
  std::string index;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "o" + std::to_string(i);
    // Pads with 'x' up to the wanted length and never shortens: with 31, "o0" gets 29 more
    // characters. The settings and the picture below are stored under the same padded name,
    // otherwise the load would fail on a missing entry.
    if (name_bytes > name.size()) name.append(name_bytes - name.size(), 'x');
    index += name + " ";
    // The six numbers are weight, in_front, second_plane, terrain_plane, reserve_cells and
    // direction, so each object has weight 1 and direction 2.
    theme.set_settings(name, "1 0 0 0 0 2");
    theme.set_object_image(name, solid_theme_picture(2, 2));
  }
  // Every name is followed by a space, so the terminator stands as a word of its own and does not
  // join the last name.
  if (terminated) index += "!";
  theme.set_index(index);
  return theme;
}

TEST(ThemeArchive, FixtureThemeLoadsAllPartsInOrder) {
  const auto archive = testkit::fixture_theme_archive();
  // Other tests compare digests of separately built fixture archives, which works only if each
  // build gives the same bytes.
  EXPECT_EQ(archive, testkit::fixture_theme_archive());  // deterministic
  const auto theme = load_theme_archive_bytes(archive);
  ASSERT_TRUE(theme) << theme.error().message();
  // The digest covers the whole archive as it was read, not the decoded pictures.
  EXPECT_EQ(theme->archive_digest, zk::base::sha256(archive));
  EXPECT_EQ(theme->texture().width, 256);
  EXPECT_EQ(theme->texture().height, 256);
  EXPECT_EQ(theme->soil().width, 32);
  EXPECT_EQ(theme->grass().width, 160);
  EXPECT_EQ(theme->grass().height, 16);
  EXPECT_EQ(theme->bridge_left().width, 16);
  EXPECT_EQ(theme->bridge().height, 8);
  // 16 × 8 pixels at one byte each.
  EXPECT_EQ(theme->bridge_right().pixels.size(), 128u);
  EXPECT_EQ(theme_picture_entry_name(ThemePicture::BridgeLeft), "bridge-l.img");

  // tree, mirrored tree, rock, mirrored rock.
  ASSERT_EQ(theme->objects.size(), 4u);
  const ThemeObject& tree = theme->objects[0];
  EXPECT_EQ(tree.width, 24);
  EXPECT_EQ(tree.height, 32);
  EXPECT_EQ(tree.weight, 10);
  EXPECT_EQ(tree.in_front, 0);
  EXPECT_FALSE(tree.second_plane);
  EXPECT_TRUE(tree.terrain_plane);
  EXPECT_TRUE(tree.reserve_cells);
  EXPECT_EQ(tree.direction, 3);
  // Mirroring swaps left and right only, so an object that rests on the bottom keeps direction 3.
  EXPECT_EQ(theme->objects[1].direction, 3);
  const ThemeObject& rock = theme->objects[2];
  const ThemeObject& rock_mirror = theme->objects[3];
  EXPECT_EQ(rock.weight, 5);
  EXPECT_EQ(rock.in_front, 1);
  EXPECT_TRUE(rock.second_plane);
  EXPECT_EQ(rock.direction, 0);
  EXPECT_EQ(rock_mirror.direction, 1);  // resting left becomes resting right
  // The rock's clear corner is top right; its mirror's is top left.
  EXPECT_EQ(rock.pixels[15], 0);
  EXPECT_NE(rock.pixels[0], 0);
  EXPECT_EQ(rock_mirror.pixels[0], 0);
  EXPECT_NE(rock_mirror.pixels[15], 0);
  for (std::size_t y = 0; y < rock.height; ++y) {
    for (std::size_t x = 0; x < rock.width; ++x) {
      // Column x of the mirror comes from column 15 - x of the original, in the same row.
      EXPECT_EQ(rock_mirror.pixels[y * 16 + x], rock.pixels[y * 16 + 15 - x]);
    }
  }

  // All pictures share one palette of ten distinct colours, handed out from slot 255 downwards.
  std::set<std::uint8_t> used;
  for (const auto& picture : theme->pictures) used.insert(picture.pixels.begin(), picture.pixels.end());
  for (const auto& object : theme->objects) used.insert(object.pixels.begin(), object.pixels.end());
  // Value 0 marks transparent pixels and is no colour of the palette, so it must not be counted.
  used.erase(0);
  EXPECT_EQ(used.size(), 10u);
  // Ten slots from 255 downwards end at 255 - 9 = 246.
  EXPECT_EQ(*used.begin(), 246);
  // A palette slot takes three bytes, so slot 255 starts at 255 × 3.
  EXPECT_EQ(theme->palette[255 * 3], 120);  // the texture's first colour took the top slot
  EXPECT_EQ(theme->palette[255 * 3 + 1], 80);
  EXPECT_TRUE(check_terrain_theme(*theme).has_value());
}

TEST(ThemeArchive, BrokenArchivesEachGiveTheirOwnSentence) {
  const auto one_bit = testkit::write_sample_img1(32, 32);
  // The picture gets a size but no palette, which makes it a readable image that a theme still
  // cannot use.
  testkit::ImgSpec no_palette;
  no_palette.width = 4;
  no_palette.height = 4;
  // Three bytes after a complete picture; the decoder is expected to report exactly that number.
  auto trailing = solid_theme_picture(4, 4);
  trailing.insert(trailing.end(), {1, 2, 3});
  auto bad_signature = solid_theme_picture(4, 4);
  bad_signature[0] = 'X';
  std::vector<std::uint8_t> many_colours;
  std::vector<std::uint8_t> colour_pixels;
  // The colours differ in their first byte, so there are 250 distinct ones. They would fit into
  // 255 slots alone, but not together with the colours of the other fixture pictures.
  for (int i = 0; i < 250; ++i) {
    many_colours.insert(many_colours.end(), {static_cast<std::uint8_t>(i), 7, 7});
    colour_pixels.push_back(static_cast<std::uint8_t>(i + 1));
  }
  // One byte over the limit. The text has no terminator either, so the expected sentence also
  // shows that the length is checked first.
  const std::string long_index(4097, ' ');
  // One name more than the 32 an index may hold, properly terminated so that only the count is
  // wrong.
  std::string index_33;
  for (int i = 0; i < 33; ++i) index_33 += "n" + std::to_string(i) + " ";
  index_33 += "!";

  struct Case {
    std::string label;
    ThemeBuilder theme;
    std::string expected;
  };
  // Each row takes a new fixture theme and spoils one entry. The limits are hit one step outside:
  // 2147483648 is one above the largest 32-bit setting, and the six settings "1 0 0 0 0 0" are 11
  // bytes, which 246 spaces bring to 257. A picture that decodes but has the wrong size gets the
  // sentence of the later theme check, not one from the decoder.
  const std::vector<Case> cases = {
      {"missing text", fixture_theme().remove("text.img"), "Terrain theme is missing text.img."},
      {"missing bridge", fixture_theme().remove("bridge.img"), "Terrain theme is missing bridge.img."},
      {"missing bridge-r", fixture_theme().remove("bridge-r.img"), "Terrain theme is missing bridge-r.img."},
      {"missing index", fixture_theme().remove("index.txt"), "Terrain theme is missing index.txt."},
      {"missing settings", fixture_theme().remove("rock.inf"), "Terrain theme is missing rock.inf."},
      {"missing object picture", fixture_theme().remove("tree.img"), "Terrain theme is missing tree.img."},
      {"index too long", fixture_theme().set_index(long_index), "Terrain object index exceeds 4096 bytes."},
      {"index unterminated", fixture_theme().set_index("tree rock"),
       "Terrain object index is missing its terminator."},
      {"index empty", fixture_theme().set_index(""), "Terrain object index is missing its terminator."},
      {"index blank", fixture_theme().set_index(" \t\r\n"),
       "Terrain object index is missing its terminator."},
      {"index 33 names", fixture_theme().set_index(index_33),
       "Terrain object index exceeds the supported name/count bounds."},
      {"index 32-byte name", fixture_theme().set_index(std::string(32, 'a') + " !"),
       "Terrain object index exceeds the supported name/count bounds."},
      {"index not UTF-8", fixture_theme().set("index.txt", std::vector<std::uint8_t>{'a', 0xFF, ' ', '!'}),
       "Terrain object index has an unsupported name."},
      {"index traversal", fixture_theme().set_index("tree .. !"), path_error("..")},
      {"five settings", fixture_theme().set_settings("tree", "5 0 0 1 0"),
       "Terrain object needs six signed decimal settings."},
      {"negative weight", fixture_theme().set_settings("tree", "-1 0 0 0 0 0"),
       "Terrain object settings are outside the supported profile."},
      {"direction 4", fixture_theme().set_settings("rock", "1 0 0 0 0 4"),
       "Terrain object settings are outside the supported profile."},
      {"setting overflow", fixture_theme().set_settings("tree", "2147483648 0 0 0 0 0"),
       "Terrain object has an invalid signed setting."},
      {"settings too long", fixture_theme().set_settings("tree", "1 0 0 0 0 0" + std::string(246, ' ')),
       "Terrain object settings exceed 256 bytes."},
      {"one-bit picture", fixture_theme().set("soil.img", one_bit),
       "Terrain theme requires bounded indexed images."},
      {"picture without palette", fixture_theme().set("bridge.img", testkit::write_img(no_palette)),
       "Terrain theme requires bounded indexed images."},
      {"picture bad signature", fixture_theme().set_object_image("rock", bad_signature),
       "invalid or unsupported IMG record: WrongSignature"},
      {"texture 256 x 255", fixture_theme().set("text.img", solid_theme_picture(256, 255)),
       "Choose a supported terrain theme."},
      {"grass 128 wide", fixture_theme().set("grass.img", solid_theme_picture(128, 16)),
       "Choose a supported terrain theme."},
      {"object too wide", fixture_theme().set_object_image("rock", solid_theme_picture(1913, 1)),
       "Terrain theme object settings are invalid."},
      {"object too high", fixture_theme().set_object_image("rock", solid_theme_picture(1, 689)),
       "Terrain theme object settings are invalid."},
      {"too many colours",
       fixture_theme().set_object_image("rock", testkit::theme_picture(250, 1, many_colours, colour_pixels)),
       "Terrain theme exceeds 255 distinct colors."},
  };
  // The label names the row in the failure message, since several rows share one sentence.
  for (const Case& c : cases) EXPECT_EQ(load_error(c.theme), c.expected) << c.label;

  // The archive's own parse already refuses an entry whose record is shorter than its payload, so
  // the decoder's own trailing-bytes refusal is seen on the entry bytes directly.
  auto registry = formats::new_terrain_palette_registry();
  // The decoder needs a registry to map colours into and a running pixel total, which the archive
  // loader otherwise supplies.
  ASSERT_TRUE(registry);
  std::uint64_t total = 0;
  EXPECT_EQ(decode_theme_picture(trailing, *registry, total).error().message(),
            "invalid or unsupported IMG record: TrailingBytes(3)");

  // The space after \x1A ends the hexadecimal escape; a hexadecimal digit there would be read as
  // part of it.
  const auto not_dir = load_theme_archive_bytes(bytes_of("IMG\x1A and more"));
  ASSERT_FALSE(not_dir);
  // Only the start is compared, because the rest of the sentence gives the details of the archive
  // parse.
  EXPECT_TRUE(not_dir.error().message().starts_with("invalid or unsupported DIR archive: "))
      << not_dir.error().message();
}

TEST(ThemeArchive, IndexEdgeCases) {
  // "!" alone: a theme without objects.
  const auto bare = load(fixture_theme().set_index("!"));
  // The terminator is what makes the empty list valid: an index with no text at all is refused.
  ASSERT_TRUE(bare) << bare.error().message();
  EXPECT_TRUE(bare->objects.empty());
  // Anything after the terminator is ignored, even bytes that are no name at all.
  EXPECT_TRUE(load(fixture_theme().set(
      "index.txt", std::vector<std::uint8_t>{'t', 'r', 'e', 'e', ' ', '!', ' ', 0xFF, '.', '.'})));
  // Exactly 32 names without the terminator; 31 need it; "!" after 32 names is still accepted.
  const auto full = load(theme_with_objects(32, false));
  ASSERT_TRUE(full) << full.error().message();
  // 32 names with one mirror each, the largest number of objects an index can produce.
  EXPECT_EQ(full->objects.size(), 64u);
  EXPECT_EQ(load_error(theme_with_objects(31, false)), "Terrain object index is missing its terminator.");
  EXPECT_TRUE(load(theme_with_objects(32, true)));
  // A 31-byte name is accepted, a 32-byte one refused.
  EXPECT_TRUE(load(theme_with_objects(1, true, 31)));
  EXPECT_EQ(load_error(theme_with_objects(1, true, 32)),
            "Terrain object index exceeds the supported name/count bounds.");
  // Names are used as written: the settings entry is looked up without regard to ASCII case.
  const auto names = parse_theme_index(bytes_of("Tree\nrock\t!"));
  // A line break and a tab separate names just as a space does.
  ASSERT_TRUE(names);
  // The list keeps the capital letter of "Tree"; the parse itself does not change the case.
  EXPECT_EQ(*names, (std::vector<std::string>{"Tree", "rock"}));
  // Finds the entries stored under "tree" although the index spells the name in capitals.
  EXPECT_TRUE(load(fixture_theme().set_index("TREE !")));
}

TEST(ThemeArchive, ObjectSettings) {
  const auto behind = parse_object_settings(bytes_of("5 0 1 1 0 3"));
  ASSERT_TRUE(behind);
  EXPECT_EQ(*behind, (ObjectSettings{5, 0, 1, 1, 0, 3}));
  // The picture is 3 × 2 pixels with the rows 1 0 2 and 3 0 0. Its uneven rows make a wrong mirror
  // or a wrong stride visible.
  const ThemeObject object = make_theme_object(IndexedImage{{1, 0, 2, 3, 0, 0}, 3, 2}, *behind);
  EXPECT_TRUE(object.second_plane);
  EXPECT_TRUE(object.terrain_plane);
  // The fifth number is 0, while the third and fourth are 1; the three flags are told apart by
  // that.
  EXPECT_FALSE(object.reserve_cells);
  EXPECT_EQ(object.direction, 3);

  const auto right = parse_object_settings(bytes_of("5 0 0 1 0 1"));
  ASSERT_TRUE(right);
  const auto mirrored =
      mirror_theme_object(make_theme_object(IndexedImage{{1, 0, 2, 3, 0, 0}, 3, 2}, *right));
  ASSERT_TRUE(mirrored.has_value()) << mirrored.error().message();
  // Direction 1, resting on the right, becomes 0, resting on the left.
  EXPECT_EQ(mirrored->direction, 0);
  // Each row is reversed on its own: 1 0 2 turns into 2 0 1, and 3 0 0 into 0 0 3.
  EXPECT_EQ(mirrored->pixels, (std::vector<std::uint8_t>{2, 0, 1, 0, 0, 3}));
  EXPECT_TRUE(mirrored->terrain_plane);

  // The mirror is drawn with indexed drawing, whose refusal is the theme's sentence.
  const auto wide = mirror_theme_object(
      make_theme_object(IndexedImage{std::vector<std::uint8_t>(5000, 1), 5000, 1}, *right));
  // 5000 × 1 has the right number of pixels, so the refusal comes from the width alone.
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(
      wide.error().message(),
      "invalid or unsupported indexed drawing request: DimensionLimitExceeded { width: 5000, height: 1 }");
  // 2 × 2 pixels need four bytes and three are given, which is found before any pixel is copied
  // beyond the end.
  const auto short_pixels = mirror_theme_object(make_theme_object(IndexedImage{{1, 2, 3}, 2, 2}, *right));
  ASSERT_FALSE(short_pixels.has_value());
  EXPECT_EQ(short_pixels.error().message(),
            "invalid or unsupported indexed drawing request: StorageTooShort { needed: 4, actual: 3 }");

  // Signs, any white space, the full range of each sign, and ignored text after the sixth number.
  const auto loose = parse_object_settings(bytes_of("\t+7\n-0\v\f\r-2147483648 2147483647 +0 2 rest 9"));
  ASSERT_TRUE(loose);
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int.
  // It is accepted for a setting in the middle: the narrower limits tested below concern the
  // weight and the direction.
  EXPECT_EQ(*loose, (ObjectSettings{7, 0, -2147483647 - 1, 2147483647, 0, 2}));

  struct Case {
    std::string text;
    std::string expected;
  };
  // A sign without digits is no number and is not joined to the next word, so "+ 0" fails although
  // six numbers could be picked out of that row. A value beyond 32 bits has its own sentence, and
  // one that parses but makes no valid weight or direction has a third. The 257 spaces hold no
  // setting at all, yet the length is what is reported.
  const std::vector<Case> cases = {
      {"1 2 3", "Terrain object needs six signed decimal settings."},
      {"1 0 0 0 0 -", "Terrain object needs six signed decimal settings."},
      {"1 0 0 x 0 0", "Terrain object needs six signed decimal settings."},
      {"1 0 0 + 0 0 0", "Terrain object needs six signed decimal settings."},
      {"", "Terrain object needs six signed decimal settings."},
      {"1 0 0 0 -2147483649 0", "Terrain object has an invalid signed setting."},
      {"1 99999999999 0 0 0 0", "Terrain object has an invalid signed setting."},
      {"-1 0 0 0 0 0", "Terrain object settings are outside the supported profile."},
      {"1 0 0 0 0 -1", "Terrain object settings are outside the supported profile."},
      {"1 0 0 0 0 4", "Terrain object settings are outside the supported profile."},
      {std::string(257, ' '), "Terrain object settings exceed 256 bytes."},
  };
  for (const Case& c : cases) {
    const auto result = parse_object_settings(bytes_of(c.text));
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message(), c.expected) << c.text;
  }
  // 11 bytes of settings and 245 spaces reach the limit of 256 exactly, which is still accepted.
  EXPECT_TRUE(parse_object_settings(bytes_of("1 0 0 0 0 0" + std::string(245, ' '))));  // 256 bytes
}

TEST(ThemeArchive, ArchiveSizeBoundIsSixteenMebibytes) {
  // Pad the fixture with one filler entry so that the archive is exactly 16 MiB.
  ThemeBuilder theme = fixture_theme();
  // The filler is first added empty so that the measured size already includes what its entry
  // costs besides the payload. The payload can then be the plain difference to the limit.
  theme.set("pad.bin", std::vector<std::uint8_t>{});
  const std::size_t base = theme.build().size();
  theme.set("pad.bin", std::vector<std::uint8_t>(kMaxThemeArchiveBytes - base, 0));
  const auto exact = theme.build();
  // Guards the calculation above: if the size were not exact, the load below would not test the
  // bound.
  ASSERT_EQ(exact.size(), kMaxThemeArchiveBytes);
  EXPECT_TRUE(load_theme_archive_bytes(exact));
  // The bound is tested before anything else looks at the bytes.
  const std::vector<std::uint8_t> over(kMaxThemeArchiveBytes + 1, 0);
  EXPECT_EQ(load_theme_archive_bytes(over).error().message(), "Terrain theme archive exceeds 16 MiB.");
  // The reader captures the large vector by reference and returns a copy of it, so it may be used
  // only while that vector exists.
  const ThemeArchiveReader reader =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    // The loader itself appends the archive's file name to the theme name it is given.
    EXPECT_EQ(path, "Data/Level/Big/Level.dir");
    return over;
  };
  EXPECT_EQ(load_pipeline_theme(reader, "Data/Level/Big").error().message(),
            "Terrain theme archive exceeds 16 MiB.");
}

TEST(ThemeArchive, DecodedPixelBudgetCountsMirrorCopies) {
  // Seven names of 1912 × 688 pictures decode to 14 copies, about 18.4 million pixels.
  ThemeBuilder theme = fixture_theme();
  // The picture is encoded once and stored under seven names, which is enough because every entry
  // is decoded and counted separately.
  const auto big = solid_theme_picture(1912, 688);
  std::string index;
  for (int i = 0; i < 7; ++i) {
    const std::string name = "big" + std::to_string(i);
    theme.set_settings(name, "1 0 0 0 0 3");
    theme.set_object_image(name, big);
    index += name + " ";
  }
  theme.set_index(index + "!");
  // One picture has 1912 × 688 = 1,315,456 pixels. Seven make about 9.2 million and would stay
  // below the limit of 16,777,216; only with the mirrors does the sum pass it.
  EXPECT_EQ(load_error(theme), "Decoded terrain theme exceeds 16 MiB.");

  // The running total is checked before the colours are mapped.
  auto registry = formats::new_terrain_palette_registry();
  ASSERT_TRUE(registry);
  // The 2 × 2 picture adds four pixels, so this start ends one pixel over the limit.
  std::uint64_t total = kMaxThemeDecodedPixels - 3;
  EXPECT_EQ(decode_theme_picture(solid_theme_picture(2, 2), *registry, total).error().message(),
            "Decoded terrain theme exceeds 16 MiB.");
  // All 255 slots are still free, so the refused picture has taken no colour from the shared
  // palette.
  EXPECT_EQ(registry->free_count(), 255u);
  // Two below the largest 64-bit value: adding four would wrap round to a small total that passes
  // the limit, so the addition is checked by itself and has its own sentence.
  total = ~std::uint64_t{0} - 1;
  EXPECT_EQ(decode_theme_picture(solid_theme_picture(2, 2), *registry, total).error().message(),
            "Terrain theme size overflow.");
  // Four pixels land exactly on the limit, which is accepted, and the caller's total is moved
  // forward.
  total = kMaxThemeDecodedPixels - 4;
  EXPECT_TRUE(decode_theme_picture(solid_theme_picture(2, 2), *registry, total));
  EXPECT_EQ(total, kMaxThemeDecodedPixels);
}

TEST(ThemeArchive, CheckRulesInOrder) {
  const auto loaded = load(fixture_theme());
  ASSERT_TRUE(loaded);
  {
    // Every block changes its own copy, so the faults of one case do not reach the next.
    TerrainTheme theme = *loaded;
    // One object more than the 64 that 32 names and their mirrors can give.
    theme.objects.resize(65, theme.objects[0]);
    theme.objects[64].width = 0;  // the count rule comes first
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::UnsupportedTheme));
  }
  {
    TerrainTheme theme = *loaded;
    // One pixel fewer than width × height calls for.
    theme.pictures[1].pixels.pop_back();
    theme.pictures[0].height = 255;  // the picture rule comes before the texture rule
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::InvalidImage));
  }
  {
    TerrainTheme theme = *loaded;
    // The pixels are still there, but a size of 0 is refused as a bad image before the object
    // rules matter.
    theme.objects[2].height = 0;
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::InvalidImage));
  }
  {
    TerrainTheme theme = *loaded;
    // The grass picture is well formed, so the image rule passes and its width is what is refused.
    // At the minimum width the same height of 2 is accepted, so the fixture's height of 16 is no
    // requirement.
    theme.pictures[2] = IndexedImage{std::vector<std::uint8_t>(128 * 2, 1), 128, 2};
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::UnsupportedTheme));
    theme.pictures[2] =
        IndexedImage{std::vector<std::uint8_t>(kMinThemeGrassWidth * 2, 1), kMinThemeGrassWidth, 2};
    EXPECT_TRUE(check_terrain_theme(theme).has_value());
  }
  {
    TerrainTheme theme = *loaded;
    theme.objects[0].direction = 4;
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::InvalidObjectSettings));
  }
  {
    TerrainTheme theme = *loaded;
    // The largest 32-bit weight is valid by itself. It fails here because the other objects still
    // have weights to add, and passes below once those are 0.
    theme.objects[0].weight = 2147483647;
    EXPECT_EQ(check_terrain_theme(theme),
              std::unexpected(TerrainGenError::InvalidObjectSettings));  // the sum overflows
    theme.objects[1].weight = 0;
    theme.objects[2].weight = 0;
    theme.objects[3].weight = 0;
    EXPECT_TRUE(check_terrain_theme(theme).has_value());
  }
  {
    // More than 16,777,216 bytes of pictures (only a hand-built theme gets there) is code 3, and
    // is found before the object rules.
    TerrainTheme theme = *loaded;
    // Four objects of 4096 × 1024 make exactly 16,777,216 pixels, and the theme's own pictures
    // take the sum over the limit. The weight of -1 breaks an object rule as well, so the expected
    // code shows which check comes first.
    const ThemeObject big{std::vector<std::uint8_t>(4194304, 1), 4096, 1024, -1, 0, false, false, false, 0};
    theme.objects = {big, big, big, big};
    EXPECT_EQ(check_terrain_theme(theme), std::unexpected(TerrainGenError::UnsupportedTheme));
  }
}

TEST(ThemeArchive, CancellationStopsTheLoad) {
  TerrainCancelToken token;
  // The cancellation is set before the load starts, so a valid archive must be refused as well.
  token.request_cancel();
  const auto archive = testkit::fixture_theme_archive();
  EXPECT_EQ(load_theme_archive_bytes(archive, &token).error().message(),
            "Loading cancelled. Previous resources retained.");
  const ThemeArchiveReader reader =
      [&](std::string_view) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    // The flag has to be looked at before the reader is called; reaching this line fails the test
    // even if the load is cancelled afterwards.
    ADD_FAILURE() << "a cancelled load reads nothing";
    return archive;
  };
  EXPECT_EQ(load_pipeline_theme(reader, "Data/Level/Fixture", &token).error().message(),
            "Loading cancelled. Previous resources retained.");
}

TEST(ThemeArchive, LoadsFromTheGameDataFolder) {
  testkit::GameFolder game;
  fixture_theme().write_theme_folder(game);
  // The folder exists but holds no Level.dir, which separates a missing archive from a missing
  // theme folder.
  game.add_folder("Data/Level/Empty");
  const auto store = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().message();

  const auto plain = load_pipeline_theme(*store, "Data/Level/Fixture");
  ASSERT_TRUE(plain) << plain.error().message();
  // The theme read from disk must have the digest of the archive built in memory, so neither
  // writing nor reading has changed a byte.
  EXPECT_EQ(plain->archive_digest, zk::base::sha256(testkit::fixture_theme_archive()));
  // Trailing separators and letter case do not matter.
  const auto slashed = load_pipeline_theme(*store, "data/level/fixture/");
  ASSERT_TRUE(slashed) << slashed.error().message();
  EXPECT_EQ(slashed->archive_digest, plain->archive_digest);

  // A folder without the archive gives the read error's text.
  const auto missing = load_pipeline_theme(*store, "Data/Level/Empty");
  ASSERT_FALSE(missing);
  // The expected text comes from reading the same path directly, which holds the loader to passing
  // on the read error unchanged.
  EXPECT_EQ(missing.error().message(),
            assets::read_asset_file(*store, "Data/Level/Empty/Level.dir").error().message());
  // The name is checked as a game-data path before anything is read.
  EXPECT_EQ(load_pipeline_theme(*store, "../Fixture").error().message(), path_error("../Fixture"));

  // The digest-only form agrees.
  const ThemeArchiveReader reader =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    // Only the bytes are handed on; a reader carries no other details of the stored file.
    return ZK_TRY(assets::read_asset_file(*store, path)).bytes;
  };
  // A backslash at the end is dropped like a slash.
  const auto digest = load_terrain_theme(reader, "Data/Level/Fixture\\");
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(*digest, plain->archive_digest);
  // A read that fails gives an error here too, and no digest of empty data.
  EXPECT_FALSE(load_terrain_theme(reader, "Data/Level/Empty"));
}

TEST(ThemeArchive, TheStoreFormAnswersAFileItLoadedAndLoadsAnyOtherAgain) {
  testkit::GameFolder game;
  fixture_theme().write_theme_folder(game);
  const auto store = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().message();
  const auto first = load_terrain_theme(*store, "Data/Level/Fixture");
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, zk::base::sha256(testkit::fixture_theme_archive()));
  // The second request spells the folder differently and still has to give the digest of the same
  // file.
  const auto again = load_terrain_theme(*store, "data/level/fixture/");
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *first);

  // Another archive in its place: the old index refuses it as the read does, a new index loads it.
  const std::vector<std::uint8_t> other = fixture_theme().set("notes.txt", "another build").build();
  // The file is replaced on disk while the first index still describes the old one.
  game.add_file("Data/Level/Fixture/Level.dir", other);
  // This folder has been loaded through the same index twice already. An answer remembered by name
  // alone would return the old digest here, so the file itself has to be looked at on each
  // request.
  const auto stale = load_terrain_theme(*store, "Data/Level/Fixture");
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(),
            assets::read_asset_file(*store, "Data/Level/Fixture/Level.dir").error().message());
  // The index records the files as they were when it was built, so a changed folder needs a new
  // one.
  const auto fresh = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(fresh) << fresh.error().message();
  const auto changed = load_terrain_theme(*fresh, "Data/Level/Fixture");
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(*changed, zk::base::sha256(other));

  // A broken archive is checked on every load, never answered from an earlier one.
  game.add_file("Data/Level/Fixture/Level.dir", fixture_theme().remove("index.txt").build());
  const auto broken = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(broken) << broken.error().message();
  // The second round would show a refused archive that had been remembered as loaded.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto refused = load_terrain_theme(*broken, "Data/Level/Fixture");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Terrain theme is missing index.txt.");
  }
}

}  // namespace
}  // namespace zk::terrain

namespace zk::terrain {
namespace {

// Gives a reader that answers any path with the same archive, which is why the tests can pass a
// name such as "x". The bytes are moved into the function object, so the reader stays usable after
// the caller's data is gone, and each call returns a copy.
ThemeArchiveReader reader_of(std::vector<std::uint8_t> archive) {
  return [archive = std::move(archive)](
             std::string_view) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    return archive;
  };
}

TEST(ThemeTexture, RendersTheTextureAlone) {
  const auto texture = load_theme_texture(reader_of(testkit::fixture_theme_archive()), "Data/Level/Fixture");
  ASSERT_TRUE(texture) << texture.error().message();
  EXPECT_EQ(texture->width, 256u);
  EXPECT_EQ(texture->height, 256u);
  // Pixel (0, 0) is value 1: the first earth colour.
  EXPECT_EQ(std::vector<std::uint8_t>(texture->rgba.begin(), texture->rgba.begin() + 4),
            (std::vector<std::uint8_t>{120, 80, 40, 255}));
  // The texture preview reads nothing but the texture: a theme without objects still shows.
  EXPECT_TRUE(load_theme_texture(reader_of(testkit::fixture_theme().remove("index.txt").build()), "x"));

  // Half the required height, in an otherwise complete theme.
  const auto narrow = testkit::fixture_theme().set("text.img", testkit::solid_theme_picture(256, 128));
  // The preview has its own sentence for a wrong texture size, while the full load of the same
  // archive reports the general one of the theme check.
  EXPECT_EQ(load_theme_texture(reader_of(narrow.build()), "x").error().message(),
            "Terrain theme land texture must be 256 × 256.");
  EXPECT_EQ(load_theme_archive_bytes(narrow.build()).error().message(), "Choose a supported terrain theme.");
  EXPECT_EQ(load_theme_texture(reader_of(testkit::fixture_theme().remove("text.img").build()), "x")
                .error()
                .message(),
            "Terrain theme is missing text.img.");
}

TEST(ThemeChoices, TitlesAndWaterColours) {
  EXPECT_EQ(theme_water_colour("hell"), "red");
  EXPECT_EQ(theme_water_colour("Hell"), "blue");  // keys compare byte for byte
  // Underscores and hyphens become spaces, and each word gets a capital first letter with the rest
  // in lower case; the digit in "2x" stays as it is.
  EXPECT_EQ(title_from_folder_name("my_SWAMP-2x"), "My Swamp 2x");

  // A catalogue maps a key to the folder name as it is spelled. The entry with the empty key is
  // skipped and yields no choice.
  const ThemeCatalogue themes = {{"", "ignored"}, {"hell", "Hell"}, {"swamp", "swamp_land"}};
  const ThemeCatalogue waters = {{"green", "Green"}, {"red", "Red"}};
  // The cursor holds positions inside the catalogue, so the catalogue must outlive it and stay
  // unchanged. Each call moves it on, and the order of the checks below therefore matters.
  ThemeChoiceCursor cursor{themes.begin(), themes.end()};
  // The fields are theme key, title, water key, theme folder and water folder. The preferred red
  // is in the water catalogue, so its folder spelling "Red" is taken from there.
  EXPECT_EQ(next_theme_choice(cursor, waters), (ThemeChoice{"hell", "Hell", "red", "Hell", "Red"}));
  // Not in the table: the title comes from the folder name; no blue, so the first water key.
  EXPECT_EQ(next_theme_choice(cursor, waters),
            (ThemeChoice{"swamp", "Swamp Land", "green", "swamp_land", "Green"}));
  // Two usable themes have been handed out, and the end is reported as an empty result and not as
  // an error.
  EXPECT_EQ(next_theme_choice(cursor, waters), std::nullopt);

  ThemeChoiceCursor again{themes.begin(), themes.end()};
  // Without any water folders a choice is still made, so the caller gets a name even though
  // nothing in the catalogue backs it.
  const auto dry = next_theme_choice(again, ThemeCatalogue{});
  ASSERT_TRUE(dry);
  EXPECT_EQ(dry->water_key, "red");  // the preferred colour itself
  const ThemeCatalogue swamp_only = {{"swamp", "swamp"}};
  ThemeChoiceCursor swamp{swamp_only.begin(), swamp_only.end()};
  const auto blue = next_theme_choice(swamp, ThemeCatalogue{});
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->water_key, "blue");
  // With no catalogue entry to take a spelling from, the key serves as the folder name too.
  EXPECT_EQ(blue->water_folder, "blue");
}

TEST(ThemeChoices, BuiltInTitlesAndPreferredColours) {
  EXPECT_EQ(theme_water_colour("pirate"), "blue");
  EXPECT_EQ(theme_water_colour("lava"), "blue");
  EXPECT_EQ(built_in_theme_title("construction"), "Construction");
  // A key without a built-in title gives an empty result, while the colour lookup above still
  // answers blue for the same key.
  EXPECT_EQ(built_in_theme_title("lava"), std::nullopt);
  EXPECT_EQ(built_in_theme_title("Snow"), std::nullopt);  // keys compare byte for byte
}

// The order is the preferred colour, then blue, then the first key of the catalogue, and the
// preferred name itself when the catalogue is empty.
TEST(ThemeChoices, WaterFallsBackToBlueThenTheFirst) {
  const ThemeCatalogue red_green = {{"green", "Green"}, {"red", "Red"}};
  const ThemeCatalogue with_blue = {{"blue", "BLUE"}, {"green", "Green"}};
  struct Case {
    std::string_view theme;
    // Points to one of the catalogues of this test, so several rows can share one; they have to be
    // declared before the table and live as long as it.
    const ThemeCatalogue* waters;
    ThemeWater water;
  };
  const ThemeCatalogue none;
  // Hell finds its red directly. Snow prefers purple, which no catalogue here has: it takes blue
  // where there is one, with the folder spelling "BLUE", and green where blue is missing too.
  const Case cases[] = {
      {"snow", &red_green, {"green", "Green"}},  // purple is absent and so is blue: the first key
      {"hell", &red_green, {"red", "Red"}},     {"snow", &with_blue, {"blue", "BLUE"}},
      {"pirate", &with_blue, {"blue", "BLUE"}}, {"snow", &none, {"purple", "purple"}},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_water_choice(c.theme, *c.waters), c.water) << c.theme;
}

}  // namespace
}  // namespace zk::terrain
