// The shell's team pool service over the team library: a GAME configuration's teams are found in
// the pool by the strict team import.
#include "zk/shell/team_pool_service.h"

#include <gtest/gtest.h>

#include "zk/formats/team_record.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell {
namespace {

TEST(LibraryPoolTeams, GameTeamsAreFoundInThePool) {
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = "Reds";
  teams[1].name = "Blues";
  const formats::TeamPool pool = *formats::retain_team_pool(testkit::write_team_pool(teams));
  testkit::GameBlockContent game;
  game.slots[2] = testkit::GameTeamSlot{.name = "Blues"};
  const LibraryPoolTeams service;
  EXPECT_EQ(service.select_pool_slots_from_game(pool, testkit::write_game_block(game)),
            (PoolSlots{-1, -1, 1, -1, -1, -1}));
  game.slots[2]->name = "Greens";
  EXPECT_EQ(service.select_pool_slots_from_game(pool, testkit::write_game_block(game)).error(),
            "GAME team slot 3 has no exact stored pool identity");
}

}  // namespace
}  // namespace zk::shell
