// The user's saved schemes in the match setup, end to end over the program's desktop with the root
// frame installed as the program installs it (its own scheme library store in the user folder), a
// game folder that supplies one option and one weapon scheme and everything a match asks for, and a
// local match flow on a fake clock. In the modern front end the Workshop's options and weapons tools
// save "My_rules" and "Fast"; the Play page's scheme rows step past the supplied files to them, the
// rows read their names, and the match the ready check starts plays their bytes. After a restart over
// the same user folder the rows still offer them; a scheme deleted in the Workshop is offered no
// more. In the classic front end the Library's options page saves "My_rules"; the setup's
// drop-down lists it after the supplied file, choosing it puts its bytes into the setup under its
// name, and after a restart the drop-down still lists it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "classic_setup_walk.h"
#include "classic_start_library.h"
#include "desktop_walk.h"
#include "hotseat_fixture.h"
#include "preparation_fixture.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/base/bytes.h"
#include "zk/battle_setup/battle_setup.h"
#include "zk/chooser/chooser_import.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop/workshop_cards.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;
using workshop_terrain_screen::ModernTerrain;

std::vector<std::uint8_t> two_teams() {
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = "Red Rockets";
  teams[1].name = "Blue Moons";
  for (auto& team : teams)
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = team.name.substr(0, 3) + std::to_string(m + 1);
  return testkit::write_team_pool(teams);
}

// A control of the Workshop's scheme card of `kind` (0 weapons, 1 options).
ui::WidgetId card_control(std::size_t kind, std::string_view key) {
  return ui::widget_id_with_key(
      ui::widget_id_with_index(ui::widget_id_from_key(scheme_page::kSchemePageKey), kind), key);
}
constexpr std::size_t kWeaponsCard = 0;
constexpr std::size_t kOptionsCard = 1;

struct SavedSchemeWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  std::shared_ptr<ModernTerrain> terrain;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  SavedSchemeWalk() {
    game.add_required_files();
    game.add_match_data(preparation::test::preparation_data());
    game.add_file("Data/Level/Gulf/Level.dir", preparation::test::preparation_data().level.build());
    game.add_file("Levels/start.dat", test::classic_start_library());
    game.add_file("Teams/ZKTEAM.st1", two_teams());
    game.add_file("Options/Default.opt", testkit::write_default_option_scheme());
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    start_desktop();
  }
  // A desktop over the same two folders, as a start of the program makes it.
  void start_desktop() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
    desktop.reset();
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    desktop->choose_full_window_matches(false);
    flow = desktop_match::desktop_local_match_flow(user.root(), &clock);
    terrain = std::make_shared<ModernTerrain>();
    RootFrameParts parts;
    parts.local_match = flow;
    parts.terrain = terrain;
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop, [this] {
      clock.advance_frame();
      harness.frame();
    });
    until([&] { return desktop->asset_store() != nullptr && desktop->data().slot.empty(); });
  }
  SavedSchemeWalk(const SavedSchemeWalk&) = delete;
  SavedSchemeWalk& operator=(const SavedSchemeWalk&) = delete;
  ~SavedSchemeWalk() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
  }

  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  template <class Done>
  void until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "what the walk waits for has not come";
      steps->frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    steps->frames(2);
  }
  void click(ui::WidgetId id) { ASSERT_TRUE(steps->click(id)) << steps->buttons(); }
  // The last frame's node whose label starts with `prefix`.
  [[nodiscard]] std::optional<ui::WidgetId> node_starting(std::string_view prefix) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label && node.label->starts_with(prefix)) return id;
    return std::nullopt;
  }
  [[nodiscard]] std::string label_starting(std::string_view prefix) const {
    const std::optional<ui::WidgetId> id = node_starting(prefix);
    return id ? harness.node(*id)->label.value_or("") : std::string("(none)");
  }
  [[nodiscard]] const scheme_library::SchemeLibrary& library() const {
    return desktop->scheme_editor().user_scheme_entries;
  }
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> saved(std::string_view name, bool weapons) const {
    for (const scheme_library::SchemeRecord& record : library())
      if (record.name == name && record.is_weapons == weapons) return record.payload;
    return std::nullopt;
  }

  // From the title to the modern hub.
  void to_hub() {
    for (int i = 0; i < 6 && top() != MenuScreen::Home; ++i) steps->key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
  }
  void to_play() {
    click(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
    until_jobs_done();
    ASSERT_EQ(desktop->page(), ShellPage::Setup);
    ASSERT_EQ(top(), MenuScreen::Play);
    // The saved library is read for the setup on the data job slot.
    until([&] { return desktop->scheme_editor().scheme_library_loaded && desktop->data().slot.empty(); });
  }
  // From the hub into the Workshop's tool `tool` (1 weapons, 2 options), its library read.
  void open_tool(std::size_t tool) {
    click(ui::widget_id_from_key_pair("menu-hub-card", "Workshop"));
    ASSERT_EQ(top(), MenuScreen::Workshop);
    click(workshop::workshop_tool_id(tool));
    ASSERT_EQ(desktop->page(), ShellPage::LibraryEditor);
    until_jobs_done();
    steps->frames(60);
  }
  // Cancel on the card, then Back from the Workshop to the hub.
  void leave_tool(std::size_t card) {
    click(card_control(card, "cancel"));
    ASSERT_EQ(top(), MenuScreen::Workshop) << steps->buttons();
    steps->key(Key::Escape);
    steps->frames(30);
    ASSERT_EQ(top(), MenuScreen::Home) << steps->buttons();
  }
  // "Save as…" (unless the name field is already shown) and the name typed into the field.
  void type_name(std::size_t card, std::string_view name) {
    if (harness.node(card_control(card, "name")) == nullptr) click(card_control(card, "save-as"));
    click(card_control(card, "name"));
    // The field is the cards' one: a name typed on the other card is still in it.
    steps->key(Key::End);
    for (int i = 0; i < 24; ++i) steps->key(Key::Backspace);
    harness.push(ui::InputEvent::text_event(std::string(name)));
    steps->frames(2);
  }
  // The name typed and "Save scheme"; the library file is written on the data job slot.
  void save_as(std::size_t card, std::string_view name) {
    type_name(card, name);
    click(card_control(card, "save"));
    until_jobs_done();
  }
  // The options tool's turn time row, focused by a click, takes two steps by the keyboard; the
  // working bytes after them.
  std::vector<std::uint8_t> step_turn_time(Key key = Key::ArrowRight) {
    EXPECT_TRUE(desktop->scheme_documents().options.has_value());
    if (!desktop->scheme_documents().options) return {};
    const std::vector<std::uint8_t> before = desktop->scheme_documents().options->working;
    const std::optional<ui::WidgetId> row = node_starting("Turn time");
    EXPECT_TRUE(row.has_value()) << steps->buttons();
    if (!row) return {};
    const auto& b = *harness.node(*row)->bounds;
    harness.click_at({static_cast<float>(b[0] + 12.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    steps->frames(2);
    steps->key(key);
    steps->key(key);
    const std::vector<std::uint8_t> edited = desktop->scheme_documents().options->working;
    EXPECT_NE(edited, before) << "the turn time did not step";
    return edited;
  }
  // The options tool opens on the defaults; the turn time row takes one step by the keyboard.
  std::vector<std::uint8_t> save_option_scheme(std::string_view name) {
    open_tool(2);
    const std::vector<std::uint8_t> edited = step_turn_time();
    if (edited.empty()) return {};
    save_as(kOptionsCard, name);
    EXPECT_EQ(saved(name, false), edited) << desktop->data().status_line();
    leave_tool(kOptionsCard);
    return edited;
  }
  // The weapons tool loads the supplied file through its picker; the first weapon's first field
  // takes one step by the keyboard.
  std::vector<std::uint8_t> save_weapon_scheme(std::string_view name) {
    open_tool(1);
    if (desktop->scheme_documents().weapons == nullptr) {
      click(card_control(kWeaponsCard, "picker"));
      click(ui::widget_id_with_index(card_control(kWeaponsCard, "picker-list"), 0));
      until_jobs_done();
    }
    EXPECT_NE(desktop->scheme_documents().weapons, nullptr) << desktop->data().status_line();
    if (desktop->scheme_documents().weapons == nullptr) return {};
    formats::WeaponSchemeDocument& document = *shell::testing::arrange_scheme_documents(*desktop).weapons;
    const std::vector<std::uint8_t> before(document.working.begin(), document.working.end());
    const std::uint16_t input = formats::weapon_input_for_word(0)->input;
    const ui::AccessNode* field =
        harness.node(ui::widget_id_with_index(card_control(kWeaponsCard, "weapon-field"), input));
    EXPECT_NE(field, nullptr);
    if (field == nullptr) return {};
    const auto& b = *field->bounds;
    harness.click_at({static_cast<float>(b[0] + 12.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    steps->frames(2);
    steps->key(formats::weapon_word(document.working, 0, 0) >= 3 ? Key::ArrowLeft : Key::ArrowRight);
    const std::vector<std::uint8_t> edited(document.working.begin(), document.working.end());
    EXPECT_NE(edited, before) << "the weapon field did not step";
    save_as(kWeaponsCard, name);
    EXPECT_EQ(saved(name, true), edited) << desktop->data().status_line();
    leave_tool(kWeaponsCard);
    return edited;
  }
  // The names a Play page scheme row shows, one click (the next scheme) at a time.
  std::vector<std::string> step_row(std::string_view caption, int clicks) {
    std::vector<std::string> shown;
    const std::string prefix = std::string(caption) + ": ";
    for (int i = 0; i < clicks; ++i) {
      const std::optional<ui::WidgetId> row = node_starting(prefix);
      EXPECT_TRUE(row.has_value()) << caption;
      if (!row) break;
      click(*row);
      until_jobs_done();
      std::string label = label_starting(prefix).substr(prefix.size());
      shown.push_back(label.substr(0, label.find(". Left and right")));
    }
    return shown;
  }
  // Clicks on the row until it shows `name`, at most `clicks` times.
  bool step_row_to(std::string_view caption, std::string_view name, int clicks = 4) {
    for (int i = 0; i < clicks; ++i) {
      const std::vector<std::string> shown = step_row(caption, 1);
      if (!shown.empty() && shown.back() == name) return true;
    }
    return false;
  }
};

TEST(SavedSchemeSetupWalk, ThePlayPageOffersTheSavedSchemesByNameAndTheMatchPlaysTheirBytes) {
  SavedSchemeWalk w;
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  const std::vector<std::uint8_t> my_rules = w.save_option_scheme("My_rules");
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::uint8_t> fast = w.save_weapon_scheme("Fast");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(my_rules.empty());
  ASSERT_FALSE(fast.empty());

  // The rows step past the supplied files to the saved schemes, which go into the setup at once
  // under their names.
  ASSERT_NO_FATAL_FAILURE(w.to_play());
  EXPECT_EQ(w.step_row("Options", 2), (std::vector<std::string>{"Default", "My_rules"}));
  ASSERT_TRUE(w.desktop->shell().options_file.has_value());
  EXPECT_EQ(*w.desktop->shell().options_file, my_rules);
  EXPECT_EQ(w.step_row("Weapons", 1), (std::vector<std::string>{"Tumbets"}));
  ASSERT_TRUE(w.step_row_to("Weapons", "Fast")) << w.label_starting("Weapons: ");
  EXPECT_EQ(w.desktop->shell().weapons_file, fast);

  // The terrain: the Classic tab's fourth starting terrain, adopted by the setup.
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  const auto card = [&](std::size_t k) {
    return ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), k);
  };
  const std::optional<ui::WidgetId> preview =
      w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
  ASSERT_TRUE(preview.has_value());
  w.click(*preview);
  w.steps->frames(60);
  w.click(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1));
  if (!editor.terrain_family || !editor.terrain_family->starting_landscapes) {
    w.click(card(0));
    w.until_jobs_done();
  }
  w.click(card(3));
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  ASSERT_EQ(w.flow->state().settings.landscape_path, "UserTerrain/Selected.lnd") << editor.editor_status;
  // The rows still name the saved schemes.
  EXPECT_NE(w.node_starting("Options: My_rules."), std::nullopt) << w.label_starting("Options: ");
  EXPECT_NE(w.node_starting("Weapons: Fast."), std::nullopt) << w.label_starting("Weapons: ");

  // Two teams, the ready check's Start battle: the match is prepared with the saved bytes.
  for (int added = 0; added < 2; ++added) {
    ASSERT_TRUE(w.steps->click(Role::Button, "Add team")) << w.steps->buttons();
    w.steps->key(Key::Enter);
  }
  w.steps->key(Key::F1);
  ASSERT_NE(w.harness.find_node(Role::Button, "Back to setup"), nullptr)
      << w.desktop->page_fields().status_line << " | " << w.steps->buttons();
  w.steps->key(Key::Enter);
  w.until([&] { return w.desktop->page() == ShellPage::Match && w.desktop->match_runtime() != nullptr; });
  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(w.desktop->match_runtime());
  ASSERT_NE(owner, nullptr);
  // The engine plays the saved option scheme's turn time (the supplied file's differs), and the
  // setup that started, as the last battle setup records it, holds both saved schemes by name.
  const configuration::MatchConfiguration& played = owner->live().state().engine->configuration;
  const std::int32_t turn = base::read_i32_le(my_rules, 11);
  ASSERT_NE(turn, base::read_i32_le(testkit::write_default_option_scheme(), 11));
  EXPECT_EQ(played.turn_seconds, turn);
  std::ifstream file(w.user.path("play-setup-v1.conf"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto started = battle_setup::decode_battle_setup(text);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  ASSERT_TRUE(started->options.has_value());
  ASSERT_TRUE(started->weapons.has_value());
  EXPECT_EQ(started->options->bytes, my_rules);
  EXPECT_EQ(started->options->file_name, std::optional<std::string>("My_rules"));
  EXPECT_EQ(started->weapons->bytes, fast);
  EXPECT_EQ(started->weapons->file_name, std::optional<std::string>("Fast"));
}

// After a restart over the same user folder the Play page's rows still offer the saved scheme; once
// it is deleted in the Workshop, they offer the supplied file alone.
TEST(SavedSchemeSetupWalk, ASavedSchemeIsOfferedAfterARestartAndNoMoreOnceDeleted) {
  SavedSchemeWalk w;
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  const std::vector<std::uint8_t> my_rules = w.save_option_scheme("My_rules");
  ASSERT_FALSE(HasFatalFailure());

  w.start_desktop();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.to_play());
  ASSERT_TRUE(w.step_row_to("Options", "My_rules"));
  EXPECT_EQ(w.desktop->shell().options_file, std::optional(my_rules));

  // Deleted in the options tool: the picker's saved entry, Delete, and the question's Delete.
  w.steps->key(Key::Escape);
  w.steps->frames(30);
  ASSERT_EQ(w.top(), MenuScreen::Home) << w.steps->buttons();
  w.open_tool(2);
  w.click(card_control(kOptionsCard, "picker"));
  std::optional<std::size_t> listed;
  for (std::size_t i = 0; i < 8 && !listed; ++i) {
    const ui::AccessNode* row =
        w.harness.node(ui::widget_id_with_index(card_control(kOptionsCard, "picker-list"), i));
    if (row != nullptr && row->label.value_or("") == "My_rules") listed = i;
  }
  ASSERT_TRUE(listed.has_value()) << w.steps->buttons();
  w.click(ui::widget_id_with_index(card_control(kOptionsCard, "picker-list"), *listed));
  w.until_jobs_done();
  w.click(card_control(kOptionsCard, "delete"));
  w.steps->frames(30);
  w.click(ui::widget_id_with_index(card_control(kOptionsCard, "ask"), 0));
  w.until_jobs_done();
  ASSERT_FALSE(w.saved("My_rules", false).has_value()) << w.desktop->data().status_line();
  w.leave_tool(kOptionsCard);

  ASSERT_NO_FATAL_FAILURE(w.to_play());
  const std::vector<std::string> shown = w.step_row("Options", 3);
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), std::set<std::string>{"Default"});
}

// The classic front end: the Library's options page saves "My_rules"; the setup's option drop-down
// lists it after the supplied file, choosing it puts its bytes into the setup under its name (the
// label is the name, not "Custom"), and after a restart the drop-down still lists it.
TEST(SavedSchemeSetupWalk, TheClassicSetupDropDownListsTheSavedSchemeAndChoosesItByName) {
  SavedSchemeWalk w;
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));

  // Library › Options schemes: the defaults with another round time, saved as "My_rules".
  ASSERT_TRUE(w.steps->click(Role::Button, "Back")) << w.steps->buttons();
  if (w.desktop->page() != ShellPage::Home) ASSERT_TRUE(w.steps->click(Role::Button, "Back"));
  ASSERT_EQ(w.desktop->page(), ShellPage::Home) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(Role::Button, "Library"));
  ASSERT_TRUE(w.steps->click(Role::Button, "Options schemes"));
  w.until_jobs_done();
  ASSERT_TRUE(w.steps->click(Role::Button, "New frontend default options")) << w.steps->buttons();
  ASSERT_TRUE(w.desktop->scheme_documents().options.has_value());
  const auto type_into = [&w](ui::WidgetId field, std::string text) {
    ASSERT_TRUE(w.steps->click(field));
    w.steps->key(Key::A, ui::Modifiers{.ctrl = true});
    w.steps->key(Key::Backspace);
    w.harness.push(ui::InputEvent::text_event(std::move(text)));
    w.harness.frame();
    w.steps->key(Key::Enter);
  };
  const std::optional<ui::WidgetId> round_time = w.node_starting("OPT word 0 ");
  ASSERT_TRUE(round_time.has_value()) << w.steps->buttons();
  type_into(*round_time, "12");
  std::optional<ui::WidgetId> name;
  if (const auto label = w.harness.find_node_id(Role::Label, "Scheme user-copy name")) {
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (node.role == Role::TextInput && !node.labelled_by.empty() && node.labelled_by.front() == *label)
        name = id;
  }
  ASSERT_TRUE(name.has_value()) << w.steps->buttons();
  type_into(*name, "My_rules");
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Save user scheme copy", ui::kActionClick));
  w.steps->frames(2);
  w.until_jobs_done();
  const std::optional<std::vector<std::uint8_t>> my_rules = w.saved("My_rules", false);
  ASSERT_TRUE(my_rules.has_value()) << w.desktop->data().status_line();
  EXPECT_EQ(*my_rules, w.desktop->scheme_documents().options->working);
  // Apply keeps the edit in the editor and leaves for the Library.
  ASSERT_TRUE(w.harness.act_on_node(Role::Button, "Apply option changes", ui::kActionClick));
  w.steps->frames(2);

  // Back to the setup: the drop-down lists the saved scheme after the supplied file.
  const auto to_setup = [&w] {
    for (int i = 0; i < 3 && w.desktop->page() != ShellPage::Home; ++i)
      ASSERT_TRUE(w.steps->click(Role::Button, "Back")) << w.steps->buttons();
    ASSERT_EQ(w.desktop->page(), ShellPage::Home) << w.steps->buttons();
    ASSERT_TRUE(w.steps->click(Role::Button, "Play")) << w.steps->buttons();
    if (w.desktop->page() == ShellPage::Play)
      ASSERT_TRUE(w.steps->click(Role::Button, "Local hotseat setup")) << w.steps->buttons();
    ASSERT_EQ(w.desktop->page(), ShellPage::Setup);
    w.until(
        [&] { return w.desktop->scheme_editor().scheme_library_loaded && w.desktop->data().slot.empty(); });
  };
  ASSERT_NO_FATAL_FAILURE(to_setup());
  ASSERT_TRUE(w.steps->click(Role::ComboBox, "Option scheme")) << w.steps->buttons();
  const ui::AccessNode* supplied = w.harness.find_node(Role::ListBoxOption, "Default");
  const ui::AccessNode* offered = w.harness.find_node(Role::ListBoxOption, "My_rules");
  ASSERT_NE(supplied, nullptr) << w.steps->buttons();
  ASSERT_NE(offered, nullptr) << w.steps->buttons();
  EXPECT_LT((*supplied->bounds)[1], (*offered->bounds)[1]) << "the saved scheme follows the supplied file";
  ASSERT_TRUE(w.steps->click(offered));
  w.steps->frames(2);
  ASSERT_TRUE(w.desktop->shell().options_file.has_value());
  EXPECT_EQ(*w.desktop->shell().options_file, *my_rules);
  const ui::AccessNode* chooser = w.harness.find_node(Role::ComboBox, "Option scheme");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>("My_rules"));

  // A restart over the same user folder: the classic menus were kept, and the drop-down still
  // lists the saved scheme.
  w.start_desktop();
  w.steps->frames(2);
  for (int i = 0; i < 4 && w.desktop->page() != ShellPage::Home; ++i) w.steps->key(Key::Enter);
  ASSERT_NO_FATAL_FAILURE(to_setup());
  ASSERT_TRUE(w.steps->click(Role::ComboBox, "Option scheme")) << w.steps->buttons();
  EXPECT_NE(w.harness.find_node(Role::ListBoxOption, "My_rules"), nullptr) << w.steps->buttons();
}

}  // namespace
}  // namespace zk::frontend_root
namespace zk::frontend_root {
namespace {

// A supplied scheme chosen on the Play page loads in the data operation under a "Loading…" line;
// once it has loaded, the page's line and its toast give the load's own outcome instead.
TEST(SavedSchemeSetupWalk, AStepToASuppliedSchemeEndsWithTheLoadsOutcomeOnThePlayLine) {
  SavedSchemeWalk w;
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.to_play());
  const std::optional<ui::WidgetId> row = w.node_starting("Options: ");
  ASSERT_TRUE(row.has_value());
  w.click(*row);
  w.until_jobs_done();
  EXPECT_EQ(w.label_starting("Options: ").substr(0, std::string("Options: Default.").size()),
            "Options: Default.");
  const std::string line = w.desktop->page_fields().status_line;
  EXPECT_FALSE(line.starts_with("Loading")) << line;
  EXPECT_EQ(line, w.desktop->data().status_line());
  for (const auto& [id, node] : w.harness.tree().nodes)
    EXPECT_FALSE(node.label && node.label->starts_with("Loading Option scheme")) << *node.label;
}

}  // namespace
}  // namespace zk::frontend_root
namespace zk::frontend_root {
namespace {

// The options tool's whole life in the modern front end, in order, from the title: opened from the
// Workshop, a value changed, bad names refused beside the field with nothing saved, saved under a
// new name, saved again under that name (Replace is asked: "Keep it" keeps the file, "Replace"
// writes), an edit left by Back (asked: "Keep editing" stays) and then cancelled (neither the
// library nor the setup changed), Back from the picker, the tool and the Workshop; after a restart
// over the same user folder the Play page chooses the scheme by name with the replaced bytes.
TEST(SavedSchemeSetupWalk, TheOptionsToolsWholeLifeFromTheTitleToThePlayPageAfterARestart) {
  SavedSchemeWalk w;
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.open_tool(2));
  const std::vector<std::uint8_t> first = w.step_turn_time();
  ASSERT_FALSE(first.empty());

  // Bad names: each gets its one sentence beside the field, the name kept whole, nothing saved.
  struct BadName {
    std::string typed;
    std::string sentence;
  };
  const std::string rule(scheme_library::kSchemeNameRule);
  const std::vector<BadName> bad_names{
      {std::string(21, 'L'), rule},
      {"two words", rule},
      {"CON", "CON is a name Windows keeps for a device. Choose another name."},
      {"Default", std::string(scheme_library::kBuiltInSchemeNameRefusal)},
  };
  for (const BadName& bad : bad_names) {
    w.type_name(kOptionsCard, bad.typed);
    w.click(card_control(kOptionsCard, "save"));
    w.until_jobs_done();
    const ui::AccessNode* field = w.harness.node(card_control(kOptionsCard, "name"));
    ASSERT_NE(field, nullptr) << bad.typed;
    EXPECT_EQ(field->value.value_or(""), bad.typed) << "the name is not cut";
    const ui::AccessNode* beside = w.harness.node(card_control(kOptionsCard, "name-refusal"));
    ASSERT_NE(beside, nullptr) << bad.typed;
    EXPECT_EQ(ui_testkit::node_name(*beside), bad.sentence);
    EXPECT_TRUE(w.library().empty()) << bad.typed;
  }

  // Saved under a new name.
  w.save_as(kOptionsCard, "Mine");
  ASSERT_EQ(w.saved("Mine", false), first) << w.desktop->data().status_line();
  EXPECT_EQ(w.harness.node(card_control(kOptionsCard, "name-refusal")), nullptr);

  // Changed again and saved under the same name: asked; "Keep it" keeps the saved bytes.
  const std::vector<std::uint8_t> second = w.step_turn_time();
  ASSERT_NE(second, first);
  // The question's buttons: Replace, then "Keep it".
  const ui::WidgetId replace = ui::widget_id_with_index(card_control(kOptionsCard, "overwrite"), 0);
  const ui::WidgetId keep = ui::widget_id_with_index(card_control(kOptionsCard, "overwrite"), 1);
  w.save_as(kOptionsCard, "Mine");
  ASSERT_NE(w.harness.node(replace), nullptr) << "the Replace question" << w.steps->buttons();
  EXPECT_EQ(w.harness.node(keep)->label, std::optional<std::string>("Keep it"));
  w.click(keep);
  w.until_jobs_done();
  EXPECT_EQ(w.harness.node(replace), nullptr);
  EXPECT_EQ(w.saved("Mine", false), first);
  // Asked again, and replaced.
  w.click(card_control(kOptionsCard, "save"));
  w.until_jobs_done();
  ASSERT_NE(w.harness.node(replace), nullptr) << "the Replace question" << w.steps->buttons();
  w.click(replace);
  w.until_jobs_done();
  EXPECT_EQ(w.saved("Mine", false), second) << w.desktop->data().status_line();

  // An edit, then Back: asked, and "Keep editing" stays with the edit; Cancel then leaves, and
  // neither the saved scheme nor the setup took the edit.
  const std::optional<std::vector<std::uint8_t>> setup_before = w.desktop->shell().options_file;
  const std::vector<std::uint8_t> cancelled = w.step_turn_time(Key::ArrowLeft);
  ASSERT_NE(cancelled, second);
  // The question's buttons: Apply, Discard, "Keep editing".
  const ui::WidgetId discard = ui::widget_id_with_index(card_control(kOptionsCard, "ask"), 1);
  const ui::WidgetId keep_editing = ui::widget_id_with_index(card_control(kOptionsCard, "ask"), 2);
  w.steps->key(Key::Escape);
  ASSERT_NE(w.harness.node(keep_editing), nullptr) << "the Unapplied changes question" << w.steps->buttons();
  EXPECT_EQ(w.harness.node(keep_editing)->label, std::optional<std::string>("Keep editing"));
  w.click(keep_editing);
  EXPECT_EQ(w.harness.node(keep_editing), nullptr);
  EXPECT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(w.desktop->scheme_documents().options->working, cancelled);
  w.click(card_control(kOptionsCard, "cancel"));
  ASSERT_EQ(w.top(), MenuScreen::Workshop) << w.steps->buttons();
  EXPECT_EQ(w.saved("Mine", false), second);
  EXPECT_EQ(w.desktop->shell().options_file, setup_before);

  // Back from every page: the picker closes, then the tool leaves for the Workshop, which leaves
  // for the hub.
  w.click(workshop::workshop_tool_id(2));
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  w.until_jobs_done();
  w.steps->frames(60);
  w.click(card_control(kOptionsCard, "picker"));
  w.steps->frames(2);
  ASSERT_NE(w.harness.node(ui::widget_id_with_index(card_control(kOptionsCard, "picker-list"), 0)), nullptr);
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.harness.node(ui::widget_id_with_index(card_control(kOptionsCard, "picker-list"), 0)), nullptr);
  ASSERT_EQ(w.desktop->page(), ShellPage::LibraryEditor);
  w.steps->key(Key::Escape);
  if (w.harness.node(discard) != nullptr) w.click(discard);
  w.steps->frames(30);
  ASSERT_EQ(w.top(), MenuScreen::Workshop) << w.steps->buttons();
  w.steps->key(Key::Escape);
  w.steps->frames(30);
  ASSERT_EQ(w.top(), MenuScreen::Home) << w.steps->buttons();

  // A restart over the same user folder: the Play page chooses the scheme by name.
  w.start_desktop();
  ASSERT_NO_FATAL_FAILURE(w.to_hub());
  ASSERT_NO_FATAL_FAILURE(w.to_play());
  ASSERT_TRUE(w.step_row_to("Options", "Mine")) << w.label_starting("Options: ");
  EXPECT_EQ(w.desktop->shell().options_file, std::optional(second));
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

}  // namespace
}  // namespace zk::frontend_root
