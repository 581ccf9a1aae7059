// The start library on fixture game folders: the mission bundle's size checks and digest, the
// catalogue names with their aliases and the misspelt theme, the starting terrain numbers, and the
// front end's terrain pictures with their bit order.
#include "zk/start_library/start_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::start_library {
namespace {

// `EXPECT_TRUE` is used because GoogleTest's `ASSERT_` macros work only in functions that return
// void.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store) << store.error().message();
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

// A mission's five files of the given sizes, each filled with `fill`.
void add_mission(testkit::GameFolder& folder, std::uint8_t mission, std::size_t weapons_bytes,
                 std::uint8_t fill = 7) {
  // The sizes follow the order of the member table, with the weapons third. The contents needn't
  // parse, since reading a bundle checks only sizes.
  const std::array<std::size_t, kMissionMembers> sizes{100, 200, weapons_bytes, 412, 300};
  for (std::size_t i = 0; i < kMissionMembers; ++i)
    folder.add_file(mission_member_path(mission, kMissionMemberTable[i].file_name),
                    std::vector<std::uint8_t>(sizes[i], fill));
}

TEST(MissionBundle, AWeaponFileOneByteTooLongIsRefusedNamingItsPath) {
  testkit::GameFolder folder;
  // One byte over the limit, then exactly on it, which pins the limit as inclusive.
  add_mission(folder, 3, 5'345);
  add_mission(folder, 4, 5'344);
  const auto store = store_of(folder);
  EXPECT_EQ(read_mission_bundle(*store, 3).error(),
            "Mission member Data/Mission/3/MISSION.WEP exceeds its checked size profile.");
  auto exact = read_mission_bundle(*store, 4);
  ASSERT_TRUE(exact) << exact.error();
  // Index 2 is the weapons member.
  EXPECT_EQ(exact->members[2].size(), 5'344U);
}

TEST(MissionBundle, TheMissionNumberIsPartOfTheDigest) {
  testkit::GameFolder folder;
  add_mission(folder, 1, 5'344);
  add_mission(folder, 2, 5'344);
  // Has the same sizes as the other two but a different fill byte, so its contents differ as well
  // as its number.
  add_mission(folder, 5, 5'344, 8);
  const auto store = store_of(folder);
  auto one = read_mission_bundle(*store, 1);
  auto two = read_mission_bundle(*store, 2);
  auto five = read_mission_bundle(*store, 5);
  ASSERT_TRUE(one && two && five);
  // The members are equal byte for byte, so the mission number alone accounts for the different
  // digests on the next line.
  EXPECT_EQ(one->members, two->members);
  EXPECT_NE(one->digest, two->digest);
  EXPECT_NE(one->digest, five->digest);
  // Reading the same mission twice must give the same digest.
  EXPECT_EQ(read_mission_bundle(*store, 1)->digest, one->digest);
  // A missing member is the store's own sentence; a raised flag reads nothing.
  EXPECT_FALSE(read_mission_bundle(*store, 9).has_value());
  // Mission 1 was read successfully above, so only the raised flag can explain this refusal.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(read_mission_bundle(*store, 1, &cancel).error(),
            "Loading cancelled. Previous resources retained.");
}

class CatalogueNames : public ::testing::Test {
 protected:
  // Adds two themes and two waters. GULF, MANHATTAN and Yellow have aliases, while Blue has none.
  void SetUp() override {
    folder_.add_file("Data/LEVEL/GULF/LEVEL.DIR", "x")
        .add_file("Data/LEVEL/MANHATTAN/LEVEL.DIR", "x")
        .add_file("Data/Water/Yellow/Water.dir", "x")
        .add_file("Data/Water/Blue/Water.dir", "x");
    store_ = store_of(folder_);
    auto lists = build_catalogue_name_lists(*store_);
    // A failed assertion here ends the set-up and keeps the test body from running on empty lists.
    ASSERT_TRUE(lists) << lists.error();
    lists_ = *std::move(lists);
  }
  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
  CatalogueNameLists lists_;
};

TEST_F(CatalogueNames, AliasesFollowTheirEntries) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Comparing the whole list fixes its order as well: each alias comes straight after its entry
  // and repeats its folder.
  EXPECT_EQ(lists_.level_themes, (Pairs{{"GULF", "Data/LEVEL/GULF"},
                                        {"Gulf", "Data/LEVEL/GULF"},
                                        {"MANHATTAN", "Data/LEVEL/MANHATTAN"},
                                        {"Manhattan", "Data/LEVEL/MANHATTAN"}}));
  // Blue comes first although Yellow was added first, so the order is the catalogue's and not that
  // in which the files were written.
  EXPECT_EQ(
      lists_.water_colours,
      (Pairs{{"Blue", "Data/Water/Blue"}, {"Yellow", "Data/Water/Yellow"}, {"yellow", "Data/Water/Yellow"}}));
}

TEST_F(CatalogueNames, ExactNamesResolve) {
  // `folder` holds either the expected folder or the expected refusal, so one comparison covers
  // both outcomes.
  struct Case {
    bool water;
    std::string_view name;
    std::expected<std::string, std::string> folder;
  };
  // The cases pair a name that resolves with a near miss in case, such as "yellow" and "YELLOW".
  // The last two, empty and non-ASCII, are refused for their text before the list is searched.
  const std::vector<Case> cases{
      {false, "Gulf", "Data/LEVEL/GULF"},
      {false, "gulf", std::unexpected(std::string(kCatalogueNameUnavailable))},
      {false, "Manhatan", "Data/LEVEL/MANHATTAN"},
      {false, "manhatan", std::unexpected(std::string(kCatalogueNameUnavailable))},
      {true, "yellow", "Data/Water/Yellow"},
      {true, "YELLOW", std::unexpected(std::string(kCatalogueNameUnavailable))},
      {false, "", std::unexpected(std::string(kCatalogueNameText))},
      {false, "G\xC3\xBC", std::unexpected(std::string(kCatalogueNameText))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_catalogue_name(c.water ? lists_.water_colours : lists_.level_themes, c.name), c.folder)
        << c.name;
  }
  // The repeated name is built by hand, and its two folders differ so that picking either one
  // would be a guess.
  const std::vector<std::pair<std::string, std::string>> twice{{"Gulf", "a"}, {"Gulf", "b"}};
  EXPECT_EQ(resolve_catalogue_name(twice, "Gulf").error(), kCatalogueNameAmbiguous);
}

// The catalogue is fetched before the flag is first looked at, so a raised flag discards it and
// doesn't prevent the fetch.
TEST_F(CatalogueNames, ACancelledListingEndsWithTheCancellation) {
  std::atomic<bool> cancel{true};
  EXPECT_EQ(build_catalogue_name_lists(*store_, &cancel).error(),
            "Loading cancelled. Previous resources retained.");
}

// Sets only the fields that `check_starting_terrain_numbers` reads, and the first mode stays 0.
formats::LegacyTerrainRecord record(std::uint8_t mode1, std::array<std::uint32_t, 5> words) {
  formats::LegacyTerrainRecord r;
  r.modes = {0, mode1};
  r.generator_words = words;
  return r;
}

TEST(StartingTerrainNumbers, RoughnessIsClampedAndTheCavernSetsBitZero) {
  const auto minus_five = static_cast<std::uint32_t>(-5);
  // Mode 1 clears the low bit of 0x1235 to give 0x1234, -5 and 250 land on the two ends of the
  // range, and an object amount of 100 is the largest accepted.
  auto open = check_starting_terrain_numbers(record(1, {0x1235, 9, minus_five, 250, 100}));
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(*open, (StartingTerrainNumbers{.cavern = 0,
                                           .shape_seed = 0x1234,
                                           .decoration_seed = 9,
                                           .roughness_short = 0,
                                           .roughness_long = 100,
                                           .object_amount = 100}));
  // The cavern sets the low bit of an even seed, and the roughness words 50 and 60 need no
  // clamping.
  auto cavern = check_starting_terrain_numbers(record(2, {0x1234, 9, 50, 60, 0}));
  ASSERT_TRUE(cavern);
  EXPECT_EQ(cavern->cavern, 1);
  EXPECT_EQ(cavern->shape_seed, 0x1235U);
  // 101 is the first object amount refused; it isn't lowered to 100 as a roughness would be.
  EXPECT_EQ(check_starting_terrain_numbers(record(1, {0, 0, 0, 0, 101})).error(), kObjectAmountRange);
}

TEST(FrontendTerrainGraphic, BitsAreReversedAndOnlyTheTwoShapesPass) {
  // 1,920 pixels take 240 bytes a row, and 696 rows of them make 167,040.
  std::vector<std::uint8_t> drawing(167'040, 0);
  // A single leftmost pixel must come out as bit 0, and the four leftmost pixels in the next byte
  // as the low four bits.
  drawing[0] = 0x80;
  drawing[1] = 0xF0;
  auto plane = convert_frontend_terrain_graphic(1920, 696, drawing);
  ASSERT_TRUE(plane) << plane.error();
  EXPECT_EQ(plane->width, 1920);
  EXPECT_EQ(plane->height, 696);
  EXPECT_EQ(plane->bytes.size(), 167'040U);
  EXPECT_EQ(plane->bytes[0], 0x01);
  EXPECT_EQ(plane->bytes[1], 0x0F);
  // The smaller accepted shape, with 20 bytes for each of its 58 rows.
  EXPECT_TRUE(convert_frontend_terrain_graphic(160, 58, std::vector<std::uint8_t>(1'160, 0xAA)));
  EXPECT_EQ(convert_frontend_terrain_graphic(1920, 695, drawing).error(), kGraphicDimensions);
  // The 38,400 bytes are right for 640 by 480, so it is the shape itself that is refused.
  EXPECT_EQ(convert_frontend_terrain_graphic(640, 480, std::vector<std::uint8_t>(38'400)).error(),
            kGraphicDimensions);
  // The same drawing converted above, so only the flag can stop it here.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(convert_frontend_terrain_graphic(1920, 696, drawing, &cancel).error(),
            "Loading cancelled. Previous resources retained.");
}

TEST(MissionErrors, TheTemplatesNameTheMission) {
  // Teams have a formatter of their own, while the general one looks its subject up by index.
  EXPECT_EQ(format_mission_teams_error(7, "a partial record."), "Mission 7 teams: a partial record.");
  EXPECT_EQ(format_mission_member_error(12, 4, "bad"), "Mission 12 landscape: bad");
}

}  // namespace
}  // namespace zk::start_library
