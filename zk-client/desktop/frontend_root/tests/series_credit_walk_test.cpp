// A series between a team of the game folder's team file and a team of the user's saved library,
// end to end, headless through the UI test kit over the program's desktop with the root frame
// installed as the program installs it (a fake 60 Hz clock drives the matches): from the title the
// hub's Play card opens the Play screen, "Red Rockets" (the folder's) and "Blue Moons" (the
// library's) are added and a first-to-one series is played by the team in turn giving up. The
// credit, the classic team table and the modern Statistics are read afterwards, and a new desktop
// over the same folders shows what the user meets after a restart.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "running_match_fixture.h"
#include "zk/base/bytes.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/team_statistics.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr int kCreditRoundFrameLimit = 20'000;

// The folder's team file: two human teams, as the earlier game writes them (credit flag 0).
std::vector<std::uint8_t> folder_teams() {
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = "Red Rockets";
  teams[1].name = "Green Giants";
  for (auto& team : teams)
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = team.name.substr(0, 3) + std::to_string(m + 1);
  return testkit::write_team_pool(teams);
}

// The user's saved library: "Blue Moons" and, with two, "Gold Stars", teams the program made
// (credit flag 1).
std::vector<std::uint8_t> credited_library(std::size_t count = 1) {
  team_library::TeamLibrary library;
  for (std::size_t t = 0; t < count; ++t) {
    testkit::TeamRecordContent content{.name = t == 0 ? "Blue Moons" : "Gold Stars",
                                       .speech_bank = "Default"};
    for (std::size_t m = 0; m < content.tumbets.size(); ++m)
      content.tumbets[m] = content.name.substr(0, 3) + std::to_string(m + 1);
    const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
    team_library::LibraryTeam team{.id = t + 1};
    std::ranges::copy(bytes, team.record.begin());
    base::put_u32_le(base::MutableBytes(team.record), team_library::kTeamActivityOffset, 1);
    library.teams.push_back(team);
  }
  library.next_team_id = count + 1;
  return team_library::encode_team_library(library);
}

struct Statistics {
  std::int32_t played, won, lost, kills, killed, difference, points;
  friend bool operator==(const Statistics&, const Statistics&) = default;
};
Statistics statistics_of(base::Bytes record) {
  const auto at = [&](std::size_t offset) { return base::read_i32_le(record, offset); };
  return {at(team_library::kTeamPlayedOffset), at(team_library::kTeamWonOffset),
          at(team_library::kTeamLostOffset),   at(team_library::kTeamKillsOffset),
          at(team_library::kTeamKilledOffset), at(team_library::kTeamDifferenceOffset),
          at(team_library::kTeamPointsOffset)};
}

class SeriesCreditWalk : public ::testing::Test {
 protected:
  SeriesCreditWalk() {
    // The game folder a user plays from: the match's archives and landscape, one option and one
    // weapon scheme and the team file.
    const testkit::MatchDataFixture& data = view_assembly::test::shown_theme_data();
    game_.add_match_data(data);
    game_.add_file("Data/land.dat", data.landscape);
    game_.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
    game_.add_file("Options/Tumbets.opt", testkit::write_default_option_scheme());
    game_.add_file("Teams/ZKTEAM.st1", folder_teams());
    user_.add_file(team_library::kTeamLibraryFileName, credited_library());
    start();
  }
  ~SeriesCreditWalk() override { harness_.set_app(nullptr); }

  // The program (re)started over the same folders.
  void start() {
    harness_.set_app(nullptr);
    desktop_.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    flow_ = desktop_match::desktop_local_match_flow(user_.root(), &clock_);
    flow_->state().settings.victories_required = 1;
    install_frontend_root(
        *desktop_,
        RootFrameParts{.match_host = desktop_match::hosted_match(user_.root(), flow_), .local_match = flow_});
    harness_.set_app(desktop_.get());
    until_jobs_done();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_.frame();
    }
  }
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto busy = [this] {
      return !desktop_->data().slot.empty() || team_editor_storage::storage_pending(desktop_->team_editor());
    };
    frames(2);
    for (;;) {
      while (busy() && std::chrono::steady_clock::now() < deadline) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      frames(3);
      if (!busy() || std::chrono::steady_clock::now() >= deadline) return;
    }
  }
  void key(Key k) {
    harness_.key(k);
    frames(2);
  }
  void click(const ui::AccessNode* target, std::string_view what) {
    ASSERT_NE(target, nullptr) << what;
    ASSERT_TRUE(target->bounds.has_value()) << what;
    const auto& b = *target->bounds;
    harness_.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    frames(3);
  }
  [[nodiscard]] const ui::AccessNode* starting(Role role, std::string_view prefix) const {
    for (const auto& [id, node] : harness_.tree().nodes)
      if (node.role == role && node.label && node.label->starts_with(prefix)) return &node;
    return nullptr;
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }

  void open_play() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", "Play")), "the hub's Play card");
    until_jobs_done();
    ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
    ASSERT_EQ(top(), MenuScreen::Play);
  }
  // The names the add card's picker offers.
  [[nodiscard]] std::vector<std::string> offered() {
    std::vector<std::string> names;
    if (!harness_.click_node(Role::Button, "Add team")) return names;
    frames(2);
    for (const auto& [id, node] : harness_.tree().nodes)
      if (node.role == Role::Button && node.label) names.push_back(*node.label);
    key(Key::Escape);
    return names;
  }
  void add(std::string_view name) {
    ASSERT_TRUE(harness_.click_node(Role::Button, "Add team"));
    frames(2);
    // The picker's rows by the keys, down to the one that names the team.
    const auto focused_label = [this]() -> std::string {
      const std::optional<ui::WidgetId> focus = desktop_->menu().ui.focus.focused;
      const ui::AccessNode* found = focus ? harness_.node(*focus) : nullptr;
      return found != nullptr && found->label ? *found->label : std::string();
    };
    for (int i = 0; i < 12 && !focused_label().starts_with(name); ++i) key(Key::ArrowDown);
    ASSERT_TRUE(focused_label().starts_with(name)) << focused_label();
    key(Key::Enter);
    until_jobs_done();
  }
  // The match preparation runs on its worker; frames until the match is installed.
  void until_match() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (desktop_->page() != ShellPage::Match && flow_->state().preparation.has_value() &&
           std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(2);
  }
  void play_round() {
    ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
    for (int i = 0; i < kCreditRoundFrameLimit && desktop_->page() == ShellPage::Match; ++i) {
      if (i % 30 == 29 && desktop_->match_runtime() != nullptr)
        (void)desktop_->match_runtime()->submit_gameplay_action(
            runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0, 0, {}});
      frames(1);
    }
    ASSERT_EQ(desktop_->page(), ShellPage::Results) << desktop_->page_fields().status_line;
    frames(3);
  }
  // The schemes the user would pick on the rules column, straight into the setup.
  void use_schemes() {
    const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
    ASSERT_TRUE(desktop_->choose_setup_options(base::Bytes(options)));
    const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
    ASSERT_TRUE(desktop_->choose_setup_weapons(base::Bytes(weapons)));
  }
  // The value of a statistics cell of the original-style setup's team table, "<none>" without it.
  [[nodiscard]] std::string classic_cell(std::string_view team, std::string_view column) const {
    const std::string label = fmt::format("Saved team {}: {}", team, column);
    for (const auto& [id, node] : harness_.tree().nodes)
      if (node.label == label) return node.value.value_or("");
    return "<none>";
  }
  // The names of the battle's teams, in listed order.
  [[nodiscard]] std::vector<std::string> battle_names() const {
    std::vector<std::string> names;
    const shell::ShellState& shell = desktop_->shell();
    if (!shell.team_pool) return names;
    for (const std::int32_t slot : shell.pool_slots) {
      if (slot < 0) continue;
      team_library::TeamRecord record{};
      const base::Bytes bytes = shell.team_pool->bytes().subspan(
          static_cast<std::size_t>(slot) * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
      std::ranges::copy(bytes, record.begin());
      names.push_back(team_library::decode_team_fields(record).name);
    }
    return names;
  }
  [[nodiscard]] std::vector<std::uint8_t> library_bytes() const {
    std::ifstream in(user_.root() + "/" + std::string(team_library::kTeamLibraryFileName), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  hotseat::test::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
};

// With a team of the folder's file in the battle the series credits no team, so the ready check
// says so before the start; a restart keeps the library team in the setup and the folder's teams
// offered beside it.
TEST_F(SeriesCreditWalk, AFolderTeamInTheBattleIsNamedBeforeTheStartAndStaysOffered) {
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  open_play();
  if (HasFatalFailure()) return;
  add("Red Rockets");
  add("Blue Moons");
  if (HasFatalFailure()) return;
  ASSERT_EQ(desktop_->shell().pool_slots, (shell::PoolSlots{0, 2, -1, -1, -1, -1}));
  use_schemes();
  if (HasFatalFailure()) return;
  key(Key::F1);
  ASSERT_NE(harness_.find_node(Role::Button, "Start battle"), nullptr) << "the ready check";
  const ui::AccessNode* notice = harness_.node(ui::widget_id_from_key(menu_play::kReadyCreditKey));
  ASSERT_NE(notice, nullptr) << "the ready check names the uncredited team";
  EXPECT_EQ(ui_testkit::node_name(*notice),
            "Team statistics: Red Rockets is not a saved team of your library, so this series credits no "
            "team. Add and save it before starting to retain statistics.");
  key(Key::Enter);
  until_match();
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  EXPECT_EQ(flow_->state().statistics.notice,
            "Team statistics: A selected team has no saved native library identity. Add and save it before "
            "starting to retain statistics.")
      << "the start says the same";
  const std::vector<std::uint8_t> before = library_bytes();
  play_round();
  if (HasFatalFailure()) return;
  EXPECT_EQ(library_bytes(), before) << "nothing was credited, as the ready check said";

  // After a restart the setup has its library team again and the folder's teams are offered.
  start();
  open_play();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(desktop_->shell().team_pool.has_value());
  EXPECT_EQ(battle_names(), (std::vector<std::string>{"Blue Moons"}));
  const std::vector<std::string> names = offered();
  for (const std::string_view team : {"Red Rockets", "Green Giants", "Blue Moons"})
    EXPECT_TRUE(std::ranges::any_of(names, [&](const std::string& n) { return n.starts_with(team); }))
        << team << " is offered";
}

// Two library teams: no notice before the start, and after the series the file holds the winner's
// win and the loser's loss.
TEST_F(SeriesCreditWalk, TwoLibraryTeamsAreCreditedWithoutANotice) {
  user_.add_file(team_library::kTeamLibraryFileName, credited_library(2));
  start();
  open_play();
  if (HasFatalFailure()) return;
  add("Blue Moons");
  add("Gold Stars");
  if (HasFatalFailure()) return;
  use_schemes();
  if (HasFatalFailure()) return;
  key(Key::F1);
  ASSERT_NE(harness_.find_node(Role::Button, "Start battle"), nullptr) << "the ready check";
  EXPECT_EQ(harness_.node(ui::widget_id_from_key(menu_play::kReadyCreditKey)), nullptr);
  key(Key::Enter);
  until_match();
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  ASSERT_TRUE(flow_->state().statistics.series_credit.has_value()) << flow_->state().statistics.notice;
  play_round();
  if (HasFatalFailure()) return;
  EXPECT_EQ(flow_->state().statistics.notice, "Team competition statistics saved.");
  const auto saved = team_library::decode_team_library(base::Bytes(library_bytes()));
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_EQ(saved->teams.size(), 2U);
  const Statistics a = statistics_of(base::Bytes(saved->teams[0].record));
  const Statistics b = statistics_of(base::Bytes(saved->teams[1].record));
  EXPECT_EQ(a.played, 1);
  EXPECT_EQ(b.played, 1);
  EXPECT_EQ(a.won + b.won, 1);
  EXPECT_EQ(a.lost + b.lost, 1) << "the loser is credited with its loss";
  EXPECT_EQ(desktop_->team_editor().library_state.current, *saved) << "the working library is the file's";

  // Back on the setup, the original-style team table shows the file's numbers for both teams.
  click(harness_.node(ui::widget_id_from_key(menu_results::kBackKey)), "Back to setup");
  until_jobs_done();
  ASSERT_EQ(desktop_->page(), ShellPage::Setup);
  desktop_->set_modern_menu(false);
  frames(3);
  for (std::size_t t = 0; t < 2; ++t) {
    const Statistics want = statistics_of(base::Bytes(saved->teams[t].record));
    const std::string name = t == 0 ? "Blue Moons" : "Gold Stars";
    SCOPED_TRACE(name);
    EXPECT_EQ(classic_cell(name, "Played"), std::to_string(want.played));
    EXPECT_EQ(classic_cell(name, "Won"), std::to_string(want.won));
    EXPECT_EQ(classic_cell(name, "Lost"), std::to_string(want.lost));
    EXPECT_EQ(classic_cell(name, "Points"), std::to_string(want.points));
  }
}

}  // namespace
}  // namespace zk::frontend_root
