// The start library as the chooser's services: the bundle's refusal before any member is parsed, the
// members parsed in order under their templates, the catalogue lists and names, the numbers and the
// picture conversion, and a token's flag, stop point and job flag each stopping the work.
#include "zk/start_library/game_start_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/start_library/start_library.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::start_library {
namespace {

// Writes all five members of a mission, with only the weapons left to the caller, so a test can
// spoil that one member while the others stay well formed.
void add_playable_mission(testkit::GameFolder& folder, std::uint8_t mission,
                          std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme()) {
  std::array<std::uint32_t, 16> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i + 1);
  const std::string text = testkit::mission_descriptor_text(values);
  folder.add_file(mission_member_path(mission, "MISSION.DAT"),
                  std::vector<std::uint8_t>(text.begin(), text.end()));
  folder.add_file(mission_member_path(mission, "MISSION.OPT"), testkit::write_default_option_scheme());
  folder.add_file(mission_member_path(mission, "MISSION.WEP"), weapons);
  std::vector<testkit::TeamRecordContent> teams(2);
  folder.add_file(mission_member_path(mission, "MISSION.ST1"), testkit::write_team_pool(teams));
  testkit::LevelPayloadSpec level;
  // The second mode is 2, the value `check_starting_terrain_numbers` takes as a cavern.
  level.modes = {0, 2};
  // The words exercise each rule on the numbers: an even seed that the cavern makes odd, roughness
  // values below and above the range, and an object amount of 60 that is accepted.
  level.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
  // The misspelt theme is deliberate, and `resolve_catalogue_name` maps it to the alias of the
  // MANHATTAN folder.
  level.names[3] = "Manhatan";
  level.names[4] = "Blue";
  folder.add_file(mission_member_path(mission, "MISSION.LEV"),
                  testkit::write_deflated_lev(testkit::write_level_payload(level)));
}

class GameStartLibraryTest : public ::testing::Test {
 protected:
  // Mission 1 is well formed, mission 3 fails at the read and mission 4 only at the parse. The
  // store is made last, once all the files are in the folder.
  void SetUp() override {
    folder_.add_file("Data/LEVEL/MANHATTAN/LEVEL.DIR", "x").add_file("Data/Water/Blue/Water.dir", "x");
    add_playable_mission(folder_, 1);
    std::vector<std::uint8_t> long_weapons = testkit::write_playable_weapon_scheme();
    // One byte over the weapons limit of 5,344.
    long_weapons.resize(5'345);
    add_playable_mission(folder_, 3, long_weapons);
    std::vector<std::uint8_t> short_weapons = testkit::write_playable_weapon_scheme();
    // A hundred bytes is within the limit, so the bundle reads and the fault shows only when the
    // weapons are parsed.
    short_weapons.resize(100);
    add_playable_mission(folder_, 4, short_weapons);
    store_ = data_source::test_support::store_of(folder_);
  }
  // Declared before the store so that it is destroyed after it, as members are destroyed in
  // reverse order.
  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
  GameStartLibrary library_;
};

// Follows one mission through the services in the order they depend on each other: the bundle
// feeds the parser, and the parsed record feeds the number check.
TEST_F(GameStartLibraryTest, MissionOneReadsParsesAndChecks) {
  auto bundle = library_.read_mission_bundle(*store_, 1, nullptr);
  ASSERT_TRUE(bundle) << bundle.error().message();
  // The unqualified call is the namespace's own function, so this shows that the service returns
  // the same digest as the library beneath it.
  EXPECT_EQ(bundle->digest, read_mission_bundle(*store_, 1)->digest);
  auto landscape = library_.parse_mission_members(*bundle, 1);
  ASSERT_TRUE(landscape) << landscape.error().message();
  auto numbers = library_.check_starting_terrain_numbers(landscape->record);
  ASSERT_TRUE(numbers) << numbers.error().message();
  EXPECT_EQ(numbers->cavern, 1);
  // The seed 0x0001E240 with bit zero set for the cavern.
  EXPECT_EQ(numbers->shape_seed, 0x0001E241u);
  // The word -5 is raised to 0, and 250 below is lowered to 100.
  EXPECT_EQ(numbers->roughness_short, 0);
  EXPECT_EQ(numbers->roughness_long, 100);
  auto lists = library_.build_catalogue_name_lists(*store_, nullptr);
  ASSERT_TRUE(lists) << lists.error().message();
  // The misspelling becomes "Manhattan", which is in the list only as an alias of the entry
  // MANHATTAN. The lower-case form that follows gets no such correction.
  EXPECT_EQ(library_.resolve_catalogue_name(lists->themes, "Manhatan").value(), "Data/LEVEL/MANHATTAN");
  EXPECT_EQ(library_.resolve_catalogue_name(lists->themes, "manhatan").error().message(),
            kCatalogueNameUnavailable);
  EXPECT_EQ(library_.resolve_catalogue_name(lists->waters, "Blue").value(), "Data/Water/Blue");
}

TEST_F(GameStartLibraryTest, RefusalsKeepTheLibrarysSentences) {
  // The weapons member one byte over its limit fails at the read, before any member is parsed.
  EXPECT_EQ(library_.read_mission_bundle(*store_, 3, nullptr).error().message(),
            "Mission member Data/Mission/3/MISSION.WEP exceeds its checked size profile.");
  auto bundle = library_.read_mission_bundle(*store_, 4, nullptr);
  ASSERT_TRUE(bundle) << bundle.error().message();
  // `rfind` from position 0 can match only at the start, so this checks the sentence's opening and
  // leaves the parser's own wording free.
  EXPECT_EQ(library_.parse_mission_members(*bundle, 4).error().message().rfind("Mission 4 weapons: ", 0), 0u);
  // Width 160 goes only with height 58, so 57 is refused whatever the rows hold.
  const std::vector<std::uint8_t> rows(10, 0x80);
  EXPECT_EQ(library_.convert_frontend_terrain_graphic(160, 57, rows, nullptr).error().message(),
            kGraphicDimensions);
  // A row of 160 pixels takes 20 bytes, so this is the full size for 58 rows.
  const std::vector<std::uint8_t> thumbnail(20 * 58, 0xF0);
  auto plane = library_.convert_frontend_terrain_graphic(160, 58, thumbnail, nullptr);
  ASSERT_TRUE(plane) << plane.error().message();
  EXPECT_EQ(plane->bytes.front(), 0x0F);
}

// Each token goes through three calls in turn, so its cancellation has to hold after the first
// call has reported it.
TEST_F(GameStartLibraryTest, EachKindOfCancellationStopsTheWork) {
  std::atomic<bool> job{true};
  terrain::TerrainCancelToken by_job;
  by_job.job_flag = &job;
  terrain::TerrainCancelToken by_token;
  by_token.request_cancel();
  terrain::TerrainCancelToken by_stop;
  // With the stop point at zero, the very first call is already expected to stop.
  by_stop.stop_at_poll = 0;
  for (terrain::TerrainCancelToken* token : {&by_job, &by_token, &by_stop}) {
    EXPECT_EQ(library_.read_mission_bundle(*store_, 1, token).error().message(),
              terrain::kLoadCancelledMessage);
    EXPECT_EQ(library_.build_catalogue_name_lists(*store_, token).error().message(),
              terrain::kLoadCancelledMessage);
    // The picture has the right size, so cancellation is the only reason left to refuse it.
    const std::vector<std::uint8_t> thumbnail(20 * 58, 0);
    EXPECT_EQ(library_.convert_frontend_terrain_graphic(160, 58, thumbnail, token).error().message(),
              terrain::kLoadCancelledMessage);
  }
}

}  // namespace
}  // namespace zk::start_library
