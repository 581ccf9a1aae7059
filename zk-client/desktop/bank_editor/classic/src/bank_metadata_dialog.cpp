// The metadata dialog over the bank editor's state.
#include "zk/bank_frontend/bank_metadata_dialog.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/focus_visible.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend {
namespace {

namespace storage = bank_editor_storage;

constexpr float kFieldWidth = 380.0F;
// Allocated with no height at the top of the dialog, which claims the width before any text is
// laid out. It is 10 points wider than the edit fields.
constexpr float kContentWidth = 390.0F;
constexpr std::uint64_t kMaxBankNameChars = 32;

// An original-style field in the dialog's flow: the next line starts under it.
void text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text, std::uint64_t limit,
                bool enabled) {
  const ui::Response field =
      frontend_controls::original_edit_field(ui, std::string(label), key, text, limit, kFieldWidth, enabled);
  (void)ui::ui_allocate_space(ui, field.rect.width(), field.rect.height());
}

// Two absent folders are equal and one absent folder differs from any present one. Two present
// folders go through the data source's own comparison, not through string equality.
bool same_optional_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return data_source::same_folder(*a, *b);
}

}  // namespace

// Commits the draft to the working library, or leaves a reason in the status and changes nothing
// else. The checks run from the cheapest to the edit itself. The dialog stays open with its draft
// after a refusal, so the typed text is kept.
void apply_bank_metadata(BankMetadataDesk& desk) {
  storage::BankEditingState& state = desk.state;
  // An occupied slot means a bank operation is still under way, and the edit must not run beside
  // it.
  if (!desk.slot.empty()) {
    state.status = std::string(storage::kWaitForBankOperation);
    return;
  }
  if (!state.metadata_dialog) {
    state.status = std::string(kOpenMetadataFirst);
    return;
  }
  const storage::MetadataDraft& draft = *state.metadata_dialog;
  // The draft was taken against a particular data source, library, bank and sample. Any difference
  // now means the indices and identity in it may point at something else, so the whole draft is
  // refused. The library is compared by value with the snapshot, so a change made elsewhere is
  // noticed even when the selection is the same.
  const bool unchanged = draft.game_data == desk.sources.game_data &&
                         same_optional_folder(draft.game_data_folder, desk.sources.game_data_folder) &&
                         draft.data_generation == desk.sources.data_generation &&
                         state.library.working_library == draft.library_snapshot &&
                         state.selected_user_bank == draft.bank_identity && state.sample_index == draft.phrase_index;
  if (!unchanged) {
    state.status = std::string(kMetadataSourcesChanged);
    return;
  }
  // The bank name, sample name and description go in through one call, and its error text becomes
  // the status line.
  if (auto edited = bank_library::edit_bank_library(state.library, draft.bank_identity, draft.bank_name,
                                                    draft.phrase_index, draft.phrase_name, draft.phrase_description);
      !edited) {
    state.status = std::move(edited.error());
    return;
  }
  // The draft is a reference into the state's optional, which is reset a few lines below. These
  // copies are what the selection uses, and the draft must not be read after the reset.
  const std::uint64_t bank = draft.bank_identity;
  const std::uint64_t phrase = draft.phrase_index;
  storage::select_bank_sample(state, bank, static_cast<std::size_t>(phrase));
  // An empty optional is how the dialog is closed. The drawing function also tests it to learn
  // whether the edit was accepted.
  state.metadata_dialog.reset();
  state.focus_bank_files = true;
  state.status = std::string(kMetadataApplied);
}

// Draws one frame of the dialog and acts on its buttons last, after the modal is finished. A
// status set by applying is therefore shown from the next frame on, since the label with the
// status has already been drawn by then.
void draw_bank_metadata_dialog(BankMetadataDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  if (!state.metadata_dialog) return;
  // While an operation holds the slot the fields and the apply button are disabled, but cancelling
  // still works.
  const bool idle = desk.slot.empty();
  storage::MetadataDraft& draft = *state.metadata_dialog;
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kMetadataDialogKey)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_allocate_space(content, kContentWidth, 0.0F);
  (void)ui::ui_label(content, ui::widget_text_from_str("Bank and selected sample"), ui::kWrapAtWidth);
  text_field(content, "Bank display name", kMetadataNameKey, draft.bank_name, kMaxBankNameChars,
             idle);
  text_field(content, "Sample display name", kMetadataSampleKey, draft.phrase_name, 255, idle);
  text_field(content, "Sample description", kMetadataDescriptionKey, draft.phrase_description, 4096, idle);
  // The assignment and file name are read from the snapshot, so they describe the sample the
  // dialog was opened for even if the working library has moved on.
  const auto bank = std::ranges::find(draft.library_snapshot.banks, draft.bank_identity, &bank_library::SoundBank::identity);
  if (bank != draft.library_snapshot.banks.end()) {
    (void)ui::ui_label(content, ui::widget_text_from_string("Assignment: " + bank_library::user_bank_token(bank->identity)),
                       ui::kWrapAtWidth);
    // The index comes from the draft, so it is checked against the bank before it is used.
    if (draft.phrase_index < bank->phrases.size())
      (void)ui::ui_label(content, ui::widget_text_from_string("WAV: " + bank->phrases[draft.phrase_index].file_name),
                         ui::kWrapAtWidth);
  }
  (void)ui::ui_label(content, ui::widget_text_from_string(state.status), ui::kWrapAtWidth);
  ui::UiBuilder builder;
  builder.layout = 0;
  ui::Ui buttons = ui::ui_new_child(content, builder);
  const ui::Response apply = lists::focus_visible_button_enabled(buttons, idle, kApplyMetadata);
  const ui::Response cancel = lists::focus_visible_button(buttons, kCancelMetadata);
  // Cancel, not apply, is the button offered the initial focus.
  frontend_controls::claim_dialog_focus(buttons, cancel);
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  const ui::Rect frame = modal.finish();
  // Read on each frame in which the dialog is drawn and before any decision, so the key is
  // consumed even when apply was clicked in the same frame. Apply then wins.
  const bool escape = frontend_controls::consume_escape(context);
  // The first frame is excluded so that a click belonging to the dialog's opening does not close
  // it at once. The pointer must also lie outside the finished frame.
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  if (apply.clicked && idle) {
    apply_bank_metadata(desk);
    // Applying may have been refused. The modal's remembered presence is dropped only when the
    // draft is really gone.
    if (!state.metadata_dialog) modal.forget_presence();
    return;
  }
  if (cancel.clicked || escape || outside) {
    state.metadata_dialog.reset();
    // Closing without applying sends the focus to the same place as a successful apply.
    state.focus_bank_files = true;
    modal.forget_presence();
  }
}

}  // namespace zk::bank_frontend
