// The setup's team record for the missions and its adoption into the team library.
#include "zk/missions/mission_opening.h"

#include <gtest/gtest.h>

namespace zk::missions {
namespace {

// The team library's service as the missions see it: new ids from 100 on, or a refusal.
class FakeTeamLibrary final : public TeamLibraryService {
 public:
  std::optional<std::string> refusal;
  bool add_nothing = false;
  std::uint64_t next_id = 100;
  std::expected<std::vector<std::uint64_t>, std::string> add_teams_to_library(TeamLibrary& library,
                                                                              base::Bytes records) override {
    // A refusal is looked at first, so it hides `add_nothing` while both are set.
    if (refusal) return std::unexpected(*refusal);
    if (add_nothing) return std::vector<std::uint64_t>{};
    std::vector<std::uint64_t> ids;
    // Takes whole records only: 824 bytes give two teams with ids 100 and 101, and a shorter rest
    // is ignored.
    for (std::size_t at = 0; at + formats::kTeamRecordBytes <= records.size();
         at += formats::kTeamRecordBytes) {
      LibraryTeam entry{next_id++, {}};
      std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(at), formats::kTeamRecordBytes,
                  entry.record.begin());
      library.current.teams.push_back(entry);
      ids.push_back(entry.id);
    }
    return ids;
  }
};

// Control 0 makes a human record, and the tag tells records with the same control apart.
TeamRecord record(std::uint8_t tag, std::uint8_t control = 0) {
  TeamRecord r{};
  r[2] = tag;
  r[formats::kTeamControlOffset] = control;
  return r;
}

TEST(MissionTeamRecord, MustBeOneWholeHumanRecord) {
  const std::vector<std::uint8_t> short_record(411, 0);
  const std::vector<std::uint8_t> long_record(413, 0);
  EXPECT_EQ(check_mission_team_record(short_record).error(), "Team record requires 412 bytes; received 411.");
  // 413 bytes are one whole record of 412 and one byte left over.
  EXPECT_EQ(check_mission_team_record(long_record).error(), "Team record has 1 unexplained trailing bytes.");
  const TeamRecord computer = record(1, 1);
  EXPECT_EQ(check_mission_team_record(computer).error(), kHumanTeamRequiredText);
  const TeamRecord human = record(1);
  // On success the check hands back the record itself.
  EXPECT_EQ(check_mission_team_record(human), human);
}

TEST(MissionTeamAdoption, AddsANewTeamOnceAndFindsItAfterwards) {
  FakeTeamLibrary service;
  TeamLibrary library;
  // A computer team stands first, so `first_human_team` has to skip id 7 to reach 100.
  library.current.teams.push_back({7, record(1, 1)});
  EXPECT_EQ(adopt_mission_team(library, record(2), service), 100u);
  EXPECT_EQ(library.current.teams.size(), 2u);
  // The team is recognised by its record. Asking the service again would have returned 101.
  EXPECT_EQ(adopt_mission_team(library, record(2), service), 100u);
  EXPECT_EQ(library.current.teams.size(), 2u);
  EXPECT_EQ(first_human_team(library), 100u);
}

TEST(MissionTeamAdoption, RefusalsLeaveTheLibrary) {
  FakeTeamLibrary service;
  TeamLibrary library;
  // The control byte is 3 here, so values other than 1 are refused as not human too.
  EXPECT_EQ(adopt_mission_team(library, record(2, 3), service).error(), kHumanTeamRequiredText);
  service.refusal = "Team pool has 101 records; supported maximum is 100.";
  EXPECT_EQ(adopt_mission_team(library, record(2), service).error(), *service.refusal);
  // Has to be cleared, or the service would refuse again before reaching `add_nothing`.
  service.refusal.reset();
  service.add_nothing = true;
  // The service reports success but returns no id, which the adoption must turn into a refusal of
  // its own.
  EXPECT_EQ(adopt_mission_team(library, record(2), service).error(), kNotAdoptedText);
  EXPECT_TRUE(library.current.teams.empty());
  EXPECT_FALSE(first_human_team(library).has_value());
}

}  // namespace
}  // namespace zk::missions
