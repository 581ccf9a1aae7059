// The mission setup built on a real shell: the two teams, the mission's schemes and seed from each
// page the start may come from, the refusals in their order, and the start's first checks.
#include "zk/mission_setup/mission_setup.h"

#include <gtest/gtest.h>

#include "shell_arrangement.h"
#include "zk/app/app_state.h"
#include "zk/formats/option_scheme.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::mission_setup {
namespace {

// Selects as many teams as the slots name, as the shell's own pool service does.
class SlotCountingPools final : public shell::TeamPoolService {
 public:
  // For the mission's slots 0, 1 and four times -1, over a pool of two records, the count is 2.
  std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, shell::kPoolSlots> slots) const override {
    std::size_t count = 0;
    for (const std::int32_t slot : slots) {
      // Negative slots are skipped before the cast below, which would turn -1 into a huge index
      // and refuse the pool.
      if (slot < 0) continue;
      if (static_cast<std::size_t>(slot) >= pool.record_count())
        return std::unexpected(std::string("no such team"));
      ++count;
    }
    return count;
  }
  // The mission setup names its slots itself and does not ask for this, so a refusal is enough.
  std::expected<shell::PoolSlots, std::string> select_pool_slots_from_game(const formats::TeamPool&,
                                                                           base::Bytes) const override {
    return std::unexpected(std::string("no GAME configuration here"));
  }
};

// Valid for real mission numbers; the tests here use 1, 12, 13 and 45.
mission_progress::OriginalMissionNumber number(std::uint64_t n) {
  return *mission_progress::original_mission_number(n);
}

// The writer returns a vector, while the setup takes a fixed-size record. The copy relies on the
// writer giving one record that fits it.
TeamRecord setup_team(std::string name, std::uint32_t control) {
  testkit::TeamRecordContent content;
  content.name = std::move(name);
  content.speech_bank = "Bank";
  for (std::size_t m = 0; m < content.tumbets.size(); ++m) content.tumbets[m] = "T" + std::to_string(m + 1);
  content.control_word = control;
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

// Sources that build without a refusal, so a test can spoil one part. The terrain, identity and
// game data stay empty because build_mission_setup does not read them.
PreparedMissionSources sources(std::uint64_t n) {
  PreparedMissionSources prepared;
  prepared.option_file = testkit::write_default_option_scheme(false);
  const TeamRecord computer = setup_team("Opponents", 1);
  prepared.team_pool.assign(computer.begin(), computer.end());
  prepared.descriptor = {10, 45, 4, 1, 0, 1, 3, 5, 100, 150, 0, 1, 40, 0, 12, 1};
  prepared.weapon_scheme = testkit::write_playable_weapon_scheme();
  prepared.mission = number(n);
  return prepared;
}

struct ShellDesktop {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  SlotCountingPools pools;
  // The shell is fetched from the desktop on each call, so a page opened on the desktop shows up
  // in the next call.
  shell::ShellState& shell() { return shell::testing::arrange_shell(*desktop); }
};

TEST(MissionSetup, BuildsTheTwoTeamSetupFromEveryStartingPage) {
  ShellDesktop d;
  // One desktop is used for all three pages in turn. It begins on Home, so that round needs no
  // move, and the later rounds go on from where the one before left it.
  for (const shell::ShellPage page :
       {shell::ShellPage::Home, shell::ShellPage::Play, shell::ShellPage::Setup}) {
    if (page != shell::ShellPage::Home) {
      ASSERT_TRUE(page == shell::ShellPage::Play ? d.desktop->open_home_destination_page(shell::kHomePlay)
                                                 : d.desktop->open_local_setup_page());
    }
    // Without this check a failed move would leave the build starting from another page and the
    // intended route untested.
    ASSERT_EQ(d.shell().page, page);
    const auto setup = build_mission_setup(sources(1), d.shell(), setup_team("Humans", 0), d.pools);
    ASSERT_TRUE(setup.has_value()) << setup.error();
    EXPECT_EQ(setup->shell.page, shell::ShellPage::Setup);
    const auto& draft = setup->shell.app->setup_draft();
    ASSERT_EQ(draft.teams.size(), 2u);
    // The human record is the first of the pool, so its team must be the first of the draft.
    EXPECT_EQ(setup->human_team_id, draft.teams[0].team_id.value);
    // The seed is checked twice, as the text shown in the setup and as the number in the draft,
    // because it is handed over as text and has to be read back correctly. For mission 1 it is
    // 4,171,510,507.
    EXPECT_EQ(setup->shell.seed_text, std::to_string(4'294'967'296ull - 123'456'789ull));
    EXPECT_EQ(draft.seed, 4'294'967'296ull - 123'456'789ull);
    // Tumbet counts 3 and 5 and the set player-first flag come from the descriptor in sources.
    EXPECT_EQ(setup->tumbet_counts, (std::array<std::uint8_t, 9>{3, 5, 0, 0, 0, 0, 1, 100, 3}));
    EXPECT_EQ(setup->mission, number(1));
    EXPECT_EQ(d.shell().page, page) << "the desktop's own shell is not touched";
  }
  // The desktop is still on the setup page from the last round. Mission 45 gives 520,141,683, a
  // seed that does not wrap.
  const auto last = build_mission_setup(sources(45), d.shell(), setup_team("Humans", 0), d.pools);
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_EQ(last->shell.seed_text, std::to_string(44ull * 14'627'238ull - 123'456'789ull));
}

// Each case spoils one thing in otherwise good input, so the sentence returned shows which step
// refused it.
TEST(MissionSetup, RefusalsInTheirOrder) {
  ShellDesktop d;
  // Play is a page the setup can start from, so the page itself causes no refusal in the cases
  // before the last.
  ASSERT_TRUE(d.desktop->open_home_destination_page(shell::kHomePlay));
  EXPECT_EQ(build_mission_setup(sources(1), d.shell(), setup_team("Robots", 1), d.pools).error(),
            kHumanTeamText);
  PreparedMissionSources partial = sources(1);
  // 412 + 1 bytes: the computer team's record is intact, but the pool is refused for its size
  // before that record is read.
  partial.team_pool.push_back(0);
  EXPECT_EQ(build_mission_setup(partial, d.shell(), setup_team("Humans", 0), d.pools).error(),
            "Team pool has a partial 1-byte final record.");
  PreparedMissionSources human_opponent = sources(1);
  // Control 0 marks a person's team, which cannot be the mission's opponent.
  human_opponent.team_pool[formats::kTeamControlOffset] = 0;
  EXPECT_EQ(build_mission_setup(human_opponent, d.shell(), setup_team("Humans", 0), d.pools).error(),
            kComputerTeamText);
  PreparedMissionSources bad_descriptor = sources(1);
  // Word 6 is the human tumbet count, limited to eight.
  bad_descriptor.descriptor[6] = 9;
  EXPECT_EQ(build_mission_setup(bad_descriptor, d.shell(), setup_team("Humans", 0), d.pools).error(),
            "Mission descriptor word6 needs one through eight tumbets.");
  PreparedMissionSources bad_weapons = sources(1);
  // The scheme is now one byte short. Its size is not checked before the copy of the shell is
  // made; applying it to the setup is what fails, and the wording is left open here.
  bad_weapons.weapon_scheme.pop_back();
  EXPECT_FALSE(build_mission_setup(bad_weapons, d.shell(), setup_team("Humans", 0), d.pools).has_value());
  // A page the start is never asked from, such as the settings.
  shell::ShellState elsewhere = d.shell();
  // The page is changed on a copy, which leaves the desktop on Play. The inputs are good, so the
  // refusal comes from the page.
  elsewhere.page = shell::ShellPage::Settings;
  EXPECT_EQ(build_mission_setup(sources(1), elsewhere, setup_team("Humans", 0), d.pools).error(),
            kWrongPageText);
}

TEST(MissionStart, ChecksComeInTheirOrder) {
  const PreparedMissionSources twelve = [] {
    PreparedMissionSources p = sources(12);
    p.game_data = std::shared_ptr<const assets::AssetStore>(std::shared_ptr<int>(), nullptr);
    return p;
  }();
  const auto folder = std::make_shared<int>(1);
  // The check compares stores by address and does not read them, so a pointer with an address of
  // its own is enough. It shares ownership of the integer, which keeps that address taken for as
  // long as the store is held.
  const std::shared_ptr<const assets::AssetStore> store(
      folder, reinterpret_cast<const assets::AssetStore*>(folder.get()));
  PreparedMissionSources prepared = twelve;
  prepared.game_data = store;
  // Nothing is running or pending, mission 12 is both prepared and selected, the stores are the
  // same and a human team is chosen. This passes, so a refusal below comes from the change made.
  MissionStartFacts facts{false, false, &prepared, number(12), store, 6};
  EXPECT_TRUE(check_mission_start(facts).has_value());
  struct Case {
    const char* name;
    void (*change)(MissionStartFacts&);
    std::string_view text;
  };
  const Case cases[] = {
      {"save running", [](MissionStartFacts& f) { f.job_running = true; }, kFinishSavingText},
      {"outcome pending", [](MissionStartFacts& f) { f.outcome_pending = true; }, kFinishSavingText},
      {"pending before unprepared",
       [](MissionStartFacts& f) {
         // Two conditions fail together here, which shows that saving is checked before the
         // missing preparation.
         f.outcome_pending = true;
         f.prepared = nullptr;
       },
       kFinishSavingText},
      {"unprepared", [](MissionStartFacts& f) { f.prepared = nullptr; }, kPrepareFirstText},
      {"other mission", [](MissionStartFacts& f) { f.selected = number(13); }, kChoiceChangedText},
      {"no folder", [](MissionStartFacts& f) { f.game_data.reset(); }, kFolderChangedText},
      {"no human team", [](MissionStartFacts& f) { f.human_team.reset(); }, kChooseHumanTeamText},
  };
  for (const Case& c : cases) {
    // The change goes to a copy, so the cases do not add up.
    MissionStartFacts changed = facts;
    c.change(changed);
    EXPECT_EQ(check_mission_start(changed).error(), c.text) << c.name;
  }
  // Another folder of equal contents is not the folder the mission was prepared from.
  const auto other = std::make_shared<int>(1);
  // Both integers are alive at the same time, so their addresses differ although their values are
  // equal, and the comparison by address refuses the new folder.
  MissionStartFacts moved = facts;
  moved.game_data = std::shared_ptr<const assets::AssetStore>(
      other, reinterpret_cast<const assets::AssetStore*>(other.get()));
  EXPECT_EQ(check_mission_start(moved).error(), kFolderChangedText);
}

}  // namespace
}  // namespace zk::mission_setup
