/*
 * Runs the scene loader over theme archives built in memory and checks the colours, bubbles,
 * debris, digests and refusal texts that come back. A test changes the archive builders in its
 * SceneCase first; load() then builds them into the memory reader and hands the loader that reader
 * with the sprites, the terrain, the archive cache and the fake parts. The cache stays in the
 * case, so a test can count parses after the load. The colour rules are also tested directly, on
 * one-column images whose pixel values pick known palette entries.
 */
#include "zk/resources/scene_resources.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "resource_fixture.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/formats/img.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/resources/archive_cache.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::resources {
namespace {

// Files served from memory under their exact paths.
class MemoryReader final : public preparation_reads::AssetFileReader {
 public:
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    const auto found = files.find(std::string(path));
    if (found == files.end()) return std::unexpected(assets::AssetError::missing(std::string(path)));
    // The reported size is the byte count unless `recorded` is set, which lets a test make size
    // and contents disagree: 3 bytes can be reported as 4.
    return assets::AssetFile{found->first, recorded.value_or(found->second.size()), found->second};
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::optional<std::uint64_t> recorded;
};

// Each pair names one file twice, because the archive reader refuses a request whose two paths
// name different files.
const ThemeArchiveSelection kSelection{{"data/level/Fixture/Level.dir", "data/level/Fixture/Level.dir"},
                                       {"data/water/Blue/Water.dir", "data/water/Blue/Water.dir"}};

struct SceneCase {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  MemoryReader reader;
  MatchArchiveCache cache;
  test::FakeParts parts;

  std::expected<SceneResources, base::TextError> load() {
    reader.files[kSelection.level.path] = data.level.build();
    reader.files[kSelection.water.path] = data.water.build();
    const auto landscape = terrain::load_lnd_terrain(data.landscape);
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(landscape.has_value());
    auto sprites = formats::parse_shared_dir_archive(
        std::make_shared<const std::vector<std::uint8_t>>(data.sprites.build()));
    EXPECT_TRUE(sprites.has_value());
    return load_scene_resources(reader, *sprites, *landscape, kSelection, cache, parts);
  }
};

// The image is one pixel wide with one row per value, so an index into `values` is also the row
// and the pixel offset. Without a colour count the image has no palette.
std::vector<std::uint8_t> column_image(const std::vector<std::uint8_t>& values,
                                       std::optional<std::size_t> palette_colours) {
  testkit::ImgSpec spec;
  spec.width = 1;
  spec.height = static_cast<std::uint16_t>(values.size());
  spec.pixels = values;
  if (palette_colours) {
    spec.has_palette = true;
    for (std::size_t i = 0; i < *palette_colours; ++i) {
      // Palette entry i is (i, 2i, 3i), so a checked colour tells which entry it came from; 3i
      // fits in a byte up to entry 85.
      spec.palette.insert(spec.palette.end(), {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i)});
    }
  }
  return testkit::write_img(spec);
}

TEST(SceneResources, FixtureScene) {
  SceneCase scene;
  const auto loaded = scene.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  ASSERT_EQ(loaded->gradient.size(), 12u);
  EXPECT_EQ(loaded->gradient[0], (SceneColour{SceneRgb{0, 40, 200}}));
  EXPECT_EQ(loaded->gradient[11], (SceneColour{SceneRgb{220, 40, 90}}));
  EXPECT_EQ(loaded->fill, (SceneColour{SceneRgb{10, 60, 160}}));
  ASSERT_EQ(loaded->bubbles.size(), 4u);
  // Ids follow the file number, from 666 for bubble1.spr to 669 for bubble4.spr.
  EXPECT_EQ(loaded->bubbles[0].id, 666u);
  EXPECT_EQ(loaded->bubbles[3].id, 669u);
  EXPECT_EQ(loaded->bubbles[3].profile, 0);
  EXPECT_EQ(loaded->debris_profile, 0);
  EXPECT_EQ(*loaded->debris_sprite, *scene.data.level.find("debris.spr"));
  EXPECT_EQ(loaded->level_digest, base::sha256(scene.data.level.build()));
  EXPECT_EQ(loaded->water_digest, base::sha256(scene.data.water.build()));
  EXPECT_EQ(test::part_name(*loaded->theme_palette), "scene palette");
  // The level and water archives go through the cache; load() parses the sprite archive outside
  // it, so that one is not counted.
  EXPECT_EQ(scene.cache.parses(), 2u);
}

TEST(SceneResources, BubblesAreOptional) {
  SceneCase none;
  for (int i = 1; i <= 4; ++i) none.data.water.remove(fmt::format("bubble{}.spr", i));
  EXPECT_TRUE(none.load()->bubbles.empty());

  SceneCase third;
  // bubble3.spr alone stays, and it keeps id 668 although it is now first in the list: the id
  // comes from the file, not from the position.
  for (int i : {1, 2, 4}) third.data.water.remove(fmt::format("bubble{}.spr", i));
  const auto loaded = third.load();
  ASSERT_EQ(loaded->bubbles.size(), 1u);
  EXPECT_EQ(loaded->bubbles[0].id, 668u);
}

TEST(SceneResources, DebrisThatIsAThemeSpriteGetsProfileThree) {
  SceneCase scene;
  const std::vector<testkit::SprFrameImage> frames{testkit::sample_spr_frame(4, 4, 3, 0)};
  scene.data.level.set("debris.spr", testkit::write_spr(testkit::theme_spr_spec(formats::SprProfile::Theme80,
                                                                                4, 4, 0, frames)));
  const auto loaded = scene.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->debris_profile, 3);
}

TEST(SceneResources, GradientKeepsTwentyDistinctColoursFromTheTop) {
  std::vector<std::uint8_t> rows;
  // The values 1 to 25 each fill two rows, so 50 rows hold 25 colours and a repeated row must not
  // use up a place.
  for (std::uint8_t i = 1; i <= 25; ++i) rows.insert(rows.end(), {i, i});
  const auto gradient_bytes = column_image(rows, 30);
  const auto fill_bytes = column_image({0}, std::nullopt);
  const auto gradient = formats::read_img_exact(gradient_bytes);
  const auto fill = formats::read_img_exact(fill_bytes);
  const auto colours = scene_gradient_colours(*fill, *gradient);
  ASSERT_TRUE(colours.has_value()) << colours.error().message();
  ASSERT_EQ(colours->gradient.size(), 20u);
  // The twentieth distinct value is 20, on rows 38 and 39 counted from zero. A stored value n
  // reads palette entry n - 1, so it gives entry 19, which is (19, 38, 57).
  EXPECT_EQ(colours->gradient[19], (SceneColour{SceneRgb{19, 38, 57}}));
  EXPECT_EQ(colours->fill, SceneColour{std::uint8_t{0}});
}

TEST(SceneResources, ColourRules) {
  // The records are views: their bytes stay alive beside them.
  const auto plain_bytes = column_image({4, 7}, std::nullopt);
  // With 16 colours, 16 is the highest stored value that has an entry (entry 15), 17 is one too
  // high, and 0 has no entry, so it stays a plain index.
  const auto compact_bytes = column_image({16, 17, 0}, 16);
  const auto one_bit_bytes = testkit::write_sample_img1(8, 2);
  const auto plain = formats::read_img_exact(plain_bytes);
  EXPECT_EQ(*scene_colour_at(*plain, 1), SceneColour{std::uint8_t{7}});
  const auto outside = scene_colour_at(*plain, 2);
  EXPECT_EQ(outside.error().message(), "Scene color pixel is outside the selected IMG.");

  const auto compact = formats::read_img_exact(compact_bytes);
  EXPECT_EQ(*scene_colour_at(*compact, 0), (SceneColour{SceneRgb{15, 30, 45}}));
  EXPECT_EQ(scene_colour_at(*compact, 1).error().message(),
            "Scene IMG stored index17 exceeds its compact palette.");
  EXPECT_EQ(*scene_colour_at(*compact, 2), SceneColour{std::uint8_t{0}});

  const auto one_bit = formats::read_img_exact(one_bit_bytes);
  EXPECT_EQ(scene_colour_at(*one_bit, 0).error().message(),
            "Scene color preparation requires an indexed IMG.");
}

TEST(SceneResources, ThemeImagesMustBeIndexed) {
  SceneCase scene;
  // A one-bit image can be read as an IMG but is not indexed, so the refusal comes from the theme
  // rule and names the file.
  scene.data.water.set("fill.img", testkit::write_sample_img1(8, 2));
  EXPECT_EQ(scene.load().error().message(), "fill.img requires a nonempty indexed theme image.");
}

TEST(SceneResources, EntryCountIsBounded) {
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    SceneCase scene;
    const std::size_t target = kMaxThemeArchiveEntries + extra;
    // Counting starts at the entries already there and each pad name is new, so the archive ends
    // with exactly `target` entries.
    for (std::size_t i = scene.data.level.entries().size(); i < target; ++i) {
      scene.data.level.set(fmt::format("pad{}.txt", i), "x");
    }
    const auto loaded = scene.load();
    if (extra == 0) {
      EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    } else {
      EXPECT_EQ(loaded.error().message(),
                "data/level/Fixture/Level.dir exceeds the bounded theme entry count.");
    }
  }
}

TEST(SceneResources, ArchiveFilesAreBoundedAndChecked) {
  SceneCase scene;
  // One entry fills the whole file limit, so the other entries push the archive over it.
  scene.data.level.set("pad.bin", std::vector<std::uint8_t>(kMaxThemeArchiveFileBytes, 0));
  const auto large = scene.load();
  EXPECT_EQ(large.error().message(), "data/level/Fixture/Level.dir exceeds the bounded theme archive size.");
  // No parse has happened: the size is checked before either theme archive reaches the parser.
  EXPECT_EQ(scene.cache.parses(), 0u);

  MemoryReader reader;
  reader.files["data/level/Other/Level.dir"] = {1, 2, 3};
  const ThemeArchiveRequest moved{"data/level/Other/Level.dir", "data/level/Fixture/Level.dir"};
  EXPECT_EQ(read_theme_archive_file(reader, moved).error().message(),
            "data/level/Other/Level.dir changed during theme preparation.");
  reader.recorded = 4;
  // The second path differs in letter case alone, which is accepted; the refusal below comes from
  // the reported size of 4 against 3 bytes.
  const ThemeArchiveRequest same{"data/level/Other/Level.dir", "DATA/level/other/level.dir"};
  EXPECT_EQ(read_theme_archive_file(reader, same).error().message(),
            "data/level/Other/Level.dir changed during theme preparation.");
  reader.recorded.reset();
  EXPECT_TRUE(read_theme_archive_file(reader, same).has_value());
}

TEST(SceneResources, FramelessSpritesAreRefused) {
  SceneCase scene;
  scene.data.level.set("back.spr", testkit::write_plain_theme_spr(4, 8, 6, 0, {}));
  EXPECT_EQ(scene.load().error().message(), "back.spr has no plain theme frames.");

  SceneCase debris;
  debris.data.level.set(
      "debris.spr", testkit::write_spr(testkit::theme_spr_spec(formats::SprProfile::Theme80, 4, 4, 0, {})));
  EXPECT_EQ(debris.load().error().message(), "debris.spr has no ordinary theme frames.");
}

// The IMG reader refuses an image without rows, so only a record made in memory reaches the gradient
// colours without one; they have no colour to give.
TEST(SceneResources, GradientWithoutRowsHasNoColour) {
  const auto fill_bytes = column_image({0}, std::nullopt);
  const auto fill = formats::read_img_exact(fill_bytes);
  ASSERT_TRUE(fill.has_value());
  // The copy keeps the width and the pixel bytes, so the height alone tells that there is no row
  // to take a colour from.
  formats::ImgRecord empty = *fill;
  empty.height = 0;
  EXPECT_EQ(scene_gradient_colours(*fill, empty).error().message(),
            "The selected gradient has no first-column color.");
}

}  // namespace
}  // namespace zk::resources
