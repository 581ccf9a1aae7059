// The landscape code dialog over the terrain page: a code checked by its kind, the refusal kept in
// the dialog, Cancel, Escape and Enter by the template's buttons, the opening frame's Enter, OK
// while a data operation runs, and the field's 32-character limit.

#include "zk/terrain_frontend/landscape_code_dialog.h"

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
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using ui::Role;

// Template 140 with OK and, when asked, Cancel; the default push button by id (0 for none).
frontend_menu::DialogTemplate code_dialog_template(std::uint16_t default_id, bool cancel) {
  // Id 1 is the OK button and id 2 is Cancel. Leaving 2 out gives a template under which neither
  // Cancel nor Escape may close the dialog.
  return test::push_button_template(186, 55, cancel ? std::vector<std::uint16_t>{1, 2} : std::vector<std::uint16_t>{1},
                                    default_id);
}

// Draws the dialog alone, with no page around it, and records the cues it asks for. The callbacks
// capture this, so a rig has to stay where it was built. The harness is declared last because its
// draw callback reads the desktop and the resources, and so it is also destroyed before them.
struct CodeRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  frontend_menu::DialogTemplates templates;
  std::vector<std::uint8_t> cues;
  TerrainPageResources resources{nullptr, nullptr, nullptr,
                                 [this](std::uint8_t cue) { cues.push_back(cue); }};
  // Thread bodies handed to start_thread. No test here runs them, so a data operation, once
  // started, stays running until the test ends.
  std::vector<std::function<void()>> held;
  ui_testkit::UiHarness harness;

  explicit CodeRig(std::uint8_t kind = 2, std::string draft = {})
      : harness([this](ui::Ui& ui) { show_landscape_code_dialog(*desktop, ui.context(), resources); }) {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    // Reports success without starting a thread. The data job slot then counts as busy for as long
    // as a test needs, with no timing involved.
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // The dialog is open while this optional holds a value. It starts with the draft, no refusal
    // and a request to focus the field, which the first frame uses up.
    editor().code_dialog = terrain_editor::LandscapeCodeDialog{std::move(draft), {}, true, kind};
  }
  // Until this is called the resources hold no templates, and the dialog falls back on its
  // built-in buttons. Call it before the first frame, so that the dialog opens with the template
  // in place.
  void use_template(const frontend_menu::DialogTemplate& dialog) {
    templates.insert_or_assign(kLandscapeCodeTemplate, dialog);
    resources.templates = &templates;
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  // Looks the button up in the tree of the last drawn frame, so at least one frame must have run
  // before. The click is handled in the frame drawn here. A failed ASSERT leaves this helper but
  // not the calling test.
  void click(std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Button, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    harness.frame();
  }
  // The text goes to whatever holds the focus, so a frame must first have given it to the field.
  void type(std::string text) {
    harness.push(ui::InputEvent::text_event(std::move(text)));
    harness.frame();
  }
};

TEST(LandscapeCodeDialog, OkChecksTheCodeByItsKind) {
  struct Case {
    std::uint8_t kind;
    std::string draft;
    std::optional<std::string> refusal;
  };
  // Kind 3 takes what Windows-1252 can hold, and kind 2 takes ASCII alone. The bytes C3 A9 are é,
  // accepted by 3 and refused by 2. E2 82 AC is the euro sign, which Windows-1252 has, while E2 80
  // 80 is U+2000, a space it lacks. An empty draft is a valid code.
  const Case cases[] = {
      {3, "\xC3\xA9t\xC3\xA9", std::nullopt},
      {2, "\xC3\xA9t\xC3\xA9",
       "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained."},
      {2, "Island", std::nullopt},
      {2, "", std::nullopt},
      {3, "\xE2\x82\xAC", std::nullopt},
      {3, "\xE2\x80\x80", "This character cannot be represented in Windows-1252. Previous terrain retained."},
  };
  for (const Case& c : cases) {
    CodeRig rig(c.kind, c.draft);
    rig.harness.frame();
    rig.click("OK");
    if (c.refusal) {
      ASSERT_TRUE(rig.editor().code_dialog.has_value()) << c.draft;
      EXPECT_EQ(rig.editor().code_dialog->problem, *c.refusal);
      EXPECT_TRUE(rig.editor().code_dialog->focus_draft) << "the field takes the focus again";
      EXPECT_EQ(rig.editor().code_dialog->draft, c.draft) << "the draft is kept";
      // The refusal is stored while the click's frame is handled, so one more frame is run before
      // the label is looked for.
      rig.harness.frame();
      EXPECT_NE(rig.node(Role::Label, *c.refusal), nullptr) << "the refusal shows under the buttons";
      EXPECT_TRUE(rig.cues.empty());
    } else {
      // On success the dialog is gone, the code and its kind have reached the editor together, and
      // the focus is asked back to the button that opens the dialog.
      EXPECT_FALSE(rig.editor().code_dialog.has_value()) << c.draft;
      EXPECT_EQ(rig.editor().shape_code_text, c.draft);
      EXPECT_EQ(rig.editor().shape_code_kind, c.kind == 3 ? terrain::TerrainCodeKind::OriginalWindows1252
                                                          : terrain::TerrainCodeKind::OriginalAscii);
      EXPECT_TRUE(rig.editor().focus_code_button);
      EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kCodeAcceptedCue});
    }
  }
}

TEST(LandscapeCodeDialog, CancelEscapeAndEnterFollowTheTemplatesButtons) {
  enum class Act { Cancel, Escape, Enter };
  struct Case {
    std::optional<frontend_menu::DialogTemplate> dialog;
    Act act;
    bool closes;
    bool applies;
  };
  // Enter follows the default button: id 1 applies the code, id 2 closes without applying, and 0
  // does nothing. Escape needs a Cancel button to act. Without a template the dialog behaves as if
  // it had both buttons with OK as the default.
  const Case cases[] = {
      {std::nullopt, Act::Cancel, true, false},
      {std::nullopt, Act::Escape, true, false},
      {std::nullopt, Act::Enter, true, true},
      {code_dialog_template(1, true), Act::Enter, true, true},
      {code_dialog_template(2, true), Act::Enter, true, false},
      {code_dialog_template(0, true), Act::Enter, false, false},
      {code_dialog_template(1, false), Act::Escape, false, false},
      {code_dialog_template(1, false), Act::Cancel, false, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    CodeRig rig(2, "Island");
    if (c.dialog) rig.use_template(*c.dialog);
    // Two frames, because the dialog ignores Enter in its opening frame and the Enter cases would
    // otherwise fail for that reason.
    rig.harness.frames(2);
    switch (c.act) {
      case Act::Cancel:
        // A template without Cancel still leaves a disabled Cancel node in the tree. That case
        // therefore checks for the disabled node and draws a frame instead of clicking.
        if (const ui::AccessNode* cancel = rig.node(Role::Button, "Cancel");
            cancel != nullptr && !cancel->disabled) {
          rig.click("Cancel");
        } else {
          EXPECT_TRUE(cancel != nullptr && cancel->disabled) << index << ": Cancel without a Cancel button";
          rig.harness.frame();
        }
        break;
      case Act::Escape:
        rig.harness.key(ui::Key::Escape);
        rig.harness.frame();
        break;
      case Act::Enter:
        rig.harness.key(ui::Key::Enter);
        rig.harness.frame();
        break;
    }
    EXPECT_EQ(!rig.editor().code_dialog.has_value(), c.closes) << index;
    EXPECT_EQ(rig.editor().shape_code_text == "Island", c.applies) << index;
    // Closing without applying has its own cue and still hands the focus back. The cue of an
    // accepted code is checked in the test above.
    if (c.closes && !c.applies) {
      EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kCodeDialogClosedCue}) << index;
      EXPECT_TRUE(rig.editor().focus_code_button) << index;
    }
    ++index;
  }
}

TEST(LandscapeCodeDialog, TheOpeningFrameIgnoresEnter) {
  CodeRig rig(2, "Island");
  // The key is queued before any frame has run, so it arrives in the opening frame, as an Enter
  // that had just opened the dialog might.
  rig.harness.key(ui::Key::Enter);
  rig.harness.frame();
  EXPECT_TRUE(rig.editor().code_dialog.has_value());
  // The opening frame has used the focus request and cleared it, so later frames do not pull the
  // focus back to the field.
  EXPECT_FALSE(rig.editor().code_dialog->focus_draft);
  rig.harness.key(ui::Key::Enter);
  rig.harness.frame();
  EXPECT_FALSE(rig.editor().code_dialog.has_value()) << "the next Enter submits";
}

TEST(LandscapeCodeDialog, OkWaitsForTheDataOperationAndCancelDoesNot) {
  CodeRig rig(2, "Island");
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  rig.desktop->data_job_slot(),
                  [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                  .has_value());
  // After two frames the opening frame's rule no longer holds Enter back, so the running operation
  // is the one reason left for the dialog to stay open.
  rig.harness.frames(2);
  ASSERT_NE(rig.node(Role::Button, "OK"), nullptr);
  EXPECT_TRUE(rig.node(Role::Button, "OK")->disabled);
  rig.harness.key(ui::Key::Enter);
  rig.harness.frame();
  EXPECT_TRUE(rig.editor().code_dialog.has_value()) << "Enter does not submit while the worker runs";
  rig.click("Cancel");
  EXPECT_FALSE(rig.editor().code_dialog.has_value());
}

TEST(LandscapeCodeDialog, TheFieldTakesThirtyTwoCharacters) {
  CodeRig rig(2, "");
  rig.harness.frame();
  // All 40 characters come in one text event. The field keeps the first 32 and drops the other 8
  // instead of refusing the whole text.
  rig.type(std::string(40, 'a'));
  ASSERT_TRUE(rig.editor().code_dialog.has_value());
  EXPECT_EQ(rig.editor().code_dialog->draft, std::string(32, 'a'));
  const ui::AccessNode* field = rig.node(Role::TextInput, "Landscape code draft");
  ASSERT_NE(field, nullptr);
  // The shown value must match the stored draft, so the limit applies to both and the user sees
  // exactly what OK will check.
  EXPECT_EQ(field->value, std::string(32, 'a'));
}

}  // namespace
}  // namespace zk::terrain_frontend
