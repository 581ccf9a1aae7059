// The teams the setup offers follow the user's team library, end to end, headless through the UI
// test kit over the program's desktop with the root frame installed as the program installs it, on
// the fixture game folder with a user folder of the test's own, from the title on. A team saved on
// the Teams screen after the Play page was first shown is offered by Play's "Add a team", a deleted
// one is neither offered nor left in the battle, and a new desktop over the same user folder offers
// the same; the original-style setup's team table reads the same library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic_setup_walk.h"
#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_frontend/team_confirmations.h"
#include "zk/team_library/team_fields.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

constexpr std::string_view kKeepSelectedTeamAnswer = team_frontend::kKeepSelectedTeam;
constexpr std::string_view kDeleteSelectedTeamAnswer = team_frontend::kDeleteSelectedTeam;

// A saved team library of human teams with the given names, ids 1, 2, ...
std::vector<std::uint8_t> saved_team_library(const std::vector<std::string>& names) {
  team_library::TeamLibrary library;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::uint8_t> bytes =
        testkit::write_team_record({.name = names[i], .speech_bank = "Default"});
    team_library::LibraryTeam entry{.id = i + 1};
    std::ranges::copy(bytes, entry.record.begin());
    library.teams.push_back(entry);
  }
  library.next_team_id = names.size() + 1;
  return team_library::encode_team_library(library);
}

struct LibraryOfferWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  LibraryOfferWalk() {
    game.add_required_files();
    game.add_file("Data/Wav/Speech/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 400));
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  }
  LibraryOfferWalk(const LibraryOfferWalk&) = delete;
  LibraryOfferWalk& operator=(const LibraryOfferWalk&) = delete;
  ~LibraryOfferWalk() { stop(); }

  void stop() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }
  // The program starts (again) over the same folders.
  void start() {
    stop();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }

  // Frames until the data job slot is empty and the team editor has no operation of its own.
  void until_jobs_done() {
    ASSERT_TRUE(steps->until([this] {
      return desktop->data().slot.empty() && !team_editor_storage::storage_pending(desktop->team_editor());
    })) << "the data job did not answer";
    harness.frames(3);
  }
  void key(Key k) {
    harness.key(k);
    harness.frames(2);
  }
  void click(ui::WidgetId id) {
    ASSERT_TRUE(steps->click(id));
    harness.frames(2);
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] std::optional<ui::WidgetId> node_starting(Role role, std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == role && node.label && node.label->starts_with(prefix)) return id;
    return std::nullopt;
  }

  // The title and the controls choice give way to the keys; the hub shows.
  void to_hub() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
  }
  void open_play() {
    ASSERT_EQ(top(), MenuScreen::Home);
    click(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
    until_jobs_done();
    ASSERT_EQ(top(), MenuScreen::Play);
  }
  void open_teams() {
    ASSERT_EQ(top(), MenuScreen::Home);
    click(ui::widget_id_from_key_pair("menu-hub-card", "Teams"));
    until_jobs_done();
    ASSERT_EQ(top(), MenuScreen::Teams);
  }
  // Back by Escape until the hub shows.
  void back_to_hub() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Escape);
    ASSERT_EQ(top(), MenuScreen::Home);
  }
  // The names the Play page's "Add a team" offers, read from its rows; the picker is closed again.
  [[nodiscard]] std::vector<std::string> offered_teams() {
    std::vector<std::string> names;
    if (!harness.click_node(Role::Button, "Add team")) return {"(no add card)"};
    harness.frames(2);
    for (std::size_t i = 0; i < 16; ++i) {
      const ui::AccessNode* row = harness.node(ui::widget_id_from_key_index("menu-play-pick", i));
      if (row == nullptr || !row->label) break;
      if (*row->label != "New team") names.push_back(*row->label);
    }
    key(Key::Escape);
    return names;
  }
  // The Teams screen: a new team named and saved.
  void save_new_team(std::string_view name) {
    ASSERT_TRUE(harness.click_node(Role::Button, "+ New team"));
    harness.frames(2);
    ASSERT_NO_FATAL_FAILURE(set_team_name(name));
    ASSERT_TRUE(harness.click_node(Role::Button, "Save"));
    until_jobs_done();
  }
  // The Teams screen: the open team's name field set to `name`.
  void set_team_name(std::string_view name) {
    const auto field = harness.find_node_id(Role::TextInput, "Team name");
    ASSERT_TRUE(field.has_value()) << steps->buttons();
    harness.push(ui::InputEvent::set_value_text(*field, std::string(name)));
    harness.frames(2);
  }
  // The Teams screen: the roster's row of the team called `name` chosen.
  void open_team(std::string_view name) {
    const std::optional<ui::WidgetId> row = node_starting(Role::Button, std::string(name) + ":");
    ASSERT_TRUE(row.has_value()) << name << steps->buttons();
    click(*row);
  }
  [[nodiscard]] std::string notice() const {
    return desktop->menu().ui.notice.title + ": " + desktop->menu().ui.notice.message;
  }
  // The Teams screen: a team chosen, deleted and the question answered "Delete team".
  void delete_team(std::string_view name) {
    ASSERT_NO_FATAL_FAILURE(open_team(name));
    ASSERT_TRUE(harness.click_node(Role::Button, "Delete team"));
    harness.frames(2);
    const ui::WidgetId go = ui::widget_id_from_key(menu_teams::kTeamsDeleteGoKey);
    for (int i = 0; i < 3 && desktop->menu().ui.focus.focused != go; ++i) key(Key::ArrowRight);
    ASSERT_EQ(desktop->menu().ui.focus.focused, go);
    key(Key::Enter);
    until_jobs_done();
  }
  // The setup pool's team names, selected or not, and the battle's, for the failure messages.
  [[nodiscard]] std::string setup_teams() const {
    std::string text = "pool:";
    const shell::ShellState& shell = desktop->shell();
    if (shell.team_pool)
      for (std::size_t i = 0; i < shell.team_pool->record_count(); ++i)
        if (auto record = formats::team_pool_record(shell.team_pool->bytes(), i))
          text += " " + team_library::decode_team_fields(formats::team_record_bytes(*record)).name;
    text += "; slots:";
    for (const std::int32_t slot : shell.pool_slots) text += " " + std::to_string(slot);
    return text;
  }
  // The original-style team pages draw over the menu artwork's page backdrop: the walk gives the
  // desktop one, as an import of the artwork installs it.
  void give_team_page_backdrop() {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
    data_source::test_support::installed_artwork(desktop->edit_data_source())
        .menu_textures.insert_or_assign(
            227, ui::load_ui_texture(harness.context(), "walk bitmap 227", std::move(image), {}));
  }
  // The classic pages: a node of the last frame whose label starts with `prefix`.
  [[nodiscard]] bool shows_starting(std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      for (const std::optional<std::string>& text : {node.label, node.value})
        if (text && text->starts_with(prefix)) return true;
    return false;
  }
  // The classic team details dialog: its team name field set to `name` as typed over.
  void type_classic_team_name(std::string_view name) {
    const auto field = harness.find_node_id(Role::TextInput, "Team name (up to 16 bytes)");
    ASSERT_TRUE(field.has_value()) << steps->buttons();
    harness.push(ui::InputEvent::set_value_text(*field, std::string(name)));
    harness.frames(2);
    ASSERT_TRUE(desktop->team_editor().field_draft.has_value());
    ASSERT_EQ(desktop->team_editor().field_draft->name, name);
  }
  void click_button(std::string_view name) {
    ASSERT_TRUE(steps->click(Role::Button, name)) << name << steps->buttons();
    harness.frames(2);
  }
  // A reader's click on the control (the classic pages' controls may lie in a scrolled region,
  // out of the pointer's reach), then two frames.
  void act(Role role, std::string_view name) {
    ASSERT_TRUE(harness.act_on_node(role, name, ui::kActionClick)) << name << steps->buttons();
    harness.frames(2);
  }
  void act(std::string_view button) { ASSERT_NO_FATAL_FAILURE(act(Role::Button, button)); }
  [[nodiscard]] std::vector<std::string> names_on_disk() const {
    std::vector<std::string> names;
    if (auto loaded = team_editor_storage::load_team_library_file(user.root()))
      for (const team_library::LibraryTeam& team : loaded->current.teams)
        names.push_back(team_library::decode_team_fields(team.record).name);
    return names;
  }
};

std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool offers(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// The Play page was shown first, so its teams were read before the Teams screen changed the
// library: a team saved there is offered when the user comes back, a deleted one is gone, and a
// restart offers the same.
TEST(LibraryOfferWalk, PlaysAddATeamFollowsTheTeamLibrary) {
  LibraryOfferWalk w;
  w.user.add_file(team_library::kTeamLibraryFileName, saved_team_library({"Ants", "Bees"}));
  w.start();
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  std::vector<std::string> offered = w.offered_teams();
  // The battle may already hold the library's two teams; either way neither is lost.
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());

  ASSERT_NO_FATAL_FAILURE(w.open_teams());
  ASSERT_NO_FATAL_FAILURE(w.save_new_team("Zebras"));
  ASSERT_TRUE(offers(w.names_on_disk(), "Zebras"));
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  offered = w.offered_teams();
  EXPECT_TRUE(offers(offered, "Zebras")) << "offered: " << joined_names(offered) << "; " << w.setup_teams();

  // Deleted on the Teams screen (the delete is saved at once), it is no longer offered nor in the
  // battle.
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_teams());
  ASSERT_NO_FATAL_FAILURE(w.delete_team("Bees"));
  ASSERT_FALSE(offers(w.names_on_disk(), "Bees"));
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  offered = w.offered_teams();
  EXPECT_FALSE(offers(offered, "Bees")) << "offered: " << joined_names(offered) << "; " << w.setup_teams();
  EXPECT_FALSE(w.node_starting(Role::Button, "Bees, ").has_value()) << "the battle lost the team";

  // A new desktop over the same user folder offers the same.
  w.start();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  offered = w.offered_teams();
  const bool zebras = offers(offered, "Zebras") || w.node_starting(Role::Button, "Zebras, ").has_value();
  EXPECT_TRUE(zebras) << "offered: " << joined_names(offered) << "; " << w.setup_teams();
  EXPECT_FALSE(offers(offered, "Bees"));
  EXPECT_FALSE(w.node_starting(Role::Button, "Bees, ").has_value());
}

// The Teams screen's whole life in the modern front end, in order, from the title: a new team is
// refused a blank name and the name of another team (each with its sentence, nothing saved), saved
// under a new name, opened again, renamed and saved (a team is edited in place: its record is
// replaced, no other team is touched), a rename cancelled (the saved name stays), a rename left by
// Back (asked: "Keep editing" stays, "Discard" leaves with the file unchanged); after a restart over
// the same user folder Play offers the team by its new name and no more by its old one.
TEST(LibraryOfferWalk, TheTeamsScreensWholeLifeFromTheTitleToPlayAfterARestart) {
  LibraryOfferWalk w;
  w.user.add_file(team_library::kTeamLibraryFileName, saved_team_library({"Ants"}));
  w.start();
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_teams());
  const std::vector<std::string> at_start = w.names_on_disk();
  ASSERT_TRUE(offers(at_start, "Ants")) << joined_names(at_start);

  // Bad names for a new team: each refused with its sentence, the file unchanged.
  ASSERT_TRUE(w.harness.click_node(Role::Button, "+ New team"));
  w.harness.frames(2);
  struct BadName {
    std::string typed;
    std::string_view sentence;
  };
  for (const BadName& bad :
       {BadName{"  ", menu_teams::kGiveTeamName}, BadName{"Ants", menu_teams::kNameTaken}}) {
    ASSERT_NO_FATAL_FAILURE(w.set_team_name(bad.typed));
    ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
    w.harness.frames(2);
    w.until_jobs_done();
    EXPECT_EQ(w.notice(), std::string(menu_teams::kCantSaveYet) + ": " + std::string(bad.sentence))
        << "'" << bad.typed << "'";
    EXPECT_EQ(w.names_on_disk(), at_start) << "'" << bad.typed << "'";
  }

  // Saved under a new name.
  ASSERT_NO_FATAL_FAILURE(w.set_team_name("Zebras"));
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
  w.until_jobs_done();
  std::vector<std::string> on_disk = w.names_on_disk();
  ASSERT_TRUE(offers(on_disk, "Zebras")) << joined_names(on_disk);
  const std::size_t team_count = on_disk.size();

  // Opened again, renamed and saved: the team's record is replaced in place.
  ASSERT_NO_FATAL_FAILURE(w.open_team("Zebras"));
  ASSERT_NO_FATAL_FAILURE(w.set_team_name("Yaks"));
  ASSERT_TRUE(w.harness.click_node(Role::Button, "Save"));
  w.until_jobs_done();
  on_disk = w.names_on_disk();
  EXPECT_TRUE(offers(on_disk, "Yaks")) << joined_names(on_disk);
  EXPECT_FALSE(offers(on_disk, "Zebras")) << joined_names(on_disk);
  EXPECT_TRUE(offers(on_disk, "Ants")) << joined_names(on_disk);
  EXPECT_EQ(on_disk.size(), team_count);

  // A rename cancelled: the saved name stays, on disk and in the roster.
  ASSERT_NO_FATAL_FAILURE(w.open_team("Yaks"));
  ASSERT_NO_FATAL_FAILURE(w.set_team_name("Moles"));
  w.click(ui::widget_id_from_key(menu_teams::kTeamsCancelKey));
  w.until_jobs_done();
  EXPECT_EQ(w.names_on_disk(), on_disk);
  EXPECT_TRUE(w.node_starting(Role::Button, "Yaks:").has_value()) << w.steps->buttons();
  EXPECT_FALSE(w.node_starting(Role::Button, "Moles:").has_value());

  // A rename left by Back: asked; "Keep editing" stays with the edit, "Discard" leaves for the hub.
  ASSERT_NO_FATAL_FAILURE(w.open_team("Yaks"));
  ASSERT_NO_FATAL_FAILURE(w.set_team_name("Moles"));
  w.key(Key::Escape);
  w.harness.frames(30);
  ASSERT_NE(w.harness.find_node(Role::Button, "Keep editing"), nullptr) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(Role::Button, "Keep editing")) << w.steps->buttons();
  w.harness.frames(2);
  EXPECT_EQ(w.top(), MenuScreen::Teams);
  EXPECT_EQ(w.harness.find_node(Role::Button, "Keep editing"), nullptr);
  // "Keep editing" gives the focus back to the name field, where the first Escape ends only the
  // field's editing; the next one asks again.
  for (int i = 0; i < 2 && w.harness.find_node(Role::Button, "Discard") == nullptr; ++i) {
    w.key(Key::Escape);
    w.harness.frames(30);
  }
  EXPECT_EQ(w.top(), MenuScreen::Teams);
  ASSERT_NE(w.harness.find_node(Role::Button, "Discard"), nullptr) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(Role::Button, "Discard")) << w.steps->buttons();
  w.until_jobs_done();
  EXPECT_EQ(w.top(), MenuScreen::Home) << w.steps->buttons();
  EXPECT_EQ(w.names_on_disk(), on_disk);

  // A new desktop over the same user folder: Play offers the team by its new name.
  w.start();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  const std::vector<std::string> offered = w.offered_teams();
  const bool yaks = offers(offered, "Yaks") || w.node_starting(Role::Button, "Yaks, ").has_value();
  EXPECT_TRUE(yaks) << "offered: " << joined_names(offered) << "; " << w.setup_teams();
  EXPECT_FALSE(offers(offered, "Zebras"));
  EXPECT_FALSE(offers(offered, "Moles"));
  EXPECT_FALSE(w.node_starting(Role::Button, "Zebras, ").has_value());
}

// The original-style setup reads the same library: its team table offers a team saved on the Teams
// screen after the setup's pool was made, and no longer a deleted one, here and after a restart.
TEST(LibraryOfferWalk, TheClassicSetupsTeamTableFollowsTheTeamLibrary) {
  LibraryOfferWalk w;
  w.user.add_file(team_library::kTeamLibraryFileName, saved_team_library({"Ants", "Bees"}));
  w.start();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_play());
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_teams());
  ASSERT_NO_FATAL_FAILURE(w.save_new_team("Zebras"));
  ASSERT_NO_FATAL_FAILURE(w.delete_team("Bees"));
  ASSERT_NO_FATAL_FAILURE(w.back_to_hub());
  // The hub's Settings take the classic menus; Play › Local hotseat setup shows the team table.
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  w.harness.frames(3);
  const auto listed = [&w](std::string_view name) {
    // A row of the available team table adds the team; a row of the selected box removes it.
    return w.harness.find_node(Role::ListBoxOption, "Add team " + std::string(name)) != nullptr ||
           w.harness.find_node(Role::ListBoxOption, "Remove team " + std::string(name)) != nullptr;
  };
  EXPECT_TRUE(listed("Ants")) << w.setup_teams();
  EXPECT_TRUE(listed("Zebras")) << w.setup_teams();
  EXPECT_FALSE(listed("Bees")) << w.setup_teams();

  // A restart keeps the classic menus and offers the same.
  w.start();
  w.harness.frames(2);
  if (w.desktop->page() == shell::ShellPage::Home) {
    ASSERT_TRUE(w.steps->click(Role::Button, "Play")) << w.steps->buttons();
    if (w.desktop->page() == shell::ShellPage::Play)
      ASSERT_TRUE(w.steps->click(Role::Button, "Local hotseat setup")) << w.steps->buttons();
    w.until_jobs_done();
  }
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  EXPECT_TRUE(listed("Zebras")) << w.setup_teams();
  EXPECT_FALSE(listed("Bees")) << w.setup_teams();
}

// The classic team editor's whole life, in order, from the title: Library › Teams creates a team in
// the team details dialog; a blank name, a name too long and the name of another team are refused
// with their sentences and nothing is written; the team is saved under a new name, renamed and saved
// again in place (same id, no other team touched); a rename cancelled leaves the file and the roster
// as they were; a team deleted after its question ("Keep selected team" keeps it) is gone once the
// library is saved; every page is left by Back or Escape; after a restart over the same user folder
// the classic Setup's roster offers the team by its new name, and its team details are left by
// Escape and by Cancel with nothing changed.
TEST(LibraryOfferWalk, TheClassicTeamEditorsWholeLifeFromTheTitleToTheSetupAfterARestart) {
  LibraryOfferWalk w;
  w.user.add_file(team_library::kTeamLibraryFileName, saved_team_library({"Ants", "Bees"}));
  w.start();
  w.give_team_page_backdrop();
  // The hub's Settings take the classic menus; Back twice is the classic Home.
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  w.click_button("Back");
  if (w.desktop->page() != shell::ShellPage::Home) w.click_button("Back");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
  const auto open_library_teams = [&w] {
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
    w.click_button("Library");
    w.click_button("Teams");
    ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
    w.until_jobs_done();
    ASSERT_TRUE(w.desktop->team_editor().library_loaded) << w.desktop->team_editor().team_status;
  };
  ASSERT_NO_FATAL_FAILURE(open_library_teams());
  const std::vector<std::string> at_start = w.names_on_disk();
  ASSERT_EQ(at_start, (std::vector<std::string>{"Ants", "Bees"}));
  team_editor_storage::TeamEditorState& teams = shell::testing::arrange_team_editor(*w.desktop);

  // The page opens on the library's first team in the team details dialog; its "Team library and
  // speech" window holds the team list, whose "New team" opens a new team in the dialog.
  ASSERT_TRUE(teams.field_draft.has_value()) << w.steps->buttons();
  EXPECT_EQ(teams.field_draft->name, "Ants");
  ASSERT_NO_FATAL_FAILURE(w.act("Team library and speech"));
  ASSERT_NO_FATAL_FAILURE(w.act("New team"));
  ASSERT_NO_FATAL_FAILURE(w.act("Return to team details"));
  ASSERT_TRUE(teams.field_draft.has_value()) << teams.team_status << w.steps->buttons();
  ASSERT_NE(w.harness.find_node(Role::Label, "Team details dialog"), nullptr) << w.steps->buttons();
  ASSERT_TRUE(teams.selected_team.has_value());
  const team_library::LibraryTeamId created = *teams.selected_team;

  // Bad names: each refused with its sentence in the page's status beside the dialog, the file
  // unchanged; "Save library" and "Keep team edits" refuse alike.
  struct BadName {
    std::string typed;
    std::string sentence;
  };
  const std::string limit = team_library::team_field_limit_text(team_library::kTeamNameLimit);
  for (const BadName& bad :
       {BadName{"", std::string(team_library::kGiveTeamName)},
        BadName{"   ", std::string(team_library::kGiveTeamName)}, BadName{std::string(17, 'N'), limit},
        BadName{"Ants", std::string(menu_teams::kNameTaken)},
        BadName{"bees", std::string(menu_teams::kNameTaken)}}) {
    SCOPED_TRACE("'" + bad.typed + "'");
    for (std::string_view button : {std::string_view("Save library"), std::string_view("Keep team edits")}) {
      SCOPED_TRACE(button);
      teams.team_status.clear();
      ASSERT_NO_FATAL_FAILURE(w.type_classic_team_name(bad.typed));
      ASSERT_NO_FATAL_FAILURE(w.act(button));
      w.until_jobs_done();
      EXPECT_EQ(teams.team_status, bad.sentence);
      // With the pointer off every control no hover hint stands in for the page's status.
      w.harness.move_to({1279.0F, 799.0F});
      w.harness.frames(2);
      EXPECT_TRUE(w.shows_starting(bad.sentence)) << w.steps->buttons();
      EXPECT_EQ(w.names_on_disk(), at_start);
      ASSERT_TRUE(teams.field_draft.has_value()) << "the typing is kept";
      EXPECT_EQ(teams.field_draft->name, bad.typed);
    }
  }

  // Saved under a new name.
  ASSERT_NO_FATAL_FAILURE(w.type_classic_team_name("Zebras"));
  ASSERT_NO_FATAL_FAILURE(w.act("Save library"));
  w.until_jobs_done();
  EXPECT_EQ(w.names_on_disk(), (std::vector<std::string>{"Ants", "Bees", "Zebras"})) << teams.team_status;

  // Renamed and saved again: the same team's record is replaced in place.
  ASSERT_NO_FATAL_FAILURE(w.type_classic_team_name("Yaks"));
  ASSERT_NO_FATAL_FAILURE(w.act("Save library"));
  w.until_jobs_done();
  const std::vector<std::string> saved{"Ants", "Bees", "Yaks"};
  EXPECT_EQ(w.names_on_disk(), saved) << teams.team_status;
  if (auto loaded = team_editor_storage::load_team_library_file(w.user.root())) {
    ASSERT_EQ(loaded->current.teams.size(), 3U);
    EXPECT_EQ(loaded->current.teams[2].id, created);
  }

  // A rename cancelled: the dialog's Cancel leaves for the Library; the file and the roster keep
  // the saved name.
  ASSERT_NO_FATAL_FAILURE(w.type_classic_team_name("Moles"));
  ASSERT_NO_FATAL_FAILURE(w.act("Cancel"));
  w.until_jobs_done();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  EXPECT_EQ(w.names_on_disk(), saved);
  w.click_button("Teams");
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::LibraryEditor);
  if (teams.field_draft) EXPECT_EQ(teams.field_draft->name, "Yaks");
  EXPECT_FALSE(w.shows_starting("Moles")) << w.steps->buttons();

  // "Bees" chosen from the team list (the page's own, or the one of "Team library and speech" while
  // a team is open) and deleted by the dialog's Delete: its question kept once, then confirmed; the
  // library saved without it.
  if (teams.field_draft) w.act("Team library and speech");
  const std::optional<ui::WidgetId> bees = w.node_starting(Role::ListBoxOption, "Bees").has_value()
                                               ? w.node_starting(Role::ListBoxOption, "Bees")
                                               : w.node_starting(Role::Button, "Bees");
  ASSERT_TRUE(bees.has_value()) << w.steps->buttons();
  const ui::AccessNode* bees_node = w.harness.node(*bees);
  ASSERT_NE(bees_node, nullptr);
  ASSERT_NO_FATAL_FAILURE(w.act(bees_node->role, ui_testkit::node_name(*bees_node)));
  if (w.harness.find_node(Role::Button, "Return to team details") != nullptr) w.act("Return to team details");
  ASSERT_TRUE(teams.field_draft.has_value()) << w.steps->buttons();
  ASSERT_EQ(teams.field_draft->name, "Bees");
  for (const std::string_view answer : {kKeepSelectedTeamAnswer, kDeleteSelectedTeamAnswer}) {
    SCOPED_TRACE(answer);
    ASSERT_NO_FATAL_FAILURE(w.act("Delete team…"));
    ASSERT_TRUE(teams.pending_delete.has_value()) << w.steps->buttons();
    EXPECT_TRUE(w.shows_starting("Delete Bees")) << w.steps->buttons();
    ASSERT_NO_FATAL_FAILURE(w.act(answer));
    EXPECT_FALSE(teams.pending_delete.has_value());
    if (answer == kKeepSelectedTeamAnswer) {
      EXPECT_EQ(w.names_on_disk(), saved);
      ASSERT_TRUE(teams.field_draft.has_value()) << "kept: the team stays open";
    }
  }
  EXPECT_FALSE(teams.field_draft.has_value()) << "deleted: the list shows again";
  ASSERT_NE(w.harness.find_node(Role::Button, "Save team library"), nullptr) << w.steps->buttons();
  w.act("Save team library");
  w.until_jobs_done();
  const std::vector<std::string> kept{"Ants", "Yaks"};
  EXPECT_EQ(w.names_on_disk(), kept) << teams.team_status;

  // Left by Back from the team list, and the Library by Escape.
  w.click_button("Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Library) << w.steps->buttons();
  w.key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();

  // A restart over the same user folder keeps the classic menus; the Setup's roster offers the team
  // by its new name and no more the old, cancelled or deleted ones.
  w.start();
  w.give_team_page_backdrop();
  w.harness.frames(2);
  for (int i = 0; i < 4 && w.desktop->page() != shell::ShellPage::Home; ++i) w.key(Key::Enter);
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
  w.click_button("Play");
  if (w.desktop->page() == shell::ShellPage::Play) w.click_button("Local hotseat setup");
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
  const auto listed = [&w](std::string_view name) {
    return w.harness.find_node(Role::ListBoxOption, "Add team " + std::string(name)) != nullptr ||
           w.harness.find_node(Role::ListBoxOption, "Remove team " + std::string(name)) != nullptr;
  };
  EXPECT_TRUE(listed("Yaks")) << w.setup_teams();
  EXPECT_TRUE(listed("Ants")) << w.setup_teams();
  for (const char* gone : {"Zebras", "Moles", "Bees"}) EXPECT_FALSE(listed(gone)) << gone << w.setup_teams();

  // The Setup's team details of "Yaks", renamed and left by Escape, then renamed and cancelled:
  // each time back on the Setup with nothing changed.
  for (const bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Escape" : "Cancel");
    const std::string yaks_row = w.harness.find_node(Role::ListBoxOption, "Remove team Yaks") != nullptr
                                     ? "Remove team Yaks"
                                     : "Add team Yaks";
    ASSERT_TRUE(w.harness.act_on_node(Role::ListBoxOption, yaks_row, ui::kActionShowContextMenu));
    ASSERT_TRUE(w.steps->until([&] {
      return w.desktop->page() == shell::ShellPage::SetupEditor &&
             w.harness.find_node(Role::Label, "Team details dialog") != nullptr;
    })) << w.steps->buttons();
    w.until_jobs_done();
    ASSERT_TRUE(w.desktop->team_editor().field_draft.has_value());
    EXPECT_EQ(w.desktop->team_editor().field_draft->name, "Yaks");
    ASSERT_NO_FATAL_FAILURE(w.type_classic_team_name("Moles"));
    if (by_escape) {
      // A focused text field may take the first press to end its editing.
      for (int i = 0; i < 2 && w.desktop->page() == shell::ShellPage::SetupEditor; ++i) w.key(Key::Escape);
    } else {
      ASSERT_NO_FATAL_FAILURE(w.act("Cancel"));
    }
    w.until_jobs_done();
    EXPECT_EQ(w.desktop->page(), shell::ShellPage::Setup) << w.steps->buttons();
    EXPECT_EQ(w.names_on_disk(), kept);
    EXPECT_TRUE(listed("Yaks")) << w.setup_teams();
    EXPECT_FALSE(listed("Moles")) << w.setup_teams();
  }
  // The Setup is left by Back, to the page that opened it, and that one by Back to Home.
  w.click_button("Back");
  if (w.desktop->page() == shell::ShellPage::Play) w.click_button("Back");
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home) << w.steps->buttons();
}

}  // namespace
}  // namespace zk::frontend_root
