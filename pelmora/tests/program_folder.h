// The game folder a user would point the program at in the program's tests: the three required files
// (the current landscape among them), the earlier game's team file of three teams, one option and one
// weapon scheme, and the match's archives with the sprites a match draws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "running_match_fixture.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::pelmora_program {

// The three teams of the folder's team file, each tumbet named after its team.
inline std::vector<testkit::TeamRecordContent> program_teams() {
  std::vector<testkit::TeamRecordContent> teams(3);
  teams[0].name = "Red Rockets";
  teams[1].name = "Blue Moons";
  teams[2].name = "Green Giants";
  for (auto& team : teams)
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = team.name.substr(0, 3) + std::to_string(m + 1);
  return teams;
}

inline void write_program_folder(testkit::GameFolder& folder) {
  const testkit::MatchDataFixture& data = view_assembly::test::shown_theme_data();
  folder.add_match_data(data);
  folder.add_file("Data/land.dat", data.landscape);
  folder.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
  folder.add_file("Options/Tumbets.opt", testkit::write_default_option_scheme());
  folder.add_file("Teams/ZKTEAM.st1", testkit::write_team_pool(program_teams()));
}

}  // namespace zk::pelmora_program
