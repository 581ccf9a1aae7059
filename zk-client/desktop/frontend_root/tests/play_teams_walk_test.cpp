// The Play page and the Teams screen end to end, headless through the UI test kit over the program's
// desktop with the root frame installed as the program installs it, on the fixture game folder with
// a user folder of the test's own, from the title: "+ New team" on the Play page opens the Teams
// screen on a new team, which is named and saved (by the real worker) and joins the battle when the
// user comes back; a battle team's card opens that team, renamed and saved it shows its new name on
// the Play page; deleted, it leaves the battle. A team of the game data's pool, which the library does
// not hold, is taken into the library when its card is opened and stays in its place in the battle.
// A remove badge only removes. By keys only from the title, the Teams column's "Team editor" button
// opens the Setup team editor, where a new team is named, made a hard computer team with the game
// data's "Default" speech bank, saved, and given to the battle with a library team through the
// match slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor/match_selections.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor/team_page_texts.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_form/team_editor_page.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

// A saved team library of `count` human teams "Saved 1", "Saved 2", ... with ids 1 to `count`.
std::vector<std::uint8_t> saved_teams_library(std::size_t count) {
  team_library::TeamLibrary library;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::vector<std::uint8_t> bytes =
        testkit::write_team_record({.name = "Saved " + std::to_string(i), .speech_bank = "Default"});
    team_library::LibraryTeam entry{.id = i};
    std::ranges::copy(bytes, entry.record.begin());
    library.teams.push_back(entry);
  }
  library.next_team_id = count + 1;
  return team_library::encode_team_library(library);
}

struct PlayTeamsWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // `pool_teams` teams "Team 1", "Team 2", ... in the game data's team file.
  // `artwork`: the game folder holds the fixture front-end executable, whose menu artwork the front
  // end imports by itself.
  explicit PlayTeamsWalk(std::size_t pool_teams = 0, std::size_t library_teams = 0, bool user_folder = true,
                         bool speech = false, bool artwork = false) {
    game.add_required_files();
    if (artwork) game.add_file("frontend.exe", testkit::write_full_frontend_exe());
    // The game data's "Default" speech bank: its folder holds one readable sound.
    if (speech) game.add_file("Data/Wav/Speech/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 400));
    if (library_teams > 0)
      user.add_file(team_library::kTeamLibraryFileName, saved_teams_library(library_teams));
    if (pool_teams > 0) game.add_file("Teams/ZKTEAM.st1", testkit::write_numbered_team_pool(pool_teams));
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    if (user_folder) discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    until_jobs_done();
  }
  PlayTeamsWalk(const PlayTeamsWalk&) = delete;
  PlayTeamsWalk& operator=(const PlayTeamsWalk&) = delete;
  ~PlayTeamsWalk() { harness.set_app(nullptr); }

  // Frames until the data job slot is empty and the team editor has no operation of its own; a real
  // worker, so the wait is bounded in time. A job that the trailing frames start (a page's own load
  // after the one waited for) is waited for too.
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto busy = [this] {
      return !desktop->data().slot.empty() || team_editor_storage::storage_pending(desktop->team_editor());
    };
    harness.frames(2);
    for (;;) {
      while (busy() && std::chrono::steady_clock::now() < deadline) {
        harness.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      harness.frames(3);
      if (!busy() || std::chrono::steady_clock::now() >= deadline) return;
    }
  }
  void key(Key k) {
    harness.key(k);
    harness.frames(2);
  }
  void click(ui::WidgetId id) {
    const ui::AccessNode* node = harness.node(id);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frames(2);
  }
  // The first node whose name starts with `prefix`.
  [[nodiscard]] std::optional<ui::WidgetId> node_starting(Role role, std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == role && node.label && node.label->starts_with(prefix)) return id;
    return std::nullopt;
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  // The names of the battle's teams, in listed order, from the setup's pool.
  [[nodiscard]] std::vector<std::string> battle_names() const {
    std::vector<std::string> names;
    const shell::ShellState& shell = desktop->shell();
    if (!shell.team_pool) return names;
    for (const std::int32_t slot : shell.pool_slots) {
      if (slot < 0) continue;
      auto record = formats::team_pool_record(shell.team_pool->bytes(), static_cast<std::size_t>(slot));
      if (!record) continue;
      names.push_back(team_library::decode_team_fields(formats::team_record_bytes(*record)).name);
    }
    return names;
  }
  // Names the Teams screen's selected team and saves the library.
  void name_and_save(std::string_view name) {
    const auto field = harness.find_node_id(Role::TextInput, "Team name");
    ASSERT_TRUE(field.has_value());
    harness.push(ui::InputEvent::set_value_text(*field, std::string(name)));
    harness.frames(2);
    ASSERT_TRUE(harness.click_node(Role::Button, "Save"));
    until_jobs_done();
  }
  // The battle's first `count` teams of the pool, added through the picker by keys.
  void add_pool_teams(int count) {
    for (int added = 0; added < count; ++added) {
      ASSERT_TRUE(harness.click_node(Role::Button, "Add team"));
      harness.frames(2);
      key(Key::Enter);
    }
  }
  [[nodiscard]] const menu::MenuNotice& notice() const { return desktop->menu().ui.notice; }
  // The add card, then the picker's last row "+ New team" by the keys, past the library's teams
  // the picker offers (at most 100); the Teams screen reads the library.
  void add_new_team() {
    ASSERT_TRUE(harness.click_node(Role::Button, "Add team"));
    harness.frames(2);
    const std::optional<ui::WidgetId> row = harness.find_node_id(Role::Button, "New team");
    ASSERT_TRUE(row.has_value()) << "the picker is open";
    for (int i = 0; i < 110 && desktop->menu().ui.focus.focused != row; ++i) key(Key::ArrowDown);
    ASSERT_EQ(desktop->menu().ui.focus.focused, row);
    key(Key::Enter);
    until_jobs_done();
    ASSERT_EQ(top(), MenuScreen::Teams);
  }
  // From the title to the Play page by keys only: the hub's Play card is reached with the arrows.
  void open_play_by_keys() {
    ASSERT_EQ(top(), MenuScreen::Title);
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    const ui::WidgetId play = ui::widget_id_from_key_pair("menu-hub-card", "Play");
    for (int i = 0; i < 8 && desktop->menu().ui.focus.focused != play; ++i) key(Key::ArrowLeft);
    ASSERT_EQ(desktop->menu().ui.focus.focused, play);
    key(Key::Enter);
    until_jobs_done();
    ASSERT_EQ(desktop->page(), shell::ShellPage::Setup);
    ASSERT_EQ(top(), MenuScreen::Play);
  }
  // The shell page's controls by the keys: the focused node, Tab to a named one, typing over a field.
  [[nodiscard]] const ui::AccessNode* focused_node() const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (id == harness.tree().focus) return &node;
    return nullptr;
  }
  [[nodiscard]] std::string focus_name() const {
    const ui::AccessNode* node = focused_node();
    return node == nullptr ? std::string("none")
                           : std::string(ui::role_name(node->role)) + ":" + node->label.value_or("");
  }
  [[nodiscard]] bool focused_on(Role role, std::string_view name) const {
    const ui::AccessNode* node = focused_node();
    return node != nullptr && node->role == role && node->label == std::string(name);
  }
  bool tab_to(Role role, std::string_view name) {
    for (int i = 0; i < 80 && !focused_on(role, name); ++i) key(Key::Tab);
    return focused_on(role, name);
  }
  bool tab_to_label(std::string_view name) {
    for (int i = 0; i < 80; ++i) {
      const ui::AccessNode* node = focused_node();
      if (node != nullptr && node->label == std::string(name)) return true;
      key(Key::Tab);
    }
    return false;
  }
  void replace_focused_text(const std::string& text) {
    harness.key(Key::A, ui::Modifiers{.ctrl = true});
    harness.frames(2);
    harness.push(ui::InputEvent::text_event(text));
    harness.frames(2);
  }
  // An open drop-down's row whose name starts with `prefix`, reached with ArrowDown and chosen.
  bool choose_row(std::string_view prefix) {
    for (int i = 0; i < 12; ++i) {
      const ui::AccessNode* node = focused_node();
      if (node != nullptr && node->role == Role::ListBoxOption && node->label &&
          node->label->starts_with(prefix)) {
        key(Key::Enter);
        return true;
      }
      key(Key::ArrowDown);
    }
    return false;
  }
  // The top edge of a node's bounds; NaN when the node is not in the tree.
  [[nodiscard]] double top_of(Role role, std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(role, name);
    if (node == nullptr || !node->bounds) return std::nan("");
    return (*node->bounds)[1];
  }
  // A named node clicked with the pointer at its centre.
  void click_named(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    click(*id);
  }
  // From the Play page to the Setup team editor by the mouse.
  void open_team_editor_by_mouse() {
    click(ui::widget_id_from_key(menu_play::kTeamEditorKey));
    until_jobs_done();
    ASSERT_EQ(desktop->page(), shell::ShellPage::SetupEditor) << desktop->data_status();
  }
  // Frames until the imported menu artwork is installed, with the original team page's backdrop;
  // the import runs on the data worker, so the wait is bounded in time.
  void until_artwork_installed() {
    const data_source::InstalledArtwork& artwork = desktop->data().artwork();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(artwork.menu_textures.contains(dialog_geometry::kBackdropBitmapId) && !artwork.upload) &&
           std::chrono::steady_clock::now() < deadline) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    until_jobs_done();
    ASSERT_TRUE(artwork.menu_textures.contains(dialog_geometry::kBackdropBitmapId))
        << desktop->data().menu_art_status();
  }
  // The team editor's page as drawn: the modern team editor, never the frame's missing-page sentence.
  void expect_modern_team_editor(std::string_view where) const {
    EXPECT_EQ(harness.find_node(Role::Label, kPageNotAvailable), nullptr) << where;
    EXPECT_NE(harness.find_node(Role::Label, team_form::kTeamEditorHeading), nullptr) << where;
    EXPECT_NE(harness.find_node(Role::ComboBox, team_form::kTeamToEditLabel), nullptr) << where;
  }
  // From the title to the Play page: the title and the controls choice give way to the keys, then
  // the hub's Play card opens the local setup, which the Play screen stands for.
  void open_play() {
    ASSERT_EQ(top(), MenuScreen::Title);
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    click(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
    until_jobs_done();
    ASSERT_EQ(desktop->page(), shell::ShellPage::Setup);
    ASSERT_EQ(top(), MenuScreen::Play);
  }
};

TEST(PlayTeamsWalk, NewRenamedAndDeletedTeamsReachTheBattle) {
  PlayTeamsWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.open_play();
  // The fixture folder has no team file: the battle's teams come from the user's team library.
  ASSERT_TRUE(w.battle_names().empty());

  // The add card's picker ends with "+ New team" (its only row here), which opens the Teams screen
  // over the Play page on a new team; the shell stays on its Setup page.
  w.add_new_team();
  ASSERT_NE(w.harness.find_node(Role::Button, "New team: Human · Default"), nullptr);
  ASSERT_EQ(w.desktop->menu().stack, (std::vector{MenuScreen::Home, MenuScreen::Play, MenuScreen::Teams}));
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  w.name_and_save("Wasps");
  EXPECT_EQ(w.battle_names(), std::vector<std::string>{"Wasps"});

  // Back on the Play page the new team is in the battle.
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  const std::optional<ui::WidgetId> wasps = w.node_starting(Role::Button, "Wasps, ");
  ASSERT_TRUE(wasps.has_value());

  // Its card opens the Teams screen on it; renamed and saved, the Play page shows the new name.
  w.click(*wasps);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  const auto field = w.harness.find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(w.harness.node(*field)->value.value_or(""), "Wasps");
  w.name_and_save("Hornets");
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_FALSE(w.node_starting(Role::Button, "Wasps, ").has_value());
  EXPECT_TRUE(w.node_starting(Role::Button, "Hornets, ").has_value());
  EXPECT_EQ(w.battle_names(), std::vector<std::string>{"Hornets"});
  // The library on disk holds the renamed team.
  auto saved = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(saved.has_value());
  ASSERT_FALSE(saved->current.teams.empty());
  EXPECT_EQ(team_library::decode_team_fields(saved->current.teams.back().record).name, "Hornets");

  // A second new team joins after the first.
  w.add_new_team();
  ASSERT_NE(w.harness.find_node(Role::Button, "New team: Human · Default"), nullptr);
  w.name_and_save("Moths");
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Hornets", "Moths"}));

  // Deleted on the Teams screen, a team leaves the battle.
  const std::optional<ui::WidgetId> hornets = w.node_starting(Role::Button, "Hornets, ");
  ASSERT_TRUE(hornets.has_value());
  w.click(*hornets);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Delete team"));
  w.harness.frames(2);
  // The confirmation opens on Cancel; its own "Delete team" is to the right.
  const ui::WidgetId go = ui::widget_id_from_key(menu_teams::kTeamsDeleteGoKey);
  for (int i = 0; i < 3 && w.desktop->menu().ui.focus.focused != go; ++i) w.key(Key::ArrowRight);
  ASSERT_EQ(w.desktop->menu().ui.focus.focused, go);
  w.key(Key::Enter);
  w.until_jobs_done();
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.battle_names(), std::vector<std::string>{"Moths"});
  EXPECT_FALSE(w.node_starting(Role::Button, "Hornets, ").has_value());

  // A click on a remove badge removes the team and opens nothing.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Remove Moths"));
  w.harness.frames(2);
  EXPECT_EQ(w.top(), MenuScreen::Play);
  EXPECT_TRUE(w.battle_names().empty());
}

// The battle's second team comes from the game data's pool: its card opens the Teams screen on a
// copy of it in the library; renamed and saved, the battle keeps its place and its tumbets, the
// other pool team stays as it was.
TEST(PlayTeamsWalk, APoolTeamOpenedFromItsCardIsTakenIntoTheLibrary) {
  PlayTeamsWalk w(2);
  w.open_play();
  ASSERT_TRUE(w.desktop->shell().team_pool.has_value()) << w.desktop->data_status();
  w.add_pool_teams(2);
  ASSERT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
  const shell::PoolSlots slots_before = w.desktop->shell().pool_slots;
  const std::optional<ui::WidgetId> second = w.node_starting(Role::Button, "Team 2, ");
  ASSERT_TRUE(second.has_value());
  const std::string card_before = w.harness.node(*second)->label->substr(std::string("Team 2").size());
  w.click(*second);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  const auto field = w.harness.find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(w.harness.node(*field)->value.value_or(""), "Team 2");
  w.name_and_save("Beetles");
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Beetles"}));
  EXPECT_NE(w.desktop->shell().pool_slots, slots_before) << "the pool is now the library's and the rest";
  const std::optional<ui::WidgetId> renamed = w.node_starting(Role::Button, "Beetles, ");
  ASSERT_TRUE(renamed.has_value());
  // The same kind and tumbet count as before.
  EXPECT_EQ(w.harness.node(*renamed)->label->substr(std::string("Beetles").size()), card_before);
  auto saved = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(saved.has_value());
  ASSERT_FALSE(saved->current.teams.empty());
  EXPECT_EQ(team_library::decode_team_fields(saved->current.teams.back().record).name, "Beetles");
}

// Cancel in the form of a battle team opened from its card drops only the form's edits: the team
// stays on the Teams screen's roster, in its place in the battle, and Back then asks nothing.
TEST(PlayTeamsWalk, CancellingAPoolTeamOpenedFromItsCardKeepsTheTeam) {
  PlayTeamsWalk w(2);
  w.open_play();
  w.add_pool_teams(2);
  ASSERT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
  const shell::PoolSlots slots = w.desktop->shell().pool_slots;
  const std::optional<ui::WidgetId> first = w.node_starting(Role::Button, "Team 1, ");
  ASSERT_TRUE(first.has_value());
  w.click(*first);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  ASSERT_TRUE(w.node_starting(Role::Button, "Team 1: ").has_value()) << "the roster lists the team";
  const auto field = w.harness.find_node_id(Role::TextInput, "Team name");
  ASSERT_TRUE(field.has_value());
  w.harness.push(ui::InputEvent::set_value_text(*field, "Renamed"));
  w.harness.frames(2);
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Cancel"));
  w.harness.frames(2);
  EXPECT_TRUE(w.node_starting(Role::Button, "Team 1: ").has_value()) << "Cancel keeps the team";
  EXPECT_FALSE(w.node_starting(Role::Button, "Renamed: ").has_value());
  EXPECT_EQ(w.harness.node(*field)->value.value_or(""), "Team 1");
  // Nothing is left unsaved, so Back goes straight to the Play page with the battle as it was.
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
  EXPECT_EQ(w.desktop->shell().pool_slots, slots);
  // Opened again, the team is still on the roster.
  const std::optional<ui::WidgetId> again = w.node_starting(Role::Button, "Team 1, ");
  ASSERT_TRUE(again.has_value());
  w.click(*again);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_TRUE(w.node_starting(Role::Button, "Team 1: ").has_value());
}

// The link's refusals: a library that is full cannot take a new team, and a library with the
// battle's other teams beside it that would make a pool of more than 100 teams leaves the battle as
// it was; each says why.
TEST(PlayTeamsWalk, ANewTeamThatCannotJoinTheBattleIsReported) {
  {
    SCOPED_TRACE("a full library");
    PlayTeamsWalk w(0, team_library::kMaxLibraryTeams);
    w.open_play();
    w.add_new_team();
    EXPECT_EQ(w.notice().title, "Can't open this team");
    EXPECT_EQ(w.notice().message, "The team library holds at most 100 teams.");
    w.key(Key::Escape);
    EXPECT_EQ(w.top(), MenuScreen::Play);
    EXPECT_TRUE(w.battle_names().empty());
  }
  {
    SCOPED_TRACE("a pool of 101 teams");
    PlayTeamsWalk w(2, team_library::kMaxLibraryTeams - 1);
    w.open_play();
    w.add_pool_teams(2);
    ASSERT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
    const shell::PoolSlots slots = w.desktop->shell().pool_slots;
    w.add_new_team();
    w.name_and_save("Crickets");
    EXPECT_EQ(w.notice().title, "Play's teams weren't updated");
    EXPECT_FALSE(w.notice().message.empty());
    w.key(Key::Escape);
    ASSERT_EQ(w.top(), MenuScreen::Play);
    EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
    EXPECT_EQ(w.desktop->shell().pool_slots, slots);
    // The team itself was saved.
    auto saved = team_editor_storage::load_team_library_file(w.user.root());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(team_library::decode_team_fields(saved->current.teams.back().record).name, "Crickets");
  }
}

// Without a user folder the Teams screen keeps a new team for the run, and the battle takes it all
// the same.
TEST(PlayTeamsWalk, WithoutAUserFolderANewTeamIsKeptForTheRunAndJoinsTheBattle) {
  PlayTeamsWalk w(0, 0, false);
  w.open_play();
  w.add_new_team();
  w.name_and_save("Ants");
  EXPECT_EQ(w.notice().title, "Kept for now");
  EXPECT_EQ(w.battle_names(), std::vector<std::string>{"Ants"});
  w.key(Key::Escape);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_TRUE(w.node_starting(Role::Button, "Ants, ").has_value());
}

// The modern front end's way into the team editor, by keys only from the title: the Play page's
// "Team editor" button opens the Setup team editor (shell page 10, sub-page 0, drawn by the shell's
// page dispatch) on the user's library. A new team is named with its first tumbet, made a computer
// team of difficulty 100 with the game data's "Default" speech bank and saved by the real worker;
// the file decodes with those fields. Match slots 1 and 2 take the new team and the library's own,
// and "Use selected teams in setup" gives them to the battle, whose Play page focuses the button.
TEST(PlayTeamsWalk, TheTeamEditorWalkFromTheTitleByKeys) {
  PlayTeamsWalk w(0, 1, true, true);
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.open_play_by_keys();
  const ui::WidgetId button = ui::widget_id_from_key(menu_play::kTeamEditorKey);
  for (int i = 0; i < 12 && w.desktop->menu().ui.focus.focused != button; ++i) w.key(Key::ArrowUp);
  ASSERT_EQ(w.desktop->menu().ui.focus.focused, button);
  w.key(Key::Enter);
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor) << w.desktop->data_status();
  EXPECT_EQ(w.desktop->shell().sub_page, 0);
  const team_editor_storage::TeamEditorState& team = w.desktop->team_editor();
  EXPECT_TRUE(team.library_loaded);
  ASSERT_EQ(team.library_state.current.teams.size(), 1U) << "no team was created on the way in";
  ASSERT_NE(w.harness.find_node(Role::Label, team_form::kTeamEditorHeading), nullptr);
  for (int i = 1; i <= 6; ++i)
    EXPECT_NE(w.harness.find_node(Role::ComboBox, "Match team slot " + std::to_string(i)), nullptr) << i;

  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kNewTeamButton)) << w.focus_name();
  w.key(Key::Enter);
  ASSERT_EQ(team.library_state.current.teams.size(), 2U);
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->name, "New team");
  // The labels a screen reader reads in the form.
  for (std::string_view name : {team_editor::kTeamNameFieldLabel, std::string_view("Tumbet 1 name")})
    EXPECT_NE(w.harness.find_node(Role::TextInput, name), nullptr) << name;

  ASSERT_TRUE(w.tab_to(Role::TextInput, team_editor::kTeamNameFieldLabel)) << w.focus_name();
  w.replace_focused_text("Walkers");
  ASSERT_TRUE(w.tab_to(Role::TextInput, "Tumbet 1 name")) << w.focus_name();
  w.replace_focused_text("Scout");
  // A new team switches to the computer at its middle difficulty, then takes 100.
  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kComputerTeamButton)) << w.focus_name();
  w.key(Key::Enter);
  EXPECT_EQ(team.field_draft->controller, team_form::kNewComputerDifficulty);
  ASSERT_TRUE(w.tab_to_label(team_form::kDifficultyLabel)) << w.focus_name();
  w.replace_focused_text("100");
  w.key(Key::Tab);
  EXPECT_EQ(team.field_draft->controller, 100);

  // The game data's "Default" bank chosen in the speech bank section and assigned.
  w.until_jobs_done();
  ASSERT_TRUE(w.tab_to(Role::ComboBox, team_form::kSpeechBankChooserLabel)) << w.focus_name();
  w.key(Key::Enter);
  ASSERT_TRUE(w.choose_row("Default")) << w.focus_name();
  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kAssignSpeechBankButton)) << w.focus_name();
  w.key(Key::Enter);
  EXPECT_EQ(team.team_status, team_form::kSpeechBankAssignedTeamStatus);
  EXPECT_EQ(team.field_draft->speech_bank, "Default");
  EXPECT_EQ(team.field_draft->name, "Walkers");

  // Saved by the real worker into the user's folder: the file holds the team with those fields.
  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kSaveTeamLibraryButton)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  EXPECT_EQ(team.team_status, "Team library saved. These teams will be available after restarting.");
  auto saved = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const auto walkers = std::ranges::find_if(saved->current.teams, [](const team_library::LibraryTeam& entry) {
    return team_library::decode_team_fields(entry.record).name == "Walkers";
  });
  ASSERT_NE(walkers, saved->current.teams.end());
  const team_library::TeamFields fields = team_library::decode_team_fields(walkers->record);
  EXPECT_EQ(fields.member_names[0], "Scout");
  EXPECT_EQ(fields.controller, 100);
  EXPECT_EQ(fields.speech_bank, "Default");

  // The battle's teams in match slot order: the new team, then the library's own.
  ASSERT_TRUE(w.tab_to(Role::ComboBox, "Match team slot 1")) << w.focus_name();
  w.key(Key::Enter);
  ASSERT_TRUE(w.choose_row("Walkers")) << w.focus_name();
  ASSERT_TRUE(w.tab_to(Role::ComboBox, "Match team slot 2")) << w.focus_name();
  w.key(Key::Enter);
  ASSERT_TRUE(w.choose_row("Saved 1")) << w.focus_name();
  EXPECT_TRUE(team.match_slots[0].has_value());
  EXPECT_TRUE(team.match_slots[1].has_value());
  ASSERT_TRUE(w.tab_to(Role::Button, team_editor::kUseSelectedTeams)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.desktop->page_fields().status_line, team_editor::kTeamsSelectedFromLibrary);
  EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Walkers", "Saved 1"}));
  EXPECT_TRUE(w.node_starting(Role::Button, "Walkers, ").has_value());
  EXPECT_EQ(w.desktop->menu().ui.focus.focused, button);
}

// "Add current setup teams" in the Setup team editor that the Play page's "Team editor" button opens:
// with two teams of the game data's team file in the battle, every record of the setup's pool is
// added to the working library as one undoable change, one new id per record in pool order (also
// the records that opening the editor already took into the library), and match slots 1 and 2 take
// the added teams at the battle's own pool indexes; saved and handed back, the battle keeps them and
// the file holds them.
TEST(PlayTeamsWalk, AddCurrentSetupTeamsTakesTheBattlesGameDataTeamsIntoTheLibrary) {
  PlayTeamsWalk w(3);
  w.open_play();
  w.add_pool_teams(2);
  ASSERT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
  const std::size_t pool_records = w.desktop->shell().team_pool->record_count();
  const team_editor_storage::TeamEditorState& team = w.desktop->team_editor();

  ASSERT_TRUE(w.harness.click_node(Role::Button, menu_play::kTeamEditorLabel));
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::SetupEditor) << w.desktop->data_status();
  const std::size_t before = team.library_state.current.teams.size();
  const std::size_t undo_before = team.library_state.undo.size();
  ASSERT_TRUE(w.tab_to(Role::Button, team_editor::kAddSetupTeams)) << w.focus_name();
  w.key(Key::Enter);
  // Every record of the setup's pool is added, one id each in pool order.
  ASSERT_EQ(team.library_state.current.teams.size(), before + pool_records) << team.team_status;
  EXPECT_EQ(team.team_status,
            "Added " + std::to_string(pool_records) + " teams. Save the library to keep them.");
  EXPECT_EQ(team.library_state.undo.size(), undo_before + 1);
  const auto slot_name = [&](std::size_t i) -> std::string {
    if (!team.match_slots[i]) return "none";
    for (const team_library::LibraryTeam& entry : team.library_state.current.teams)
      if (entry.id == *team.match_slots[i]) return team_library::decode_team_fields(entry.record).name;
    return "missing";
  };
  EXPECT_EQ(slot_name(0), "Team 1");
  EXPECT_EQ(slot_name(1), "Team 2");
  for (std::size_t i = 2; i < team.match_slots.size(); ++i)
    EXPECT_FALSE(team.match_slots[i].has_value()) << i;

  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kSaveTeamLibraryButton)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  ASSERT_TRUE(w.tab_to(Role::Button, team_editor::kUseSelectedTeams)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(w.battle_names(), (std::vector<std::string>{"Team 1", "Team 2"}));
  auto saved = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const auto holds = [&](std::string_view name) {
    return std::ranges::any_of(saved->current.teams, [&](const team_library::LibraryTeam& entry) {
      return team_library::decode_team_fields(entry.record).name == name;
    });
  };
  EXPECT_TRUE(holds("Team 1"));
  EXPECT_TRUE(holds("Team 2"));
}

// The Setup team editor as a user with a saved library meets it: the load's sentence gives way to
// its outcome; the page scrolls by the wheel past the button that holds the focus; the first
// keystroke in the name field does not move the fields below it; adding the game data's team file a
// second time adds no second copy of its teams and says so; and leaving with unsaved edits drops
// them, so the next visit shows the saved library.
TEST(PlayTeamsWalk, TheTeamEditorScrollsKeepsItsFieldsInPlaceAndDropsUnsavedEditsOnLeaving) {
  PlayTeamsWalk w(2, 1, true, true);
  w.open_play();
  w.open_team_editor_by_mouse();
  const team_editor_storage::TeamEditorState& team = w.desktop->team_editor();
  ASSERT_TRUE(team.library_loaded);
  EXPECT_NE(team.team_status, team_editor_storage::kLoadingTeamLibrary);
  EXPECT_EQ(w.harness.find_node(Role::Label, team_editor_storage::kLoadingTeamLibrary), nullptr);
  // The saved team and the battle's teams of the game data's team file, which the editor holds.
  const std::size_t arrived = team.library_state.current.teams.size();
  ASSERT_GE(arrived, 1U);

  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kNewTeamButton)) << w.focus_name();
  w.key(Key::Enter);
  ASSERT_EQ(team.library_state.current.teams.size(), arrived + 1);
  ASSERT_TRUE(w.focused_on(Role::Button, team_form::kNewTeamButton)) << w.focus_name();
  const double button_top = w.top_of(Role::Button, team_form::kNewTeamButton);
  w.harness.move_to({640.0F, 500.0F});
  w.harness.wheel({0.0F, -600.0F});
  w.harness.frames(4);
  const double scrolled_top = w.top_of(Role::Button, team_form::kNewTeamButton);
  EXPECT_LT(scrolled_top, button_top - 200.0) << "the wheel scrolls the page past the focused button";
  w.harness.frames(4);
  EXPECT_EQ(w.top_of(Role::Button, team_form::kNewTeamButton), scrolled_top) << "and the page stays there";

  // The first keystroke in the name field leaves the fields below it where they were.
  ASSERT_TRUE(w.tab_to(Role::TextInput, team_editor::kTeamNameFieldLabel)) << w.focus_name();
  w.harness.frames(2);
  const double tumbet_top = w.top_of(Role::TextInput, "Tumbet 1 name");
  ASSERT_FALSE(std::isnan(tumbet_top));
  EXPECT_EQ(w.harness.find_node(Role::Label, team_form::kFieldEditsPending), nullptr);
  w.harness.push(ui::InputEvent::text_event("s"));
  w.harness.frames(3);
  ASSERT_EQ(team.field_draft->name, "New teams");
  EXPECT_NE(w.harness.find_node(Role::Label, team_form::kFieldEditsPending), nullptr);
  EXPECT_EQ(w.top_of(Role::TextInput, "Tumbet 1 name"), tumbet_top);

  // The game data's team file twice: its teams once.
  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kAddLegacyTeamsButton)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  const std::size_t teams = team.library_state.current.teams.size();
  ASSERT_GE(teams, arrived + 1) << team.team_status;
  ASSERT_TRUE(w.tab_to(Role::Button, team_form::kAddLegacyTeamsButton)) << w.focus_name();
  w.key(Key::Enter);
  w.until_jobs_done();
  EXPECT_EQ(team.library_state.current.teams.size(), teams);
  EXPECT_NE(team.team_status.find("already in the library"), std::string::npos) << team.team_status;
  EXPECT_NE(team.team_status.find("Team 1"), std::string::npos) << team.team_status;

  // Leaving with unsaved edits drops them: the next visit shows the saved library.
  w.key(Key::Escape);
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_EQ(team.library_state.current, team.library_state.saved);
  EXPECT_TRUE(team.library_state.undo.empty());
  EXPECT_FALSE(team.field_draft.has_value());
  w.open_team_editor_by_mouse();
  EXPECT_EQ(team.library_state.current.teams.size(), arrived);
  EXPECT_EQ(team.team_status, shell::kTeamEditsDiscarded);
}

// The Teams screen by the mouse: the controller switch of a new team takes every click on it (the
// pill is as wide as its label, so each click aims at where it is drawn); a name typed with blanks
// around it is saved without them; and Back after the save leaves at once, without the discard
// question.
TEST(PlayTeamsWalk, TheTeamsSwitchTakesEveryClickAndANameIsSavedWithoutItsBlanks) {
  PlayTeamsWalk w;
  w.open_play();
  w.add_new_team();
  const ui::WidgetId chip = ui::widget_id_from_key(menu_teams::kTeamsControllerKey);
  const auto computer = [&] {
    const ui::AccessNode* node = w.harness.node(chip);
    return node != nullptr && node->label.value_or("").ends_with("Computer");
  };
  ASSERT_NE(w.harness.node(chip), nullptr);
  ASSERT_FALSE(computer());
  w.click(chip);
  ASSERT_TRUE(computer());
  for (const bool expected : {false, true, false}) {
    w.click(chip);
    EXPECT_EQ(computer(), expected);
  }

  w.name_and_save("  Wasps  ");
  auto saved = team_editor_storage::load_team_library_file(w.user.root());
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const auto wasps = std::ranges::find_if(saved->current.teams, [](const team_library::LibraryTeam& entry) {
    return team_library::decode_team_fields(entry.record).name == "Wasps";
  });
  EXPECT_NE(wasps, saved->current.teams.end()) << "saved under its name without the blanks";
  const std::vector<std::string> battle = w.battle_names();
  EXPECT_NE(std::ranges::find(battle, "Wasps"), battle.end());

  w.key(Key::Escape);
  EXPECT_EQ(w.harness.find_node(Role::Label, menu_teams::kUnsavedTitle), nullptr);
  EXPECT_EQ(w.top(), MenuScreen::Play);
}

// The classic front end without the original team page's backdrop (no menu artwork imported): Teams
// of the Library page opens a working team editor, the modern one, instead of a page that says it is
// not there; Back leaves it.
TEST(PlayTeamsWalk, WithoutTheOriginalBackdropTheClassicLibraryTeamsShowTheTeamEditor) {
  PlayTeamsWalk w(0, 1);
  w.desktop->set_modern_menu(false);
  w.harness.frames(2);
  ASSERT_FALSE(w.desktop->data().artwork().menu_textures.contains(dialog_geometry::kBackdropBitmapId));
  w.click_named(Role::Button, "Library");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.desktop->data_status();
  w.click_named(Role::Button, "Teams");
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
  w.expect_modern_team_editor("Library, Teams");
  const team_editor_storage::TeamEditorState& team = w.desktop->team_editor();
  EXPECT_TRUE(team.library_loaded);
  EXPECT_EQ(team.library_state.current.teams.size(), 1U);
  w.click_named(Role::Button, "Back");
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Library);
}

// With the earlier game's menu artwork imported, the modern menus keep their own team pages: the
// Play page's "Team editor" opens the modern team editor, the hub's Teams card the Teams screen.
TEST(PlayTeamsWalk, WithTheImportedArtworkTheModernMenusShowTheModernTeamEditor) {
  PlayTeamsWalk w(0, 1, true, false, true);
  ASSERT_NO_FATAL_FAILURE(w.until_artwork_installed());
  ASSERT_TRUE(w.desktop->menu().modern);
  w.open_play();
  w.open_team_editor_by_mouse();
  w.expect_modern_team_editor("Play, Team editor");
  w.key(Key::Escape);
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);

  // The hub's Teams card: the modern Teams screen with its roster, over the shell's Home page.
  w.key(Key::Escape);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Home);
  w.click(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
  w.until_jobs_done();
  EXPECT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home);
  EXPECT_NE(w.harness.node(ui::widget_id_from_key(menu_teams::kTeamsNewKey)), nullptr);
  EXPECT_EQ(w.harness.find_node(Role::Label, kPageNotAvailable), nullptr);
}

}  // namespace
}  // namespace zk::frontend_root
