// A team pool read on a team library page goes to the team pages' import; on any other page it goes
// to the setup.
#include <gtest/gtest.h>

#include "zk/data_source/result_pump.h"
#include "zk/formats/team_record.h"

namespace zk::data_source {
namespace {

// Records what reaches the team pages' import and the setup.
class PoolHandlers final : public ResultHandlers {
 public:
  // Stores the bytes without judging them and returns nothing, so the pump learns no verdict from
  // the import and cannot fall back to the setup.
  void import_team_pool_into_editor(DataSourceState&, const std::vector<std::uint8_t>& bytes) override {
    offered.push_back(bytes);
  }
  // Reports success for any pool; the count shows whether the pump came this way.
  std::expected<void, std::string> apply_team_pool_to_setup(DataSourceState&, const TeamPoolRead&) override {
    ++setup_applies;
    return {};
  }
  std::vector<std::vector<std::uint8_t>> offered;
  int setup_applies = 0;
};

// The fill value is arbitrary, as these tests look only at lengths and at which handler was
// called.
DataJobPoll pool(std::size_t bytes) {
  return DataJobPoll{DataJobMessage{TeamPoolRead{std::vector<std::uint8_t>(bytes, 7), "ZKTEAM.st1", bytes}}};
}

TEST(TeamPoolOnTheTeamPages, EveryByteGoesToTheTeamPagesAndNothingToTheSetupOrTheDataStatus) {
  for (const std::uint8_t editor_page : {kPageEditor, kPageEditorAlternate}) {
    // The sizes are two whole records, one record with a byte too many, and nothing. The last two
    // must be passed on just the same, because the pump may not filter by length.
    for (const std::size_t bytes : {2 * formats::kTeamRecordBytes, formats::kTeamRecordBytes + 1, std::size_t{0}}) {
      DataSourceState state;
      PoolHandlers handlers;
      pump_data_operation_results(state, {{editor_page, kSubPageTeamEditor}}, pool(bytes), handlers);
      // Asserted before offered[0] is read, which would be out of range if the pool had gone
      // elsewhere.
      ASSERT_EQ(handlers.offered.size(), 1U) << "page " << int{editor_page} << ", " << bytes << " bytes";
      EXPECT_EQ(handlers.offered[0].size(), bytes) << "the import judges every pool itself";
      EXPECT_EQ(handlers.setup_applies, 0) << "the setup's pool is left alone";
      EXPECT_EQ(state.team_pool_caption(), "");
      // The data status stays at its initial sentence even for the odd and empty sizes, so the
      // pump reports no error of its own here.
      EXPECT_EQ(state.status_line(), kInitialDataStatus);
    }
  }
}

// The counterpart of the test above: on the weapon editor the team pages receive nothing, the
// setup is called once, and its sentence appears in the data status.
TEST(TeamPoolOnTheTeamPages, AnotherEditorSubPageGivesThePoolToTheSetup) {
  DataSourceState state;
  PoolHandlers handlers;
  pump_data_operation_results(state, {{kPageEditor, kSubPageWeaponEditor}}, pool(412), handlers);
  EXPECT_TRUE(handlers.offered.empty());
  EXPECT_EQ(handlers.setup_applies, 1);
  EXPECT_EQ(state.status_line(), "Team pool imported. No teams selected automatically.");
}

}  // namespace
}  // namespace zk::data_source
