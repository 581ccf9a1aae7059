// The metadata dialog through the UI test kit: Apply without typing adds no undo step and says it
// applied, typed texts reach the working library, a library changed since the dialog opened refuses
// with the dialog kept, Cancel closes it without change, and the assignment and WAV lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/bank_metadata_dialog.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

// Builds a library with one bank, identity 7, holding a single speech phrase whose sound is a game
// file. The next free identity is 8, one past the bank's own.
bank_library::BankLibrary metadata_library() {
  bank_library::SoundBank bank;
  bank.identity = 7;
  bank.name = "Voices";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  bank_library::BankPhrase phrase{"Bye", "Bye.wav", "Farewell", bank_library::SoundKind::Speech};
  // The key is computed from the phrase, so this has to come before the phrase is moved into the
  // list.
  bank.sources[bank_library::phrase_sound_key(phrase)] =
      bank_library::GameFile{assets::normalize_asset_path("Data/Wav/Speech/Bye.wav").value()};
  bank.phrases.push_back(std::move(phrase));
  bank_library::BankLibrary library;
  library.banks.push_back(std::move(bank));
  library.next_bank_identity = 8;
  return library;
}

// Draws the dialog over a state that tests can change between frames, since the callback makes its
// desk from these members each time. The callback captures this, so slot and state are declared
// ahead of the harness and outlive it.
struct Metadata {
  data_source::DataJobSlot slot;
  bank_editor_storage::BankEditingState state;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  BankMetadataDesk desk{.state = state, .slot = slot};
                                  draw_bank_metadata_dialog(desk, ui.context());
                                },
                                ui::Vec2{800.0F, 600.0F}};
  Metadata() {
    // The order matters: the draft is made from the state, so the library and then the selection
    // must be in place first.
    state.library = bank_library::new_bank_edit_history(metadata_library());
    // 7 is the bank's identity, not its position; 0 is the index of its only phrase.
    bank_editor_storage::select_bank_sample(state, 7, 0);
    state.metadata_dialog = bank_frontend_files::new_metadata_draft(state, {});
  }
};

TEST(BankMetadataDialog, ApplyWithoutTypingAddsNoUndoStepAndSaysItApplied) {
  Metadata m;
  m.harness.frames(2);
  EXPECT_NE(m.harness.find_node(Role::Label, "Assignment: " + bank_library::user_bank_token(7)), nullptr);
  EXPECT_NE(m.harness.find_node(Role::Label, "WAV: Bye.wav"), nullptr);
  // A copy by value, so any edit made by Apply would show up in the comparison below.
  const bank_library::BankLibrary before = m.state.library.working_library;
  ASSERT_TRUE(m.harness.click_node(Role::Button, kApplyMetadata));
  m.harness.frames(2);
  EXPECT_FALSE(m.state.metadata_dialog.has_value());
  EXPECT_EQ(m.state.status, kMetadataApplied);
  EXPECT_TRUE(m.state.focus_bank_files);
  EXPECT_EQ(m.state.library.working_library, before);
  EXPECT_TRUE(m.state.library.undo_history.empty());
}

TEST(BankMetadataDialog, TypedTextsReachTheWorkingLibrary) {
  Metadata m;
  // The draft's fields are written directly and Apply is called as a function, so this test draws
  // no frame.
  m.state.metadata_dialog->phrase_description = "See you";
  m.state.metadata_dialog->bank_name = "Voices 2";
  // The desk works on m.state itself, so the second call below sees that the first one has used up
  // the draft.
  BankMetadataDesk desk{.state = m.state, .slot = m.slot};
  apply_bank_metadata(desk);
  EXPECT_EQ(m.state.status, kMetadataApplied);
  const bank_library::SoundBank& bank = m.state.library.working_library.banks[0];
  EXPECT_EQ(bank.name, "Voices 2");
  EXPECT_EQ(bank.phrases[0].description, "See you");
  EXPECT_EQ(m.state.drafts.description, "See you") << "the page's drafts follow";
  // Without a draft.
  apply_bank_metadata(desk);
  // The first call closed the dialog, so this one finds no draft and reports that instead of
  // applying again.
  EXPECT_EQ(m.state.status, kOpenMetadataFirst);
}

TEST(BankMetadataDialog, AChangedLibraryRefusesAndCancelClosesWithoutChange) {
  Metadata m;
  m.state.metadata_dialog->phrase_name = "Typed";
  // The edit bypasses the dialog: the bank keeps identity 7 and only its name differs from when
  // the draft was made, which is enough for Apply to refuse.
  m.state.library.working_library.banks[0].name = "Renamed elsewhere";
  m.harness.frames(2);
  ASSERT_TRUE(m.harness.click_node(Role::Button, kApplyMetadata));
  m.harness.frames(2);
  ASSERT_TRUE(m.state.metadata_dialog.has_value());
  EXPECT_EQ(m.state.status, kMetadataSourcesChanged);
  // A refusal must not cost the user the typed text, so the draft is still there with its edit.
  EXPECT_EQ(m.state.metadata_dialog->phrase_name, "Typed");
  ASSERT_TRUE(m.harness.click_node(Role::Button, kCancelMetadata));
  m.harness.frames(2);
  EXPECT_FALSE(m.state.metadata_dialog.has_value());
  EXPECT_EQ(m.state.status, kMetadataSourcesChanged) << "Cancel leaves the status line";
  // The phrase still has its first name, so "Typed" reached the library neither through the
  // refused Apply nor through Cancel.
  EXPECT_EQ(m.state.library.working_library.banks[0].phrases[0].display_name, "Bye");
}

}  // namespace
}  // namespace zk::bank_frontend
