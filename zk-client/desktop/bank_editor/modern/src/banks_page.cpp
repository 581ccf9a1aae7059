// The speech banks page: its housekeeping, its controls on the tool's card, its prompts and the one
// action of a frame.
#include "zk/banks_page/banks_page.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/workshop/file_dialog.h"
#include "zk/workshop/workshop_prompts.h"

namespace zk::banks_page {
namespace {

using bank_library::SoundBank;
using menu::MenuButtonStyle;
using ui::Color32;
using ui::Rect;

// Runs one frame of the speech banks page. `workshop_banks_page` first deals with jobs that ended,
// the file dialog's answer and a waiting WAV file, then reads the rows, the selection and the
// dirty and idle flags, draws the card with its prompts or picker, and ends with at most one
// `Action`. The library, selection, drafts and running job live in `BankEditingState`; what only
// the page needs, such as its open prompt and the pending names, lives in `BankPageState`. Saves
// and WAV imports span several frames: the page notes what it waits for and looks at the job and
// the slot again each time.
constexpr Color32 kBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kRed = Color32::rgba(208, 33, 60, 255);
constexpr std::uint8_t kCueSaved = 9;

// What the controls ask for in one frame. They only record it and the switch at the end carries it
// out; a later control overwrites an earlier one, so one action is left.
enum class Action : std::uint8_t {
  None,
  OpenPicker,
  Play,
  Stop,
  ReplaceWithWav,
  RestoreOriginal,
  DeleteBank,
  SaveBank,
  Close,
};

// The prompt answers with a button's position, and the page tests for 0 (Save) and 1 (Discard), so
// the order here is part of the logic. Position 2 only closes the prompt.
constexpr std::array<workshop::PromptButton, 3> kUnsavedButtons{
    {{"Save", 0}, {"Discard", 2}, {"Keep editing", 2}}};
// Position 0 means that the named bank is replaced; the other answer keeps it.
constexpr std::array<workshop::PromptButton, 2> kReplaceButtons{
    {{bank_editor::kReplaceNamedBank, 0}, {bank_editor::kKeepExistingBank, 2}}};

// Ids are derived from the page's own key, so short keys such as "save" do not clash with the same
// key under another page.
ui::WidgetId page_id(std::string_view key) {
  return ui::widget_id_with_key(ui::widget_id_from_key(kBanksPageKey), key);
}
ui::WidgetId page_id(std::string_view key, std::size_t index) {
  return ui::widget_id_with_index(page_id(key), index);
}

// A user bank takes precedence, and the game bank's name is then left out although the editor may
// still hold one. Keys compare both fields, and the picker's user entries carry an empty name:
// with bank 7 selected, {7, "x"} would match no entry while {7, ""} does.
BankSelectionKey current_key(const BankEditingState& editor) {
  if (editor.selected_user_bank) return {editor.selected_user_bank, {}};
  return {std::nullopt, editor.selected_game_bank};
}

// The result is not empty even without a reason. `catalogue_housekeeping` relies on that, because
// it reads an empty failure text as no failure.
std::string catalogue_failure_text(std::string_view reason) {
  if (reason.empty()) return std::string(kCatalogueNotLoaded);
  return fmt::format("{} {}", kCatalogueNotLoaded, base::end_sentence(reason));
}

void refuse(menu::MenuFrame& frame, std::string_view title, std::string message) {
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::move(message));
  frame.cues.push_back(menu::kCueRefused);
}

// Writes the whole working library, not just the selected bank. The outcome of the start goes to
// the editor's record, so a save that could not start is noted there too.
void start_save(BankPageDesktop& desktop, BankEditingState& editor) {
  record_bank_library_save_start(editor, desktop.start_bank_library_save(editor.library.working_library),
                                 desktop.job_sources());
}

// The speech cue catalogue: asked for once the slot is free, and a load that ended without a
// catalogue (its job failed, it could not start, or its answer was dropped) leaves its reason for the
// cue list rather than a wait without end. A catalogue that goes away later (another game-data
// folder) is asked for again.
void catalogue_housekeeping(BankPageDesktop& desktop, BankPageState& page) {
  const bool present = desktop.speech_cues().has_value();
  // An idle slot is the sign that the load started here has ended. If there is still no catalogue,
  // the last sentence of the data job becomes the reason.
  if (page.catalogue_loading && desktop.data_job_idle()) {
    page.catalogue_loading = false;
    if (!present) page.catalogue_failure = catalogue_failure_text(desktop.data_status());
  }
  if (present) {
    page.catalogue_failure.clear();
  } else if (page.catalogue_requested && !page.catalogue_loading && page.catalogue_failure.empty()) {
    // Requested, not loading, no failure and yet no catalogue: this is what remains when a
    // catalogue that had arrived goes away, so the request is freed. After a failed load the
    // failure text is not empty, which keeps the page from asking again in every frame.
    page.catalogue_requested = false;
  }
  if (present || page.catalogue_requested || !desktop.data_job_idle() || !desktop.game_data_open()) return;
  // Set before the start is tried, so a start that is refused also counts as the one request.
  page.catalogue_requested = true;
  if (auto started = desktop.start_speech_cue_catalogue_load(); started) {
    page.catalogue_loading = true;
  } else {
    page.catalogue_failure = catalogue_failure_text(started.error());
  }
}

// Step 1: a bank job that ended without its answer, the library's first load, the remembered WAV
// folder, the catalogue.
void housekeeping(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page) {
  // Settling has to come first, because `load_saved_banks` starts nothing while `editor.job` is
  // set. The catalogue comes last and needs an idle slot, so when the library's load takes the
  // slot the catalogue waits for a later frame.
  settle_bank_job(editor, desktop.data_slot(), desktop.data_status(), desktop.job_sources());
  load_saved_banks(desktop, editor);
  load_remembered_wav_folder(editor, desktop.user_folder());
  catalogue_housekeeping(desktop, page);
}

// "Delete" on the deletion prompt: the selected user bank leaves the working list (the prompt's name
// only names it) and the library is saved; a refusal is the bank status line.
void delete_selected_bank(BankPageDesktop& desktop, BankEditingState& editor) {
  // The preview may be playing a sound of the bank that is about to go, so it is stopped first.
  desktop.stop_bank_preview();
  if (auto deleted = delete_user_bank(editor); deleted) {
    editor.selected_user_bank.reset();
    editor.sample_index = 0;
    editor.drafts_dirty = false;
    // The save covers the whole working library, so other unsaved edits in it are written together
    // with the deletion.
    start_save(desktop, editor);
  } else {
    editor.status = std::move(deleted.error());
  }
}

// Step 2: the WAV dialog's answer. The chosen file's folder is inspected first unless it is the
// folder inspected last; the file then waits as the pending WAV file.
void take_dialog_answer(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page,
                        menu::MenuFrame& frame) {
  const workshop::FileDialogOutcome answer =
      workshop::take_file_dialog_answer(frame.ui.context(), page.file_dialog_pending);
  if (answer.answer == workshop::FileDialogAnswer::Unusable) {
    refuse(frame, kCantUseFileTitle, std::string(kUnusablePath));
    return;
  }
  if (answer.answer == workshop::FileDialogAnswer::Unavailable) {
    refuse(frame, kCantUseFileTitle, std::string(kWavDialogUnavailable));
    return;
  }
  // With any other answer no file was chosen, and the page and the editor stay as they are.
  if (answer.answer != workshop::FileDialogAnswer::Chosen) return;
  const std::string& name = answer.name;
  const std::string& folder = answer.folder;
  // The slot was idle when the dialog was opened, but frames pass until the answer comes and
  // another job may have started, so it is tested again.
  if (!desktop.data_job_idle()) {
    refuse(frame, kCantUseFileTitle, std::string(kWaitForBankJob));
    return;
  }
  page.pending_wav = name;
  // The last inspection already covers this folder. `apply_pending_wav` runs right after this
  // function and can import the file in the same frame. The paths are compared as text.
  if (editor.wav_inspection && editor.wav_inspection->folder == folder) {
    editor.wav_candidate = name;
    return;
  }
  // An inspection that ends without its answer gives back the folder and the file chosen before.
  BankWavChoice before{editor.wav_folder, editor.wav_candidate};
  // File and folder are set before the start, which takes them from the editor. The old inspection
  // is dropped so that the new file is not looked up in the listing of another folder.
  editor.wav_candidate = name;
  editor.wav_folder = folder;
  editor.wav_inspection.reset();
  bank_editor_storage::start_wav_folder_inspection(editor, desktop.data_slot(), desktop.job_sources(),
                                                   desktop.typed_data_folder());
  // The start returns nothing; a job kind set in the editor is the sign that it runs. Otherwise
  // the earlier folder and file come back and the pending file is dropped, or a later frame would
  // take it for a file of the wrong folder.
  if (editor.job != BankJob::WavFolderInspection) {
    editor.wav_folder = std::move(before.folder);
    editor.wav_candidate = std::move(before.file);
    page.pending_wav.reset();
    return;
  }
  editor.wav_choice_before = std::move(before);
}

// Step 3: the pending WAV file is imported once its folder's inspection is in: the editor reads it
// from the inspected folder, and its answer replaces the selected cue's sound.
void apply_pending_wav(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page) {
  // The file keeps waiting while any job runs, so this returns early in each frame until the
  // inspection has been answered.
  if (!page.pending_wav || editor.job != BankJob::None || !desktop.data_job_idle()) return;
  // Taken out before the checks below, so each chosen file gets one attempt. If one of them fails,
  // the user has to choose the file again.
  const std::string name = *std::exchange(page.pending_wav, std::nullopt);
  // No inspection at this point means that the folder's check did not succeed, so there is no
  // listing to import from.
  if (!editor.wav_inspection) return;
  if (auto applied = apply_metadata_drafts(editor); !applied) {
    editor.status = std::move(applied.error());
    return;
  }
  // Looked up after the drafts were applied, since that edits the library the pointer leads into.
  const SoundBank* bank = selected_user_bank(editor);
  // The selection may have moved since the dialog was opened, so bank and cue are checked now.
  // With five phrases, index 5 is already out of range.
  if (bank == nullptr || editor.sample_index >= bank->phrases.size()) {
    editor.wav_candidate = name;
    editor.status = std::string(kChooseBankAndCue);
    return;
  }
  BankWavChoice before{editor.wav_folder, editor.wav_candidate};
  editor.wav_candidate = name;
  bank_editor::BankSoundDesk sound{desktop.data_slot(), desktop.audio_host(), desktop.job_sources()};
  bank_editor::start_user_wav_import(editor, sound);
  // As with the inspection, the job kind tells whether the import started. Only the file name is
  // put back, because the folder was not changed here.
  if (editor.job != BankJob::ImportUserWav) {
    editor.wav_candidate = std::move(before.file);
    return;
  }
  // Kept only once the job runs, as the choice to return to if the import ends without its answer.
  editor.wav_choice_before = std::move(before);
}

void leave(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page) {
  // Housekeeping ends with the page, so a job that ended without its answer is settled here,
  // before the tool closes.
  settle_bank_job(editor, desktop.data_slot(), desktop.data_status(), desktop.job_sources());
  desktop.stop_bank_preview();
  // The picker and the prompt are closed, so the tool opens on the plain card the next time.
  page.picker_open = false;
  page.prompt = BankPrompt::None;
  desktop.leave_workshop_tool();
}

// Plays the selected cue from one of two places: a user bank's stored sound, or the game's files
// for the cue in the selected game bank. Whatever prevents it goes to the status line and nothing
// plays.
void play(BankPageDesktop& desktop, BankEditingState& editor,
          std::optional<std::span<const bank_editor_storage::SpeechCue>> cues) {
  // Stopped before the checks, so an earlier preview is silent even when the new one cannot start.
  desktop.stop_bank_preview();
  if (editor.selected_user_bank) {
    // The sample is heard as the drafts describe it.
    if (auto applied = apply_metadata_drafts(editor); !applied) {
      editor.status = std::move(applied.error());
      return;
    }
  }
  // The bank is looked up after the drafts were applied, because applying them edits the library.
  if (const SoundBank* bank = selected_user_bank(editor)) {
    if (editor.sample_index >= bank->phrases.size()) {
      editor.status = std::string(kChooseCue);
      return;
    }
    // A phrase finds its sound through a key into the bank's `sources`. A missing entry and one
    // marked `Removed` are treated alike: there is nothing to play.
    const auto sound = bank->sources.find(bank_library::phrase_sound_key(bank->phrases[editor.sample_index]));
    if (sound == bank->sources.end() || std::holds_alternative<bank_library::Removed>(sound->second)) {
      editor.status = std::string(kOriginalUnavailable);
      return;
    }
    if (auto played = desktop.play_bank_sound(sound->second); !played)
      editor.status = std::move(played.error());
    // A user bank is done here in every case; its phrase index must not be used on the game's cue
    // list below.
    return;
  }
  if (!cues) {
    editor.status = std::string(kCatalogueLoading);
    return;
  }
  if (editor.sample_index >= cues->size()) {
    editor.status = std::string(kChooseCueFirst);
    return;
  }
  // The index now counts cues of the catalogue in its own order. The cue and the game bank's name
  // together give the files to try.
  auto paths =
      bank_editor_storage::resolve_bank_sound_path((*cues)[editor.sample_index], editor.selected_game_bank);
  if (!paths) {
    editor.status = std::move(paths.error());
    return;
  }
  if (!desktop.game_data_open()) {
    editor.status = std::string(kChooseGameData);
    return;
  }
  if (auto played = desktop.play_game_cue(*paths); !played) editor.status = std::move(played.error());
}

// Saves under the name in the field. The selected bank's own name saves in place; another name, or
// a game bank as the source, goes through `save_bank_as`. That may leave an overwrite question
// open, and the library is then written only after it is answered.
void save_bank(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page,
               menu::MenuFrame& frame) {
  // Spaces around the name do not count, so " Alpha " is saved as "Alpha".
  const std::string name(base::trim_ascii_space(page.bank_name));
  // The drafts go with the save, whichever way it is made.
  if (auto applied = apply_metadata_drafts(editor); !applied) {
    // Cleared on each refusal. If it stayed set, a later and unrelated save would close the page.
    page.close_after_save = false;
    refuse(frame, kCantSaveTitle, std::move(applied.error()));
    return;
  }
  const SoundBank* bank = selected_user_bank(editor);
  // Case is ignored: with the bank "Alpha" selected, typing "alpha" saves that bank and neither
  // renames nor copies it.
  if (bank != nullptr && base::ascii_equal_ignoring_case(bank->name, name)) {
    start_save(desktop, editor);
  } else {
    bank_editor_storage::SaveAsSources sources;
    // These sources are handed over because a copy of a game bank is built from the loaded
    // catalogue, which a save in place does not need.
    sources.data_job_busy = !desktop.data_job_idle();
    sources.catalogue = desktop.speech_cue_catalogue();
    sources.game = desktop.job_sources();
    auto saved = save_bank_as(editor, name, std::move(sources));
    if (!saved) {
      page.close_after_save = false;
      refuse(frame, kCantSaveTitle, std::move(saved.error()));
      return;
    }
    // A set `overwrite` means that the name belongs to another user bank. The write then waits for
    // the prompt, which starts it on a yes.
    if (!editor.overwrite) start_save(desktop, editor);
  }
  // Noted even while the question is open: the confirmation waits until `overwrite` is gone and
  // the job has ended, and a no clears the name again.
  page.pending_saved_name = name;
  // Forgetting the selection makes the next frame fill the name field from the selected bank, so a
  // typed "alpha" turns back into the bank's own "Alpha".
  page.remembered_selection.reset();
}

}  // namespace

void reset_bank_page_state(BankPageState& state) {
  state = BankPageState{};
}

// Builds the list for the selected user bank, or for the game's cues when no user bank is
// selected. `index` keeps the place in the bank or catalogue, because sorting moves the rows:
// "Zeta", "Alpha" become Alpha with index 1 and Zeta with index 0. Selection works with that
// index, not with the row. Without a bank and without cues the list is empty.
std::vector<CueRow> bank_cue_rows(const BankEditingState& editor,
                                  std::optional<std::span<const bank_editor_storage::SpeechCue>> cues) {
  std::vector<CueRow> rows;
  if (const SoundBank* bank = selected_user_bank(editor)) {
    for (std::size_t i = 0; i < bank->phrases.size(); ++i) {
      const bank_library::BankPhrase& sample = bank->phrases[i];
      rows.push_back({sample.display_name, sample.description, i, bank_sample_changed(*bank, sample)});
    }
  } else if (cues) {
    for (std::size_t i = 0; i < cues->size(); ++i)
      rows.push_back({(*cues)[i].display_name, (*cues)[i].description, i, false});
  }
  // The stable sort keeps cues with equal labels in their bank or catalogue order, so they do not
  // change places between frames. Labels compare by character code, so "Z" comes before "a".
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CueRow& a, const CueRow& b) { return a.label < b.label; });
  return rows;
}

// Lists user banks first, then the game's. A user entry's key holds only the identity and a game
// entry's only the name, so a user bank called like a game bank still has a key of its own.
std::vector<BankPickerEntry> bank_picker_entries(const BankEditingState& editor,
                                                 std::span<const std::string> game_banks) {
  std::vector<BankPickerEntry> entries;
  for (const SoundBank& bank : editor.library.working_library.banks)
    entries.push_back({bank.name, {bank.identity, {}}});
  // The game bank with an empty name gets a readable label, while its key keeps the empty name
  // that the editor selects by.
  for (const std::string& name : game_banks)
    entries.push_back({name.empty() ? std::string(kDefaultBankLabel) : name, {std::nullopt, name}});
  return entries;
}

void load_saved_banks(BankPageDesktop& desktop, BankEditingState& editor) {
  // These tests make the call harmless in every frame. The job is tested besides the slot, because
  // the slot can be idle while an ended bank job has not been settled yet.
  if (editor.library_loaded || !desktop.data_job_idle() || editor.job != BankJob::None) return;
  record_bank_library_load_start(editor, desktop.start_bank_library_load(), desktop.job_sources());
}

void workshop_banks_page(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page,
                         menu::MenuFrame& frame, const Rect& window, double opened_at) {
  // The layout below is measured in the menu's unit, so it grows and shrinks with the menu.
  const float u = frame.unit;
  // The menu's focus comes back on its own after a prompt: the mark that the replace confirmation
  // closed is the bank editor screen's, and lasts one frame.
  editor.overwrite_prompt_closed = false;
  housekeeping(desktop, editor, page);
  take_dialog_answer(desktop, editor, page, frame);
  // Runs after the dialog's answer, so a file from a folder already inspected needs no extra
  // frame. Both come before the rows are read, so the card shows the state they leave.
  apply_pending_wav(desktop, editor, page);

  const std::optional<std::span<const bank_editor_storage::SpeechCue>> cues = desktop.speech_cues();
  const std::vector<CueRow> rows = bank_cue_rows(editor, cues);
  const bool playing = desktop.preview_playing();
  const bool dirty = bank_library_dirty(editor);
  // Both must be free: the slot may run a job that is not the editor's, and a bank job may still
  // wait to be settled.
  const bool idle = desktop.data_job_idle() && editor.job == BankJob::None;
  const std::vector<std::string> game_banks = desktop.game_banks();
  const std::vector<BankPickerEntry> entries = bank_picker_entries(editor, game_banks);
  const BankSelectionKey key = current_key(editor);
  std::string picker_label(kDefaultBankLabel);
  for (const BankPickerEntry& entry : entries) {
    // A selection that matches no entry, such as a game bank that is no longer listed, leaves the
    // label at "Default".
    if (entry.key == key) picker_label = entry.label;
  }
  // Valid only until the library is edited. From the prompts on it is merely compared with null,
  // since their answers can move or delete the bank.
  const SoundBank* user_bank = selected_user_bank(editor);
  // The field is filled only when the selection differs from the remembered one; doing it in every
  // frame would wipe out what the user types.
  if (page.remembered_selection != key) {
    page.bank_name =
        user_bank != nullptr ? user_bank->name : std::string(bank_editor_storage::kGameBankCopyName);
    page.remembered_selection = key;
  }

  // A save is confirmed once its job has written what the page shows.
  if (page.pending_saved_name && idle && !editor.overwrite) {
    const std::string name = *std::exchange(page.pending_saved_name, std::nullopt);
    // A library that is still dirty after the job ended does not hold what the page shows, so
    // there is no confirmation, and the page stays open even if it was to close after the save.
    if (!dirty) {
      menu::show_menu_notice(frame.motion, frame.notice, std::string(kBankSavedTitle), name);
      frame.cues.push_back(kCueSaved);
      if (std::exchange(page.close_after_save, false)) {
        leave(desktop, editor, page);
        return;
      }
    } else {
      page.close_after_save = false;
    }
  }

  bool back = false;
  // Back is taken before the card's controls are drawn, and only while no picker or prompt is
  // open; those deal with it themselves. It is acted on at the end, and only if no control asked
  // for something else.
  if (!page.picker_open && !editor.overwrite && page.prompt == BankPrompt::None && frame.focus.actions.back) {
    frame.focus.actions.back = false;
    back = true;
  }

  // The card's controls get a focus layer above the workshop's. Each raise in this function is
  // lowered again before a return can be reached; a return put in between would leave the layer
  // raised.
  frame.focus.layer += 1;
  const Rect c =
      menu::menu_modal_frame(frame, window, 56.0F * u, window.height(), kBanksTitle, opened_at, false);
  const ui::Painter& painter = frame.ui.painter();
  Action action = Action::None;

  menu::paint_menu_text(painter, c.min.x, c.min.y, "Bank", 0.78F * u,
                        menu::menu_style(kBrown, menu::kMenuBodyStyle));
  const Rect picker{{c.min.x, c.min.y + 1.2F * u}, {c.max.x, c.min.y + 3.8F * u}};
  if (menu::menu_button(frame, page_id("picker"), picker, picker_label, MenuButtonStyle::Outline, idle)
          .activated) {
    frame.cues.push_back(menu::kCueModalOpened);
    action = Action::OpenPicker;
  }

  // The cue list; rows outside the list's rectangle are not drawn.
  const Rect list{{c.min.x, c.min.y + 4.6F * u}, {c.min.x + 14.0F * u, c.max.y - 5.7F * u}};
  const float offset = menu::update_menu_scroll(page.cue_scroll, frame, list);
  std::optional<std::size_t> activated_row;
  const CueRow* selected_row = nullptr;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const CueRow& row = rows[r];
    const bool selected = row.index == editor.sample_index;
    // Noted before rows outside the list are skipped, so the detail panel still shows the selected
    // cue when its row is scrolled away.
    if (selected) selected_row = &row;
    // Rows stand 2.0 units apart and are 1.85 high. With a unit of 10 and no scrolling, row 3
    // starts 60 below the list's top and ends at 78.5, leaving a gap of 1.5.
    const float top = list.min.y + static_cast<float>(r) * 2.0F * u - offset;
    const Rect rect{{list.min.x, top}, {list.max.x - 0.9F * u, top + 1.85F * u}};
    // A row must fit in the list as a whole. The half-pixel tolerance keeps rounding from hiding a
    // row that lies exactly on the edge.
    if (rect.min.y < list.min.y - 0.5F || rect.max.y > list.max.y + 0.5F) continue;
    const std::string label = row.changed ? row.label + " \u25CF" : row.label;
    const menu::MenuItemResponse response =
        menu::menu_button(frame, page_id("cue", row.index), rect, label,
                          selected ? MenuButtonStyle::Primary : MenuButtonStyle::Outline, true);
    // Only noted here. Selecting a cue changes the editor, and the remaining rows and the detail
    // panel are still to be drawn for the old selection.
    if (response.activated) activated_row = r;
  }
  if (frame.focus.focus_changed_to) {
    // A row moved to by keys or the pointer scrolls into view.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (*frame.focus.focus_changed_to != page_id("cue", rows[r].index)) continue;
      // Measured from the top of the whole list, without the scroll offset. With a unit of 10, a
      // list 100 high and offset 0, row 7 starts at 140; 140 + 18.5 + 4 is 162.5, so the offset
      // becomes 62.5.
      const float top = static_cast<float>(r) * 2.0F * u;
      const float margin = 0.4F * u;
      if (top - margin < page.cue_scroll.offset) page.cue_scroll.offset = std::max(0.0F, top - margin);
      if (top + 1.85F * u + margin > page.cue_scroll.offset + list.height())
        page.cue_scroll.offset = top + 1.85F * u + margin - list.height();
      // This frame's rows were drawn with the old offset, so another frame is needed to show the
      // new one.
      ui::request_repaint(frame.ui.context());
    }
  }
  menu::paint_menu_scrollbar(page.cue_scroll, frame.ui, u, list, static_cast<float>(rows.size()) * 2.0F * u);
  if (rows.empty()) {
    // An empty list says why: nothing to list, the load it waits for, or what stopped that load.
    const bool listed = cues || user_bank != nullptr;
    std::string_view reason;
    // Missing game data is named before a stored failure, because the catalogue is not even asked
    // for without it.
    if (!listed && !desktop.game_data_open()) {
      reason = kChooseGameData;
    } else if (!listed && !page.catalogue_failure.empty()) {
      reason = page.catalogue_failure;
    }
    // The loading text shows only while nothing is listed and no reason is known; in the other
    // cases the list is simply empty.
    const std::string_view empty = listed || !reason.empty() ? kNoSpeechCues : kLoadingSpeechCues;
    const ui::Vec2 size = menu::measure_menu_text(painter, empty, 0.85F * u, menu::kMenuBodyStyle);
    const float top = list.min.y + 0.3F * list.height();
    menu::paint_menu_text(painter, list.min.x + (list.width() - size.x) / 2.0F, top, empty, 0.85F * u,
                          menu::menu_style(kBrown, menu::kMenuBodyStyle));
    if (!reason.empty()) {
      menu::paint_menu_body_text(painter, list.min.x + 0.6F * u, top + size.y + 0.6F * u,
                                 list.width() - 2.1F * u, reason, 0.75F * u, kBrown);
    }
    // The painted words are not a widget, so the same text is also given to accessibility tools as
    // one label.
    const std::string said = reason.empty() ? std::string(empty) : fmt::format("{}. {}", empty, reason);
    menu::describe_menu_widget(frame.ui, page_id("cues-empty"), list, ui::kKindLabel, said, true);
  }

  // The detail panel of the selected cue and its buttons.
  const float panel_left = list.max.x + 0.6F * u;
  const float panel_width = c.max.x - panel_left;
  float buttons_top = list.min.y;
  if (selected_row != nullptr) {
    // A long label is drawn in smaller type until it fits the panel's width, starting from 1.5
    // units.
    const float size = menu::shrink_to_fit(1.5F * u, panel_width, [&](float s) {
      return menu::measure_menu_text(painter, selected_row->label, s, menu::kMenuPlainStyle).x;
    });
    const ui::Vec2 title = menu::paint_menu_text(painter, panel_left, list.min.y, selected_row->label, size,
                                                 menu::menu_style(kRed, menu::kMenuPlainStyle));
    buttons_top = list.min.y + title.y + 1.0F * u;
    if (!selected_row->detail.empty()) {
      const float height = menu::paint_menu_body_text(painter, panel_left, list.min.y + 2.2F * u, panel_width,
                                                      selected_row->detail, 0.9F * u, kBrown);
      // The detail starts at a fixed 2.2 units whatever the title's size, and the buttons follow
      // its text. With a unit of 10 and a detail 30 high, they start 22 + 30 + 10 = 62 below the
      // list's top.
      buttons_top = list.min.y + 2.2F * u + height + 1.0F * u;
    }
  }
  const bool cue_selected = selected_row != nullptr;
  const Rect play_rect{{panel_left, buttons_top}, {panel_left + 7.0F * u, buttons_top + 2.6F * u}};
  if (menu::menu_button(frame, page_id("play"), play_rect, playing ? "Stop" : "Play",
                        MenuButtonStyle::Primary, cue_selected)
          .activated) {
    // The button's own activation cue is taken back, or it would sound together with the preview.
    // Only the last cue is removed, and only if it is that one.
    if (!frame.cues.empty() && frame.cues.back() == menu::kCueActivated) frame.cues.pop_back();
    action = playing ? Action::Stop : Action::Play;
  }
  const Rect replace_rect{{panel_left + 7.8F * u, buttons_top},
                          {panel_left + 18.8F * u, buttons_top + 2.6F * u}};
  const bool replace_enabled = user_bank != nullptr && idle && cue_selected;
  const menu::MenuItemResponse replace =
      menu::menu_button(frame, page_id("replace"), replace_rect, "Replace with WAV\u2026",
                        MenuButtonStyle::Outline, replace_enabled);
  if (replace.activated) {
    action = Action::ReplaceWithWav;
  } else if (replace.focused && frame.focus.actions.confirm && user_bank == nullptr) {
    // The button is disabled for a game bank but can still have the focus. Confirming on it then
    // explains that a copy has to be saved first.
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kSaveCopyTitle),
                           std::string(kSaveCopyMessage));
  }
  if (user_bank != nullptr && selected_row != nullptr && selected_row->changed) {
    // Offered only for a cue of a user bank that differs from its original, since for the others
    // there is nothing to restore.
    const Rect restore_rect{{panel_left + 19.6F * u, buttons_top},
                            {panel_left + 28.6F * u, buttons_top + 2.6F * u}};
    if (menu::menu_button(frame, page_id("restore"), restore_rect, "Restore original", MenuButtonStyle::Link,
                          idle)
            .activated)
      action = Action::RestoreOriginal;
  }

  // The status line, and the bottom row: Delete, the name field, Save and Close.
  const std::string status =
      editor.status.empty() && !desktop.data_job_idle() ? "Working\u2026" : editor.status;
  if (!status.empty()) {
    menu::paint_menu_body_text(painter, c.min.x, c.max.y - 5.1F * u, c.width(), status, 0.85F * u, kBrown);
  }
  const float row_top = c.max.y - 2.8F * u;
  if (user_bank != nullptr) {
    if (menu::menu_button(frame, page_id("delete"), Rect{{c.min.x, row_top}, {c.min.x + 8.0F * u, c.max.y}},
                          "Delete bank", MenuButtonStyle::Text, idle)
            .activated)
      action = Action::DeleteBank;
  }
  const Rect close_rect{{c.max.x - 7.5F * u, row_top}, {c.max.x, c.max.y}};
  const float save_right = close_rect.min.x - 0.8F * u;
  const Rect save_rect{{save_right - 9.0F * u, row_top}, {save_right, c.max.y}};
  // A user bank can be saved without the catalogue, but a copy of a game bank is made from it, so
  // that save waits until the cues are there.
  const bool save_enabled = idle && (user_bank != nullptr || cues.has_value());
  if (menu::menu_button(frame, page_id("save"), save_rect, "Save bank", MenuButtonStyle::Primary,
                        save_enabled)
          .activated)
    action = Action::SaveBank;
  // The field starts 15 units left of Save, but no further left than 9 units from the edge, which
  // keeps it clear of the 8-unit Delete button. With a unit of 10 and the card's left edge at 0, a
  // width of 600 gives max(277, 90) = 277 and a width of 400 gives max(77, 90) = 90.
  const float field_left = std::max(save_rect.min.x - 15.0F * u, c.min.x + 9.0F * u);
  const Rect field{{field_left, c.max.y - 2.6F * u}, {save_rect.min.x - 0.8F * u, c.max.y - 0.2F * u}};
  (void)menu::menu_text_field(frame, page_id("name"), field, page.bank_name, "Bank name", kBankNameLimit,
                              false);
  const ui::Vec2 label = menu::measure_menu_text(painter, "Save as", 0.85F * u, menu::kMenuBodyStyle);
  menu::paint_menu_text(painter, field.min.x - 0.5F * u - label.x,
                        field.min.y + (field.height() - label.y) / 2.0F, "Save as", 0.85F * u,
                        menu::menu_style(kBrown, menu::kMenuBodyStyle));
  if (menu::menu_button(frame, page_id("close"), close_rect, "Close", MenuButtonStyle::Outline, true)
          .activated)
    action = Action::Close;
  frame.focus.layer -= 1;

  // The prompts, or the picker's list. Saving under another user bank's name asks as the bank editor
  // does, with its texts and its answers; a replaced bank is then saved. Like the bank editor's, the
  // question stays until one of its buttons is used: Back does not answer it.
  if (!page.picker_open && editor.overwrite) {
    frame.focus.actions.back = false;
    const std::string title = bank_editor::replace_bank_prompt_title(editor);
    if (const auto chosen = workshop::menu_choice_prompt(frame, page_id("overwrite"), title,
                                                         bank_editor::kReplaceQuestion, kReplaceButtons, 1)) {
      // The first button means yes. The write starts only when the answer is `Replaced`, because
      // `save_bank` held it back while the question was open.
      if (bank_editor::answer_replace_named_bank(editor, desktop.job_sources(), *chosen == 0) ==
          bank_editor::BankReplaceAnswer::Replaced) {
        start_save(desktop, editor);
      } else {
        // Nothing was saved, so the noted name must not be confirmed later, and a close that
        // waited for the save is called off.
        page.pending_saved_name.reset();
        page.close_after_save = false;
      }
    }
  } else if (!page.picker_open && page.prompt == BankPrompt::UnsavedChanges) {
    if (const auto chosen = workshop::menu_choice_prompt(
            frame, page_id("ask"), "Unsaved changes",
            "Save this bank before closing, discard the changes, or keep editing.", kUnsavedButtons, 2)) {
      page.prompt = BankPrompt::None;
      if (*chosen == 0) {
        // The page does not close yet: the save runs as a job, and a later frame leaves once the
        // library is clean. If the save is refused, `save_bank` takes this mark back.
        page.close_after_save = true;
        action = Action::SaveBank;
      } else if (*chosen == 1) {
        desktop.stop_bank_preview();
        discard_bank_edits(editor);
        leave(desktop, editor, page);
        // The page has been left, so the rest of the frame, with its row choice and action, must
        // not run on the discarded state.
        return;
      }
    }
  } else if (!page.picker_open && page.prompt == BankPrompt::Deletion) {
    const std::uint8_t chosen =
        workshop::confirm_delete_prompt(frame, page_id("ask"), "bank", "banks", page.prompt_name);
    // Until a button is used, the prompt stays open and comes back in the next frame. Any answer
    // closes it, and only the delete answer removes the bank.
    if (chosen != workshop::kNoChoiceYet) {
      page.prompt = BankPrompt::None;
      if (chosen == workshop::kDeleteChosen) delete_selected_bank(desktop, editor);
    }
  } else if (page.picker_open) {
    // The bank list over the card: one button per entry, the current one in the main style.
    frame.focus.layer += 2;
    // Without a bank to offer, the list holds one line that says so.
    const std::size_t lines = std::max<std::size_t>(entries.size(), 1);
    // As high as its entries need, but no lower than the window allows. With a unit of 10, three
    // entries give 84 + 16 = 100.
    const float height =
        std::min(static_cast<float>(lines) * 2.8F * u + 1.6F * u, window.max.y - picker.max.y - 0.4F * u);
    const Rect drop{{picker.min.x, picker.max.y + 0.3F * u},
                    {picker.max.x, picker.max.y + 0.3F * u + height}};
    ui::painter_add(
        painter,
        ui::Shape{ui::RectShape{
            drop, {}, Color32::rgba(255, 250, 240, 255), ui::Stroke{2.0F, kBrown}, ui::StrokeKind::Inside}});
    if (entries.empty()) {
      const ui::Vec2 size = menu::measure_menu_text(painter, kNoSpeechBanks, 0.85F * u, menu::kMenuBodyStyle);
      menu::paint_menu_text(painter, drop.min.x + 1.0F * u, drop.min.y + (drop.height() - size.y) / 2.0F,
                            kNoSpeechBanks, 0.85F * u, menu::menu_style(kBrown, menu::kMenuBodyStyle));
      menu::describe_menu_widget(frame.ui, page_id("picker-empty"), drop, ui::kKindLabel, kNoSpeechBanks,
                                 true);
    }
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const float top = drop.min.y + 0.8F * u + static_cast<float>(i) * 2.8F * u;
      if (top + 2.2F * u > drop.max.y - 0.6F * u) break;
      const Rect rect{{drop.min.x + 1.0F * u, top}, {drop.max.x - 1.0F * u, top + 2.2F * u}};
      if (menu::menu_button(frame, page_id("picker-list", i), rect, entries[i].label,
                            entries[i].key == key ? MenuButtonStyle::Primary : MenuButtonStyle::Outline, true)
              .activated)
        chosen = i;
    }
    // Back closes only the list. The page's own Back test above is skipped while the picker is
    // open, so one press does not also close the page.
    if (!chosen && frame.focus.actions.back) {
      frame.focus.actions.back = false;
      frame.cues.push_back(menu::kCueBack);
      page.picker_open = false;
    }
    frame.focus.layer -= 2;
    if (chosen) {
      page.picker_open = false;
      // The new bank has rows of its own, so the list starts again at the top.
      page.cue_scroll.offset = 0.0F;
      // Drafts that cannot be applied keep the bank: the choice is dropped.
      if (auto applied = apply_metadata_drafts(editor); !applied) {
        editor.status = std::move(applied.error());
      } else {
        // Stopped only once the drafts were accepted; when they are refused the bank stays
        // selected and its preview may go on.
        desktop.stop_bank_preview();
        const BankPickerEntry& entry = entries[*chosen];
        if (entry.key.user_bank) {
          select_bank_sample(editor, entry.key.user_bank, 0);
        } else {
          // The user bank has to be cleared as well, because it takes precedence in `current_key`.
          // The cue index restarts at 0, since an index into a user bank means nothing in the
          // catalogue.
          editor.selected_game_bank = entry.key.game_bank;
          editor.selected_user_bank.reset();
          editor.sample_index = 0;
          editor.drafts_dirty = false;
        }
      }
    }
  }

  // A row chosen in the list: the selected cue's row plays or stops, another row is selected.
  if (activated_row) {
    const CueRow& row = rows[*activated_row];
    // Activating the selected row again plays or stops it, unless a button or prompt has already
    // set an action in this frame.
    if (row.index == editor.sample_index) {
      if (action == Action::None) action = playing ? Action::Stop : Action::Play;
    } else {
      // The preview belongs to the cue that is being left.
      desktop.stop_bank_preview();
      if (user_bank != nullptr) {
        // Selecting another sample refills the drafts: pending ones are applied first, and when they
        // cannot be the selection stays with them.
        if (auto applied = apply_metadata_drafts(editor); !applied) {
          editor.status = std::move(applied.error());
        } else {
          select_bank_sample(editor, editor.selected_user_bank, row.index);
        }
      } else {
        // Game cues have no drafts, so moving the index is all that is needed.
        editor.sample_index = row.index;
      }
    }
  }
  // Back counts as Close, so it goes through the same question about unsaved changes.
  if (back && action == Action::None) action = Action::Close;

  switch (action) {
    case Action::None:
      break;
    case Action::OpenPicker:
      page.picker_open = true;
      break;
    case Action::Play:
      play(desktop, editor, cues);
      break;
    case Action::Stop:
      desktop.stop_bank_preview();
      break;
    case Action::ReplaceWithWav: {
      // Both spellings of the extension are listed, because file dialogs on some systems tell
      // upper and lower case apart.
      ui::CommandPickFile pick{
          std::string(kWavDialogTitle), std::string(kWavDialogFilter), {"wav", "WAV"}, {}};
      // The remembered folder may have been moved or deleted since; the dialog is then opened
      // without a starting folder.
      if (!editor.wav_folder.empty() && desktop.folder_exists(editor.wav_folder))
        pick.starting_folder = editor.wav_folder;
      ui::push_platform_command(frame.ui.context(), std::move(pick));
      // The dialog answers in a later frame; this mark is what `take_dialog_answer` passes on when
      // it asks for the answer.
      page.file_dialog_pending = true;
      break;
    }
    case Action::RestoreOriginal:
      if (user_bank != nullptr) {
        desktop.stop_bank_preview();
        if (auto restored = restore_original_sound(editor); !restored)
          editor.status = std::move(restored.error());
      }
      break;
    case Action::DeleteBank:
      frame.cues.push_back(menu::kCueModalOpened);
      page.prompt = BankPrompt::Deletion;
      // The name is stored because the prompt stays up over several frames. It only words the
      // question: the bank that is deleted is the selected one.
      page.prompt_name = picker_label;
      break;
    case Action::SaveBank:
      save_bank(desktop, editor, page, frame);
      break;
    case Action::Close:
      // The prompts were already handled above in this frame, so the question first appears in the
      // next one. Without unsaved changes the page closes at once.
      if (dirty) {
        frame.cues.push_back(menu::kCueModalOpened);
        page.prompt = BankPrompt::UnsavedChanges;
      } else {
        leave(desktop, editor, page);
      }
      break;
  }
}

}  // namespace zk::banks_page
