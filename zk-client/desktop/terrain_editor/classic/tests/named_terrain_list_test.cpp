// The named terrain list: the run's one automatic load and its wait for an idle worker, the rows
// and their selection by exact name, a chosen row filling the name field, the buttons' states and
// actions, and the panel disabled while a dialog waits.

#include "zk/terrain_frontend/named_terrain_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

using ui::Role;

// Draws the whole named terrain section, including its dialogs, in a window of 640 by 600 points.
// The callbacks capture this, so the rig has to stay in place. The harness is declared after the
// members it draws from.
struct ListRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  std::vector<std::uint8_t> cues;
  TerrainPageResources resources{nullptr, nullptr, nullptr,
                                 [this](std::uint8_t cue) { cues.push_back(cue); }};
  // Thread bodies waiting to be run by hand. A test decides when the data operation ends by
  // calling them itself.
  std::vector<std::function<void()>> held;
  ui_testkit::UiHarness harness;

  ListRig()
      : harness([this](ui::Ui& ui) { draw_named_terrain_section(*desktop, ui, resources); },
                {640.0F, 600.0F}) {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    // Keeps the body and reports success, so the slot is busy from the start call until the body
    // has run and the slot has been polled.
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = std::move(terrain);
    // Comes after the document has its terrain, so that the editor's fields are refreshed from the
    // new one.
    terrain_editor::refresh_terrain_fields(editor());
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  terrain_editor::NamedTerrainLibrary& library() { return editor().named_library; }
  // A library as a finished load leaves it.
  void loaded(std::vector<std::string> names) {
    // Marks the automatic load as already done. Without it the first frame would try to load, and
    // with no user folder the refusal would appear in the status text.
    library().load_requested = true;
    library().loaded = true;
    library().entries.clear();
    for (std::string& name : names)
      library().entries.push_back(terrain::LibraryEntry{std::move(name), nullptr});
  }
  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  // Works on the tree of the last frame, so the state a test has just set must be drawn before it
  // acts. The action is handled in the frame drawn here.
  void act(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    harness.frame();
  }
  // A missing node records a failure and counts as disabled, so a misspelt name cannot pass in
  // either direction.
  [[nodiscard]] bool disabled(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    EXPECT_NE(found, nullptr) << name;
    return found == nullptr || found->disabled;
  }
};

TEST(NamedTerrainList, TheFirstLoadWaitsForAnIdleWorkerAndIsNeverRepeated) {
  ListRig rig;
  // The slot is made busy before the first frame, since that is when the panel would otherwise
  // start its load.
  ASSERT_TRUE(data_source::data_inspection_job_start(
                  rig.desktop->data_job_slot(),
                  [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                  .has_value());
  rig.harness.frame();
  // The request is not marked as made while the worker is busy. If it were, the one automatic load
  // would be lost instead of put off.
  EXPECT_FALSE(rig.library().load_requested) << "the load waits while a data operation runs";
  EXPECT_TRUE(rig.disabled(Role::Button, kRefreshLibraryText));
  // Runs the operation on the test's own thread. Its result still has to be collected by the poll
  // below before the slot is empty and the panel may load.
  for (std::function<void()>& body : rig.held) body();
  rig.held.clear();
  (void)data_source::poll_data_job(rig.desktop->data_job_slot());
  ASSERT_TRUE(rig.desktop->data().slot.empty());
  rig.harness.frame();
  // Without a user folder the load is refused at its start, once.
  EXPECT_TRUE(rig.library().load_requested);
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_library::kLibraryStorageUnavailableText);
  // The text is cleared so that a second automatic load would show itself by writing the refusal
  // again.
  rig.editor().editor_status.clear();
  rig.harness.frames(2);
  EXPECT_TRUE(rig.editor().editor_status.empty()) << "the panel does not load again by itself";
  // The button is not bound by the once-per-run rule. Its attempt meets the same refusal, which
  // proves that a load was started.
  rig.act(Role::Button, kRefreshLibraryText);
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_library::kLibraryStorageUnavailableText)
      << "only Refresh loads again";
}

TEST(NamedTerrainList, AnEmptyLibraryOffersOnlySaving) {
  ListRig rig;
  rig.loaded({});
  rig.harness.frames(2);
  EXPECT_NE(rig.node(Role::Label, kNamedLibraryHeading), nullptr);
  // Saving needs a terrain in the editor and no entry in the list. Load and Delete need a chosen
  // row, so they are disabled here.
  EXPECT_FALSE(rig.disabled(Role::Button, kSaveNamedTerrainText));
  EXPECT_TRUE(rig.disabled(Role::Button, kLoadNamedTerrainText));
  EXPECT_TRUE(rig.disabled(Role::Button, kDeleteNamedTerrainText));
  EXPECT_FALSE(rig.disabled(Role::Button, kRefreshLibraryText));
}

TEST(NamedTerrainList, AChosenRowFillsTheNameFieldAndOnlyAnExactNameIsShownSelected) {
  ListRig rig;
  rig.loaded({"Desert", "Island 2"});
  rig.library().current_name = "Something else";
  // Differs from the entry "Island 2" in the first letter's case alone, so a comparison that
  // ignored case would mark the row.
  rig.library().selected_name = "island 2";
  rig.harness.frames(2);
  ASSERT_NE(rig.node(Role::ListBoxOption, "Island 2"), nullptr);
  // Compared with true, not with false, because a row that is not selected may also report no
  // selection state at all.
  EXPECT_NE(rig.node(Role::ListBoxOption, "Island 2")->selected, std::optional<bool>(true))
      << "a name differing in case selects no row";
  EXPECT_NE(rig.node(Role::ListBoxOption, "Desert")->selected, std::optional<bool>(true));
  // Choosing the row replaces both names: the selection becomes exact, and "Something else" in the
  // name field gives way to "Island 2".
  rig.act(Role::ListBoxOption, "Island 2");
  EXPECT_EQ(rig.library().selected_name, std::optional<std::string>("Island 2"));
  EXPECT_EQ(rig.library().current_name, "Island 2");
  // The rows and the field show the new names in the frame after the click, so one more is drawn
  // before they are read.
  rig.harness.frame();
  EXPECT_EQ(rig.node(Role::ListBoxOption, "Island 2")->selected, std::optional<bool>(true));
  EXPECT_EQ(rig.node(Role::TextInput, "Terrain name")->value, std::optional<std::string>("Island 2"));
  EXPECT_FALSE(rig.disabled(Role::Button, kLoadNamedTerrainText));
  EXPECT_FALSE(rig.disabled(Role::Button, kDeleteNamedTerrainText));
}

// A name longer than the rule allows is kept whole, for the save to refuse with the rule's sentence.
TEST(NamedTerrainList, TheNameFieldKeepsANameTooLongUncut) {
  ListRig rig;
  rig.loaded({});
  rig.library().current_name.clear();
  rig.harness.frame();
  const std::optional<ui::WidgetId> field = rig.harness.find_node_id(Role::TextInput, "Terrain name");
  ASSERT_TRUE(field.has_value());
  // The panel does not put the focus in its name field by itself as the save dialog does, so the
  // test asks for it and draws a frame before typing.
  rig.harness.push(ui::InputEvent::accessibility_action(*field, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.push(ui::InputEvent::text_event(std::string(40, 'n')));
  rig.harness.frame();
  EXPECT_EQ(rig.library().current_name, std::string(40, 'n'));
  EXPECT_FALSE(terrain::is_valid_library_name(rig.library().current_name));
}

TEST(NamedTerrainList, TheButtonsOpenTheSaveDialogLoadTheChosenTerrainAndAskBeforeDeleting) {
  ListRig rig;
  rig.loaded({"Island 2"});
  rig.library().current_name = "Island 3";
  rig.harness.frames(2);
  rig.act(Role::Button, kSaveNamedTerrainText);
  // Save does not write at once. It opens the save dialog with the panel's current name as the
  // draft.
  EXPECT_EQ(rig.library().typed_name, std::optional<std::string>("Island 3")) << "the save dialog opens";
  EXPECT_EQ(rig.cues.front(), kSaveNamedCue);
  rig.harness.frame();
  EXPECT_NE(rig.node(Role::Label, "Save named terrain as"), nullptr);
  EXPECT_TRUE(rig.disabled(Role::Button, kRefreshLibraryText)) << "the panel waits for the dialog";
  // Closes the save dialog by its state, so the panel is enabled again in the next frame.
  rig.library().typed_name.reset();

  // Delete and Load work on the selected row and not on the name field, which still holds "Island
  // 3".
  rig.library().selected_name = "Island 2";
  rig.cues.clear();
  rig.harness.frame();
  rig.act(Role::Button, kDeleteNamedTerrainText);
  // Delete stores its question and changes nothing in the library until Yes is chosen.
  ASSERT_TRUE(std::holds_alternative<terrain_editor::LibraryDelete>(rig.library().pending_change));
  EXPECT_EQ(std::get<terrain_editor::LibraryDelete>(rig.library().pending_change).name, "Island 2");
  EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{terrain_editor_library::kSoundAsk});
  rig.harness.frame();
  EXPECT_TRUE(rig.disabled(Role::Button, kRefreshLibraryText)) << "and for the question";
  EXPECT_NE(rig.node(Role::Button, "Yes"), nullptr) << "the list draws the dialogs at its end";
  // Drops the question unanswered. While it waits, the panel's buttons are disabled and the Load
  // click below would do nothing.
  rig.library().pending_change = {};

  rig.cues.clear();
  rig.harness.frame();
  rig.act(Role::Button, kLoadNamedTerrainText);
  // The load's cue plays when the button is pressed, even though the load is then refused for want
  // of a user folder.
  EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kLoadNamedCue});
  EXPECT_EQ(rig.editor().editor_status, terrain_editor_library::kLibraryStorageUnavailableText);
}

}  // namespace
}  // namespace zk::terrain_frontend
