// The bank files page and window over the bank editor's state.
#include "zk/bank_frontend_files/bank_files.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor/effect_choice.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/focus_visible.h"
#include "zk/profile_content/profile_content.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend_files {
namespace {

namespace storage = bank_editor_storage;

// Width of both the scroll area and the empty space allocated first in it, so the page keeps this
// width whatever its rows need.
constexpr float kPageWidth = 460.0F;
constexpr float kFieldWidth = 380.0F;
constexpr float kScreenAllowance = 120.0F;
constexpr float kLeastScrollHeight = 100.0F;
// The field keeps at most this many characters: 4,097 typed characters leave 4,096 in the caller's
// string.
constexpr std::uint64_t kCatalogueNameChars = 4096;
constexpr std::uint64_t kSourceFolderChars = 255;

// An original-style field in the page's flow: the next line starts under it.
void text_field(ui::Ui& ui, const std::string& caption, std::string_view key, std::string& text,
                std::uint64_t limit, bool enabled) {
  // The field is drawn without advancing the layout, so its rectangle is allocated afterwards;
  // without that, the next control would be drawn over it.
  const ui::Response field =
      frontend_controls::original_edit_field(ui, caption, key, text, limit, kFieldWidth, enabled);
  (void)ui::ui_allocate_space(ui, field.rect.width(), field.rect.height());
}

// Puts a failed edit's message in the status line. A success leaves the line as it was, so an
// earlier message stays until something else replaces it.
void report(storage::BankEditingState& state, std::expected<void, std::string> result) {
  if (!result) state.status = std::move(result.error());
}

// Decides whether a modal was left without an answer. `frame` comes from `modal.finish()`, so it
// has to be built after the content is drawn.
struct Closing {
  frontend_controls::ClassicModal& modal;
  ui::Rect frame;
  bool dismissed(const ui::UiContext& context) const {
    // Escape is consumed first and by itself, not inside the `||`, so the key is taken from the
    // input in each call. A backdrop click counts from the modal's second frame on, which keeps
    // the click that opened the modal from closing it at once.
    const bool escape = frontend_controls::consume_escape(context);
    return escape || (modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame));
  }
};

// Asks before the saved library replaces the working one. With nothing unsaved the load starts
// here; otherwise the unsaved-changes question is raised on top and this one stays flagged as
// open.
void open_confirmation(BankFilesDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  const bool idle = desk.slot.empty();
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kOpenConfirmKey)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  ui::wrapped_label(content, "Open saved user sound banks");
  ui::wrapped_label(content, std::string(kBankLibraryFile));
  ui::wrapped_label(
      content, "A valid saved library replaces the working library. A failed or cancelled load retains it.");
  ui::Response open;
  ui::Response cancel;
  ui::left_to_right_row(content, [&](ui::Ui& line) {
    open = lists::focus_visible_button_enabled(line, idle, kOpenUserBankLibrary);
    cancel = lists::focus_visible_button(line, kCancelOpeningBanks);
    // The first focus goes to the answer that changes nothing.
    frontend_controls::claim_dialog_focus(line, cancel);
  });
  const Closing closing{modal, modal.finish()};
  const bool dismissed = closing.dismissed(context);
  if (open.clicked) {
    // The slot is read again at the moment of acting, since `idle` was taken before the dialog was
    // drawn.
    if (!desk.slot.empty()) return;
    if (storage::bank_library_dirty(state)) {
      // `open_confirm_open` stays true: the page remains disabled and the window ignores Escape
      // until the second question is answered. `bank_files_window` tests this flag right after
      // this call, so the second question appears in the same frame.
      state.open_dirty_confirm_open = true;
      return;
    }
    state.open_confirm_open = false;
    modal.forget_presence();
    // The question is already closed here, so a load that cannot start does not bring it back; its
    // reason shows in the page's status line, as when there is no user storage.
    storage::start_bank_library_load(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
    return;
  }
  if (cancel.clicked || dismissed) {
    state.open_confirm_open = false;
    // Only a request: the page clears it once "Open saved banks…" takes input, which may be
    // several frames later if a job is running.
    state.focus_open_saved_banks = true;
    modal.forget_presence();
  }
}

void open_dirty_confirmation(BankFilesDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  const bool idle = desk.slot.empty();
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kOpenDirtyConfirmKey)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  ui::wrapped_label(content, "Save changes before opening saved banks?");
  // Shows why a save was refused, because this dialog stays up in that case.
  ui::wrapped_label(content, state.status);
  ui::Response save;
  ui::Response discard;
  ui::Response keep;
  ui::left_to_right_row(content, [&](ui::Ui& line) {
    save = lists::focus_visible_button_enabled(line, idle, kSaveBanksThenOpen);
    discard = lists::focus_visible_button_enabled(line, idle, kOpenWithoutSaving);
    keep = lists::focus_visible_button(line, kKeepEditingBanks);
    frontend_controls::claim_dialog_focus(line, keep);
  });
  const Closing closing{modal, modal.finish()};
  const bool dismissed = closing.dismissed(context);
  if (save.clicked && idle) {
    storage::start_bank_library_save(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
    // The job field tells whether the save really started. If it did, both questions close and
    // `open_after_save` is set. If it was refused, both stay open, nothing is loaded, and the user
    // can still discard or keep editing.
    if (state.job == storage::BankJob::LibrarySave) {
      state.open_after_save = true;
      state.open_confirm_open = false;
      state.open_dirty_confirm_open = false;
      modal.forget_presence();
    }
    return;
  }
  if (discard.clicked && idle) {
    // Both flags go down before the load, which starts without another look at unsaved changes, as
    // the user has just chosen to drop them.
    state.open_confirm_open = false;
    state.open_dirty_confirm_open = false;
    modal.forget_presence();
    storage::start_bank_library_load(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
    return;
  }
  if (keep.clicked || dismissed) {
    // Both flags have to be cleared: with only the second one down, `bank_files_window` would show
    // the first question again in the next frame.
    state.open_confirm_open = false;
    state.open_dirty_confirm_open = false;
    state.focus_open_saved_banks = true;
    modal.forget_presence();
  }
}

}  // namespace

// Takes the texts from the drafts, not from the stored bank, so edits not yet applied appear in
// the dialog. Without a selected bank the identity is 0; the page calls this only with a bank
// selected.
storage::MetadataDraft new_metadata_draft(const storage::BankEditingState& state,
                                          const storage::BankJobSources& sources) {
  return storage::MetadataDraft{.library_snapshot = state.library.working_library,
                                .bank_name = state.drafts.bank_name,
                                .phrase_name = state.drafts.display_name,
                                .phrase_description = state.drafts.description,
                                .game_data_folder = sources.game_data_folder,
                                .bank_identity = state.selected_user_bank.value_or(0),
                                .phrase_index = state.sample_index,
                                .game_data = sources.game_data,
                                .data_generation = sources.data_generation};
}

// Either failure is returned as ordinary text in place of the path, so the caller can show the
// result without a check. The page calls it in every frame it draws.
std::string bank_library_location(const std::optional<std::string>& user_folder) {
  auto storage = profile_content::resolve_user_storage(user_folder, {}, storage::kUserStorageUnavailable);
  if (!storage) return std::move(storage.error());
  auto file = profile_content::profile_content_file(storage->directory, storage->game_data_roots,
                                                    kBankLibraryFile, kBankLibraryLimit);
  if (!file) return std::move(file.error());
  return file->path();
}

bool bank_files_page(BankFilesDesk& desk, ui::Ui& ui) {
  storage::BankEditingState& state = desk.state;
  // Taken once for the whole pass. A command drawn further up can fill the slot later in the same
  // pass, so this can be out of date by the end.
  const bool idle = desk.slot.empty();
  const bool was_enabled = ui.enabled();
  // While a question is open, the page is still drawn but takes no input. The caller's setting is
  // put back at the end.
  if (state.open_confirm_open || state.open_dirty_confirm_open) ui.set_enabled(false);
  const bool selected = storage::selected_user_bank(state) != nullptr;

  ui::wrapped_label(ui, "Sound bank library");
  ui::wrapped_label(ui, bank_library_location(desk.sources.user_folder));
  bool focus_requested = false;
  ui::left_to_right_row(ui, [&](ui::Ui& line) {
    const ui::Response open = lists::focus_visible_button_enabled(line, idle, kOpenSavedBanks);
    // The request waits for a pass in which the button takes input: while the worker is busy, and in
    // the pass that the UI library runs again when a closed confirmation's modal layer was carried
    // into the frame.
    const bool focus = state.focus_open_saved_banks && open.interactive;
    // Remembered for the end of the page, where the return button would otherwise claim the focus
    // in the same frame.
    focus_requested = focus;
    if (focus) {
      state.focus_open_saved_banks = false;
      ui::request_focus(line.context(), open.id);
      ui::request_focus_and_scroll(open);
    }
    if (open.clicked && idle) state.open_confirm_open = true;
    if (lists::focus_visible_button_enabled(line, idle, kSaveBankLibrary).clicked && idle)
      storage::start_bank_library_save(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
    // A loaded catalogue is enough for "Save bank as…"; no bank need be selected.
    const bool save_as = idle && (selected || desk.catalogue_loaded);
    if (lists::focus_visible_button_enabled(line, save_as, kSaveBankAs).clicked && save_as) {
      // Clearing the flag here closes the window after this pass. `focus_bank_files` stays unset,
      // because a dialog takes over and the focus should not go back to the button behind it.
      state.bank_files_open = false;
      state.new_scheme_open = true;
    }
  });
  // The slot and the selection are checked afresh, since the row above may have started a save
  // after `idle` was read.
  if (lists::focus_visible_button_enabled(ui, idle && selected, kEditBankMetadata).clicked &&
      desk.slot.empty() && storage::selected_user_bank(state) != nullptr) {
    state.metadata_dialog = new_metadata_draft(state, desk.sources);
    state.bank_files_open = false;
  }
  ui::left_to_right_row(ui, [&](ui::Ui& line) {
    const bool undo = idle && !state.library.undo_history.empty();
    if (lists::focus_visible_button_enabled(line, undo, kUndoBankChange).clicked && undo) {
      bank_library::undo_bank_edit(state.library);
      // The undo changed the library under the selection, so the same bank and sample index are
      // selected again.
      storage::select_bank_sample(state, state.selected_user_bank, state.sample_index);
    }
    const bool reset = lists::focus_visible_button_enabled(line, idle && selected, kResetToImported).clicked;
    const bool remove =
        lists::focus_visible_button_enabled(line, idle && selected, kRemoveSelectedSound).clicked;
    // Both buttons are drawn before either acts, so the row looks the same in the frame of a
    // click. The optional is tested before it is read, and reset wins if both were clicked.
    if (idle && state.selected_user_bank && (reset || remove)) {
      const std::uint64_t bank = *state.selected_user_bank;
      report(state,
             reset ? bank_library::reset_phrase_to_imported_sound(state.library, bank, state.sample_index)
                   : bank_library::remove_phrase_sound(state.library, bank, state.sample_index));
    }
  });
  (void)ui::ui_separator(ui);
  ui::wrapped_label(ui, "Original speech catalogue");
  if (desk.catalogue_file_name != nullptr)
    text_field(ui, "Catalogue filename", kCatalogueFieldKey, *desk.catalogue_file_name, kCatalogueNameChars,
               idle);
  if (desk.source_bank_folder != nullptr)
    text_field(ui, "Source bank folder", kSourceFolderFieldKey, *desk.source_bank_folder, kSourceFolderChars,
               idle);
  // Needs an idle worker, open game data and a callback; an empty callback disables the button, so
  // the call below cannot hit an empty function.
  const bool can_load = idle && desk.sources.game_data != nullptr && desk.load_catalogue;
  if (lists::focus_visible_button_enabled(ui, can_load, kLoadSpeechCatalogue).clicked && can_load) {
    desk.load_catalogue();
    // A filled slot shows that the load started. The page is recorded then, so that the cancel
    // button further down appears on the page that started it.
    if (!desk.slot.empty()) state.catalogue_load_page = desk.page;
  }
  ui::wrapped_label(ui, std::string(desk.catalogue_summary));
  ui::wrapped_label(ui, desk.data_status.text());
  {
    const bool before = ui.enabled();
    // Combined with the setting before it, so the dropdown cannot become active on a page disabled
    // by an open question.
    ui.set_enabled(before && idle && selected);
    // Made new in each pass, so a pending import comes from this pass's dropdown and is not added
    // again in the next frame.
    bank_editor::BankEffectChoiceState effects;
    if (selected) effects.selected_bank = 0;
    (void)bank_editor::bank_effect_dropdown(ui, effects);
    ui.set_enabled(before);
    if (effects.pending_import && idle && state.selected_user_bank) {
      const std::uint64_t bank = *state.selected_user_bank;
      const std::string& name = effects.pending_import->file_name;
      if (auto added = bank_library::add_effect_sound(state.library, bank, name, name); added) {
        // Selects the last phrase after the addition: with three phrases, index 2. The empty check
        // matters because the size is unsigned and 0 - 1 would wrap to a huge index.
        if (const bank_library::SoundBank* edited = storage::selected_user_bank(state);
            edited != nullptr && !edited->phrases.empty())
          storage::select_bank_sample(state, bank, edited->phrases.size() - 1);
      } else {
        state.status = std::move(added.error());
      }
    }
  }
  // Stays available while the worker is busy, since it does not use the job slot.
  if (lists::focus_visible_button(ui, kRetryAudioDevice).clicked) {
    if (desk.retry_audio) desk.retry_audio();
    ui::request_repaint(ui.context());
  }
  ui::wrapped_label(ui, desk.audio_status.text());
  ui::wrapped_label(
      ui, std::string(storage::bank_library_dirty(state) ? kUnsavedBankChanges : kSavedLibraryUnchanged));
  ui::wrapped_label(ui, state.status);
  const bool catalogue_here = state.catalogue_load_page && *state.catalogue_load_page == desk.page;
  // A busy slot alone is not enough: the button needs a bank job, or a catalogue load started from
  // this page. Another kind of job disables the commands but offers no cancel here.
  if (!idle && (state.job != storage::BankJob::None || catalogue_here)) {
    if (lists::focus_visible_button(ui, kCancelBankOperation).clicked)
      storage::cancel_bank_operation(state, desk.slot, desk.data_status.text(), desk.sources, desk.page);
  }
  if (desk.returning_to_team && lists::focus_visible_button_enabled(ui, idle, kAssignAndReturn).clicked &&
      idle) {
    // The order matters: the editor is left only after the hand-off has succeeded. Without a leave
    // callback the hand-off still takes place and the page stays.
    if (bank_editor_picker::use_selected_bank_for_team(state, desk.sources.game_data.get()) && desk.leave)
      desk.leave();
  }
  const ui::Response back = lists::focus_visible_button(ui, kReturnToSoundConfiguration);
  // The window's first focus, unless "Open saved banks…" takes it back in this frame.
  if (!focus_requested) frontend_controls::claim_dialog_focus(ui, back);
  ui.set_enabled(was_enabled);
  return back.clicked;
}

void bank_files_window(BankFilesDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  if (state.bank_files_open) {
    frontend_controls::ClassicModal modal(
        context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kBankFilesWindowKey)), {});
    ui::Ui& content = modal.content();
    frontend_controls::apply_original_visuals(content);
    const float screen_height = ui::screen_rect(context).height();
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key(kBankFilesWindowKey).value;
    area.max_width = kPageWidth;
    // Leaves room around the window but keeps a usable minimum: a screen 700 high gives 580, while
    // one 180 high gives 100 instead of 60.
    area.max_height = std::max(screen_height - kScreenAllowance, kLeastScrollHeight);
    area.auto_shrink_x = false;
    bool returned = false;
    (void)ui::scroll_area_show(content, area, [&](ui::Ui& page) {
      (void)ui::ui_allocate_space(page, kPageWidth, 0.0F);
      returned = bank_files_page(desk, page);
    });
    const Closing closing{modal, modal.finish()};
    // With a question open, the window does not look at Escape at all. It is drawn before the
    // question, so it would otherwise consume the key and close itself beneath it.
    const bool dismissed = !state.open_confirm_open && closing.dismissed(context);
    // Returning or dismissing asks for the focus to go back to the button that opens this window.
    // When a page command cleared the flag itself, the branch below only forgets the modal's
    // presence.
    if (returned || dismissed) {
      state.bank_files_open = false;
      state.focus_bank_files = true;
      modal.forget_presence();
    } else if (!state.bank_files_open) {
      modal.forget_presence();
    }
  }
  // Tested after the page is drawn, so a click on "Open saved banks…" shows its question in the
  // same frame. The second question takes the first one's place while it is open.
  if (state.open_confirm_open && !state.open_dirty_confirm_open) open_confirmation(desk, context);
  if (state.open_dirty_confirm_open) open_dirty_confirmation(desk, context);
}

}  // namespace zk::bank_frontend_files
