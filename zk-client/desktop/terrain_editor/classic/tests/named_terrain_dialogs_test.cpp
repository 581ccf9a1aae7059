// The named terrain dialogs over the terrain page: the save dialog without templates and by its
// template's buttons, the name field's limit, the name notice with its Escape order and its string,
// and the question with its template, its answers and its "Yes" while a data operation runs.

#include "zk/terrain_frontend/named_terrain_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "push_button_template.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using terrain_editor::LibraryDelete;
using terrain_editor::LibraryReplace;
using ui::Role;

// Template 139 with OK and, when asked, Cancel; the default push button by id (0 for none).
frontend_menu::DialogTemplate save_template(std::uint16_t default_id, bool cancel) {
  // Ids 1 and 2 are OK and Cancel. Without id 2 the save dialog has no way to be cancelled: Escape
  // and a click outside are ignored as well.
  return test::push_button_template(186, 55, cancel ? std::vector<std::uint16_t>{1, 2} : std::vector<std::uint16_t>{1},
                                    default_id);
}

// Gives the editor a terrain to save: a request in drawing mode 1 with a full-size drawing. The
// drawing is shared and const, so copies of the choice point to the same bytes.
terrain_editor::TerrainChoice drawn_terrain() {
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.drawing_mode = 1;
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0x0F);
  return terrain;
}

// One draw call covers the save dialog, the name notice and the question, and the state in the
// named library decides which of them shows. The callbacks capture this, so the rig must not be
// moved. The harness comes last because it draws from the members above it.
struct DialogRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  frontend_menu::DialogTemplates templates;
  frontend_menu::FrontendStringTables strings;
  std::vector<std::uint8_t> cues;
  TerrainPageResources resources{&strings, nullptr, nullptr,
                                 [this](std::uint8_t cue) { cues.push_back(cue); }};
  ui_testkit::UiHarness harness;

  DialogRig() : harness([this](ui::Ui& ui) { named_terrain_dialogs(*desktop, ui.context(), resources); }) {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    editor().document.current = drawn_terrain();
  }
  // The save dialog is open while typed_name holds a value, even an empty string. Resetting the
  // optional closes it.
  void open_save(std::string draft) { library().typed_name = std::move(draft); }
  // The number picks the dialog that the template is for. The resources point to no templates
  // until the first call, which is how the built-in bodies are tested.
  void use_template(std::uint16_t number, const frontend_menu::DialogTemplate& dialog) {
    templates.insert_or_assign(number, dialog);
    resources.templates = &templates;
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  terrain_editor::NamedTerrainLibrary& library() { return editor().named_library; }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  // Needs a frame to have drawn the button already. The click is sent as an accessibility action
  // to the node's id, so it reaches even a disabled button, which then has to ignore it.
  void click(std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Button, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    harness.frame();
  }
  void press(ui::Key key) {
    harness.key(key);
    harness.frame();
  }
  // Gives left, top, right and bottom. When the node or its bounds are missing, the failure is
  // recorded and zeros are returned, so the test goes on without reading a null pointer.
  [[nodiscard]] std::array<double, 4> bounds(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    EXPECT_TRUE(found != nullptr && found->bounds) << name;
    return found != nullptr && found->bounds ? *found->bounds : std::array<double, 4>{};
  }
};

TEST(NamedTerrainDialogs, WithoutTemplatesTheSaveDialogHasItsBuiltInBodyAndEnterActsAsOk) {
  DialogRig rig;
  rig.open_save("Island 2");
  rig.harness.frames(2);
  ASSERT_NE(rig.node(Role::Label, "Save named terrain as"), nullptr);
  // The controls sit at the built-in rectangles of the 279 × 89 point body: OK at 109, 34 and
  // Cancel at 7, 34 dialog units, both 70 × 14 units (105 × 23 points); the field 123 units wide.
  const std::array<double, 4> ok = rig.bounds(Role::Button, "OK");
  // Distances between controls are compared, not positions, so the test does not depend on where
  // the dialog is placed. Horizontally a dialog unit is 1.5 points: OK is 109 - 7 = 102 units
  // right of Cancel, which makes 153 points, and 70 units of width make 105.
  const std::array<double, 4> cancel = rig.bounds(Role::Button, "Cancel");
  const std::array<double, 4> field = rig.bounds(Role::TextInput, "Terrain save name");
  EXPECT_NEAR(ok[0] - cancel[0], 153.0, 0.01);
  EXPECT_NEAR(ok[1], cancel[1], 0.01);
  EXPECT_NEAR(ok[2] - ok[0], 105.0, 0.01);
  EXPECT_NEAR(ok[3] - ok[1], 23.0, 0.01);
  // 36 points are 24 units, which puts the field's left edge at 7 + 24 = 31 units.
  EXPECT_NEAR(field[0] - cancel[0], 36.0, 0.01);
  EXPECT_NEAR(cancel[1] - field[1], 27.0, 0.01);
  EXPECT_FALSE(rig.node(Role::Button, "Cancel")->disabled);

  rig.press(ui::Key::Enter);
  // The library is not loaded yet: the accepted name is kept and the dialog closes.
  EXPECT_FALSE(rig.library().typed_name.has_value());
  // Accepting moves the typed name into current_name, the name the panel's own field shows, and
  // asks for the focus to return to the save control.
  EXPECT_EQ(rig.library().current_name, "Island 2");
  EXPECT_TRUE(rig.library().focus_save_control);
  EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{terrain_editor_library::kSoundClick});
}

TEST(NamedTerrainDialogs, CancelEscapeEnterAndOutsideClicksFollowTheTemplatesButtons) {
  enum class Act { Cancel, Escape, Enter, Outside };
  struct Case {
    std::optional<frontend_menu::DialogTemplate> dialog;
    Act act;
    bool cancels;
    bool saves;
  };
  // Enter acts as the default button, or as nothing when the id is 0. Cancel, Escape and a click
  // outside all need a Cancel button. Enter without a template is left to the test above.
  const Case cases[] = {
      {std::nullopt, Act::Cancel, true, false},
      {std::nullopt, Act::Escape, true, false},
      {std::nullopt, Act::Outside, true, false},
      {save_template(1, true), Act::Enter, false, true},
      {save_template(2, true), Act::Enter, true, false},
      {save_template(0, true), Act::Enter, false, false},
      {save_template(1, false), Act::Cancel, false, false},
      {save_template(1, false), Act::Escape, false, false},
      {save_template(1, false), Act::Outside, false, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    DialogRig rig;
    if (c.dialog) rig.use_template(kSaveNameTemplate, *c.dialog);
    rig.open_save("Island 2");
    // The second frame lets the dialog settle after opening, before any key or click is sent.
    rig.harness.frames(2);
    switch (c.act) {
      case Act::Cancel:
        // Without a Cancel button in the template the node is still there but disabled, so that
        // row checks this state and sends no click.
        if (const ui::AccessNode* cancel = rig.node(Role::Button, "Cancel");
            cancel != nullptr && !cancel->disabled) {
          rig.click("Cancel");
        } else {
          EXPECT_TRUE(cancel != nullptr && cancel->disabled) << index << ": Cancel without a Cancel button";
          rig.harness.frame();
        }
        break;
      case Act::Escape:
        rig.press(ui::Key::Escape);
        break;
      case Act::Enter:
        rig.press(ui::Key::Enter);
        break;
      case Act::Outside:
        // A point near the window's top left corner, clear of the dialog.
        rig.harness.click_at({2.0F, 2.0F});
        rig.harness.frame();
        break;
    }
    // The name is still being typed exactly when the action neither cancelled nor saved. The draft
    // reaches current_name in the saving case and no other.
    EXPECT_EQ(rig.library().typed_name.has_value(), !c.cancels && !c.saves) << index;
    EXPECT_EQ(rig.library().current_name == "Island 2", c.saves) << index;
    if (c.cancels) {
      EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kSaveNameCancelledCue}) << index;
      EXPECT_TRUE(rig.library().focus_save_control) << index;
      // Cancelling does not check the draft, so it leaves no name error behind.
      EXPECT_TRUE(rig.library().name_error.empty()) << index;
    }
    ++index;
  }
}

// A name longer than the rule allows is kept whole, for the save to refuse with the rule's sentence.
TEST(NamedTerrainDialogs, TheNameFieldKeepsANameTooLongUncut) {
  DialogRig rig;
  rig.open_save("");
  rig.harness.frames(2);
  // The opening frames have put the focus in the field, so the text lands there without a click.
  rig.harness.push(ui::InputEvent::text_event(std::string(40, 'a')));
  rig.harness.frame();
  ASSERT_TRUE(rig.library().typed_name.has_value());
  EXPECT_EQ(*rig.library().typed_name, std::string(40, 'a'));
  const ui::AccessNode* field = rig.node(Role::TextInput, "Terrain save name");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, std::string(40, 'a'));
  rig.click("OK");
  // The refusal keeps the dialog and the draft, so the user can shorten the name instead of typing
  // it again.
  EXPECT_TRUE(rig.library().name_error_shown);
  EXPECT_EQ(rig.library().name_error, terrain::kLibraryNameRule);
  EXPECT_EQ(rig.library().typed_name, std::string(40, 'a')) << "nothing is cut or saved";
}

TEST(NamedTerrainDialogs, ARefusedNameOpensTheNoticeWhichTakesTheFirstEscape) {
  DialogRig rig;
  // The hyphen is what the name rule refuses. The same name with a space is accepted in the tests
  // above.
  rig.open_save("Island-2");
  rig.harness.frames(2);
  rig.click("OK");
  EXPECT_TRUE(rig.library().name_error_shown);
  EXPECT_EQ(rig.library().name_error, terrain_editor_library::kNameRuleText);
  // OK plays its click before the name is checked, so a refused name gives two cues in this order.
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{terrain_editor_library::kSoundClick,
                                                 terrain_editor_library::kSoundRefused}));
  // The click's frame sets the notice's state, and this next frame draws it over the save dialog.
  rig.harness.frame();
  ASSERT_NE(rig.node(Role::Label, "Terrain name unavailable"), nullptr);
  EXPECT_NE(rig.node(Role::Label, std::string(terrain_editor_library::kNameRuleText)), nullptr);
  EXPECT_TRUE(rig.node(Role::TextInput, "Terrain save name")->disabled)
      << "the save dialog is inert beneath it";

  // Cleared so that the next check proves the notice closes without a cue of its own.
  rig.cues.clear();
  rig.press(ui::Key::Escape);
  EXPECT_FALSE(rig.library().name_error_shown);
  EXPECT_TRUE(rig.library().typed_name.has_value()) << "only the notice closed";
  EXPECT_TRUE(rig.cues.empty());
  // The focus moves in the frame after the notice closes, once the name field is enabled again.
  rig.harness.frame();
  EXPECT_EQ(ui::focused_widget(rig.harness.context()),
            rig.harness.find_node_id(Role::TextInput, "Terrain save name"))
      << "the name field has the focus again";
  // With the notice gone, Escape reaches the save dialog and cancels it with the usual cue.
  rig.press(ui::Key::Escape);
  EXPECT_FALSE(rig.library().typed_name.has_value());
  EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kSaveNameCancelledCue});
}

TEST(NamedTerrainDialogs, TheNoticeClosesByItsOkAndShowsStringFiveHundredSevenInPlaceOfTheMessage) {
  DialogRig rig;
  // When the base table has string 507, the notice shows it instead of the text in name_error.
  rig.strings.base.insert_or_assign(507, "Names may hold letters, digits and spaces.");
  rig.open_save("Island-2");
  // Sets the state a refused save leaves, so the notice is tested without going through OK first.
  rig.library().name_error = std::string(terrain_editor_library::kNameRuleText);
  rig.library().name_error_shown = true;
  rig.harness.frames(2);
  const ui::AccessNode* message = rig.node(Role::Label, "Names may hold letters, digits and spaces.");
  ASSERT_NE(message, nullptr);
  // The notice's OK holds the focus; the save dialog's OK beneath it is inert.
  rig.press(ui::Key::Enter);
  EXPECT_FALSE(rig.library().name_error_shown);
  // Closing the notice asks for the focus in the name field, where the name has to be corrected.
  EXPECT_TRUE(rig.library().focus_name_field);
  // A notice left open without its save dialog is dropped.
  rig.library().name_error_shown = true;
  // Closes the save dialog from outside, without its Cancel. The next frame must clear the
  // leftover flag, or the notice would stand over nothing.
  rig.library().typed_name.reset();
  rig.harness.frame();
  EXPECT_FALSE(rig.library().name_error_shown);
}

TEST(NamedTerrainDialogs, TheQuestionShowsItsTemplateAndTakesItsAnswer) {
  enum class Act { Yes, No, Escape, Outside };
  struct Case {
    Act act;
    bool yes;
  };
  // Yes is the one answer that deletes. No, Escape and a click outside all drop the question in
  // the same way.
  const Case cases[] = {{Act::Yes, true}, {Act::No, false}, {Act::Escape, false}, {Act::Outside, false}};
  for (const Case& c : cases) {
    DialogRig rig;
    // The name replaces %s and %% becomes a single percent sign, so the label reads "Really delete
    // Island 2? 100% sure?".
    rig.strings.base.insert_or_assign(505, "Really delete %s? 100%% sure?");
    rig.library().entries.push_back(terrain::LibraryEntry{"Island 2", nullptr});
    // The question is open while pending_change holds a delete or a replace. The monostate means
    // that nothing is being asked.
    rig.library().pending_change = LibraryDelete{"Island 2"};
    rig.harness.frames(2);
    EXPECT_NE(rig.node(Role::Label, "Delete saved terrain"), nullptr);
    EXPECT_NE(rig.node(Role::Label, "Really delete Island 2? 100% sure?"), nullptr);
    // No has the focus at the start, so an Enter pressed too early does not delete the terrain.
    EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Button, "No"));
    switch (c.act) {
      case Act::Yes:
        rig.click("Yes");
        break;
      case Act::No:
        rig.click("No");
        break;
      case Act::Escape:
        rig.press(ui::Key::Escape);
        break;
      case Act::Outside:
        rig.harness.click_at({2.0F, 2.0F});
        rig.harness.frame();
        break;
    }
    // Every answer clears the question, including a Yes whose write is then refused. The question
    // is not asked again after a failure.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rig.library().pending_change));
    if (c.yes) {
      // No user folder: the write is refused with its sentence after the delete's cue.
      EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{terrain_editor_library::kSoundConfirmDelete});
      EXPECT_EQ(rig.editor().editor_status, terrain_editor_library::kLibraryStorageUnavailableText);
    } else {
      EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{terrain_editor_library::kSoundAsk});
    }
  }
}

TEST(NamedTerrainDialogs, AReplaceQuestionWithoutATemplateNamesTheTypedNameAndYesWaitsForTheDataOperation) {
  DialogRig rig;
  // The string has %d where the name's %s is needed, so it cannot be used and the built-in
  // sentence is expected below.
  rig.strings.base.insert_or_assign(506, "Replace %d?");
  // The name is in lower case to show that the question repeats it as it was typed.
  rig.library().pending_change = LibraryReplace{"island 2", drawn_terrain()};
  std::vector<std::function<void()>> held;
  // The body is kept and not run, so the data operation started next stays unfinished and the slot
  // stays busy to the end of the test.
  rig.desktop->data_job_slot().start_thread =
      [&held](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
    held.push_back(std::move(body));
    return {};
  };
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  rig.desktop->data_job_slot(),
                  [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                  .has_value());
  rig.harness.frames(2);
  EXPECT_NE(rig.node(Role::Label, "Replace saved terrain"), nullptr);
  EXPECT_NE(rig.node(Role::Label, "Replace saved terrain \u201Cisland 2\u201D?"), nullptr);
  ASSERT_NE(rig.node(Role::Button, "Yes"), nullptr);
  EXPECT_TRUE(rig.node(Role::Button, "Yes")->disabled);
  // The busy slot blocks the write that Yes would start. No writes nothing, so it stays available
  // and the user is not held in the question.
  EXPECT_FALSE(rig.node(Role::Button, "No")->disabled);
  // The disabled button is still in the tree, so the click really is sent and has to be ignored.
  rig.click("Yes");
  EXPECT_TRUE(std::holds_alternative<LibraryReplace>(rig.library().pending_change))
      << "a disabled Yes does nothing";
  rig.click("No");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rig.library().pending_change));
}

}  // namespace
}  // namespace zk::terrain_frontend
