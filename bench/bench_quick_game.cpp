// Cost of the setup's team driver: the step every frame of the Setup page runs while nothing waits
// (goal: at most 5 µs), and "Computer vs computer" carried out on a full 100-team library whose only
// two computer teams come last, so every human team is walked past for both sides and the setup's
// own 100 teams are compared with the library first (goal: at most 5 ms).
#include <benchmark/benchmark.h>

#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"

namespace bench_quick_game {
namespace {

namespace games = zk::team_ai_games;
namespace storage = zk::team_editor_storage;
namespace library = zk::team_library;

struct Driver {
  zk::data_source::DataJobSlot slot;
  storage::TeamPagesDesk pages{slot, std::nullopt, {}, 2, 0, std::nullopt, {}, {}};
  storage::TeamEditorState state;
  std::optional<zk::formats::TeamPool> pool;
  games::SelectionSlots indexes{-1, -1, -1, -1, -1, -1};
  std::array<std::uint8_t, 6> tumbets{};
  std::uint8_t starting = 0;
  std::string notice;
  std::string data_status;
  std::uint8_t request = games::kNoQuickGame;

  Driver() {
    state.setup_teams_ensured = true;
    state.library_load_requested = true;
  }
  void step() {
    games::SetupTeamsDesk desk{
        .pages = pages,
        .on_setup_page = true,
        .setup_pool = pool ? &*pool : nullptr,
        .apply_team_pool_to_setup = [this](const zk::formats::TeamPool& taken,
                                           const games::SelectionSlots&) -> std::expected<void, std::string> {
          pool = taken;
          return {};
        },
        .library_team_indexes = indexes,
        .tumbet_counts = std::span<std::uint8_t, 6>(tumbets),
        .starting_team = starting,
        .setup_notice = notice,
        .data_status = data_status,
        .quick_game_request = request,
    };
    games::start_computer_quick_game(desk, state);
  }
};

void fill_hundred_teams(Driver& driver) {
  for (std::size_t i = 0; i < library::kMaxLibraryTeams; ++i) {
    auto id = library::upsert_team(driver.state.library_state);
    library::TeamFields fields =
        library::decode_team_fields(driver.state.library_state.current.teams.back().record);
    fields.name = "Team " + std::to_string(i + 1);
    fields.controller = i + 2 >= library::kMaxLibraryTeams ? 60 : 0;
    (void)library::validate_team_fields(driver.state.library_state, *id, fields);
  }
}

void BM_IdleDriverStep(benchmark::State& state) {
  Driver driver;
  fill_hundred_teams(driver);
  for (auto _ : state) {
    driver.step();
    benchmark::DoNotOptimize(driver.request);
  }
}
BENCHMARK(BM_IdleDriverStep)->Unit(benchmark::kMicrosecond);

void BM_ComputerVersusComputerOnAHundredTeams(benchmark::State& state) {
  Driver driver;
  fill_hundred_teams(driver);
  for (auto _ : state) {
    driver.request = static_cast<std::uint8_t>(games::QuickGameKind::Computers);
    driver.step();
    benchmark::DoNotOptimize(driver.notice);
  }
  if (driver.state.library_state.current.teams.size() != library::kMaxLibraryTeams)
    state.SkipWithError("the quick game changed the number of teams");
}
BENCHMARK(BM_ComputerVersusComputerOnAHundredTeams)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_quick_game
