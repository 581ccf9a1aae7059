// The team import on arbitrary GAME blocks: the bytes as given, and the same bytes laid over the team
// area of a valid block, matched against a fixed pool. Neither the summaries nor the strict
// selection may read outside the block or the pool, and an accepted selection names pool records
// in the slots of the GAME teams.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/game_config.h"
#include "zk/formats/team_record.h"
#include "zk/team_import/team_import.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/team_writer.h"

namespace {

constexpr std::size_t kTeamAreaOffset = 1127;
constexpr std::size_t kTeamAreaBytes = 1 + 6 * 264;

zk::testkit::TeamRecordContent fixture_team(const std::string& name, std::uint32_t control) {
  zk::testkit::TeamRecordContent team;
  team.name = name;
  team.speech_bank = "English";
  for (std::size_t i = 0; i < team.tumbets.size(); ++i) team.tumbets[i] = name + std::to_string(i + 1);
  team.control_word = control;
  return team;
}

const std::vector<zk::testkit::TeamRecordContent>& fixture_teams() {
  static const std::vector<zk::testkit::TeamRecordContent> teams = {
      fixture_team("Reds", 0), fixture_team("Blues", 1), fixture_team("Reds", 50)};
  return teams;
}

const zk::formats::TeamPool& fixture_pool() {
  static const zk::formats::TeamPool pool =
      *zk::formats::retain_team_pool(zk::testkit::write_team_pool(fixture_teams()));
  return pool;
}

void import(zk::base::Bytes block) {
  using namespace zk;
  if (auto game = formats::read_game_configuration(block)) (void)formats::read_game_team_summaries(*game);
  if (auto slots = team_import::import_game_team_selection(fixture_pool(), block)) {
    for (const std::int32_t slot : *slots)
      require(slot == -1 || (slot >= 0 && static_cast<std::size_t>(slot) < fixture_pool().record_count()));
  }
}

zk::testkit::GameTeamSlot slot_of(const zk::testkit::TeamRecordContent& team) {
  zk::testkit::GameTeamSlot slot;
  slot.cpu_byte = static_cast<std::uint8_t>(0u - (team.control_word & 0xffu));
  slot.name = team.name;
  slot.speech_bank = team.speech_bank;
  slot.tumbets = team.tumbets;
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import(zk::base::Bytes(data, size));
  std::vector<std::uint8_t> block = zk::testkit::write_game_block({});
  std::copy_n(data, std::min(size, kTeamAreaBytes), block.begin() + kTeamAreaOffset);
  import(block);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  GameBlockContent matching;
  matching.slots[1] = slot_of(fixture_teams()[1]);
  GameBlockContent twins;
  twins.slots[0] = slot_of(fixture_teams()[0]);
  twins.slots[4] = slot_of(fixture_teams()[1]);
  twins.declared_teams = 3;
  const std::vector<std::uint8_t> whole = write_game_block(matching);
  // The team area alone, as the overlay reads its input.
  const std::vector<std::uint8_t> area(whole.begin() + kTeamAreaOffset,
                                       whole.begin() + kTeamAreaOffset + kTeamAreaBytes);
  return {whole, write_game_block(twins), area, write_game_block({})};
}
