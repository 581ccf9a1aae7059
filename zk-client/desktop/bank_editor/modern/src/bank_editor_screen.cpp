// The modern bank editor screen.
#include "zk/banks_page/bank_editor_screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor/effect_choice.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/data_source/data_job.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::banks_page {
namespace {

namespace storage = bank_editor_storage;
using bank_library::SoundBank;

// Draws the bank editor once per frame from the shared `BankEditingState` and applies what was
// clicked in that same frame. `modern_bank_editor_screen` serves the confirmations, settles a bank
// job that ended without its answer, and then draws the sections from top to bottom; while the
// data job slot is taken, the busy panel stands in their place. The sections share the selection,
// the drafts and the status line. Picking another bank or phrase goes through `keep_drafts` first,
// so typed text is not lost. A refusal lands in `state.status`, which is drawn above the sections
// and so shows from the next frame on.
constexpr float kHeadingPoints = 22.0F;
constexpr float kNotePoints = 11.0F;
// The bank name field takes more than the name rule allows (see `kBankNameFieldChars`).
constexpr std::size_t kBankNameChars = bank_library::kBankNameFieldChars;
// These limits only bound what the fields accept. Whether the text may enter a bank is decided
// when `edit_bank_library` applies the drafts, and it can still refuse.
constexpr std::size_t kPhraseNameChars = 255;
constexpr std::size_t kDescriptionChars = 4'096;
constexpr std::size_t kPathChars = 4'096;
// The progress line is kept alive while no input arrives.
constexpr ui::RepaintDelay kProgressRepaint{0, 100'000'000};

using ui::enabled_button;

void screen_heading(ui::Ui& ui, std::string_view text) {
  ui::WidgetText shown = ui::widget_text_from_str(text);
  shown.size = kHeadingPoints;
  (void)ui::ui_label(ui, std::move(shown), ui::kWrapAtWidth);
}

void note(ui::Ui& ui, std::string_view text) {
  ui::WidgetText shown = ui::widget_text_from_str(text);
  shown.size = kNotePoints;
  (void)ui::ui_label(ui, std::move(shown), ui::kWrapAtWidth);
}

// A labelled text field over `text`; true when this frame's input changed it.
bool text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text,
                std::size_t limit) {
  const ui::Response caption = ui::ui_label(ui, std::string(label));
  // The buffer edits the caller's string in place, so the field of the editor state already holds
  // the new text when the function returns; the result only says that it changed.
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_from_key(key);
  options.char_limit = limit;
  const ui::Response field = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(field, caption.id);
  ui::scroll_focus_arrival_into_view(ui, field);
  return field.changed;
}

// A labelled drop-down; the index of the row chosen in this frame.
std::optional<std::size_t> dropdown(ui::Ui& ui, std::string_view label, std::string_view key,
                                    const std::string& shown, const std::vector<std::string>& rows,
                                    std::optional<std::size_t> selected) {
  const ui::Response caption = ui::ui_label(ui, std::string(label));
  // Stays empty unless a row is clicked in this frame. The result is therefore an event, not the
  // current selection, and callers compare it with the selection themselves.
  std::optional<std::size_t> chosen;
  ui::ChoicePopup popup{ui::widget_id_from_key(key), ui::widget_text_from_string(shown)};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    // `selected == i` compares an optional with an index and is false while the optional is empty,
    // so without a selection no row is marked.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (ui::popup_row(list, selected == i, rows[i]).clicked) chosen = i;
  });
  // The closed drop-down is described to accessibility tools as a combo box whose value is the
  // text it shows, so the current choice can be read without opening the list.
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(label);
  info.value_text = shown;
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
  (void)ui::set_widget_labelled_by(response.anchor, caption.id);
  ui::scroll_focus_arrival_into_view(ui, response.anchor);
  return chosen;
}

// Keeps the drafts in the selected bank before the selection moves; false (with the refusal on the
// status line) when they cannot be kept.
bool keep_drafts(BankEditingState& state) {
  // Without a selected user bank the drafts belong to no phrase, so there is nothing to store:
  // only the flag is cleared, and the selection may move.
  if (!state.drafts_dirty || !state.selected_user_bank) {
    state.drafts_dirty = false;
    return true;
  }
  // On a refusal `drafts_dirty` stays set and the callers leave the selection alone, so the typed
  // text remains in its fields and can be corrected.
  if (auto kept = storage::edit_bank_library(state); !kept) {
    state.status = std::move(kept.error());
    return false;
  }
  state.drafts_dirty = false;
  return true;
}

// Writes to the status line on failure only; after a success the earlier sentence stays.
void report(BankEditingState& state, const std::expected<void, std::string>& done) {
  if (!done) state.status = done.error();
}

void audio_notice(BankEditorScreenDesk& desk, ui::Ui& parent) {
  // The notice is laid out in a child `Ui` with an id of its own. The space call at the end
  // reserves the size it used in the parent, so that what is drawn next starts after the notice.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kBankAudioHistoryKey);
  ui::Ui ui = ui::ui_new_child(parent, builder);
  // Two levels are tested: a null pointer means that the desk offers no such record, an empty
  // optional that nothing has been recorded.
  if (desk.committed_audio_failure != nullptr && *desk.committed_audio_failure)
    (void)ui::ui_label(
        ui, fmt::format("Most recent committed audio failure: {}", **desk.committed_audio_failure));
  // One button clears both records. In the frame of the click the speech line is already left out,
  // because it sits in the `else` branch, while the failure line was drawn before the click was
  // known and goes in the next frame.
  if (enabled_button(ui, true, "Dismiss committed audio notice").clicked) {
    if (desk.committed_audio_failure != nullptr) desk.committed_audio_failure->reset();
    if (desk.last_match_bank_speech != nullptr) desk.last_match_bank_speech->reset();
  } else if (desk.last_match_bank_speech != nullptr && *desk.last_match_bank_speech) {
    // The reference points into the desk's optional, so it must not be used after that optional is
    // reset; the branch runs only when the dismiss button was not clicked.
    const LastMatchBankSpeech& speech = **desk.last_match_bank_speech;
    (void)ui::ui_label(ui, fmt::format("Last match bank speech: {} ({})", speech.shown,
                                       speech.default_fallback ? "default fallback" : "selected"));
  }
  (void)ui::ui_allocate_space(parent, ui.used_rect().width(), ui.used_rect().height());
}

void busy_panel(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  (void)ui::ui_label(ui, std::string(kBankOperationInProgress));
  // A library save gets no cancel button: the job test comes first, so the button is not even
  // drawn while one runs.
  if (state.job != storage::BankJob::LibrarySave && enabled_button(ui, true, kCancelBankOperation).clicked) {
    // The cancel request goes to whatever the worker runs.
    storage::cancel_bank_operation(state, desk.slot, desk.data_status, desk.sources, desk.page);
    data_source::cancel_data_job(desk.slot);
    // Written last, so this sentence is what the user reads, whatever the cancel calls left on the
    // status line.
    state.status = std::string(kScreenOperationCancelled);
  }
  // Without this request a job that ends while the user touches nothing would leave the panel
  // standing until the next input.
  ui::request_repaint_after(ui.context(), kProgressRepaint);
}

void bank_section(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  screen_heading(ui, "User banks");
  if (text_field(ui, "User bank name (1\u201332 ASCII bytes)", kBankNameKey, state.drafts.bank_name,
                 kBankNameChars))
    state.drafts_dirty = true;
  const bool selected = state.selected_user_bank.has_value();
  // The row only notes the clicks, and the chain below acts on one of them after the row is laid
  // out. Its order gives creating precedence, then copying, deleting and undoing.
  bool create = false;
  bool copy = false;
  bool remove = false;
  bool undo = false;
  ui::left_to_right_row(ui, [&](ui::Ui& r) {
    create = enabled_button(r, desk.catalogue != nullptr, "Create user bank from catalogue").clicked;
    copy = enabled_button(r, selected, "Copy as entered bank name").clicked;
    remove = enabled_button(r, selected, "Delete user bank").clicked;
    undo = enabled_button(r, !state.library.undo_history.empty(), "Undo bank change").clicked;
  });
  // The create button waits for the catalogue; the line says so rather than leaving it silent.
  if (desk.catalogue == nullptr) note(ui, kCreateNeedsCatalogue);
  // The pointer is tested again before it is dereferenced, so this branch does not lean on a
  // disabled button reporting no click.
  if (create && desk.catalogue != nullptr) {
    auto made = bank_library::create_bank_from_catalogue(state.library, state.drafts.bank_name,
                                                         *desk.catalogue, desk.source_bank_folder);
    if (made) {
      // `*made` is the identity of the new bank. It becomes the selection at its first phrase, so
      // the sections drawn after this one already show it.
      storage::select_bank_sample(state, *made, 0);
    } else {
      state.status = std::move(made.error());
    }
  } else if (copy && selected) {
    // The copy reports its own refusal on the status line.
    (void)storage::copy_bank_as_entered_name(state);
  } else if (remove && selected) {
    if (auto deleted = bank_library::delete_bank(state.library, *state.selected_user_bank); deleted) {
      // Selection, phrase index and draft flag are cleared together. Otherwise the editor would
      // still point at the deleted bank and count the typed text as an edit of it.
      state.selected_user_bank.reset();
      state.sample_index = 0;
      state.drafts_dirty = false;
    } else {
      state.status = std::move(deleted.error());
    }
  } else if (undo && !state.library.undo_history.empty()) {
    bank_library::undo_bank_edit(state.library);
    // The undo can have changed the phrase being edited, so the same selection is made once more
    // to fill the drafts from the restored library.
    storage::select_bank_sample(state, state.selected_user_bank, state.sample_index);
  }

  // Read only after the actions above, since they can add or remove banks and would leave an
  // earlier pointer or row number out of date.
  const std::vector<SoundBank>& banks = state.library.working_library.banks;
  const SoundBank* current = storage::selected_user_bank(state);
  std::vector<std::string> names;
  std::optional<std::size_t> current_row;
  for (std::size_t i = 0; i < banks.size(); ++i) {
    names.push_back(banks[i].name);
    // Compares addresses, not names. This works because `current` points into the same vector, and
    // it marks the right row even if two banks had equal names.
    if (current == &banks[i]) current_row = i;
  }
  const std::optional<std::size_t> chosen =
      dropdown(ui, "User bank to edit", kBankChoiceKey,
               current != nullptr ? current->name : std::string(kChooseAUserBank), names, current_row);
  // Picking the row that is already current does nothing, so its drafts are left alone. With no
  // current bank `current_row` is empty, and every row counts as a change.
  if (chosen && chosen != current_row) {
    // The identity is copied before `keep_drafts`, which may edit the library that `banks` refers
    // to. An identity still names the right bank after that edit.
    const std::uint64_t proposed = banks[*chosen].identity;
    if (keep_drafts(state)) storage::select_bank_sample(state, proposed, 0);
  }
}

void phrase_section(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  const SoundBank* bank = storage::selected_user_bank(state);
  if (bank == nullptr) return;
  // The identity is copied because the sound edits further down find the bank by it and not
  // through `bank`.
  const std::uint64_t identity = bank->identity;
  std::vector<std::string> rows;
  for (const bank_library::BankPhrase& phrase : bank->phrases)
    rows.push_back(fmt::format("{} \u00b7 {}", phrase.display_name, phrase.file_name));
  // The index can lie past the end, for instance 0 in a bank without phrases. With three phrases 0
  // to 2 are valid; at 3 the drop-down shows `kChooseAPhrase`, and the section ends after it.
  const bool valid = state.sample_index < bank->phrases.size();
  const std::optional<std::size_t> chosen =
      dropdown(ui, "Phrase or effect", kPhraseChoiceKey,
               valid ? bank->phrases[state.sample_index].display_name : std::string(kChooseAPhrase), rows,
               valid ? std::optional(state.sample_index) : std::nullopt);
  if (chosen && *chosen != state.sample_index) {
    if (keep_drafts(state)) storage::select_bank_sample(state, state.selected_user_bank, *chosen);
    // `bank` was read before `keep_drafts` could edit the library, and the fields below would
    // still be set up for the earlier phrase. The next frame draws them for the new one.
    return;
  }
  if (!valid) return;
  const bank_library::BankPhrase& phrase = bank->phrases[state.sample_index];
  (void)ui::ui_label(ui, fmt::format("{} \u00b7 {} \u00b7 fixed WAV mapping", phrase.file_name,
                                     phrase.kind == bank_library::SoundKind::Speech ? "Speech" : "Effect"));
  if (text_field(ui, "Phrase display name", kPhraseNameKey, state.drafts.display_name, kPhraseNameChars))
    state.drafts_dirty = true;
  if (text_field(ui, "Phrase description", kPhraseDescriptionKey, state.drafts.description,
                 kDescriptionChars))
    state.drafts_dirty = true;
  bool keep = false;
  bool revert = false;
  bool preview = false;
  bool remove = false;
  bool reset = false;
  bool restore = false;
  ui::left_to_right_row(ui, [&](ui::Ui& r) {
    keep = enabled_button(r, true, "Keep bank metadata edits").clicked;
    revert = enabled_button(r, true, "Revert bank field edits").clicked;
    preview = enabled_button(r, true, "Preview edited sound").clicked;
    remove = enabled_button(r, true, "Remove sound from user bank").clicked;
    reset = enabled_button(r, true, "Reset to imported sound").clicked;
    restore = enabled_button(r, true, "Restore default sound").clicked;
  });
  const std::uint64_t index = state.sample_index;
  if (keep) {
    // The result is not needed: `keep_drafts` puts a refusal on the status line itself.
    static_cast<void>(keep_drafts(state));
  } else if (revert) {
    // Selecting the phrase that is already selected fills the drafts from the bank again, which
    // drops the typed text without editing the library.
    storage::select_bank_sample(state, state.selected_user_bank, state.sample_index);
  } else if (preview) {
    bank_editor::BankSoundDesk sound{desk.slot, desk.audio, desk.sources};
    bank_editor::preview_selected_phrase(state, sound);
  } else if (remove) {
    // This edit and the next two change the working library at once, addressed by bank identity
    // and phrase index. They reach the disk only when the library is saved.
    report(state, bank_library::remove_phrase_sound(state.library, identity, index));
  } else if (reset) {
    report(state, bank_library::reset_phrase_to_imported_sound(state.library, identity, index));
  } else if (restore) {
    report(state, bank_library::restore_default_phrase_sound(state.library, identity, index));
  }
}

void effect_and_wav_section(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  // Built anew in each frame, so a pending import exists only within this call and has to be used
  // below.
  bank_editor::BankEffectChoiceState effects;
  // The value is 0 whichever bank is selected: it tells the drop-down that there is one. The bank
  // that receives the effect is taken from `state.selected_user_bank`.
  if (storage::selected_user_bank(state) != nullptr) effects.selected_bank = 0;
  (void)bank_editor::bank_effect_dropdown(ui, effects);
  if (effects.pending_import && state.selected_user_bank) {
    const std::uint64_t identity = *state.selected_user_bank;
    const std::string& name = effects.pending_import->file_name;
    // The file name is passed for both names, so a new effect starts out named after its file
    // until its drafts are edited.
    if (auto added = bank_library::add_effect_sound(state.library, identity, name, name); added) {
      // The bank is looked up again after the edit. The new effect is its last phrase: a bank that
      // grew from four phrases to five selects index 4. The test for an empty bank keeps `size() -
      // 1` from wrapping round to a huge index.
      if (const SoundBank* bank = storage::selected_user_bank(state);
          bank != nullptr && !bank->phrases.empty())
        storage::select_bank_sample(state, identity, bank->phrases.size() - 1);
    } else {
      state.status = std::move(added.error());
    }
  }
  // The folder and the file name below belong to the editor and not to a bank, so changing them
  // does not mark the drafts.
  static_cast<void>(text_field(ui, "User sound folder (outside game data)", kUserSoundRootKey,
                               state.wav_folder, kPathChars));
  bank_editor::BankSoundDesk sound{desk.slot, desk.audio, desk.sources};
  if (enabled_button(ui, true, "Inspect user sound folder").clicked)
    storage::start_wav_folder_inspection(state, desk.slot, desk.sources, desk.typed_data_folder);
  static_cast<void>(text_field(ui, "User WAV filename relative to that folder", kUserSoundFileKey,
                               state.wav_candidate, kPathChars));
  // Preview and import both need a finished inspection, because the candidate is a file name
  // relative to the inspected folder. The import also needs a user bank to put the sound into.
  const bool listed = state.wav_inspection.has_value();
  if (enabled_button(ui, listed, "Preview candidate user WAV").clicked)
    bank_editor::start_user_wav_preview(state, sound);
  if (enabled_button(ui, listed && state.selected_user_bank.has_value(), "Replace phrase with user WAV")
          .clicked)
    bank_editor::start_user_wav_import(state, sound);
  note(ui, bank_wav::kUserWavBounds);
}

void library_section(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  bool save = false;
  bool reload = false;
  ui::left_to_right_row(ui, [&](ui::Ui& r) {
    save = enabled_button(r, true, "Save sound bank library").clicked;
    reload = enabled_button(r, true, "Discard edits and reload saved banks").clicked;
  });
  // Both buttons start a job and return at once. While it holds the slot, later frames show the
  // busy panel instead of these sections.
  if (save) {
    storage::start_bank_library_save(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
  } else if (reload) {
    storage::start_bank_library_load(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);
  }
  (void)ui::ui_label(
      ui, std::string(storage::bank_library_dirty(state) ? kUnsavedBankChanges : kSavedBankLibraryUnchanged));
  if (desk.returning_to_team && enabled_button(ui, true, "Assign saved bank and return to team").clicked) {
    // The screen is left only when the bank could be handed to the team. `desk.leave` is tested
    // second, so the hand-over takes place even where the desk has no such callback.
    if (bank_editor_picker::use_selected_bank_for_team(state, desk.sources.game_data.get()) && desk.leave)
      desk.leave();
  }
  (void)ui::ui_label(ui, desk.audio_status);
}

}  // namespace

void modern_bank_editor_screen(BankEditorScreenDesk& desk, ui::Ui& ui) {
  BankEditingState& state = desk.state;
  const ui::UiContext& context = ui.context();
  // The confirmations come before the test of `desk.shown`, so an open question is still served in
  // a frame in which the screen itself is not drawn.
  bank_editor::replace_named_bank_prompt(state, desk.sources, context);
  bank_editor::BankPromptServices prompts{desk.store, desk.slot, desk.sources};
  if (bank_editor::unsaved_bank_changes_prompt(state, prompts, context) ==
          bank_editor::BankPromptOutcome::Leave &&
      desk.leave) {
    // Nothing may be drawn or started after the desk was told to leave, hence the return. Without
    // a `leave` callback the frame goes on as usual.
    desk.leave();
    return;
  }
  if (!desk.shown) return;

  // While no confirmation shows, the focus is remembered for the next one to give back.
  if (std::exchange(state.overwrite_prompt_closed, false) && state.focus_before_prompt)
    ui::request_focus(context, ui::WidgetId{*state.focus_before_prompt});
  // Recording stops while a confirmation is open, since the focus may then sit on one of its own
  // buttons, which is gone once it closes. No focus is stored as an empty value, so an older
  // widget is not brought back.
  if (!state.unsaved_return_open && !state.overwrite) {
    const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
    state.focus_before_prompt = focused ? std::optional(focused->value) : std::nullopt;
  }

  // Settling comes before the first load, so that a bank job that ended without its answer is
  // cleared away before another one starts.
  storage::settle_bank_job(state, desk.slot, desk.data_status, desk.sources);
  // Tried in each drawn frame until the slot is empty; `library_load_requested` keeps it from
  // being repeated.
  if (!state.library_load_requested && desk.slot.empty())
    storage::start_bank_library_load(state, desk.store, desk.slot, desk.sources.user_folder, desk.sources);

  screen_heading(ui, kBankEditorHeading);
  (void)ui::ui_label(ui, state.status);
  audio_notice(desk, ui);
  if (desk.speech_cue_browser) desk.speech_cue_browser(ui);
  if (enabled_button(ui, true, "Enable or retry bank audio").clicked) {
    if (desk.request_audio_retry) desk.request_audio_retry();
    ui::request_repaint(context);
  }
  // Drawn above the busy check, so a preview can also be stopped while a job holds the slot.
  if (enabled_button(ui, true, "Stop user bank preview").clicked)
    bank_editor::stop_bank_preview(state, desk.slot, desk.audio);
  // The slot is read again here because the load above may have filled it in this very frame.
  if (!desk.slot.empty()) {
    busy_panel(desk, ui);
    return;
  }
  (void)ui::ui_separator(ui);
  bank_section(desk, ui);
  phrase_section(desk, ui);
  effect_and_wav_section(desk, ui);
  library_section(desk, ui);
}

}  // namespace zk::banks_page
