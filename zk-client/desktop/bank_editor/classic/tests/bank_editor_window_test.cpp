// The window's back handling: one request closes the topmost dialog and focuses the button that
// opened it, the unsaved-changes confirmation spends it, the replace confirmation and a window
// without dialogs leave it to the later handlers, and nothing happens off the bank sub-page; which
// dialogs disable the page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fake_audio_output.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/bank_editor_window.h"
#include "zk/data_source/data_job.h"

namespace zk::bank_frontend {
namespace {

using bank_editor_storage::BankEditingState;

// Bundles what one back request needs: an editing state, a job slot and an audio host over a fake
// output. Tests set flags on state directly, call back(), then read the same state. It persists
// between calls, so two calls on one Window act as two successive requests.
struct Window {
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  // Built from output, and members initialise in declaration order, so output has to stay declared
  // above this one.
  audio::AudioHost host{output};
  data_source::DataJobSlot slot;
  BankEditingState state;
  bool back(std::uint8_t page = kSetupEditorPage, std::uint8_t sub_page = kBankSubPage) {
    // The desk is made anew for each request, yet what the request changes lands in this Window's
    // state, where the tests look for it.
    BankWindowDesk desk{
        .state = state, .shell_page = page, .sub_page = sub_page, .slot = slot, .audio = host};
    return bank_editor_back(desk);
  }
};

TEST(BankEditorBack, EachRequestClosesTheTopmostDialogAndFocusesItsButton) {
  struct Case {
    const char* what;
    std::function<void(BankEditingState&)> open;
    // The expected return value. It is separate from whether a dialog closed: the unsaved-changes
    // case expects true while its flag stays set.
    bool used;
    std::function<bool(const BankEditingState&)> after;
  };
  // Where two dialogs are open at once, the case fixes which of them counts as topmost, and its
  // check also requires the lower one to stay open.
  const Case cases[] = {
      {"no dialog", [](BankEditingState&) {}, false, [](const BankEditingState&) { return true; }},
      {"the unsaved-changes confirmation", [](BankEditingState& s) { s.unsaved_return_open = true; }, true,
       [](const BankEditingState& s) { return s.unsaved_return_open; }},
      {"the replace confirmation over the metadata dialog",
       [](BankEditingState& s) {
         // Both dialogs must survive and the request must come back unused, although the metadata
         // dialog alone would be closed, as the next case shows. The replace confirmation
         // therefore has to be tested before it.
         s.overwrite = bank_editor_storage::BankOverwrite{.source = 1, .target = 2, .target_name = "Voices"};
         s.metadata_dialog.emplace();
       },
       false,
       [](const BankEditingState& s) { return s.overwrite.has_value() && s.metadata_dialog.has_value(); }},
      {"the metadata dialog over the bank files window",
       [](BankEditingState& s) {
         s.metadata_dialog.emplace();
         s.bank_files_open = true;
       },
       true,
       [](const BankEditingState& s) {
         return !s.metadata_dialog && s.bank_files_open && s.focus_bank_files;
       }},
      {"the user WAV files page", [](BankEditingState& s) { s.sound_selection_open = true; }, true,
       [](const BankEditingState& s) { return !s.sound_selection_open && s.focus_set_sound; }},
      {"the confirmation of unsaved changes before opening",
       [](BankEditingState& s) {
         // The two confirmation flags fall in a single request, while the bank files window
         // beneath them waits for another one.
         s.open_confirm_open = true;
         s.open_dirty_confirm_open = true;
         s.bank_files_open = true;
       },
       true,
       [](const BankEditingState& s) {
         return !s.open_confirm_open && !s.open_dirty_confirm_open && s.bank_files_open &&
                s.focus_open_saved_banks;
       }},
      {"the confirmation before opening", [](BankEditingState& s) { s.open_confirm_open = true; }, true,
       [](const BankEditingState& s) { return !s.open_confirm_open && s.focus_open_saved_banks; }},
      {"the new scheme dialog over the remove dialog",
       [](BankEditingState& s) {
         // The focus flag tells which dialog was closed: focus_save_as belongs to this one,
         // focus_delete to the remove dialog.
         s.new_scheme_open = true;
         s.remove_bank_open = true;
       },
       true,
       [](const BankEditingState& s) { return !s.new_scheme_open && s.remove_bank_open && s.focus_save_as; }},
      {"the remove bank dialog", [](BankEditingState& s) { s.remove_bank_open = true; }, true,
       [](const BankEditingState& s) { return !s.remove_bank_open && s.focus_delete; }},
      {"the bank files window", [](BankEditingState& s) { s.bank_files_open = true; }, true,
       [](const BankEditingState& s) { return !s.bank_files_open && s.focus_bank_files; }},
  };
  for (const Case& c : cases) {
    // A fresh Window for each case keeps focus flags set by an earlier case from satisfying a
    // later check.
    Window w;
    c.open(w.state);
    EXPECT_EQ(w.back(), c.used) << c.what;
    EXPECT_TRUE(c.after(w.state)) << c.what;
  }
}

TEST(BankEditorBack, TheWavFilesPageClosesWithItsPreviewAndTheNextRequestGoesOn) {
  Window w;
  w.state.sound_selection_open = true;
  // The channel number is written by hand and no sound is started, so the test sees the preview's
  // end through the state's reset to kNoPreviewChannel.
  w.state.preview_channel = 2;
  // The library page is passed explicitly because back() defaults to the setup page; the bank
  // sub-page has to work under both.
  ASSERT_TRUE(w.back(kLibraryEditorPage));
  EXPECT_EQ(w.state.preview_channel, bank_editor_storage::kNoPreviewChannel) << "the preview was stopped";
  EXPECT_TRUE(w.state.focus_set_sound);
  EXPECT_FALSE(w.back(kLibraryEditorPage)) << "with no dialog open the request leaves the page";
}

TEST(BankEditorBack, OffTheBankSubPageNothingIsUsedOrClosed) {
  // Each pair breaks one half of the condition: the right page with sub-page 0, then page 2 with
  // the bank sub-page.
  for (const auto& [page, sub_page] :
       {std::pair{kSetupEditorPage, std::uint8_t{0}}, std::pair{std::uint8_t{2}, kBankSubPage}}) {
    Window w;
    // A dialog has to be open here. Without one the request would return false even on the bank
    // sub-page, and the check would prove nothing.
    w.state.bank_files_open = true;
    EXPECT_FALSE(w.back(page, sub_page));
    EXPECT_TRUE(w.state.bank_files_open);
  }
  EXPECT_TRUE(bank_editor_page_shown(kLibraryEditorPage, kBankSubPage));
  EXPECT_FALSE(bank_editor_page_shown(kLibraryEditorPage, 1));
}

TEST(BankWindowDialogUp, TheConfirmationsMetadataWavPageAndOpeningConfirmationsDisableThePage) {
  BankEditingState state;
  EXPECT_FALSE(bank_window_dialog_up(state));
  // The bank files window and the scheme dialogs keep the page as it is.
  state.bank_files_open = true;
  state.new_scheme_open = true;
  state.remove_bank_open = true;
  // These three flags are ones a back request does close, so an open dialog and a disabled page
  // are separate questions.
  EXPECT_FALSE(bank_window_dialog_up(state));
  // Each opener works alone on a new state, so every one of these has to disable the page by
  // itself, including the dirty confirmation without the plain one.
  const std::function<void(BankEditingState&)> openers[] = {
      [](BankEditingState& s) { s.unsaved_return_open = true; },
      [](BankEditingState& s) { s.overwrite.emplace(); },
      [](BankEditingState& s) { s.metadata_dialog.emplace(); },
      [](BankEditingState& s) { s.sound_selection_open = true; },
      [](BankEditingState& s) { s.open_confirm_open = true; },
      [](BankEditingState& s) { s.open_dirty_confirm_open = true; },
  };
  for (const auto& open : openers) {
    BankEditingState one;
    open(one);
    EXPECT_TRUE(bank_window_dialog_up(one));
  }
}

}  // namespace
}  // namespace zk::bank_frontend
