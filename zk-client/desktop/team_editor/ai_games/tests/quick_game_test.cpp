// The setup's team driver: the three quick games choosing or creating their sides, the setup's own
// teams taken into the library once, a request off the Setup page, the starter teams without user
// storage, the automatic two-team selection, and a library load that failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"

namespace zk::team_ai_games {
namespace {

namespace fs = std::filesystem;
namespace storage = team_editor_storage;
using team_library::TeamFields;

// Plays the desktop around the quick game driver: it owns the values the desk points at, so a test
// sets fields, calls step once per simulated frame and reads the same fields back. A hand-over to
// the setup lands in setup_pool and setup_slots, and the next step sees that pool as the setup's
// own. Tests that start from ready_rig exercise the request alone, while a plain Rig also goes
// through the library load and the automatic selection.
struct Rig {
  data_source::DataJobSlot slot;
  storage::TeamPagesDesk pages{slot, std::nullopt, {}, 2, 0, std::nullopt, {}, {}};
  storage::TeamEditorState state;
  std::optional<formats::TeamPool> setup_pool;
  SelectionSlots setup_slots{-1, -1, -1, -1, -1, -1};
  SelectionSlots library_indexes{-1, -1, -1, -1, -1, -1};
  // Deliberately not the values of a fresh match, so the tests can see which entries a quick game
  // rewrites and which it keeps.
  std::array<std::uint8_t, 6> tumbets{0, 2, 3, 3, 3, 3};
  std::uint8_t starting = 4;
  std::string notice;
  std::string data_status;
  std::uint8_t request = kNoQuickGame;
  bool on_setup = true;
  // Counts calls of the setup callback, which tells "handed over again" apart from "still holds
  // the earlier pool".
  int hand_overs = 0;

  Rig() {
    // Runs the job body on the calling thread, so a started job has finished when step returns and
    // its message waits in the slot. The tests need no waiting and one poll is enough.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
  }
  // Must be built anew for each step: on_setup and the pool pointer are read at this moment, and
  // the pointer is null until the setup has a pool. The remaining members refer to the rig itself,
  // so the driver's writes stay visible after the desk is gone.
  SetupTeamsDesk desk() {
    return SetupTeamsDesk{
        .pages = pages,
        .on_setup_page = on_setup,
        .setup_pool = setup_pool ? &*setup_pool : nullptr,
        .apply_team_pool_to_setup = [this](const formats::TeamPool& pool,
                                           const SelectionSlots& slots) -> std::expected<void, std::string> {
          setup_pool = pool;
          setup_slots = slots;
          ++hand_overs;
          return {};
        },
        .library_team_indexes = library_indexes,
        .tumbet_counts = std::span<std::uint8_t, 6>(tumbets),
        .starting_team = starting,
        .setup_notice = notice,
        .data_status = data_status,
        .quick_game_request = request,
    };
  }
  void step() {
    SetupTeamsDesk d = desk();
    start_computer_quick_game(d, state);
  }
  // Takes the fields the library gave the new team and changes only name and controller. Reading
  // the record from back() relies on upsert_team appending. Controller 0 makes a human team; the
  // tests use values such as 20, 30 and 100 for computers. A failed ASSERT leaves only this
  // helper, not the calling test.
  void add_team(std::string name, std::int32_t controller) {
    auto id = team_library::upsert_team(state.library_state);
    ASSERT_TRUE(id.has_value());
    TeamFields fields = team_library::decode_team_fields(state.library_state.current.teams.back().record);
    fields.name = std::move(name);
    fields.controller = controller;
    ASSERT_TRUE(team_library::validate_team_fields(state.library_state, *id, fields).has_value());
  }
  // Uses at(), so a missing team ends the test with an exception instead of reading past the list.
  [[nodiscard]] TeamFields team(std::size_t index) const {
    return team_library::decode_team_fields(state.library_state.current.teams.at(index).record);
  }
  // Resolves the names through the pool and slots the setup received, not through the library, so
  // it checks what would really be played. Call it only once setup_pool holds a value.
  [[nodiscard]] std::vector<std::string> setup_names() const {
    auto selection = team_library::select_pool_teams(*setup_pool, setup_slots);
    EXPECT_TRUE(selection.has_value());
    return selection ? selected_team_names(*selection) : std::vector<std::string>{};
  }
};

// A library that already holds its teams and a setup that was given teams: only the request runs.
Rig ready_rig() {
  Rig rig;
  // Marks the automatic two-team selection as done; otherwise the first step would have that work
  // as well as the request.
  rig.state.setup_teams_ensured = true;
  rig.state.library_load_requested = true;
  return rig;
}

TEST(QuickGame, OnePlayerUsesTheHumanTeamAndCreatesAnEasyComputer) {
  Rig rig = ready_rig();
  rig.add_team("Reds", 0);
  rig.request = static_cast<std::uint8_t>(QuickGameKind::OnePlayer);
  rig.step();
  EXPECT_EQ(rig.request, kNoQuickGame);
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 2U);
  const TeamFields cpu = rig.team(1);
  EXPECT_EQ(cpu.name, "Computer Easy");
  EXPECT_EQ(cpu.controller, 1);
  EXPECT_EQ(cpu.speech_bank, "Default");
  EXPECT_EQ(cpu.member_names[0], "CPU 1");
  EXPECT_EQ(cpu.member_names[7], "CPU 8");
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Reds", "Computer Easy"}));
  EXPECT_EQ(rig.library_indexes, (SelectionSlots{0, 1, -1, -1, -1, -1}));
  // match_slots holds team ids, while library_indexes above holds positions in the library's list.
  EXPECT_EQ(rig.state.match_slots[0], rig.state.library_state.current.teams[0].id);
  EXPECT_EQ(rig.state.match_slots[1], rig.state.library_state.current.teams[1].id);
  // From {0, 2, 3, 3, 3, 3}: the empty first side gets 4, the second keeps its valid 2, and the
  // four slots without a team drop to 0.
  EXPECT_EQ(rig.tumbets, (std::array<std::uint8_t, 6>{4, 2, 0, 0, 0, 0}));
  EXPECT_EQ(rig.starting, 0);
  EXPECT_EQ(rig.notice, "Human versus computer selected. Edit the CPU team to choose its difficulty.");
  EXPECT_EQ(rig.data_status, rig.notice);
  // The created team's level of 1 does not become the remembered difficulty.
  EXPECT_EQ(rig.state.last_computer_difficulty, 50);
}

TEST(QuickGame, ComputerVersusComputerUsesTheComputerTeamAndCreatesAHardOne) {
  Rig rig = ready_rig();
  rig.add_team("Bots", 30);
  rig.request = static_cast<std::uint8_t>(QuickGameKind::Computers);
  rig.step();
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_EQ(rig.team(1).name, "Computer Hard");
  EXPECT_EQ(rig.team(1).controller, 100);
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Bots", "Computer Hard"}));
  EXPECT_EQ(rig.notice, "Two computer teams selected. Both take their turns automatically.");
}

TEST(QuickGame, ATakenNameGetsTheFirstFreeNumber) {
  Rig rig = ready_rig();
  // A computer team holds the wanted name. It cannot play as a human, yet its name still counts as
  // taken, so the new team becomes "Player 2 1".
  rig.add_team("Player 2", 40);
  rig.add_team("Humans", 0);
  rig.request = static_cast<std::uint8_t>(QuickGameKind::TwoPlayers);
  rig.step();
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 3U);
  EXPECT_EQ(rig.team(2).name, "Player 2 1");
  EXPECT_EQ(rig.team(2).controller, 0);
  EXPECT_EQ(rig.team(2).member_names[0], "Tumbet 1");
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Humans", "Player 2 1"}));
  EXPECT_EQ(rig.notice, "Two human teams selected.");
}

// Two human teams exist, but the sides need different names: the first "Twins" plays and a third
// team is created. "Player 2" is free here, so it gets no number.
TEST(QuickGame, SameNamedHumansAreNotPaired) {
  Rig rig = ready_rig();
  rig.add_team("Twins", 0);
  rig.add_team("Twins", 0);
  rig.request = static_cast<std::uint8_t>(QuickGameKind::TwoPlayers);
  rig.step();
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 3U);
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Twins", "Player 2"}));
}

TEST(QuickGame, TheSetupsOwnTeamsJoinTheLibraryOnce) {
  Rig rig = ready_rig();
  rig.add_team("Reds", 0);
  // The setup plays a team the library does not hold.
  team_library::TeamLibraryDocument other;
  ASSERT_TRUE(team_library::upsert_team(other).has_value());
  TeamFields visitor = team_library::decode_team_fields(other.current.teams[0].record);
  visitor.name = "Visitors";
  ASSERT_TRUE(team_library::validate_team_fields(other, other.current.teams[0].id, visitor).has_value());
  rig.setup_pool = formats::retain_team_pool(base::Bytes(other.current.teams[0].record)).value();
  // The first run replaces the setup's pool with one made from the library. The second run must
  // therefore recognise those teams and reuse "Computer Easy", leaving three teams, though it
  // still hands over again.
  for (int run = 0; run < 2; ++run) {
    rig.request = static_cast<std::uint8_t>(QuickGameKind::OnePlayer);
    rig.step();
    ASSERT_EQ(rig.request, kNoQuickGame);
  }
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 3U);
  EXPECT_EQ(rig.team(1).name, "Visitors");
  EXPECT_EQ(rig.team(2).name, "Computer Easy");
  EXPECT_EQ(rig.hand_overs, 2);
}

TEST(QuickGame, ARequestOffTheSetupPageIsDropped) {
  Rig rig = ready_rig();
  rig.add_team("Reds", 0);
  // The copy covers the whole library state, undo history included, so even a change that was made
  // and taken back would show.
  const auto before = rig.state.library_state;
  rig.on_setup = false;
  rig.request = static_cast<std::uint8_t>(QuickGameKind::OnePlayer);
  rig.step();
  EXPECT_EQ(rig.request, kNoQuickGame);
  EXPECT_EQ(rig.state.library_state, before);
  EXPECT_EQ(rig.hand_overs, 0);
  EXPECT_TRUE(rig.notice.empty());
}

TEST(QuickGame, WithoutUserStorageTheStarterTeamsPlayAndNothingIsLoaded) {
  Rig rig;
  rig.step();
  EXPECT_TRUE(rig.state.setup_teams_ensured);
  EXPECT_FALSE(storage::storage_pending(rig.state));
  // With the inline thread starter a finished job would still have its message here, so an empty
  // slot shows that none was started.
  EXPECT_TRUE(rig.slot.empty());
  ASSERT_EQ(rig.state.library_state.current.teams.size(), 2U);
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Player 1", "Player 2"}));
  EXPECT_EQ(rig.notice, kTwoHumanTeamsSelected);

  // "Player 2" stays in the library, but as a human it cannot fill the computer's side, so a
  // computer team is created for it.
  rig.request = static_cast<std::uint8_t>(QuickGameKind::OnePlayer);
  rig.step();
  EXPECT_TRUE(rig.slot.empty());
  EXPECT_EQ(rig.setup_names(), (std::vector<std::string>{"Player 1", "Computer Easy"}));
}

TEST(QuickGame, ASingleAcceptableHumanTeamGetsNoAutomaticSelection) {
  Rig rig;
  // Only the load is marked as requested; setup_teams_ensured stays false so that the automatic
  // selection runs.
  rig.state.library_load_requested = true;
  rig.add_team("Alone", 0);
  rig.add_team("Bots", 20);
  rig.step();
  EXPECT_TRUE(rig.state.setup_teams_ensured);
  EXPECT_EQ(rig.hand_overs, 0);
  EXPECT_FALSE(rig.setup_pool.has_value());
  // Nothing clears the flag: the selection runs once per run.
  rig.add_team("Second", 0);
  rig.step();
  EXPECT_EQ(rig.hand_overs, 0);
}

// A folder of its own for each test, named from the process id and a clock reading so that
// parallel runs do not meet. The destructor takes the error code form of remove_all, so a failed
// removal is not thrown out of it.
struct UserFolder {
  fs::path root = fs::temp_directory_path() /
                  ("zk-quick-game-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  UserFolder() { fs::create_directories(root); }
  ~UserFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

TEST(QuickGame, AFailedLibraryLoadDropsTheRequestWithItsSentence) {
  UserFolder user;
  {
    // The enclosing block closes the stream, which puts the bytes on disk before the load reads
    // them.
    std::ofstream damaged(user.root / std::string(storage::kTeamLibraryFileName), std::ios::binary);
    damaged << "not a team library";
  }
  Rig rig;
  rig.pages.user_folder = user.root.string();
  rig.request = static_cast<std::uint8_t>(QuickGameKind::OnePlayer);
  rig.step();
  // The first step starts the load and the request waits for it.
  ASSERT_TRUE(std::holds_alternative<storage::LoadPending>(rig.state.pending_storage));
  EXPECT_EQ(rig.request, static_cast<std::uint8_t>(QuickGameKind::OnePlayer));
  data_source::DataJobPoll poll = data_source::poll_data_job(rig.slot);
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  // The worker vets the bytes: the pump shows the decoder's sentence on the data status line, and
  // the next step finds the marked job without its answer.
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(*message));
  EXPECT_FALSE(storage::apply_team_library_job_result(rig.pages, rig.state, *message));
  // Plays the pump's part; the next step wraps this sentence in the quick game's own opening and
  // ending.
  rig.data_status = std::get<data_source::Failed>(*message).text;
  rig.step();
  EXPECT_FALSE(rig.state.library_loaded);
  EXPECT_FALSE(storage::storage_pending(rig.state));
  EXPECT_EQ(rig.request, kNoQuickGame);
  EXPECT_EQ(rig.data_status, "Quick game could not load your teams. " +
                                 std::string(team_library::kInvalidTeamLibrary) +
                                 " Existing teams retained.");
  EXPECT_TRUE(rig.state.library_state.current.teams.empty());
  EXPECT_EQ(rig.hand_overs, 0);
}

}  // namespace
}  // namespace zk::team_ai_games
