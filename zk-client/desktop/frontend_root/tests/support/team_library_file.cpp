// The walks' saved team library files.
#include "team_library_file.h"

#include <algorithm>

#include "zk/team_library/team_library.h"
#include "zk/testkit/team_writer.h"

namespace zk::frontend_root::testing {

// Builds each team as a game-format record first, then wraps it in a library entry with an id, so
// the encoder receives teams in the order of the names.
std::vector<std::uint8_t> teams_library_file(const std::vector<std::string>& names) {
  team_library::TeamLibrary library;
  for (std::size_t i = 0; i < names.size(); ++i) {
    testkit::TeamRecordContent team{.name = names[i], .speech_bank = "Default"};
    // Two letters and a number from 1: "Reds" gives "Re1", "Re2" and so on; a shorter name is used
    // whole.
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = names[i].substr(0, 2) + std::to_string(m + 1);
    const std::vector<std::uint8_t> bytes = testkit::write_team_record(team);
    team_library::LibraryTeam entry{.id = i + 1};
    // The copy checks no bound, so the written record must fit in the entry's record.
    std::ranges::copy(bytes, entry.record.begin());
    library.teams.push_back(entry);
  }
  // One past the last id given: three names take 1 to 3 and leave 4; no names leave 1.
  library.next_team_id = names.size() + 1;
  return team_library::encode_team_library(library);
}

std::vector<std::uint8_t> teams_pool_file(const std::vector<std::string>& names) {
  std::vector<testkit::TeamRecordContent> teams(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Only the name and tumbets are set here; the speech bank keeps the default of
    // TeamRecordContent.
    teams[i].name = names[i];
    for (std::size_t m = 0; m < teams[i].tumbets.size(); ++m)
      teams[i].tumbets[m] = names[i].substr(0, 3) + std::to_string(m + 1);
  }
  return testkit::write_team_pool(teams);
}

}  // namespace zk::frontend_root::testing
