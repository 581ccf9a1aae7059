// The mission job on a fixture game folder holding mission 1 (our writers for its descriptor,
// schemes, teams and LEV) and a theme folder catalogued as GULF: the prepared mission carries its
// parsed members and the landscape the pipeline builds for the record's numbers; a profile refusal
// and a member failure are the job's sentence; a raised flag prepares nothing.
#include "zk/start_library/mission_job.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/start_library/start_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/testkit/theme_builder.h"

namespace zk::start_library {
namespace {

// Copies just the characters in the view, with no terminating zero added to the file.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

class MissionJob : public ::testing::Test {
 protected:
  // Builds a mission that can be prepared to the end: a full theme folder for the landscape, a
  // water folder holding only a placeholder, and the five members.
  void SetUp() override {
    testkit::fixture_theme().write_theme_folder(folder_, "Data/LEVEL/GULF");
    folder_.add_file("Data/Water/Blue/Water.dir", "x");
    std::array<std::uint32_t, 16> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i + 1);
    add(1, "MISSION.DAT", bytes_of(testkit::mission_descriptor_text(values)));
    add(1, "MISSION.OPT", testkit::write_default_option_scheme());
    add(1, "MISSION.WEP", testkit::write_playable_weapon_scheme());
    std::vector<testkit::TeamRecordContent> teams(2);
    // The two teams get names of their own, and the first test expects both records back.
    teams[0].name = "Mission Heroes";
    teams[1].name = "Mission Foes";
    add(1, "MISSION.ST1", testkit::write_team_pool(teams));
    testkit::LevelPayloadSpec level;
    // Mode 1 is not a cavern, so the seed stays even and the expected request below uses kind 0.
    level.modes = {0, 1};
    // The roughness words lie outside the range on purpose: -5 has to arrive as 0 and 250 as 100.
    level.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
    // The folder is catalogued as GULF, so this spelling is found only through its alias.
    level.names[3] = "Gulf";
    level.names[4] = "Blue";
    add(1, "MISSION.LEV", testkit::write_deflated_lev(testkit::write_level_payload(level)));
    // The store is made from the folder once it is complete. A test that changes a file afterwards
    // makes a new one.
    store_ = data_source::test_support::store_of(folder_);
  }
  // Writes to the folder only and leaves `store_` as it was.
  void add(std::uint8_t mission, std::string_view name, const std::vector<std::uint8_t>& bytes) {
    folder_.add_file(mission_member_path(mission, name), bytes);
  }
  // A job can fail in two ways, as the error of the `expected` or as a failure carried inside a
  // returned message. This gives the text for either, so the tests needn't know which one applies.
  std::string failure_of(const std::expected<data_source::DataJobMessage, std::string>& result) {
    return result ? data_source::test_support::failure(*result) : result.error();
  }

  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
  // An empty return value counts as success, so this check lets every descriptor through.
  DescriptorProfileCheck accept_ = [](const formats::MissionDescriptor&) -> std::expected<void, std::string> {
    return {};
  };
};

TEST_F(MissionJob, MissionOneIsPreparedWithItsLandscape) {
  const data_source::DataJobContext context;
  // The arguments 9 and 1 are the token and the mission; they differ so that swapping them would
  // show in the checks below.
  auto result = prepare_original_mission(store_, 9, 1, context, accept_);
  ASSERT_TRUE(result) << result.error();
  // `get_if` gives null when the message holds another alternative, and the assertion then prints
  // the failure's text.
  const auto* message = std::get_if<data_source::MissionPrepared>(&*result);
  ASSERT_NE(message, nullptr) << data_source::test_support::failure(*result);
  EXPECT_EQ(message->mission, 1);
  EXPECT_EQ(message->token, 9U);
  // The cast does no check at run time, so the type named here must be the one the job stored. It
  // shares ownership with the message.
  const auto prepared = std::static_pointer_cast<const PreparedMission>(message->resources);
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(prepared->teams.record_count(), 2U);
  EXPECT_EQ(prepared->descriptor.values[0], 1U);
  EXPECT_EQ(prepared->descriptor.text, prepared->descriptor_text);
  EXPECT_EQ(prepared->bundle_digest, read_mission_bundle(*store_, 1)->digest);
  // Comparing shared pointers compares addresses, so the prepared mission must hold this very
  // store and not an equal copy.
  EXPECT_EQ(prepared->store, store_);

  // The landscape is the pipeline's for the record's checked numbers in the catalogued folders.
  terrain::TerrainBuildRequest expected;
  expected.theme = "Data/LEVEL/GULF";
  expected.water = "Data/Water/Blue";
  expected.kind = 0;
  // Clearing bit zero changes nothing here, as 0x0001E240 is already even.
  expected.shape_seed = 0x0001E240;
  expected.decoration_seed = 77;
  expected.roughness_short = 0;
  expected.roughness_long = 100;
  expected.object_amount = 60;
  // The request's tag is the job's token, 9.
  expected.request_tag = 9;
  auto built = terrain::build_terrain(*store_, expected);
  ASSERT_TRUE(built) << built.error().message();
  // Comparing identities shows that the job built the same request without comparing the
  // landscapes piece by piece.
  EXPECT_EQ(prepared->terrain.identity, built->identity);
}

TEST_F(MissionJob, RefusalsAreTheJobsSentence) {
  const data_source::DataJobContext context;
  // Refuses every descriptor, so the well-formed mission 1 can fail only by the profile, and the
  // sentence must come through unchanged.
  const DescriptorProfileCheck refuse =
      [](const formats::MissionDescriptor&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("This mission's rules are outside the supported profile."));
  };
  EXPECT_EQ(failure_of(prepare_original_mission(store_, 1, 1, context, refuse)),
            "This mission's rules are outside the supported profile.");
  std::vector<std::uint8_t> partial = testkit::write_team_pool(std::vector<testkit::TeamRecordContent>(1));
  // Dropping the last byte leaves the pool's single record incomplete.
  partial.pop_back();
  add(1, "MISSION.ST1", partial);
  // The new store takes in the replaced team file.
  store_ = data_source::test_support::store_of(folder_);
  // The expected text comes from running the team parser on the same bytes, so the test fixes the
  // mission's template and not the parser's wording.
  EXPECT_EQ(failure_of(prepare_original_mission(store_, 1, 1, context, accept_)),
            format_mission_teams_error(1, formats::retain_team_pool(base::Bytes(partial)).error().message()));

  data_source::DataJobContext cancelled;
  // The team file is still broken at this point, so getting the cancellation text shows that the
  // flag is noticed before the teams are parsed.
  cancelled.cancel->store(true);
  EXPECT_EQ(failure_of(prepare_original_mission(store_, 1, 1, cancelled, accept_)),
            "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace zk::start_library
