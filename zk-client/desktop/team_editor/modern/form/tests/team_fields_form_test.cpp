// The team fields form: the difficulty entry of a human team, the kind buttons of a new and of a
// loaded team, a name too long for the record refused on keep, the display form of a backslash and
// an undefined byte, revert, and the speech bank section or its stand-in.
#include "zk/team_form/team_fields_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_form {
namespace {

using ui::Role;

// Draws the fields form alone over state that the tests change between frames. The desk is made
// anew for each draw, so a section assigned later takes part from the next frame on. The harness
// is declared last because its callback uses the members above it.
struct Rig {
  team_editor_storage::TeamEditorState state;
  std::function<void(ui::Ui&)> section{};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  TeamFieldsDesk desk{state, section};
                                  draw_team_fields(desk, ui);
                                },
                                {700.0F, 1400.0F}};

  // Selects the first team, which also opens its draft, so the list must hold at least one.
  void load(std::vector<testkit::TeamRecordContent> teams) {
    team_library::TeamLibrary library;
    ASSERT_TRUE(team_library::append_team_records(library, testkit::write_team_pool(teams)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[0].id);
  }
  // Makes a team that has never been saved. That matters to the kind buttons, which treat such a
  // team differently from one that came with the library.
  void create() {
    const auto id = team_library::upsert_team(state.library_state);
    ASSERT_TRUE(id.has_value());
    team_editor_storage::select_team_for_editing(state, *id);
  }
  // True only for a node that is in the tree and not disabled; a missing node gives false as well.
  bool enabled(Role role, std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(role, name);
    return node != nullptr && !node->disabled;
  }
  // Returns the first node with this label whatever its role, or null. The result points into the
  // tree, so look it up again after drawing another frame.
  const ui::AccessNode* labelled(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == std::optional<std::string>(label)) return &node;
    return nullptr;
  }
};

// A human team's controller is 0, but the entry shows 1 and is disabled, so the number on screen
// is not the stored value.
TEST(TeamFieldsForm, AHumanTeamShowsTheDifficultyDisabledAtOne) {
  Rig rig;
  rig.load({testkit::TeamRecordContent{.name = "Reds"}});
  rig.harness.frames(2);
  const ui::AccessNode* entry = rig.labelled(kDifficultyLabel);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->disabled);
  EXPECT_EQ(entry->numeric_value, std::optional<double>(1.0));
  EXPECT_NE(rig.harness.find_node(Role::TextInput, "Team name (up to 16 bytes)"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::TextInput, "Tumbet 8 name"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::TextInput, "Speech bank (up to 32 bytes)"), nullptr);
}

// Until the library is saved, both kinds can be chosen: Computer sets the controller to 50 and
// Human sets it back to 0.
TEST(TeamFieldsForm, ANewTeamSwitchesKindsUntilItsFieldsAreKept) {
  Rig rig;
  rig.create();
  rig.harness.frames(2);
  EXPECT_TRUE(rig.enabled(Role::Button, kHumanTeamButton));
  EXPECT_TRUE(rig.enabled(Role::Button, kComputerTeamButton));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kComputerTeamButton));
  // The click changes the draft at once, but the difficulty entry shows it only after the next
  // frame.
  EXPECT_EQ(rig.state.field_draft->controller, 50);
  rig.harness.frame();
  const ui::AccessNode* entry = rig.labelled(kDifficultyLabel);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->disabled);
  EXPECT_EQ(entry->numeric_value, std::optional<double>(50.0));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kHumanTeamButton));
  EXPECT_EQ(rig.state.field_draft->controller, 0);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kComputerTeamButton));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kKeepTeamEditsButton));
  EXPECT_EQ(rig.state.team_status, "Team edits retained. Save the library to keep them after restarting.");
  // Saving the library makes it an existing team: only its own kind's button stays enabled.
  team_library::note_library_saved(rig.state.library_state, rig.state.library_state.current);
  rig.harness.frames(2);
  EXPECT_TRUE(rig.enabled(Role::Button, kComputerTeamButton));
  EXPECT_FALSE(rig.enabled(Role::Button, kHumanTeamButton));
}

// A loaded team has only its own kind's button enabled, so it cannot be switched to the other.
TEST(TeamFieldsForm, ALoadedTeamKeepsItsKind) {
  Rig human;
  human.load({testkit::TeamRecordContent{.name = "Reds"}});
  human.harness.frames(2);
  EXPECT_TRUE(human.enabled(Role::Button, kHumanTeamButton));
  EXPECT_FALSE(human.enabled(Role::Button, kComputerTeamButton));

  Rig computer;
  computer.load({testkit::TeamRecordContent{.name = "Blues", .control_word = 70}});
  computer.harness.frames(2);
  EXPECT_FALSE(computer.enabled(Role::Button, kHumanTeamButton));
  EXPECT_TRUE(computer.enabled(Role::Button, kComputerTeamButton));
  // The controller must stay at 70. Choosing Computer for a new human team sets 50, so a click
  // that ran the same step here would lose the loaded difficulty.
  ASSERT_TRUE(computer.harness.click_node(Role::Button, kComputerTeamButton));
  EXPECT_EQ(computer.state.field_draft->controller, 70) << "clicking its own kind changes nothing";
}

// The limit is applied on keep, not while typing: the draft takes all 17 bytes, and keeping them
// is refused with the 16-byte message.
TEST(TeamFieldsForm, ANameTooLongForTheRecordIsTypedButRefusedOnKeep) {
  Rig rig;
  rig.load({testkit::TeamRecordContent{.name = "Reds"}});
  rig.harness.frames(2);
  const auto field = rig.harness.find_node_id(Role::TextInput, "Team name (up to 16 bytes)");
  ASSERT_TRUE(field.has_value());
  // The event names its target by id, so the field does not need the focus first.
  rig.harness.push(ui::InputEvent::set_value_text(*field, "Seventeen bytes!!"));
  rig.harness.frame();
  EXPECT_EQ(rig.state.field_draft->name, "Seventeen bytes!!");
  // A full copy, so the comparison after the refused keep covers the whole library and not just
  // this team's name.
  const team_library::TeamLibrary before = rig.state.library_state.current;
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kKeepTeamEditsButton));
  EXPECT_EQ(rig.state.team_status, team_library::team_field_limit_text(16));
  EXPECT_EQ(rig.state.library_state.current, before);
  EXPECT_EQ(rig.state.field_draft->name, "Seventeen bytes!!") << "kept for correction";

  ASSERT_TRUE(rig.harness.click_node(Role::Button, kRevertFieldEditsButton));
  // Reverting reads the name from the record again, which the refused keep left as Reds.
  EXPECT_EQ(rig.state.field_draft->name, "Reds");
}

TEST(TeamFieldsForm, BackslashesAndUndefinedBytesShowInTheirDisplayForm) {
  Rig rig;
  // The explicit length covers the four bytes A, backslash, B and 0x81.
  rig.load({testkit::TeamRecordContent{.name = std::string("A\\B\x81", 4)}});
  rig.harness.frames(2);
  const ui::AccessNode* field = rig.harness.find_node(Role::TextInput, "Team name (up to 16 bytes)");
  ASSERT_NE(field, nullptr);
  // The draft holds the display form: the backslash is doubled and 0x81 becomes a backslash
  // followed by x81, so four bytes become eight characters.
  EXPECT_EQ(rig.state.field_draft->name, "A\\\\B\\x81");
}

// With no section set, the form shows a disabled button and a hint in its place. Once a section is
// set, its own drawing replaces both.
TEST(TeamFieldsForm, TheSpeechBankSectionOrItsStandIn) {
  Rig rig;
  rig.load({testkit::TeamRecordContent{.name = "Reds"}});
  rig.harness.frames(2);
  const ui::AccessNode* open = rig.harness.find_node(Role::Button, kOpenSoundBanksButton);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->disabled);
  EXPECT_NE(rig.harness.find_node(Role::Label, kNoSpeechSectionHint), nullptr);

  int drawn = 0;
  rig.section = [&](ui::Ui& ui) {
    ++drawn;
    (void)ui::ui_label(ui, "Speech bank section");
  };
  // Without a draft the name field goes away, but the section must still be drawn, so it cannot
  // rely on a team being open.
  rig.state.field_draft.reset();
  rig.harness.frame();
  EXPECT_GT(drawn, 0) << "drawn with or without a draft";
  EXPECT_EQ(rig.harness.find_node(Role::Button, kOpenSoundBanksButton), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::TextInput, "Team name (up to 16 bytes)"), nullptr);
}

// By Tab or by a screen reader's focus, in order and then back to the first name.
TEST(TeamFieldsForm, EachFieldThatGainsTheFocusScrollsIntoTheEditorsView) {
  std::vector<std::string> fields;
  // The list follows the Tab order: eight names, the speech bank, then the difficulty.
  for (int i = 1; i <= 8; ++i) fields.push_back("Tumbet " + std::to_string(i) + " name");
  fields.emplace_back("Speech bank (up to 32 bytes)");
  fields.emplace_back(kDifficultyLabel);
  // Each way of moving the focus gets a fresh rig, so no scroll position or focus carries over
  // from the first pass.
  for (const bool by_reader : {false, true}) {
    Rig rig;
    rig.create();
    // A computer team, whose difficulty entry takes the focus too.
    rig.state.field_draft->controller = 50;
    ui::Rect view{};
    // Replaces the rig's own page with a view only 120 high, too low for the whole form, so fields
    // further down must be scrolled to. The view's rectangle is kept for the checks below.
    rig.harness.set_page([&rig, &view](ui::Ui& ui) {
      ui::ScrollArea area;
      area.id_salt = ui::widget_id_from_key("fields-form-view").value;
      area.max_height = 120.0F;
      area.auto_shrink_x = false;
      view = ui::scroll_area_show(ui, area, [&rig](ui::Ui& inner) {
               TeamFieldsDesk desk{rig.state, rig.section};
               draw_team_fields(desk, inner);
             }).rect;
    });
    rig.harness.frames(2);
    const auto id_of = [&rig](const std::string& label) -> std::optional<ui::WidgetId> {
      // A caption may carry the same text as its field, so nodes with the Label role are passed
      // over.
      for (const auto& [id, node] : rig.harness.tree().nodes)
        if (node.label == label && node.role != Role::Label) return id;
      return std::nullopt;
    };
    const std::optional<ui::WidgetId> name = id_of("Team name (up to 16 bytes)");
    ASSERT_TRUE(name);
    // Starts on the team name, the field just before the list, so that the first Tab lands on
    // Tumbet 1.
    rig.harness.push(ui::InputEvent::accessibility_action(*name, ui::kActionFocus));
    rig.harness.frames(2);
    std::vector<std::string> order = fields;
    // The ten fields are followed by the first one again, which makes eleven steps and ends with a
    // long scroll upward.
    order.emplace_back("Tumbet 1 name");
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& field = order[i];
      const std::optional<ui::WidgetId> id = id_of(field);
      ASSERT_TRUE(id) << field;
      // The last step jumps back over the whole form, which Tab cannot.
      if (by_reader || i + 1 == order.size()) {
        rig.harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
      } else {
        rig.harness.key(ui::Key::Tab);
      }
      // Gives the focus and the scrolling it causes time to settle before the bounds are read.
      rig.harness.frames(3);
      ASSERT_EQ(ui::focused_widget(rig.harness.context()), id) << field << (by_reader ? " by reader" : " by Tab");
      const ui::AccessNode* node = rig.harness.node(*id);
      ASSERT_TRUE(node->bounds) << field;
      // Elements 1 and 3 are the top and bottom edges. Half a unit is allowed at each end, so a
      // view from 0 to 120 accepts a field lying between -0.5 and 120.5.
      EXPECT_GE((*node->bounds)[1], view.min.y - 0.5) << field << (by_reader ? " by reader" : " by Tab");
      EXPECT_LE((*node->bounds)[3], view.max.y + 0.5) << field << (by_reader ? " by reader" : " by Tab");
    }
  }
}

TEST(TeamFieldsForm, MemberNamesCompareElementByElement) {
  MemberNames a{"a", "b", "c", "d", "e", "f", "g", "h"};
  MemberNames b = a;
  EXPECT_TRUE(member_names_equal(a, b));
  // The change is in the last of the eight names, so a comparison that stopped early would miss
  // it.
  b[7] = "H";
  EXPECT_FALSE(member_names_equal(a, b));
}

}  // namespace
}  // namespace zk::team_form
