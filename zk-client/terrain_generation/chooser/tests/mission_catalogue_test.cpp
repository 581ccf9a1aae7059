// The mission landscape catalogue over a fixture game folder: a drawn mission with its reduced
// preview, a generated one with the pipeline's thumbnail, missing missions as error outcomes in
// their place, and a closed channel that ends the worker before it reads further missions.
#include "zk/chooser/mission_catalogue.h"

#include <gtest/gtest.h>

#include "start_library_double.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"

namespace zk::chooser {
namespace {

// Builds a mission file whose record either carries a full-size drawing or leaves the landscape to
// the generator; everything else is the same in both.
std::vector<std::uint8_t> mission_lev(bool drawing) {
  testkit::LevelPayloadSpec spec;
  spec.modes = {1, 0};
  // The first word comes back as the shape seed. It is even, so it survives the services double,
  // which replaces the lowest bit with the cavern flag. The last word, 20, is within the object
  // limit of 100.
  spec.generator_words = {0x2468, 9, 30, 60, 20};
  // "Fixture" and "Blue" must be names in the double's lists, which turn them into the theme and
  // water folders expected below.
  spec.names = {"Mission", "", "", "Fixture", "Blue"};
  spec.graphic_flag = drawing ? 1 : 0;
  if (drawing) {
    spec.mask.assign(167040, 0);
    // A row is 240 bytes, so the fill starts at row 400: rows 0 to 399 stay sky and rows 400 to
    // 695 become soil.
    for (std::size_t i = 240 * 400; i < spec.mask.size(); ++i) spec.mask[i] = 0xFF;
  }
  return testkit::write_stored_lev(testkit::write_level_payload(spec));
}

class MissionCatalogueTest : public ::testing::Test {
 protected:
  MissionCatalogueTest() {
    folder_.add_match_data(testkit::match_data_fixture());
    folder_.add_file("Data/Mission/1/MISSION.LEV", mission_lev(true));
    folder_.add_file("Data/Mission/2/MISSION.LEV", mission_lev(false));
    folder_.add_file("Data/Mission/13/MISSION.LEV", mission_lev(true));
    // The index is built after the files are added. A test that adds a file later has to build it
    // again.
    store_ = *assets::build_asset_index(folder_.root(), assets::standard_asset_source_limits());
  }

  testkit::GameFolder folder_;
  assets::AssetStore store_;
  StartLibraryDouble services_;
};

TEST_F(MissionCatalogueTest, SendsOneOutcomePerMissionInOrder) {
  std::vector<MissionCatalogueOutcome> outcomes;
  catalogue_mission_landscapes(
      [&](MissionCatalogueOutcome outcome) {
        outcomes.push_back(std::move(outcome));
        return true;
      },
      store_, services_);
  ASSERT_EQ(outcomes.size(), 45u);

  ASSERT_TRUE(outcomes[0].has_value()) << outcomes[0].error();
  const MissionLandscapeEntry& drawn = *outcomes[0];
  EXPECT_EQ(drawn.mission, 1);
  EXPECT_EQ(drawn.request.kind, 1u);
  ASSERT_NE(drawn.request.drawing, nullptr);
  EXPECT_EQ(drawn.request.theme, "Data/Level/Fixture");
  EXPECT_EQ(drawn.request.water, "Data/Water/Blue");
  EXPECT_EQ(drawn.request.precision_bits, 53u);
  EXPECT_EQ(drawn.request.shape_seed, 0x2468u);
  EXPECT_EQ(drawn.request.top_border, 0u);
  EXPECT_EQ(drawn.request.request_tag, 0u);
  EXPECT_EQ(drawn.preview_width, 480);
  EXPECT_EQ(drawn.preview_height, 174);
  ASSERT_TRUE(drawn.preview.has_value());
  // The drawing is reduced by four each way, and 480 × 174 pixels of four bytes make 334080.
  EXPECT_EQ(drawn.preview->size(), 334'080u);
  // Sky above row 400 of the drawing (row 100 of the preview), soil below.
  EXPECT_EQ((*drawn.preview)[(10u * 480) * 4 + 1], 0xA0);
  // The offset 1 picks the green byte of the first pixel in the row. Preview row 170 is drawing
  // row 680, where soil gives 0x3C; row 10 is drawing row 40, where sky gives 0xA0.
  EXPECT_EQ((*drawn.preview)[(170u * 480) * 4 + 1], 0x3C);

  ASSERT_TRUE(outcomes[1].has_value()) << outcomes[1].error();
  const MissionLandscapeEntry& generated = *outcomes[1];
  EXPECT_EQ(generated.mission, 2);
  EXPECT_EQ(generated.request.kind, 0u);
  EXPECT_EQ(generated.request.drawing, nullptr);
  EXPECT_EQ(generated.preview_width, 160);
  EXPECT_EQ(generated.preview_height, 58);

  for (std::size_t i = 2; i < 45; ++i) {
    // Outcome i belongs to mission i + 1, so index 12 is mission 13, which has a file.
    if (i == 12) continue;
    ASSERT_FALSE(outcomes[i].has_value()) << i;
    EXPECT_NE(outcomes[i].error().find("MISSION.LEV"), std::string::npos) << outcomes[i].error();
  }
  ASSERT_TRUE(outcomes[12].has_value());
  EXPECT_EQ(outcomes[12]->mission, 13);
}

TEST_F(MissionCatalogueTest, ClosedChannelEndsTheWorker) {
  int sends = 0;
  catalogue_mission_landscapes(
      [&](MissionCatalogueOutcome) {
        ++sends;
        // The first send returns true and the second false, so the worker must stop after mission
        // 2.
        return sends < 2;
      },
      store_, services_);
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(services_.catalogue_builds, 2);
}

TEST_F(MissionCatalogueTest, BrokenMissionIsItsOwnOutcome) {
  folder_.add_file("Data/Mission/3/MISSION.LEV", std::string_view("not a LEV file"));
  // Mission 3 was added after the fixture's index was built, so the index is renewed before the
  // lookup.
  store_ = *assets::build_asset_index(folder_.root(), assets::standard_asset_source_limits());
  const auto outcome = catalogue_mission_landscape(store_, 3, services_);
  ASSERT_FALSE(outcome.has_value());
  // The prefix comes from the double's parse_mission_members, which shows that the file was found
  // and read but could not be decoded.
  EXPECT_TRUE(outcome.error().starts_with("Mission 3 landscape: ")) << outcome.error();
}

}  // namespace
}  // namespace zk::chooser
