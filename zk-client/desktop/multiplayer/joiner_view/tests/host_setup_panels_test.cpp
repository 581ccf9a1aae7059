// The joiner's host setup tabs over view states set here as the refresh leaves them: the rows of
// each tab with their change marks (options, weapons and their settings, landscape, network), the
// schemes that are not read, and the drawn view: the tabs it leaves to the page, the waiting
// message, the default messages, the lists with their tab stops, a chosen weapon and its sound,
// and the preview's Setup check.
#include "zk/joiner_view/host_setup_panels.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/game_config.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/digest_record.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::joiner_view {
namespace {

using multiplayer::HostSetupViewState;
using multiplayer::RoomSettingsBytes;
using multiplayer::RoomSettingsView;
using network_lobby::NetworkSetup;
using ui::Role;

// Writes the first words of the default option table with the turn time, word 1, replaced. The
// count must not exceed the table's length, because the span is taken without a check.
std::vector<std::uint8_t> options_image(std::size_t words, std::int32_t turn_time = 45) {
  testkit::OptionWords all = testkit::default_option_words();
  all[1] = turn_time;
  return testkit::write_option_scheme(std::span<const std::int32_t>(all.data(), words));
}

// An empty options or weapons argument means a Setup that carries no such file, which the rows
// treat differently from a file that cannot be read. The first six team settings are the per-team
// counts, here 4, 0, 4 and zeros.
NetworkSetup setup_with(std::optional<std::vector<std::uint8_t>> options,
                        std::optional<std::vector<std::uint8_t>> weapons = std::nullopt) {
  NetworkSetup setup;
  setup.landscape_path = "Data/Level/Hills.lnd";
  setup.options_file = std::move(options);
  setup.weapons_file = std::move(weapons);
  setup.team_settings = {4, 0, 4, 0, 0, 0, 0, 0, 3};
  return setup;
}

std::size_t changed_count(const std::vector<HostSetupRow>& rows) {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const HostSetupRow& r) { return r.changed; }));
}

// Steps through one view state: no Setup, a shorter and a full image, images that cannot be read,
// and then the marks against a previous Setup.
TEST(HostOptionRows, TheImagesReadAndTheirMarks) {
  HostSetupViewState view;
  EXPECT_TRUE(host_option_rows(view).empty()) << "no Setup";
  view.shown_host_setup = setup_with(options_image(31));
  EXPECT_EQ(host_option_rows(view).size(), 31U);
  view.shown_host_setup = setup_with(options_image(32));
  const std::vector<HostSetupRow> full = host_option_rows(view);
  ASSERT_EQ(full.size(), 32U);
  EXPECT_EQ(changed_count(full), 0U) << "nothing is marked before a second Setup";

  // Either fault alone, a wrong length or a wrong first byte, has to give no rows at all rather
  // than the part that could still be read.
  std::vector<std::uint8_t> odd = options_image(32);
  odd.resize(133);
  std::vector<std::uint8_t> unsigned_image = options_image(32);
  unsigned_image[0] = 'X';
  for (const auto& image : {odd, unsigned_image}) {
    view.shown_host_setup = setup_with(image);
    EXPECT_TRUE(host_option_rows(view).empty()) << image.size();
  }

  // The two images differ in word 1 only, so exactly that row is marked, and it shows the new
  // value 60 rather than the old 45.
  view.shown_host_setup = setup_with(options_image(32, 60));
  view.previous_host_setup = setup_with(options_image(32, 45));
  const std::vector<HostSetupRow> one = host_option_rows(view);
  ASSERT_EQ(changed_count(one), 1U);
  EXPECT_EQ(one[1], (HostSetupRow{"Turn time", "60", true}));
  // Here the previous Setup exists but has no options file. That marks all 32 rows, including the
  // 31 whose words come straight from the default table.
  view.previous_host_setup = setup_with(std::nullopt);
  EXPECT_EQ(changed_count(host_option_rows(view)), 32U) << "against the default options every row is marked";
}

TEST(HostWeaponRows, TheSchemeReadTheSelectionAndTheMarks) {
  HostSetupViewState view;
  std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  ASSERT_EQ(weapons.size(), 5344U);
  // The length must match exactly: one byte less or more gives no list at all, which is distinct
  // from a list with no rows.
  for (const std::size_t size : {5343U, 5345U}) {
    std::vector<std::uint8_t> wrong = weapons;
    wrong.resize(size);
    view.shown_host_setup = setup_with(std::nullopt, wrong);
    EXPECT_FALSE(host_weapon_rows(view, nullptr, nullptr).has_value()) << size;
  }
  // The two words are given values that test how odd settings are shown: the toggle's 2 comes out
  // as raw hexadecimal under an unidentified label, while the slider's -1 stays a plain signed
  // number.
  testkit::set_weapon_scheme_word(weapons, 2, 3, 2);   // a toggle holding 2
  testkit::set_weapon_scheme_word(weapons, 2, 8, -1);  // a slider holding -1
  view.shown_host_setup = setup_with(std::nullopt, weapons);
  const std::optional<std::vector<HostSetupRow>> rows = host_weapon_rows(view, nullptr, nullptr);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 38U);
  EXPECT_EQ(changed_count(*rows), 0U);
  EXPECT_EQ((*rows)[0].value, "");
  // Without dialog templates nothing says which controls a weapon has, so the full set of 34 is
  // listed, and word 3 is found at index 3.
  const std::vector<HostSetupRow> settings = host_weapon_setting_rows(view, 2, nullptr, nullptr);
  ASSERT_EQ(settings.size(), 34U) << "every control without the templates";
  EXPECT_EQ(settings[0].label, "Initial stock");
  EXPECT_EQ(settings[3], (HostSetupRow{"Unidentified control (word 3)", "0x00000002", false}));
  const auto damage = std::find_if(settings.begin(), settings.end(),
                                   [](const HostSetupRow& r) { return r.label == "Weapon damage"; });
  ASSERT_NE(damage, settings.end());
  EXPECT_EQ(damage->value, "-1");

  // Against default weapons every weapon with controls is marked, and so is every setting; a
  // weapon whose template has no controls is never marked and has no settings.
  std::map<std::uint16_t, frontend_menu::DialogTemplate> dialogs;
  // Templates are looked up by 4900 plus the weapon's row. Row 5 gets a template without controls
  // and row 2 one with two controls; the other rows have no entry in the map.
  dialogs[4905] = frontend_menu::DialogTemplate{};
  frontend_menu::DialogTemplate two;
  two.controls.push_back(frontend_menu::DialogControl{5000});
  two.controls.push_back(frontend_menu::DialogControl{5040});
  dialogs[4902] = two;
  view.previous_host_setup = setup_with(std::nullopt);
  const std::optional<std::vector<HostSetupRow>> marked = host_weapon_rows(view, nullptr, &dialogs);
  ASSERT_TRUE(marked.has_value());
  // 38 weapons less row 5 make 37. A weapon with no entry in the map is still marked; only an
  // existing template without controls rules the mark out.
  EXPECT_EQ(changed_count(*marked), 37U);
  EXPECT_FALSE((*marked)[5].changed);
  EXPECT_TRUE(host_weapon_setting_rows(view, 5, nullptr, &dialogs).empty());
  const std::vector<HostSetupRow> only_two = host_weapon_setting_rows(view, 2, nullptr, &dialogs);
  ASSERT_EQ(only_two.size(), 2U);
  EXPECT_EQ(changed_count(only_two), 2U);

  // Against an image, only the weapons and settings whose words differ.
  std::vector<std::uint8_t> before = weapons;
  // Word 8 of weapon 2 is 50 before and -1 now, while word 3 holds 2 in both images. One weapon
  // and one of its settings are therefore marked.
  testkit::set_weapon_scheme_word(before, 2, 8, 50);
  view.previous_host_setup = setup_with(std::nullopt, before);
  const std::optional<std::vector<HostSetupRow>> one = host_weapon_rows(view, nullptr, nullptr);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(changed_count(*one), 1U);
  EXPECT_TRUE((*one)[2].changed);
  const std::vector<HostSetupRow> one_setting = host_weapon_setting_rows(view, 2, nullptr, nullptr);
  EXPECT_EQ(changed_count(one_setting), 1U);
}

// Runs the path and terrain cases first, then checks the mark separately for a changed terrain
// record and for a changed digest.
TEST(HostLandscapeText, NamesDescriptionsAndTheMark) {
  struct Case {
    std::string path;
    std::optional<network_lobby::TerrainRecord> terrain;
    HostLandscapeText text;
  };
  // Only the last part of the theme and water names reaches the text, with either kind of slash:
  // "Data\\Level\\Art" gives Art and "Water/blue" gives blue.
  network_lobby::TerrainRecord generated;
  generated.shape_seed = 4242;
  generated.seed_flag = 1;
  generated.theme_name = "Data\\Level\\Art";
  generated.water_name = "Water/blue";
  network_lobby::TerrainRecord drawn = generated;
  // Having a drawing switches the description from generated to drawn, and the shape number 4242
  // no longer appears in it.
  drawn.drawing = std::vector<std::uint8_t>(16, 1);
  // The name is what follows the last slash of either kind, so a path ending in a slash gives an
  // empty name and one without a slash is used whole. The editor's selected file keeps its file
  // name unless a terrain record comes with it.
  const std::vector<Case> cases{
      {"Data\\Level\\Hills.lnd", std::nullopt, {"Hills.lnd", std::nullopt, false}},
      {"Data/Level/", std::nullopt, {"", std::nullopt, false}},
      {"Hills", std::nullopt, {"Hills", std::nullopt, false}},
      {"UserTerrain/Selected.lnd", std::nullopt, {"Selected.lnd", std::nullopt, false}},
      {"UserTerrain/Selected.lnd",
       generated,
       {"Terrain editor landscape",
        "Generated in the terrain editor: cavern landscape, shape 4242, with the Art theme and blue water.",
        false}},
      {"UserTerrain/Selected.lnd",
       drawn,
       {"Terrain editor landscape", "Drawn in the terrain editor with the Art theme and blue water.", false}},
  };
  for (const Case& c : cases) {
    HostSetupViewState view;
    NetworkSetup setup;
    setup.landscape_path = c.path;
    setup.terrain_record = c.terrain;
    view.shown_host_setup = setup;
    EXPECT_EQ(host_landscape_text(view), c.text) << c.path;
    // The same Setup as the previous one must leave the landscape unmarked in every case,
    // including those with a terrain record.
    view.previous_host_setup = setup;
    EXPECT_FALSE(host_landscape_text(view)->changed) << c.path;
  }
  HostSetupViewState view;
  NetworkSetup setup;
  setup.landscape_path = "UserTerrain/Selected.lnd";
  setup.terrain_record = generated;
  // Both Setups keep the same path and differ only in the drawing, so comparing paths would miss
  // this change.
  view.previous_host_setup = setup;
  setup.terrain_record = drawn;
  view.shown_host_setup = setup;
  EXPECT_TRUE(host_landscape_text(view)->changed) << "a new drawing is a new landscape";
  view.previous_host_setup = setup;
  // Path and terrain record are now equal and one digest byte differs, which is enough for the
  // mark.
  view.previous_host_setup->landscape_digest[0] = 1;
  EXPECT_TRUE(host_landscape_text(view)->changed) << "another digest";
}

// Counts of zero belong to no team and are left out of the comparison: 4, 0, 4 reads as 4, whereas
// 4 and 3 are mixed. With nothing but zeros a dash is shown.
TEST(TumbetsPerTeamText, EqualMixedAndNone) {
  struct Case {
    std::array<std::uint8_t, 6> counts;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {{4, 0, 4, 0, 0, 0}, "4"}, {{4, 3, 0, 0, 0, 0}, "Mixed"}, {{0, 0, 0, 0, 0, 0}, "\u2014"}}) {
    NetworkSetup setup;
    std::copy(c.counts.begin(), c.counts.end(), setup.team_settings.begin());
    EXPECT_EQ(tumbets_per_team_text(setup), c.text);
  }
}

TEST(HostNetworkRows, FiveRowsMarkedAgainstThePreviousSettings) {
  HostSetupViewState view;
  EXPECT_TRUE(host_network_rows(view, nullptr).empty());
  // In the settings the second value is the password switch, the third the teams per player and
  // the fourth the victories required. The Tumbets row comes from the Setup's team settings
  // instead.
  view.shown_room_settings = RoomSettingsView{3, RoomSettingsBytes{true, true, 2, 3}};
  view.shown_host_setup = setup_with(std::nullopt);
  const std::vector<HostSetupRow> first = host_network_rows(view, nullptr);
  EXPECT_EQ(first, (std::vector<HostSetupRow>{{"Teams Allowed", "Not shared by this host", false},
                                              {"Teams Per Player", "2", false},
                                              {"Tumbets Per Team", "4", false},
                                              {"Victories Required", "3", false},
                                              {"Password", "On", false}}));
  // The password goes from off to on and the victories from 1 to 3, while the teams per player
  // stay at 2. The previous team counts 4, 3, 4 read as Mixed against 4 now, so the last three
  // rows are marked.
  view.previous_room_settings = RoomSettingsBytes{true, false, 2, 1};
  NetworkSetup mixed = setup_with(std::nullopt);
  mixed.team_settings[1] = 3;
  view.previous_host_setup = mixed;
  const std::vector<HostSetupRow> later = host_network_rows(view, nullptr);
  EXPECT_EQ((std::vector<bool>{later[0].changed, later[1].changed, later[2].changed, later[3].changed,
                               later[4].changed}),
            (std::vector<bool>{false, false, true, true, true}));
  // The marks follow the values and not the revision: with equal settings and an equal Setup no
  // row is marked.
  view.previous_room_settings = view.shown_room_settings->settings;
  view.previous_host_setup = view.shown_host_setup;
  EXPECT_EQ(changed_count(host_network_rows(view, nullptr)), 0U) << "a new revision with the same values";
}

// The view drawn on a joiner's state with the page's dialog geometry (no template: the built-in
// rectangles at the origin).
struct ViewPage {
  // The joiner's whole state, which tests edit directly between frames. The harness callback
  // captures the page's address, so a page must not be moved or copied.
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::uint8_t> sounds;
  std::vector<net::DigestRecord> checked;
  // What the view returned on the first run of the callback in a frame. It is empty until then,
  // and frame() empties it again.
  std::optional<bool> drawn;
  dialog_geometry::DialogGeometry geometry;
  // The owner applies the view's changes after each frame unless a test holds them back.
  bool apply = true;
  HostSetupViewActions last;
  // Each run follows the store, draws with a new desk and then applies the actions. Applying comes
  // after drawing, so a choice made in one frame is visible in the view only from the next.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    follow_host_setup_view_store(state, nullptr);
    HostSetupDesk desk{state};
    desk.request_sound = [this](std::uint8_t cue) { sounds.push_back(cue); };
    desk.check_setup = [this](const net::DigestRecord& digest, const NetworkSetup&) {
      checked.push_back(digest);
    };
    // Started anew on each run so that the tab stops read by a test are those of the last run and
    // do not pile up. It is a member so that they can still be read after the frame.
    geometry = dialog_geometry::DialogGeometry{};
    HostSetupViewActions actions;
    if (!drawn)
      drawn = draw_host_setup_view(desk, ui, geometry, actions);
    else
      (void)draw_host_setup_view(desk, ui, geometry, actions);
    if (apply) apply_host_setup_view_actions(state, actions);
    last = actions;
  }};
  // Clears what the callbacks recorded, so sounds and checks seen afterwards come from this frame
  // alone. The last actions need no reset, as each run overwrites them.
  void frame() {
    drawn.reset();
    sounds.clear();
    checked.clear();
    (void)harness.frame();
  }
  [[nodiscard]] bool has(Role role, std::string_view label) const {
    return harness.find_node(role, label) != nullptr;
  }
};

TEST(DrawHostSetupView, TheTabsItDrawsBeforeTheSetupArrives) {
  struct Case {
    std::uint8_t tab;
    bool drawn;
    bool waiting;
    bool preview;
  };
  // For tabs 0 and 1 the view returns false and draws none of its own content. Tab 4 shows its
  // preview image even while waiting, but without a Setup it must not ask for a check.
  for (const Case& c : std::vector<Case>{{0, false, false, false},
                                         {1, false, false, false},
                                         {2, true, true, false},
                                         {3, true, true, false},
                                         {4, true, true, true},
                                         {5, true, true, false}}) {
    ViewPage page;
    page.state.joiner_lobby_tab = c.tab;
    page.frame();
    EXPECT_EQ(page.drawn, c.drawn) << int{c.tab};
    EXPECT_EQ(page.has(Role::Label, kWaitingForSetupText), c.waiting) << int{c.tab};
    EXPECT_EQ(page.has(Role::Image, "Host landscape preview"), c.preview) << int{c.tab};
    EXPECT_TRUE(page.checked.empty()) << "no Setup, no check";
  }
}

TEST(DrawHostSetupView, EachTabWithASetup) {
  ViewPage page;
  page.state.host_setup_view.shown_host_setup =
      setup_with(options_image(32, 60), testkit::write_playable_weapon_scheme());
  page.state.host_setup_view.previous_host_setup = setup_with(options_image(32, 45));
  // A recognisable digest byte, looked for again on the Landscape tab to show that the check is
  // asked for with this digest.
  page.state.host_setup_view.shown_setup_digest.bytes[0] = 7;
  page.state.host_setup_view.shown_room_settings = RoomSettingsView{1, RoomSettingsBytes{true, false, 1, 2}};

  page.state.joiner_lobby_tab = kOptionsTab;
  page.frame();
  EXPECT_TRUE(page.has(Role::ListBox, "Host options"));
  EXPECT_TRUE(page.has(Role::ListBoxOption, "Turn time: 60 (changed)"));
  EXPECT_TRUE(
      page.has(Role::ListBoxOption, fmt::format("Round time: {}", testkit::default_option_words()[0])))
      << "unchanged rows carry no mark";
  EXPECT_FALSE(page.geometry.tab_stops.empty());
  // The stops are compared by control id: every one the Options tab registers has to belong to the
  // list's control 1210. The check before it keeps this loop from passing on an empty list.
  for (const dialog_geometry::TabStop& stop : page.geometry.tab_stops) EXPECT_EQ(stop.control_id, 1210U);

  page.state.joiner_lobby_tab = kWeaponsTab;
  // Beyond the last weapon row, which is 37. The view has to fall back to that row instead of
  // looking up settings for a weapon that does not exist.
  page.state.selected_host_weapon = 40;
  page.frame();
  EXPECT_TRUE(page.has(Role::ListBox, "Host weapons"));
  const std::string last = std::string(formats::game_weapon_name_for_frontend_slot(37));
  EXPECT_TRUE(page.has(Role::ListBox, last + " settings")) << "row 37's settings";

  page.state.joiner_lobby_tab = kLandscapeTab;
  page.frame();
  EXPECT_TRUE(page.has(Role::ListBoxOption, "Landscape: Hills.lnd"));
  EXPECT_TRUE(page.has(Role::Image, "Host landscape preview"));
  ASSERT_EQ(page.checked.size(), 1U) << "the preview makes sure the Setup is checked";
  EXPECT_EQ(page.checked[0].bytes[0], 7U);

  page.state.joiner_lobby_tab = kNetworkTab;
  page.frame();
  EXPECT_TRUE(page.has(Role::ListBoxOption, "Victories Required: 2"));
  page.state.host_setup_view.shown_room_settings.reset();
  page.frame();
  // The view still counts as drawn, so the page does not take this tab over; the list is simply
  // left out.
  EXPECT_EQ(page.drawn, true);
  EXPECT_FALSE(page.has(Role::ListBox, "Host network settings")) << "no room settings: a blank panel";
}

TEST(DrawHostSetupView, DefaultSchemesShowTheirMessages) {
  ViewPage page;
  // One byte short of a full scheme, so it cannot be read. As a Setup has arrived, the tab shows
  // the default weapons message and not the waiting one.
  std::vector<std::uint8_t> short_weapons = testkit::write_playable_weapon_scheme();
  short_weapons.pop_back();
  page.state.host_setup_view.shown_host_setup =
      setup_with(std::vector<std::uint8_t>(130, 'O'), short_weapons);
  page.state.joiner_lobby_tab = kOptionsTab;
  page.frame();
  EXPECT_TRUE(page.has(Role::Label, kDefaultOptionsText));
  page.state.joiner_lobby_tab = kWeaponsTab;
  page.frame();
  EXPECT_TRUE(page.has(Role::Label, kDefaultWeaponsText));
}

// The Weapons tab of a host's playable weapon scheme, its first weapon's row focused.
void focus_first_weapon(ViewPage& page) {
  page.state.host_setup_view.shown_host_setup =
      setup_with(std::nullopt, testkit::write_playable_weapon_scheme());
  page.state.joiner_lobby_tab = kWeaponsTab;
  page.frame();
  const std::string first = std::string(formats::game_weapon_name_for_frontend_slot(0));
  const std::optional<ui::WidgetId> row = page.harness.find_node_id(Role::ListBoxOption, first);
  ASSERT_TRUE(row.has_value());
  ui::request_focus(page.harness.context(), *row);
  page.frame();
}

TEST(DrawHostSetupView, AChosenWeaponIsSelectedWithItsSound) {
  ViewPage page;
  ASSERT_NO_FATAL_FAILURE(focus_first_weapon(page));
  page.harness.key(ui::Key::ArrowDown);
  page.frame();
  EXPECT_EQ(page.state.selected_host_weapon, 1U);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{25}));
  // The settings list was drawn before the choice was applied, so weapon 1's settings appear one
  // frame later.
  page.frame();
  EXPECT_TRUE(
      page.has(Role::ListBox, std::string(formats::game_weapon_name_for_frontend_slot(1)) + " settings"));
}

TEST(DrawHostSetupView, TheViewLeavesTheRecordAloneAndGivesTheChosenWeaponBack) {
  ViewPage page;
  ASSERT_NO_FATAL_FAILURE(focus_first_weapon(page));
  EXPECT_EQ(page.last.chosen_weapon, std::nullopt);
  // With applying held back, the state can change only if the view writes to it directly. It must
  // stay at weapon 0 while the actions carry weapon 1.
  page.apply = false;
  page.harness.key(ui::Key::ArrowDown);
  page.frame();
  EXPECT_EQ(page.state.selected_host_weapon, 0U);
  EXPECT_EQ(page.last.chosen_weapon, std::optional<std::uint8_t>(1));
  // Applying the kept actions by hand completes the choice, which shows that they hold what is
  // needed without another frame.
  apply_host_setup_view_actions(page.state, page.last);
  EXPECT_EQ(page.state.selected_host_weapon, 1U);
}

}  // namespace
}  // namespace zk::joiner_view
