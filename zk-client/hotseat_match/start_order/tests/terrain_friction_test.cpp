/*
 * Checks how terrain friction is found for a match, from deriving the sidecar's path beside the
 * level archive to reading its number and choosing between competing sources. The reading tests
 * write a real game folder, index it and go through the preparation reads, so path lookup and size
 * limits are exercised together. Friction stays a full signed 32-bit value along this route and is
 * narrowed to a byte only by a separate, saturating conversion.
 */
#include "zk/start_order/terrain_friction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::start_order {
namespace {

constexpr std::string_view kLevel = "Data/Level/Fixture/Level.dir";
constexpr std::string_view kSidecar = "Data/Level/Fixture/FRICTION.TXT";

TEST(FrictionSidecarPath, NamesTheFileBesideTheLevelArchive) {
  EXPECT_EQ(friction_sidecar_path(kLevel), std::string(kSidecar));
  // The archive name is matched without regard to case, while the folder part is carried over
  // exactly as given.
  EXPECT_EQ(friction_sidecar_path("data/level/Fixture/LEVEL.DIR"), "data/level/Fixture/FRICTION.TXT");
}

TEST(FrictionSidecarPath, RefusesPathsThatAreNoThemeLevelArchive) {
  struct Case {
    std::string_view path;
    std::string_view error;
  };
  const Case cases[] = {
      {"Level.dir", "Selected terrain archive has no theme directory."},
      {"Data/Level/Fixture/Water.dir", "Selected terrain archive is not a Level.dir resource."},
      {"Data/Level/Fixture/Level.dir2", "Selected terrain archive is not a Level.dir resource."},
      {"Data/Level/Fixture/", "Selected terrain archive is not a Level.dir resource."},
  };
  for (const Case& c : cases) {
    const auto path = friction_sidecar_path(c.path);
    ASSERT_FALSE(path.has_value()) << c.path;
    EXPECT_EQ(path.error(), c.error) << c.path;
  }
  // A folder the asset rules refuse gives the asset error's text.
  const auto traversal = friction_sidecar_path("Data/../Level.dir");
  ASSERT_FALSE(traversal.has_value());
  EXPECT_FALSE(traversal.error().empty());
  // The error must name the sidecar path that was built, not the archive path passed in.
  EXPECT_NE(traversal.error().find("Data/../FRICTION.TXT"), std::string::npos) << traversal.error();
}

// A game folder holding the fixture theme, and the preparation reads over it.
struct FrictionFolder {
  testkit::GameFolder folder;
  std::unique_ptr<preparation_reads::PreparationReads> reads;

  // An absent value means no file at all, whereas an empty string writes an empty file; the tests
  // need both cases.
  explicit FrictionFolder(std::optional<std::string> sidecar) {
    folder.add_match_data(testkit::match_data_fixture());
    if (sidecar) folder.add_file(kSidecar, *sidecar);
    // The index is built after the sidecar has been added, so that it can list the file.
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(store.has_value());
    reads = std::make_unique<preparation_reads::PreparationReads>(
        std::make_shared<preparation_reads::StoreFileReader>(
            std::make_shared<const assets::AssetStore>(std::move(*store))));
  }
};

TEST(ReadThemeFriction, KeepsTheWholeValue) {
  struct Case {
    std::string text;
    std::int32_t friction;
  };
  const Case cases[] = {
      {"300", 300},  // not its low byte (44)
      {"  96\r\n", 96}, {"-12", -12}, {"no digits", 96}, {"", 96},
  };
  for (const Case& c : cases) {
    FrictionFolder f(c.text);
    // Text without digits and an empty file give the same 96 as a missing file, and are not
    // errors. Leading blanks and a trailing line break do not disturb the number.
    EXPECT_EQ(read_theme_friction(*f.reads, kLevel), c.friction) << c.text;
  }
}

TEST(ReadThemeFriction, AMissingFileGivesNinetySix) {
  FrictionFolder f(std::nullopt);
  EXPECT_EQ(read_theme_friction(*f.reads, kLevel), 96);
}

TEST(ReadThemeFriction, RefusesAFileAboveTheSidecarLimit) {
  // Two digits and 4094 blanks make exactly 4096 bytes, the largest accepted size. One more blank
  // below gives 4097 and is refused, although the number itself is unchanged.
  FrictionFolder fits(std::string("55") + std::string(4094, ' '));
  EXPECT_EQ(read_theme_friction(*fits.reads, kLevel), 55);

  FrictionFolder large(std::string("55") + std::string(4095, ' '));
  const auto friction = read_theme_friction(*large.reads, kLevel);
  ASSERT_FALSE(friction.has_value());
  EXPECT_EQ(friction.error(),
            "Selected terrain friction Data/Level/Fixture/FRICTION.TXT exceeds the 4096-byte sidecar limit.");
}

TEST(ReadThemeFriction, AParseErrorNamesTheFile) {
  // This number is above 2,147,483,647, the largest signed 32-bit value. It must be reported,
  // neither clamped nor replaced by the default 96.
  FrictionFolder f(std::string("99999999999"));
  const auto friction = read_theme_friction(*f.reads, kLevel);
  ASSERT_FALSE(friction.has_value());
  EXPECT_TRUE(friction.error().starts_with("Selected terrain friction Data/Level/Fixture/FRICTION.TXT: "))
      << friction.error();
}

std::vector<std::uint8_t> scheme_with_friction_word(std::int32_t word) {
  std::vector<std::uint8_t> scheme = testkit::write_default_option_scheme();
  // Option words are four bytes each, low byte first, and begin at byte 7, so word 8 starts at 7 +
  // 32 = 39. The cast keeps the bit pattern of a negative word.
  base::put_u32_le(scheme, 7 + 4 * 8, static_cast<std::uint32_t>(word));
  return scheme;
}

TEST(SettleTerrainFriction, TakesTheOptionSchemeThenTheThemeThenTheCarriedByte) {
  // The sidecar's 300, the setup's 33 and the 81 expected from the option word all differ, so each
  // result shows which source decided.
  FrictionFolder f(std::string("300"));
  resources::MatchResources themed;
  themed.theme_archive_state =
      resources::ThemeArchiveRequest{std::string(kLevel), "data/level/fixture/level.dir"};

  // Option word 8 decides when it is set.
  EXPECT_EQ(settle_terrain_friction(scheme_with_friction_word(10), 33, themed, *f.reads), 81);
  // Otherwise the theme's sidecar.
  const std::vector<std::uint8_t> plain = scheme_with_friction_word(0);
  EXPECT_EQ(settle_terrain_friction(plain, 33, themed, *f.reads), 300);
  // Without a theme archive the setup's byte.
  const resources::MatchResources untitled;
  // The sidecar still exists in the folder here; without a theme archive in the resources it must
  // not be consulted.
  EXPECT_EQ(settle_terrain_friction(plain, 33, untitled, *f.reads), 33);
  // A theme archive whose resolution failed gives that failure.
  resources::MatchResources broken;
  broken.theme_archive_state = std::unexpected(base::TextError("level directory unresolved."));
  // A failed resolution is not treated like a missing theme: the setup's 33 must not hide the
  // error.
  const auto friction = settle_terrain_friction(plain, 33, broken, *f.reads);
  ASSERT_FALSE(friction.has_value());
  EXPECT_EQ(friction.error(), "level directory unresolved.");
}

TEST(ConfigurationFrictionByte, SaturatesInsteadOfWrapping) {
  // Plain truncation would turn 300 into 44 and -12 into 244; the nearest end of the byte range is
  // expected instead.
  EXPECT_EQ(configuration_friction_byte(300), 255);
  EXPECT_EQ(configuration_friction_byte(96), 96);
  EXPECT_EQ(configuration_friction_byte(-12), 0);
  EXPECT_EQ(configuration_friction_byte(255), 255);
}

}  // namespace
}  // namespace zk::start_order
