// The local match start on the fixture game folder: the synchronous start of a new desktop, the
// seeds it plans and stores, the refusals that leave everything as it was, and the team check.
#include "zk/hotseat/match_start.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/hotseat/setup_services.h"

namespace zk::hotseat {
namespace {

using test::HotseatDesktop;

// Without background_preparation set, begin_hotseat_match plans the seed, prepares and installs
// before it returns. The results can therefore be checked straight after the call, with no poll
// and no worker.
TEST(MatchStart, ANewDesktopPreparesOnTheUiThreadAndInstallsTheMatch) {
  HotseatDesktop d;
  d.store_seed(0);
  const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
  // The text after << is evaluated only when the assertion fails, so error() is not called on a
  // successful start. ASSERT leaves the test here, which protects the later reads of the installed
  // session.
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  EXPECT_NE(d.desktop->match_runtime(), nullptr);
  EXPECT_EQ(d.services.installs, 1);
  EXPECT_EQ(d.services.library_loads, 1);
  EXPECT_EQ(d.services.workers_started, 0);
  // A preparation shows in two places, the hotseat's slot and the desktop's modal. Both must be
  // empty after a synchronous start, or the next start would be taken for a second one.
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  EXPECT_FALSE(d.desktop->match_preparation().has_value());
  // Stored seed 0: the match uses one step of it and the record holds two.
  ASSERT_TRUE(d.services.installed_session.has_value());
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223u);
  EXPECT_EQ(d.stored_seed(), 1413532480u);
  // The text shown as the last seed is the one the match ran with, not the advanced value kept for
  // the next start.
  EXPECT_EQ(d.desktop->match_fields().last_seed_text, "1013904223");
}

// Blanks around the number are accepted, so " 42 " gives seed 42. A typed seed takes the place of
// the plan. As this test stores no seed beforehand, the absent record file shows that the start
// wrote none.
TEST(MatchStart, ATypedSeedIsUsedAndNothingIsStored) {
  HotseatDesktop d;
  shell::testing::arrange_shell(*d.desktop).seed_text = " 42 ";
  const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.services.installed_session->resolved_seed, 42u);
  EXPECT_FALSE(std::filesystem::exists(d.record_path()));
}

TEST(MatchStart, ARefusedSeedTextIsTheSeedTransitionsSentence) {
  // The texts are a negative number, 2^32 (one more than 4294967295, the largest 32-bit seed) and
  // digits followed by a letter. Each gets a new desktop, so one refusal cannot influence the
  // next.
  for (const std::string text : {"-1", "4294967296", "4a"}) {
    HotseatDesktop d;
    shell::testing::arrange_shell(*d.desktop).seed_text = text;
    const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
    ASSERT_FALSE(started.has_value()) << text;
    EXPECT_EQ(started.error(), shell::kSeedRefusal) << text;
    EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
    EXPECT_EQ(d.services.installs, 0);
  }
}

// Two conditions are refused with the same sentence: another page than Setup, and a data job in
// the slot while Setup is shown.
TEST(MatchStart, OnlyTheIdleSetupPageStarts) {
  HotseatDesktop d;
  ASSERT_TRUE(d.desktop->back_one_page());
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kStartOffSetupText);
  ASSERT_TRUE(d.desktop->open_local_setup_page());

  // A receiver on a new channel cell is enough to make the slot count as running. No job is behind
  // it, so the state lasts until the test empties the slot by hand.
  d.desktop->data_job_slot().state =
      data_source::SlotRunning{platform::MessageReceiver<data_source::DataJobMessage>(
          std::make_shared<platform::channel_detail::ChannelCell<data_source::DataJobMessage>>())};
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kStartOffSetupText);
  d.desktop->data_job_slot().state = data_source::SlotEmpty{};
  // Neither refusal got as far as installing a match or writing a seed record.
  EXPECT_EQ(d.services.installs, 0);
  EXPECT_FALSE(std::filesystem::exists(d.record_path()));
}

// Had the plan been saved before the preparation was known to succeed, the record would read
// 1413532480 here instead of 0, and a failed start would use up a seed.
TEST(MatchStart, ARefusalLeavesTheStoredSeedAndThePage) {
  HotseatDesktop d;
  d.store_seed(0);
  // Without game data the preparation refuses after the plan was made; the plan is not stored.
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store.reset();
  const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(d.stored_seed(), 0u);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
}

// The refusal comes at the last step, when the match is already prepared. Page, runtime and
// session are checked separately because the start has to leave all three as they are without a
// match.
TEST(MatchStart, ARefusedInstallationPutsTheShellBackOnSetup) {
  HotseatDesktop d;
  d.services.refuse_install = "The match could not be installed.";
  const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "The match could not be installed.");
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(d.desktop->match_runtime(), nullptr);
  // A session left in the app state would describe a match that has no runtime behind it.
  EXPECT_FALSE(d.desktop->shell().app->state().session.has_value());
}

TEST(MatchStart, TheTumbetLimitCapsLargerSetups) {
  // At most 18 tumbets in all: six teams of three, three of six and two of eight start; one more
  // tumbet per team is refused before anything is stored.
  struct Case {
    std::size_t teams;
    std::uint8_t cap;
  };
  // The accepted products are 6 * 3 = 18, 3 * 6 = 18 and 2 * 8 = 16. With one more per team the
  // first two become 24 and 21, both above 18.
  for (const Case c : {Case{6, 3}, Case{3, 6}, Case{2, 8}}) {
    {
      HotseatDesktop d(c.teams, c.cap);
      const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
      EXPECT_TRUE(started.has_value()) << c.teams << ": " << started.error();
    }
    // Two teams are left out here: nine each would make 18, which is still within the total, so
    // that setup could not show a refusal by the total.
    if (c.cap < 8) {
      HotseatDesktop d(c.teams, static_cast<std::uint8_t>(c.cap + 1));
      EXPECT_FALSE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value()) << c.teams;
      EXPECT_FALSE(std::filesystem::exists(d.record_path())) << c.teams;
    }
  }
}

// A snapshot of `teams` teams 1, 2, ... with `weapons` weapon rows 1, 2, ...
runtime::TurnHud snapshot(std::size_t teams, std::size_t weapons = 3) {
  // With two to six teams this snapshot passes the check as it stands, so a case that changes one
  // field is refused for that field alone. The active tumbet belongs to team 1, which is present
  // whenever there is a team.
  runtime::TurnHud hud;
  for (std::size_t t = 0; t < teams; ++t)
    hud.team_rows.push_back({"Team " + std::to_string(t + 1), t + 1, 100});
  // Codes start at 1 because code 0 is refused. They are distinct, and the largest count used
  // here, 50, fits the 8-bit code.
  for (std::size_t w = 0; w < weapons; ++w)
    hud.weapon_palette.push_back({"W", 1, true, static_cast<std::uint8_t>(w + 1)});
  hud.active_tumbet = runtime::HudActiveTumbet{"T", 1, 100};
  return hud;
}

std::vector<app::SetupTeamEntry> entries(std::size_t teams) {
  // The ids 1, 2, ... are the same as in snapshot(), so entries(n) selects exactly the teams of
  // snapshot(n).
  std::vector<app::SetupTeamEntry> made;
  for (std::size_t t = 0; t < teams; ++t) made.push_back({std::nullopt, app::TeamId{t + 1}});
  return made;
}

// Each case pairs a snapshot with a number of selected teams and the exact sentence expected.
// Comparing the sentence, not just the failure, shows which rule refused.
TEST(CheckMatchSnapshot, TheSelectedTeamsMatchTheMatch) {
  struct Case {
    const char* name;
    runtime::TurnHud hud;
    std::size_t selected;
    std::string_view error;  // empty: accepted
  };
  runtime::TurnHud spaces = snapshot(2);
  // A name made of blanks and tabs counts as missing, although the string is not empty.
  spaces.team_rows[1].name = "  \t ";
  runtime::TurnHud repeated = snapshot(2);
  // The rows now hold teams 1 and 1. Their number still equals the two selected teams, so a
  // comparison of counts alone would accept them.
  repeated.team_rows[1].team = 1;
  runtime::TurnHud foreign = snapshot(2);
  foreign.team_rows[1].team = 9;
  runtime::TurnHud stray_tumbet = snapshot(2);
  // This snapshot is used twice to show the order of the checks. With three teams selected, the
  // two rows already fail the count; with two selected the count agrees and the tumbet of team 3
  // is what gets refused.
  stray_tumbet.active_tumbet->team = 3;
  runtime::TurnHud no_tumbet = snapshot(2);
  no_tumbet.active_tumbet.reset();
  runtime::TurnHud same_weapon = snapshot(2);
  // The palette codes become 1, 2, 1.
  same_weapon.weapon_palette[2].code = 1;
  runtime::TurnHud weapon_zero = snapshot(2);
  weapon_zero.weapon_palette[0].code = 0;
  runtime::TurnHud selected_none = snapshot(2);
  // A weapon is marked as selected while its code is left unset, which the check treats as weapon
  // 0.
  selected_none.weapon_selected = true;
  runtime::TurnHud selected_one = selected_none;
  // Code 5 is accepted although the palette holds only 1 to 3, so a selected weapon need not be
  // among the palette rows.
  selected_one.weapon_code = 5;
  const std::vector<Case> cases{
      {"two teams", snapshot(2), 2, ""},
      {"six teams", snapshot(6), 6, ""},
      {"one team", snapshot(1), 1, kTeamCountText},
      {"seven teams", snapshot(7), 7, kTeamCountText},
      {"fewer in the match", snapshot(2), 3, kTeamCountText},
      {"name of spaces", spaces, 2, kTeamInformationText},
      {"team twice", repeated, 2, kTeamInformationText},
      {"team not selected", foreign, 2, kTeamInformationText},
      {"tumbet of another team", stray_tumbet, 3, kTeamCountText},
      {"tumbet of another team", stray_tumbet, 2, kActiveTumbetText},
      {"no active tumbet", no_tumbet, 2, ""},
      {"49 weapons", snapshot(2, 49), 2, ""},
      {"50 weapons", snapshot(2, 50), 2, kWeaponInformationText},
      {"weapon twice", same_weapon, 2, kWeaponInformationText},
      {"weapon id 0", weapon_zero, 2, kWeaponInformationText},
      {"selected weapon 0", selected_none, 2, kWeaponInformationText},
      {"selected weapon 5", selected_one, 2, ""},
  };
  for (const Case& c : cases) {
    const std::vector<app::SetupTeamEntry> selected = entries(c.selected);
    const auto checked = check_match_snapshot(c.hud, selected);
    if (c.error.empty()) {
      EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), c.error) << c.name;
    }
  }
}

TEST(SetupServices, SelectTheRecordsTheSlotsNameInSlotOrder) {
  const std::vector<std::uint8_t> bytes = test::team_pool_bytes(3);
  const auto pool = formats::retain_team_pool(base::Bytes(bytes));
  ASSERT_TRUE(pool.has_value());
  // The position is the slot and the value is the record's index in the pool, with -1 for an empty
  // slot. Slot 0 takes record 2 and slot 2 takes record 0, so the result follows the slots and not
  // the pool, and empty slots add no entry.
  const std::array<std::int32_t, 6> selection{2, -1, 0, -1, -1, -1};
  const auto teams = select_pool_records(*pool, selection);
  ASSERT_TRUE(teams.has_value());
  ASSERT_EQ(teams->size(), 2u);
  EXPECT_EQ((*teams)[0].slot, 0);
  EXPECT_EQ((*teams)[0].pool_index, 2u);
  EXPECT_EQ((*teams)[1].slot, 2);
  EXPECT_EQ((*teams)[1].pool_index, 0u);
  // A pool of three has the indices 0 to 2, so 3 is the first one past its end. It makes the whole
  // selection fail instead of being skipped like -1.
  const std::array<std::int32_t, 6> past_the_pool{3, -1, -1, -1, -1, -1};
  EXPECT_FALSE(select_pool_records(*pool, past_the_pool).has_value());
}

TEST(SetupServices, TheRulesAreTheShellsRulesOfTheCopiedSetup) {
  HotseatDesktop d;
  // The service must be built before the desktop is edited at the end of the test, since the setup
  // it answers from is the one it was given here.
  const ShellSetupServices services(d.desktop->shell(), d.services.inventory_carry_over());
  const auto rules = services.resolve_setup_rules();
  ASSERT_TRUE(rules.has_value()) << rules.error();
  // The result has two layers: the outer one tells whether resolving was refused, the inner one
  // whether there are rules at all. Both need checking before the rules are read.
  ASSERT_TRUE(rules->has_value());
  const auto direct = shell::resolve_setup_rules(d.desktop->shell(), false, d.pool_service,
                                                 *d.services.inventory_carry_over());
  ASSERT_TRUE(direct.has_value() && direct->has_value());
  EXPECT_EQ((*rules)->health, (*direct)->effects.health);
  EXPECT_EQ((*rules)->inventory, (*direct)->effects.inventory);
  // The copy does not follow later edits of the desktop's setup.
  shell::testing::arrange_shell(*d.desktop).options_file.reset();
  EXPECT_TRUE(services.resolve_setup_rules().value().has_value());
}

}  // namespace
}  // namespace zk::hotseat

namespace zk::hotseat {
namespace {

// A match prepared in place from the desktop's setup, as a mission's preparation hands it over.
preparation::PreparedLocalMatch prepared_from(test::HotseatDesktop& d) {
  // The last argument fixes the seed at 5, so the match does not depend on a stored or typed seed.
  auto prepared = preparation::prepare_local_match(preparation_inputs(
      *d.desktop, d.hotseat, d.services, d.desktop->shell(), std::nullopt, std::nullopt, std::uint32_t{5}));
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  return std::move(*prepared);
}

TEST(MatchStart, TheInPlacePreparationAssemblesTheRunningMatchWithItsReplaySource) {
  test::HotseatDesktop d;
  const preparation::MatchPreparationInputs inputs = preparation_inputs(
      *d.desktop, d.hotseat, d.services, d.desktop->shell(), std::nullopt, std::nullopt, std::uint32_t{5});
  auto prepared = prepare_hotseat_runtime(inputs, d.services);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_NE(prepared->runtime, nullptr);
  EXPECT_NE(prepared->replays, nullptr);
  EXPECT_EQ(prepared->start.seed, 5u);
  // Nothing was installed or stored: that is the start's work.
  EXPECT_EQ(d.services.installs, 0);
  EXPECT_EQ(d.desktop->match_runtime(), nullptr);

  // Only the store differs from the inputs that have just succeeded, so the refusal can come from
  // nothing else.
  preparation::MatchPreparationInputs without_folder = inputs;
  without_folder.store = nullptr;
  const auto refused = prepare_hotseat_runtime(without_folder, d.services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), preparation::kChooseFolderText);
}

TEST(MissionStart, TheMissionsShellStateBecomesTheDesktopsAndTheStatisticsAreCleared) {
  test::HotseatDesktop d;
  // The statistics are filled first, because clearing them would not be visible on a new desktop
  // where they may already be empty.
  d.hotseat.statistics.accounting.emplace();
  d.hotseat.statistics.notice = "Team statistics are retained until the series has a winner.";
  shell::ShellState mission = d.desktop->shell();
  // The note is changed in the copy alone. Finding it on the desktop afterwards shows that the
  // start took over the mission's state and did not keep the desktop's own.
  mission.setup_notes = "mission";
  const auto started = start_mission_runtime(*d.desktop, d.hotseat, d.services, mission, prepared_from(d));
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  EXPECT_EQ(d.desktop->shell().setup_notes, "mission");
  EXPECT_EQ(d.services.installed_session->id, *started);
  EXPECT_FALSE(d.hotseat.statistics.accounting.has_value());
  EXPECT_TRUE(d.hotseat.statistics.notice.empty());
}

TEST(MissionStart, AMatchOfOtherTeamsIsRefusedAndTheDesktopKept) {
  test::HotseatDesktop d;
  preparation::PreparedLocalMatch prepared = prepared_from(d);
  // The order matters: the match is prepared before the third team is selected, and the mission
  // state is copied after. The match then has fewer teams than the state names, and the start
  // refuses it before installing. Selecting first would make both agree.
  d.select_teams(3);
  const shell::ShellState mission = d.desktop->shell();
  const auto started = start_mission_runtime(*d.desktop, d.hotseat, d.services, mission, std::move(prepared));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), kTeamCountText);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(d.services.installs, 0);
}

}  // namespace
}  // namespace zk::hotseat

namespace zk::hotseat {
namespace {

TEST(MatchStart, AnIncompleteSetupEndsAsASentenceWithEverythingKept) {
  // Each entry breaks one requirement. An empty landscape path and a path to a file that does not
  // exist are separate cases, since the second names something that has to be looked up.
  const std::vector<std::pair<const char*, std::function<void(test::HotseatDesktop&)>>> breaks{
      {"no options file",
       [](test::HotseatDesktop& d) { shell::testing::arrange_shell(*d.desktop).options_file.reset(); }},
      {"no weapons file",
       [](test::HotseatDesktop& d) { shell::testing::arrange_shell(*d.desktop).weapons_file_present = 0; }},
      {"no team pool",
       [](test::HotseatDesktop& d) { shell::testing::arrange_shell(*d.desktop).team_pool.reset(); }},
      {"no landscape", [](test::HotseatDesktop& d) { d.hotseat.settings.landscape_path.clear(); }},
      {"missing landscape",
       [](test::HotseatDesktop& d) { d.hotseat.settings.landscape_path = "Data/Land/None.lnd"; }},
      {"no tumbet archive", [](test::HotseatDesktop& d) { d.hotseat.settings.tumbet_archive_path.clear(); }},
      {"no tumbets", [](test::HotseatDesktop& d) { d.hotseat.settings.tumbet_counts = {}; }},
      {"fuse 0", [](test::HotseatDesktop& d) { d.hotseat.settings.initial_grenade_fuse = 0; }},
      {"starting team 3 of 2", [](test::HotseatDesktop& d) { d.hotseat.settings.starting_team = 3; }},
  };
  for (const auto& [name, broken] : breaks) {
    test::HotseatDesktop d;
    d.store_seed(0);
    broken(d);
    // The copy is taken after the break, so the comparison below shows what the start changed and
    // not what the case itself did.
    const shell::ShellState before = d.desktop->shell();
    const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
    ASSERT_FALSE(started.has_value()) << name;
    // The wording differs from case to case, so the test asks only that there is a sentence to
    // show.
    EXPECT_FALSE(started.error().empty()) << name;
    EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup) << name;
    EXPECT_EQ(d.desktop->match_runtime(), nullptr) << name;
    EXPECT_EQ(d.desktop->shell().app->setup_draft(), before.app->setup_draft()) << name;
    EXPECT_EQ(d.stored_seed(), 0u) << name;
  }
}

}  // namespace
}  // namespace zk::hotseat
