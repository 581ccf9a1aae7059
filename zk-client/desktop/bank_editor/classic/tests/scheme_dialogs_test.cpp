// The new scheme and remove bank dialogs through the UI test kit, in their built-in layout: the
// initial focus, a name too long kept whole and refused, Enter only from the field, a failed Save as keeping
// the dialog with the status under it, a busy worker, and a removal that touches only the working
// library.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_frontend/scheme_dialogs.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_names.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

// The tests open the new scheme and remove bank dialogs by setting flags in a shared editing
// state, run frames of the UI harness, and feed it clicks, keys and text. The dialogs answer by
// changing that same state: they close themselves, set a status or a focus request, and edit the
// working library. Checks therefore read the state for the outcome and the accessibility tree for
// what is shown. An input takes effect when a frame runs, so frames have to follow it before
// anything is checked.
bank_library::BankLibrary scheme_library() {
  bank_library::BankLibrary library;
  for (const auto& [identity, name] : {std::pair<std::uint64_t, const char*>{3, "Voices"}, {5, "Other"}}) {
    bank_library::SoundBank bank;
    bank.identity = identity;
    bank.name = name;
    // Each bank gets a catalogue that is empty but not null.
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
    library.banks.push_back(std::move(bank));
  }
  // One above the highest identity in use, so a bank created by a test cannot share an identity
  // with these two.
  library.next_bank_identity = 6;
  return library;
}

// The drawing callback captures this object's address, so a Dialogs must stay where it was built
// and not be copied or moved. The state and the busy flag are declared before the harness because
// the callback uses them.
struct Dialogs {
  bank_editor_storage::BankEditingState state;
  bool busy = false;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The desk is built anew in each frame, so a test can change the
                                  // busy flag or the state between frames and the next one sees
                                  // it. No tool is passed, which selects the built-in layout.
                                  SchemeDialogsDesk desk{.state = state, .tool = nullptr,
                                                         .save_as = {.data_job_busy = busy}};
                                  draw_scheme_dialogs(desk, ui.context());
                                },
                                ui::Vec2{640.0F, 480.0F}};
  Dialogs() {
    state.library = bank_library::new_bank_edit_history(scheme_library());
    // Selects "Voices", the bank with identity 3. The save and remove tests below depend on this
    // selection.
    bank_editor_storage::select_bank_sample(state, 3, 0);
    // Starts with an empty status, so a sentence found later was put there by a dialog.
    state.status.clear();
  }
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // The text arrives as one event and goes to the focused widget, so focus_field has to come
  // first.
  void type(std::string text) {
    harness.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = std::move(text)});
    harness.frames(1);
  }
  // Finds the field by its accessible label, then looks up its id by the node's address, as the
  // focus request takes an id. No frame may run between the two loops, because the pointer refers
  // to the current tree.
  void focus_field() {
    const ui::AccessNode* field = nullptr;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == std::string(kNewSchemeNameDescription)) field = &node;
    // A failed ASSERT leaves only this helper; the calling test goes on with the focus unchanged.
    ASSERT_NE(field, nullptr);
    for (const auto& [id, node] : harness.tree().nodes)
      if (&node == field) ui::request_focus(harness.context(), id);
    harness.frames(1);
  }
};

TEST(NewSchemeDialog, TheBuiltInDialogFocusesCancelCreatesFromTheFieldAndClosesWithFocusOnSaveAs) {
  Dialogs d;
  d.state.new_scheme_open = true;
  d.harness.frames(2);
  const std::optional<ui::WidgetId> cancel = d.harness.find_node_id(Role::Button, kCancelNewScheme);
  ASSERT_TRUE(cancel.has_value());
  // Cancel has the first focus, so an Enter pressed by accident creates nothing.
  EXPECT_EQ(ui::focused_widget(d.harness.context()), cancel);
  // Enter with the focus on Cancel presses Cancel: nothing is created.
  d.state.new_scheme_name = "Voices 2";
  d.harness.key(ui::Key::Enter);
  d.harness.frames(2);
  EXPECT_FALSE(d.state.new_scheme_open);
  EXPECT_EQ(d.state.library.working_library.banks.size(), 2U);
  // The cancelled name is still in the state. Without clearing it, the text typed below would meet
  // a field that is already filled.
  d.state.new_scheme_name.clear();
  d.state.new_scheme_open = true;
  d.harness.frames(2);

  d.focus_field();
  d.type("Voices 2");
  d.harness.key(ui::Key::Enter);
  d.harness.frames(2);
  EXPECT_FALSE(d.state.new_scheme_open) << d.state.status;
  // Closing asks the page to put the focus back on its Save as control.
  EXPECT_TRUE(d.state.focus_save_as);
  ASSERT_EQ(d.state.library.working_library.banks.size(), 3U);
  // The new bank is added at the end, after "Voices" and "Other".
  EXPECT_EQ(d.state.library.working_library.banks.back().name, "Voices 2");
  EXPECT_EQ(d.state.status, bank_editor_storage::kUserSchemeCreated);
  EXPECT_EQ(d.state.new_scheme_name, "Voices 2") << "the name stays for the next opening";
}

TEST(NewSchemeDialog, AFailedSaveAsKeepsTheDialogWithTheSentenceAndANameTooLongIsRefusedWhole) {
  Dialogs d;
  d.state.new_scheme_open = true;
  d.harness.frames(2);
  d.focus_field();
  // This is the selected bank's own name, which is refused with a sentence. Another bank's name
  // takes a different path at the end of this test.
  d.type("Voices");
  ASSERT_TRUE(d.harness.click_node(Role::Button, kCreateScheme));
  d.harness.frames(2);
  EXPECT_TRUE(d.state.new_scheme_open);
  EXPECT_EQ(d.state.status, bank_editor_storage::kChooseDifferentName);
  EXPECT_NE(d.harness.find_node(Role::Label, bank_editor_storage::kChooseDifferentName), nullptr);
  d.state.new_scheme_name.clear();
  // The click on Create took place outside the field, so the focus is requested again before
  // typing.
  d.focus_field();
  d.type(std::string(33, 'x'));
  EXPECT_EQ(d.state.new_scheme_name, std::string(33, 'x')) << "the name is not cut while typing";
  // Counted before the click, to show that no bank is added under a shortened name either.
  const std::size_t banks = d.state.library.working_library.banks.size();
  ASSERT_TRUE(d.harness.click_node(Role::Button, kCreateScheme));
  d.harness.frames(2);
  EXPECT_TRUE(d.state.new_scheme_open);
  EXPECT_EQ(d.state.status, bank_library::kBankNameBytes);
  EXPECT_NE(d.harness.find_node(Role::Label, bank_library::kBankNameBytes), nullptr);
  EXPECT_EQ(d.state.library.working_library.banks.size(), banks);
  // Another bank's name opens the replace confirmation and closes the dialog.
  d.state.new_scheme_name = "Other";
  d.state.status = "kept";
  ASSERT_TRUE(d.harness.click_node(Role::Button, kCreateScheme));
  d.harness.frames(2);
  EXPECT_FALSE(d.state.new_scheme_open);
  // Replacing "Other" is left to a separate confirmation, held in the state as a pending
  // overwrite.
  EXPECT_TRUE(d.state.overwrite.has_value());
}

TEST(NewSchemeDialog, WhileBusyCreateAndEnterDoNothingAndCancelStillCloses) {
  Dialogs d;
  d.state.new_scheme_open = true;
  // A name no other bank has, so being busy is the one reason left for not creating it.
  d.state.new_scheme_name = "Voices 3";
  d.busy = true;
  d.harness.frames(2);
  const ui::AccessNode* create = d.button(kCreateScheme);
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->disabled);
  d.focus_field();
  // Enter in the field does not go through the disabled button, so it needs its own check.
  d.harness.key(ui::Key::Enter);
  d.harness.frames(1);
  EXPECT_TRUE(d.state.new_scheme_open);
  EXPECT_EQ(d.state.library.working_library.banks.size(), 2U);
  // Cancel needs no worker and must stay usable, or a long job would trap the user in the dialog.
  ASSERT_TRUE(d.harness.click_node(Role::Button, kCancelNewScheme));
  d.harness.frames(1);
  EXPECT_FALSE(d.state.new_scheme_open);
  EXPECT_TRUE(d.state.focus_save_as);
}

TEST(RemoveBankDialog, RemovesFromTheWorkingLibraryOnlyOrKeepsTheBank) {
  Dialogs d;
  d.state.remove_bank_open = true;
  d.harness.frames(2);
  // The name in the question comes from the selected bank, here "Voices".
  EXPECT_NE(d.harness.find_node(Role::Label, remove_bank_question("Voices")), nullptr);
  ASSERT_TRUE(d.harness.click_node(Role::Button, kKeepUserBank));
  d.harness.frames(1);
  EXPECT_FALSE(d.state.remove_bank_open);
  // Each answer asks for focus elsewhere: keeping the bank goes back to Delete, while removing it
  // goes to the bank files.
  EXPECT_TRUE(d.state.focus_delete);
  EXPECT_EQ(d.state.library.working_library.banks.size(), 2U);

  d.state.remove_bank_open = true;
  d.harness.frames(2);
  ASSERT_TRUE(d.harness.click_node(Role::Button, kRemoveUserBank));
  d.harness.frames(1);
  EXPECT_FALSE(d.state.remove_bank_open);
  EXPECT_TRUE(d.state.focus_bank_files);
  // The selection must go with the bank, or it would name an identity the library no longer has.
  EXPECT_FALSE(d.state.selected_user_bank.has_value());
  ASSERT_EQ(d.state.library.working_library.banks.size(), 1U);
  EXPECT_EQ(d.state.library.working_library.banks[0].name, "Other");
  EXPECT_EQ(d.state.library.saved_library.banks.size(), 2U) << "until the library is saved";
  // With no bank selected the question has an empty name and Remove only closes it.
  d.state.remove_bank_open = true;
  d.harness.frames(2);
  EXPECT_NE(d.harness.find_node(Role::Label, remove_bank_question("")), nullptr);
  ASSERT_TRUE(d.harness.click_node(Role::Button, kRemoveUserBank));
  d.harness.frames(1);
  EXPECT_FALSE(d.state.remove_bank_open);
  // "Other" must survive: without a selection, Remove may not fall back to whichever bank is left.
  EXPECT_EQ(d.state.library.working_library.banks.size(), 1U);
}

}  // namespace
}  // namespace zk::bank_frontend
