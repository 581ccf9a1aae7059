// The speech banks page headless: the rows and the picker of a game bank and of a user bank, the
// game bank's copy by "Save bank", refusals as notices with cue 6, the unsaved-changes question, the
// WAV replacement through the fake dialog, the metadata drafts applied on a bank choice, a preview, a
// cue choice and a save, a bank job that ends without its answer, the remembered WAV folder, and a
// save that runs on the real data job slot into a temporary user folder and is confirmed by "Speech
// bank saved".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fake_audio_output.h"
#include "fake_bank_library_store.h"
#include "test_catalogue.h"
#include "worker_wait.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/banks_page/banks_page.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/menu/menu_focus.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::banks_page {
namespace {

using bank_editor_storage::kSavingBanks;
using bank_editor_storage::kUserStorageUnavailable;
using bank_editor_storage::SpeechCue;

// The program as the page sees it: a catalogue, the game's banks, recorded requests; the library
// store is the test store over a real data job slot when a user folder is given.
class FakePageDesktop final : public BankPageDesktop {
 public:
  // A catalogue load holds the slot until the test ends it.
  bool data_job_idle() const override { return slot.empty() && !catalogue_running; }
  data_source::DataJobSlot& data_slot() override { return slot; }
  std::string data_status() const override { return status; }
  bool game_data_open() const override { return data_open; }
  std::vector<std::string> game_banks() const override { return banks; }
  // A missing catalogue and an empty one are different answers: nullopt means that no catalogue
  // has been loaded, which the page shows as loading, while an empty span is a loaded list without
  // cues. The span points into `catalogue`, so it ends with a reset or reassignment of that
  // vector.
  std::optional<std::span<const SpeechCue>> speech_cues() const override {
    if (!catalogue) return std::nullopt;
    return std::span<const SpeechCue>(*catalogue);
  }
  // Writes the test's cues out as a cue list and reads them back, so the page gets a catalogue
  // built by the library's own reader. A list the reader refuses throws from value() and fails the
  // test there. The pointer goes into `read_catalogue`, whose content is replaced by the next
  // call.
  const bank_library::SpeechCueCatalogue* speech_cue_catalogue() const override {
    if (!catalogue) return nullptr;
    std::vector<testkit::CueContent> written;
    for (const SpeechCue& cue : *catalogue)
      written.push_back({cue.display_name, cue.wav_file, cue.description});
    read_catalogue = bank_library::read_speech_cue_catalogue(testkit::write_cue_list(written)).value();
    return &*read_catalogue;
  }
  // Mutable because the const getter above fills it; it has to outlive the call, since the caller
  // gets a pointer into it.
  mutable std::optional<bank_library::SpeechCueCatalogue> read_catalogue;
  // The attempt is counted before the refusal is looked at, so a load that could not start also
  // shows in `catalogue_loads`. An accepted load does no work: it makes data_job_idle() false
  // until the test clears `catalogue_running`, with or without having set a catalogue.
  std::expected<void, std::string> start_speech_cue_catalogue_load() override {
    ++catalogue_loads;
    if (catalogue_refusal) return std::unexpected(*catalogue_refusal);
    catalogue_running = true;
    return {};
  }
  // The load and the save share the one slot with the WAV inspection and import, so their answers
  // come back through until_idle(). With no `folder` a save is refused with
  // kUserStorageUnavailable, which many tests use as the sign that a save was asked for.
  std::expected<void, std::string> start_bank_library_load() override {
    return store.start_bank_library_load(slot, folder);
  }
  std::expected<void, std::string> start_bank_library_save(const bank_library::BankLibrary& list) override {
    return store.start_bank_library_save(slot, folder, list);
  }
  audio::AudioHost& audio_host() override { return host; }
  bool folder_exists(const std::string& /*folder*/) const override { return true; }
  std::optional<std::string> user_folder() const override { return folder; }
  // A user bank's sound raises `plays`, a game cue is recorded in `played_paths` instead, so a
  // test can tell which of the two ways a preview took.
  std::expected<void, std::string> play_bank_sound(const bank_library::SoundSource& /*sound*/) override {
    playing = true;
    ++plays;
    return {};
  }
  std::expected<void, std::string> play_game_cue(const bank_editor_storage::BankSoundPaths& paths) override {
    played_paths.push_back(paths);
    playing = true;
    return {};
  }
  bool preview_playing() const override { return playing; }
  void stop_bank_preview() override { playing = false; }
  void leave_workshop_tool() override { ++leaves; }

  data_source::DataJobSlot slot;
  testing::FakeBankLibraryStore store;
  std::optional<std::string> folder;
  // The empty name is the game's default bank, listed as "Default"; its files lie directly in the
  // speech folder.
  std::vector<std::string> banks{"", "Pirate"};
  // "Oops" has index 0 here although the list, sorted by label, shows "Hello" first. Tests that
  // speak of sample 0 mean "Oops" and those of sample 1 mean "Hello".
  std::optional<std::vector<SpeechCue>> catalogue = std::vector<SpeechCue>{
      {"Oops", "Oops.wav", "When it goes wrong"}, {"Hello", "Hello.wav", "A greeting"}};
  int catalogue_loads = 0;
  bool catalogue_running = false;
  std::optional<std::string> catalogue_refusal;
  // The text the page reads when a job ended without a catalogue or without its answer; the job
  // tests expect to find it in the status line or in the reason under the cue list.
  std::string status = "Stopped.";
  bool data_open = true;
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  // Members are initialised in the order they are declared, so `output` has to stay above `host`,
  // which takes it.
  audio::AudioHost host{output};
  std::vector<bank_editor_storage::BankSoundPaths> played_paths;
  bool playing = false;
  int plays = 0;
  int leaves = 0;
};

// Drives the page without a window: the harness calls the page once per frame with the fake
// desktop, the editing state and the menu state, and the tests read the result from those members
// or from the harness's output. `harness` is declared last, so what its callback reaches through
// `this` is built before it and destroyed after it.
struct BanksPage {
  FakePageDesktop desktop;
  BankEditingState editor;
  BankPageState page;
  menu::MenuUiState menu;
  // The cues of many frames in a row, as `menu.cues` is emptied at the start of each one. A test
  // that asks about one step clears this first, or a cue from an earlier step would satisfy
  // cued().
  std::vector<std::uint8_t> cues;
  ui_testkit::UiHarness harness;

  BanksPage()
      : harness(
            [this](ui::Ui& ui) {
              menu::begin_menu_input_frame(menu, ui.context());
              menu.cues.clear();
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
              menu.motion.reduced_motion = true;
              workshop_banks_page(desktop, editor, page, frame, ui::screen_rect(ui.context()), 0.0);
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            ui::Vec2{1280.0F, 800.0F}) {
    // With the flag false the page's first frame starts a library load. Most tests set up their
    // banks by hand and need no load; those that want one set it back to false before the first
    // frame.
    editor.library_loaded = true;
  }

  // Builds the id under the page's own key, so that a test can name a widget by the short key the
  // page gives it. If the page changes a key, the lookup finds no node and click() reports it.
  static ui::WidgetId id(std::string_view key) {
    return ui::widget_id_with_key(ui::widget_id_from_key(kBanksPageKey), key);
  }
  static ui::WidgetId id(std::string_view key, std::size_t index) {
    return ui::widget_id_with_index(id(key), index);
  }
  // Clicks the middle of the widget as the last frame laid it out, then runs a frame so the page
  // acts on the click: bounds of 100, 40, 180, 60 are clicked at (140, 50). The widget must have
  // been shown by an earlier frame. A failed ASSERT here leaves this helper and not the test,
  // which goes on with the failure recorded.
  void click(ui::WidgetId widget) {
    const ui::AccessNode* node = harness.node(widget);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
  }
  [[nodiscard]] bool shown(ui::WidgetId widget) const { return harness.node(widget) != nullptr; }
  // Gathers the texts painted in the last frame from its shapes. It tells what was drawn, whereas
  // node() looks a widget up by its id.
  [[nodiscard]] std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
        out.push_back(text->galley->job->text);
    }
    return out;
  }
  // Compares whole texts, not parts of them: "Oops" does not match a row that reads "Oops"
  // followed by the changed mark, which is what lets a test see the mark come and go.
  [[nodiscard]] bool shows(std::string_view text) const {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  [[nodiscard]] bool cued(std::uint8_t cue) const {
    return std::find(cues.begin(), cues.end(), cue) != cues.end();
  }
  // Stands in for the program's main loop: polls the slot until it is empty and hands an answer to
  // the function that finishes its kind of job. An answer of another kind, such as a failure, is
  // passed over here; `editor.job` then stays set, and the page settles it on its next frame when
  // it finds the slot idle. Tests of a failed job therefore need a frame after this call.
  void until_idle() {
    const auto apply = [this] {
      const data_source::DataJobPoll poll = data_source::poll_data_job(desktop.slot);
      if (const auto* message = std::get_if<data_source::DataJobMessage>(&poll)) {
        if (const auto* saved = std::get_if<data_source::UserContentSaved>(message)) {
          // The store turns the slot's message into a result for the editor; without one the
          // editing state is left as it is.
          if (auto result = desktop.store.bank_library_saved(*saved))
            finish_bank_library_save(editor, *result);
        } else if (const auto* loaded = std::get_if<data_source::UserContentLoaded>(message)) {
          if (auto result = desktop.store.bank_library_loaded(*loaded))
            finish_bank_library_load(editor, *result);
        } else if (const auto* inspected = std::get_if<data_source::WaveFolderInspected>(message)) {
          // The results of this call and of the import below are dropped, as the tests look at the
          // editing state these calls leave behind.
          static_cast<void>(apply_wav_folder_inspection(editor, {inspected->folder, inspected->store},
                                                        desktop.folder, desktop.job_sources()));
        } else if (const auto* read = std::get_if<data_source::BankSampleImported>(message)) {
          bank_editor::BankSoundDesk sound{desktop.slot, desktop.host, desktop.job_sources()};
          static_cast<void>(bank_editor::apply_sound_read_result(editor, sound, read->path, read->bytes));
        }
      }
    };
    // The wait ends when the slot is empty, not when the page is done. Work that follows an
    // answer, such as the import after an inspection or the notice after a save, starts on the
    // next frame.
    ASSERT_TRUE(platform::testing::run_until([this] { return desktop.slot.empty(); }, apply,
                                             "the bank library's job"));
  }
};

// A bank of speech phrases named by their file names, without sounds (the load's answer is taken as
// it comes).
bank_library::SoundBank phrase_bank(std::uint64_t identity, std::vector<std::string> files) {
  bank_library::SoundBank bank;
  bank.identity = identity;
  bank.name = "Bank " + std::to_string(identity);
  // The label is the file name with " text" after it, so "a.wav" becomes "a.wav text" and a mix-up
  // of label and file name would show.
  for (const std::string& file : files)
    bank.phrases.push_back({file + " text", file, "", bank_library::SoundKind::Speech});
  return bank;
}

// Before the load the selection is phrase 2 of bank 4, "C.wav". In the first case the loaded list
// has bank 4 in second place and the phrase, spelled "c.WAV", at index 0, so the sample index has
// to go from 2 to 0 while the bank's identity stays. A position kept from the old list would point
// at bank 9 or at another phrase.
TEST(BanksPageLoad, TheSelectionIsFoundAgainByBankIdentityAndPhraseFileName) {
  struct Case {
    std::string what;
    std::vector<bank_library::SoundBank> loaded;
    std::optional<std::uint64_t> bank;
    std::size_t phrase;
  };
  const std::vector<Case> cases = {
      {"the bank moved and its phrase with it",
       {phrase_bank(9, {"X.wav"}), phrase_bank(4, {"c.WAV", "a.wav", "b.wav"})},
       4,
       0},
      {"the phrase is gone: the bank's first", {phrase_bank(4, {"a.wav", "b.wav"})}, 4, 0},
      {"the bank is gone: the first bank", {phrase_bank(9, {"X.wav", "Y.wav"})}, 9, 0},
      {"no banks: nothing", {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BankEditingState editor;
    bank_library::BankLibrary before;
    // The next identity lies above those in use, 4 and 9, as a library's counter must, or a new
    // bank could get the identity of an existing one.
    before.next_bank_identity = 10;
    before.banks.push_back(phrase_bank(4, {"a.wav", "b.wav", "C.wav"}));
    editor.library = bank_library::new_bank_edit_history(before);
    // The 4 is the bank's identity, not its place in the list, where it is the first; the 2 is the
    // place of the phrase within the bank.
    select_bank_sample(editor, 4, 2);
    ASSERT_EQ(editor.sample_index, 2U);
    bank_library::BankLibrary loaded;
    loaded.next_bank_identity = 10;
    loaded.banks = c.loaded;
    finish_bank_library_load(editor, loaded);
    EXPECT_EQ(editor.selected_user_bank, c.bank);
    EXPECT_EQ(editor.sample_index, c.phrase);
    // The load replaces the working list and the saved list alike, so nothing counts as unsaved
    // afterwards.
    EXPECT_EQ(editor.library.working_library, loaded);
    EXPECT_EQ(editor.library.saved_library, loaded);
  }
}

// The rows are sorted by label but carry the index in their source, which is what a selection
// uses. Here "a" comes first with index 1, and the two cues labelled "b" keep the catalogue's
// order, indices 0 and 2.
TEST(BanksPageRows, AUserBanksRowsAreItsSamplesAndAGameBanksTheCatalogueSortedByLabel) {
  BankEditingState editor;
  const std::vector<SpeechCue> cues{{"b", "b.wav", "second"}, {"a", "a.wav", ""}, {"b", "c.wav", "third"}};
  const std::vector<CueRow> rows = bank_cue_rows(editor, std::span<const SpeechCue>(cues));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].index, 1U);
  EXPECT_EQ(rows[1].index, 0U);
  EXPECT_EQ(rows[2].index, 2U);
  // A game bank has no cues of its own, so without a catalogue it has no rows. The user bank below
  // lists its own phrases and does without one.
  EXPECT_TRUE(bank_cue_rows(editor, std::nullopt).empty());

  ASSERT_TRUE(save_bank_as(editor, "Mine", cues).has_value());
  // save_bank_as() selected the new bank, which is why the same call now gives that bank's rows.
  const std::vector<CueRow> mine = bank_cue_rows(editor, std::nullopt);
  ASSERT_EQ(mine.size(), 3U);
  EXPECT_EQ(mine[0].label, "a");
  EXPECT_FALSE(mine[0].changed);

  const std::vector<std::string> games{"", "Pirate"};
  const std::vector<BankPickerEntry> entries = bank_picker_entries(editor, games);
  // User banks come before the game's banks. The key of an entry holds either a user bank's
  // identity or a game bank's name, and the empty game name gets the label "Default".
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].label, "Mine");
  EXPECT_EQ(entries[0].key.user_bank, 1U);
  EXPECT_EQ(entries[1].label, "Default");
  EXPECT_EQ(entries[2].key.game_bank, "Pirate");
}

TEST(BanksPage, AGameBankCannotBeChangedAndSavingItAsMyVoicesMakesTheUserCopy) {
  BanksPage p;
  p.harness.frames(2);
  EXPECT_TRUE(p.shows("Speech banks"));
  EXPECT_TRUE(p.shows("Default"));
  EXPECT_TRUE(p.shows("Hello"));
  EXPECT_EQ(p.page.bank_name, "My voices");
  ASSERT_TRUE(p.shown(p.id("replace")));
  // The button is shown but disabled; it can still hold the focus, so the confirm key can be
  // answered with the reason it does nothing.
  EXPECT_TRUE(p.harness.node(p.id("replace"))->disabled);
  EXPECT_FALSE(p.shown(p.id("delete")));

  // The focused Replace button answers the confirm key with the reason.
  p.menu.focus.focused = p.id("replace");
  p.harness.key(ui::Key::Enter);
  p.harness.frame();
  EXPECT_EQ(p.menu.notice.title, kSaveCopyTitle);
  EXPECT_EQ(p.menu.notice.message, kSaveCopyMessage);

  p.click(p.id("save"));
  // The copy is made in the working list before the store is asked, so a refused store does not
  // take it away.
  ASSERT_EQ(p.editor.library.working_library.banks.size(), 1U);
  EXPECT_EQ(p.editor.selected_user_bank, 1U);
  // Without a user folder the store refuses: the banks stay for the run and the line says why.
  EXPECT_EQ(p.editor.status, kUserStorageUnavailable);
  p.harness.frames(2);
  EXPECT_TRUE(p.shows("My voices"));
  EXPECT_TRUE(p.shown(p.id("delete")));
  EXPECT_TRUE(p.shows("Hello"));
}

TEST(BanksPage, AGameBankSavedUnderAUserBanksNameIsRefusedWithItsNoticeAndCueSix) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "Voices", *p.desktop.catalogue).has_value());
  // Makes the bank count as saved, and the reset below goes back to the game bank. That matters to
  // the outcome: from a game bank the taken name is refused, while from another user bank the same
  // name would open the replace question.
  p.editor.library.saved_library = p.editor.library.working_library;
  p.editor.selected_user_bank.reset();
  p.harness.frames(2);
  p.page.bank_name = "voices";
  p.cues.clear();
  p.click(p.id("save"));
  EXPECT_EQ(p.menu.notice.title, kCantSaveTitle);
  EXPECT_EQ(p.menu.notice.message, bank_library::kBankNameTaken);
  EXPECT_TRUE(p.cued(menu::kCueRefused));
  EXPECT_EQ(p.editor.library.working_library.banks.size(), 1U);
}

TEST(BanksPage, AUserBankSavedUnderItsOwnNameInOtherLettersIsSavedWithoutARename) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "Voices", *p.desktop.catalogue).has_value());
  p.harness.frames(2);
  // The spaces around the name are cut and its case is ignored when it is compared with the bank's
  // own. The bank keeps "Voices", while the name waiting for the confirmation is the trimmed text
  // as typed, "VOICES".
  p.page.bank_name = "  VOICES ";
  p.click(p.id("save"));
  ASSERT_EQ(p.editor.library.working_library.banks.size(), 1U);
  EXPECT_EQ(p.editor.library.working_library.banks[0].name, "Voices");
  // The save was asked of the store (which has no user folder here).
  EXPECT_EQ(p.desktop.store.saves, 0);
  EXPECT_EQ(p.editor.status, kUserStorageUnavailable);
  EXPECT_EQ(p.page.pending_saved_name, "VOICES");
}

TEST(BanksPage, SavingUnderAnotherUserBanksNameAsksAndReplaceGivesItTheseSounds) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "First", *p.desktop.catalogue).has_value());
  p.editor.selected_user_bank.reset();
  // "First" has identity 1 and two phrases, "Second" has identity 2 and one. The phrase count of
  // bank 1 thus tells whether it was replaced: 2 before, 1 after.
  ASSERT_TRUE(save_bank_as(p.editor, "Second", std::span(*p.desktop.catalogue).first(1)).has_value());
  p.harness.frames(2);
  p.page.bank_name = "first";
  p.click(p.id("save"));
  ASSERT_TRUE(p.editor.overwrite);
  p.harness.frame();
  // The bank editor's replace confirmation, with its texts.
  EXPECT_TRUE(p.shows(bank_editor::replace_bank_title("First")));
  EXPECT_TRUE(p.shows(bank_editor::kReplaceQuestion));
  // Back does not answer it: it stays open and nothing changes.
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  EXPECT_TRUE(p.editor.overwrite);
  EXPECT_TRUE(p.shows(bank_editor::kKeepExistingBank));
  // "Keep existing bank" copies nothing and drops the save.
  p.click(ui::widget_id_with_index(p.id("overwrite"), 1));
  p.harness.frame();
  EXPECT_FALSE(p.editor.overwrite);
  EXPECT_FALSE(p.page.pending_saved_name);
  EXPECT_EQ(p.editor.library.working_library.banks[0].phrases.size(), 2U);
  // The name field was filled again from the selection.
  EXPECT_EQ(p.page.bank_name, "Second");

  p.page.bank_name = "first";
  p.click(p.id("save"));
  ASSERT_TRUE(p.editor.overwrite);
  p.harness.frame();
  // Button 0 is the replace and button 1 keeps the existing bank. The replaced bank keeps its name
  // and identity and takes the phrases of "Second"; the selection moves to it.
  p.click(ui::widget_id_with_index(p.id("overwrite"), 0));
  EXPECT_FALSE(p.editor.overwrite);
  EXPECT_EQ(p.editor.selected_user_bank, 1U);
  EXPECT_EQ(p.editor.library.working_library.banks[0].name, "First");
  EXPECT_EQ(p.editor.library.working_library.banks[0].phrases.size(), 1U);
  // The replaced bank is saved at once, as a save of the page is (this desktop has no user folder).
  EXPECT_EQ(p.editor.status, kUserStorageUnavailable);
}

TEST(BanksPage, DeleteBankAsksWithTheBanksNameAndDeleteRemovesIt) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "Old voices", *p.desktop.catalogue).has_value());
  p.harness.frames(2);
  p.click(p.id("delete"));
  p.harness.frame();
  EXPECT_EQ(p.page.prompt, BankPrompt::Deletion);
  EXPECT_TRUE(p.shows("Delete bank?"));
  EXPECT_TRUE(p.shows("Delete the saved bank Old voices? The game's own banks are not affected."));
  // Button 0 of the question is the delete. The deletion goes to the store at once, as the status
  // shows, and leaves no user bank selected.
  p.click(ui::widget_id_with_index(p.id("ask"), 0));
  EXPECT_EQ(p.page.prompt, BankPrompt::None);
  EXPECT_TRUE(p.editor.library.working_library.banks.empty());
  EXPECT_FALSE(p.editor.selected_user_bank);
  EXPECT_EQ(p.editor.status, kUserStorageUnavailable);
}

TEST(BanksPage, BackWithUnsavedChangesAsksAndBackAgainKeepsEditing) {
  BanksPage p;
  p.harness.frames(2);
  // With no user folder the save stays in the working list alone, and that is what makes the
  // library differ from its saved list for this test.
  p.click(p.id("save"));
  ASSERT_TRUE(bank_library_dirty(p.editor));
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  EXPECT_EQ(p.page.prompt, BankPrompt::UnsavedChanges);
  EXPECT_TRUE(p.shows("Unsaved changes"));
  // Cleared so that the back cue found below must come from the second Escape.
  p.cues.clear();
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  EXPECT_EQ(p.page.prompt, BankPrompt::None);
  EXPECT_TRUE(p.cued(menu::kCueBack));
  EXPECT_EQ(p.desktop.leaves, 0);

  // "Discard" drops the copy and leaves.
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  // Button 1 is the discard. It puts back the saved list, which is empty here, so the copy is gone
  // before the page is left.
  p.click(ui::widget_id_with_index(p.id("ask"), 1));
  EXPECT_EQ(p.desktop.leaves, 1);
  EXPECT_TRUE(p.editor.library.working_library.banks.empty());
}

// Two frames without a catalogue ask for one load: `catalogue_requested` remembers the request, or
// a new one would be made on each frame until the answer came.
TEST(BanksPage, TheCueListSaysWhetherTheCuesAreStillLoadingOrThereAreNone) {
  BanksPage loading;
  loading.desktop.catalogue.reset();
  loading.harness.frames(2);
  EXPECT_TRUE(loading.shows("Loading speech cues\u2026"));
  EXPECT_EQ(loading.desktop.catalogue_loads, 1);
  EXPECT_TRUE(loading.page.catalogue_requested);

  BanksPage empty;
  empty.desktop.catalogue = std::vector<SpeechCue>{};
  empty.harness.frames(2);
  EXPECT_TRUE(empty.shows("No speech cues"));
}

// A load that ends without a catalogue is no wait: the list says why, and the load is not asked for
// again until the tool opens again; without a game-data folder nothing is asked for and the list
// says what is missing.
TEST(BanksPage, ALoadThatEndsWithoutACatalogueSaysWhyInsteadOfLoading) {
  struct Case {
    const char* what;
    bool data_open;
    std::optional<std::string> refusal;
    std::string reason;
    int loads;
  };
  // Has no full stop at its end, unlike the refusal in the second case. The expected texts both
  // end in exactly one, so the page adds a stop where it is lacking and does not double one that
  // is there.
  const std::string missing = "Missing asset \"Data/Wav/names.wdb\"; check the selected data folder";
  const Case cases[] = {
      {"the file is missing", true, std::nullopt,
       "The speech cue catalogue could not be loaded. " + missing + ".", 1},
      {"the load cannot start", true, "The previous data operation is still finishing. Wait before retrying.",
       "The speech cue catalogue could not be loaded. The previous data operation is still finishing. Wait "
       "before retrying.",
       1},
      {"no game data", false, std::nullopt, std::string(kChooseGameData), 0},
  };
  for (const Case& c : cases) {
    BanksPage p;
    p.desktop.catalogue.reset();
    p.desktop.data_open = c.data_open;
    p.desktop.catalogue_refusal = c.refusal;
    // The first frames make the request. In the case of the refused start its reason has to be
    // kept from here, since the data status set below holds another text and the expected reason
    // is still the refusal.
    p.harness.frames(2);
    // The job answers with its failure, which the data status holds.
    p.desktop.catalogue_running = false;
    p.desktop.status = missing;
    p.harness.frames(3);
    // Five frames have run by now and the count is still one at most, so a failed load is not
    // repeated frame by frame.
    EXPECT_EQ(p.desktop.catalogue_loads, c.loads) << c.what;
    EXPECT_FALSE(p.shows(kLoadingSpeechCues)) << c.what;
    EXPECT_TRUE(p.shows(kNoSpeechCues)) << c.what;
    EXPECT_TRUE(p.shows(c.reason)) << c.what;
    const ui::AccessNode* said = p.harness.node(p.id("cues-empty"));
    ASSERT_NE(said, nullptr) << c.what;
    // The access node carries the headline and the reason as one value, so both are available
    // without reading the painted shapes.
    EXPECT_EQ(said->value, std::string(kNoSpeechCues) + ". " + c.reason) << c.what;
    EXPECT_TRUE(p.harness.node(p.id("play"))->disabled) << c.what;
    EXPECT_TRUE(p.harness.node(p.id("save"))->disabled) << c.what;
  }

  // The tool opened again asks once more; the catalogue that comes is listed.
  BanksPage again;
  again.desktop.catalogue.reset();
  again.harness.frames(2);
  again.desktop.catalogue_running = false;
  again.harness.frames(2);
  ASSERT_FALSE(again.page.catalogue_failure.empty());
  // Opening the tool again is stood for by this reset, which clears the failure and the request;
  // the next frames are then free to ask a second time.
  reset_bank_page_state(again.page);
  again.harness.frames(2);
  EXPECT_EQ(again.desktop.catalogue_loads, 2);
  EXPECT_TRUE(again.shows(kLoadingSpeechCues));
  again.desktop.catalogue = std::vector<SpeechCue>{{"Hello", "Hello.wav", "A greeting"}};
  again.desktop.catalogue_running = false;
  again.harness.frames(2);
  EXPECT_TRUE(again.shows("Hello"));
  EXPECT_TRUE(again.page.catalogue_failure.empty());

  // A catalogue that goes away (another game-data folder) is asked for again.
  again.desktop.catalogue.reset();
  again.harness.frames(2);
  EXPECT_EQ(again.desktop.catalogue_loads, 3);
  EXPECT_TRUE(again.shows(kLoadingSpeechCues));
}

// A game folder without speech banks and no bank of the user's own: the bank list says so.
TEST(BanksPage, ThePickerOfAFolderWithoutBanksSaysSo) {
  BanksPage p;
  // Even the default bank's empty name is taken out, so the picker has no entry at all.
  p.desktop.banks.clear();
  p.harness.frames(2);
  p.click(p.id("picker"));
  p.harness.frames(2);
  EXPECT_TRUE(p.page.picker_open);
  EXPECT_TRUE(p.shows(kNoSpeechBanks));
  ASSERT_NE(p.harness.node(p.id("picker-empty")), nullptr);
  EXPECT_EQ(p.harness.node(p.id("picker-empty"))->value, std::string(kNoSpeechBanks));
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  EXPECT_FALSE(p.page.picker_open);
}

TEST(BanksPage, PlayHearsTheGameCueAndActivatingAnotherRowSelectsIt) {
  BanksPage p;
  // Sample 0 of the catalogue is "Oops", so its file in the folder of "Pirate" is the one played,
  // although "Hello" stands first in the list.
  p.editor.selected_game_bank = "Pirate";
  p.harness.frames(2);
  p.click(p.id("play"));
  ASSERT_EQ(p.desktop.played_paths.size(), 1U);
  EXPECT_EQ(p.desktop.played_paths[0].bank_path, "Data/Wav/Speech/Pirate/Oops.wav");
  p.harness.frame();
  EXPECT_TRUE(p.shows("Stop"));
  // The row's widget is numbered by the cue's index in the catalogue, not by its place in the
  // sorted list: number 1 is "Hello", shown first, and the sample index becomes 1. Choosing it
  // also stops the running preview.
  p.click(p.id("cue", 1));
  EXPECT_EQ(p.editor.sample_index, 1U);
  EXPECT_FALSE(p.desktop.playing);
}

TEST(BanksPage, AWavChosenInTheDialogIsInspectedImportedAndMarksItsCueChanged) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "Mine", *p.desktop.catalogue).has_value());
  p.harness.frames(2);
  p.click(p.id("replace"));
  // The flag is set while the dialog is open and cleared by its answer, a refused path included,
  // so that Replace can open it again.
  EXPECT_TRUE(p.page.file_dialog_pending);

  // A path the page cannot use is refused with its notice.
  p.harness.answer_dialog("relative.wav");
  p.harness.frame();
  EXPECT_EQ(p.menu.notice.title, kCantUseFileTitle);
  EXPECT_EQ(p.menu.notice.message, kUnusablePath);
  EXPECT_FALSE(p.page.file_dialog_pending);

  // The chosen file's folder is inspected on the data job slot, then the file is read from it.
  testkit::GameFolder sounds;
  // Mono, 8 bits, 8000 Hz, 4 frames of one byte: the figures that the status line reports once the
  // import is done.
  sounds.add_file("yes.wav", testkit::write_pcm_wav(1, 8'000, 8, 4));
  p.click(p.id("replace"));
  p.harness.answer_dialog(sounds.root() + "/yes.wav");
  p.harness.frame();
  EXPECT_EQ(p.editor.job, BankJob::WavFolderInspection);
  EXPECT_EQ(p.editor.status, kInspectingWavFolder);
  p.until_idle();
  ASSERT_TRUE(p.editor.wav_inspection);
  // The import does not start inside the inspection's answer. It takes a frame in which the page
  // sees the finished inspection and the file still waiting for it.
  p.harness.frame();
  EXPECT_EQ(p.editor.job, BankJob::ImportUserWav);
  EXPECT_EQ(p.editor.status, kValidatingWav);
  // An answer for another file is not the import's.
  bank_editor::BankSoundDesk sound{p.desktop.slot, p.desktop.host, p.desktop.job_sources()};
  // The answer is matched by its path, so one for "other.wav" is turned away and the job goes on
  // waiting for "yes.wav".
  EXPECT_FALSE(bank_editor::apply_sound_read_result(p.editor, sound, "other.wav", {1, 2}));
  p.until_idle();
  EXPECT_EQ(p.editor.job, BankJob::None);
  EXPECT_EQ(p.editor.status,
            "User sound retained: 8000 Hz, 1 channels, 4 frames. Save the bank to commit it.");
  p.harness.frames(2);
  // The selected cue is the first in the bank's order, "Oops", shown with its changed mark.
  EXPECT_TRUE(p.shows("Oops \u25CF"));
  EXPECT_TRUE(p.shown(p.id("restore")));
  p.click(p.id("restore"));
  p.harness.frame();
  // The bare label is found again as the restore takes the mark off, and the button goes with it
  // because there is nothing left to restore.
  EXPECT_TRUE(p.shows("Oops"));
  EXPECT_FALSE(p.shown(p.id("restore")));
}

TEST(BanksPage, ASaveRunsOnTheDataJobSlotIntoTheUserFolderAndIsConfirmed) {
  testkit::GameFolder user;
  BanksPage p;
  // Lets the page load the library itself, here from a folder that holds none yet; the load still
  // succeeds and leaves an empty list.
  p.editor.library_loaded = false;
  p.desktop.folder = user.root();
  p.harness.frame();
  EXPECT_EQ(p.editor.job, BankJob::LibraryLoad);
  p.until_idle();
  EXPECT_TRUE(p.editor.library_loaded);
  p.harness.frames(2);

  p.click(p.id("save"));
  EXPECT_EQ(p.editor.job, BankJob::LibrarySave);
  EXPECT_EQ(p.editor.status, kSavingBanks);
  EXPECT_EQ(p.page.pending_saved_name, "My voices");
  p.until_idle();
  p.cues.clear();
  // The save's answer was applied in until_idle(), but the notice is raised by the page, which
  // sees on this frame that the save it waited for has ended.
  p.harness.frame();
  EXPECT_EQ(p.menu.notice.title, kBankSavedTitle);
  EXPECT_EQ(p.menu.notice.message, "My voices");
  EXPECT_TRUE(p.cued(9));
  EXPECT_FALSE(bank_library_dirty(p.editor));

  // Another run reads the bank back from the folder.
  BanksPage again;
  // This page has its own store and editing state, so what it knows of the bank can only come from
  // the files in the shared folder. The identity is stored too: bank 1 gives the same token after
  // the load.
  again.editor.library_loaded = false;
  again.desktop.folder = user.root();
  again.harness.frame();
  again.until_idle();
  ASSERT_EQ(again.editor.library.saved_library.banks.size(), 1U);
  EXPECT_EQ(again.editor.library.saved_library.banks[0].name, "My voices");
  EXPECT_EQ(bank_library::user_bank_token(again.editor.library.saved_library.banks[0].identity),
            "ZKB-0000000000000001");
}

// Two user banks, "Mine" (selected, its first sample "Oops") and "Other", with drafts waiting.
struct DraftsPage : BanksPage {
  // "Other" gets identity 1 and "Mine" identity 2. The saved list is set equal to the working one,
  // so the drafts are the sole unsaved change. They are put in last because selecting a sample
  // fills the drafts and would overwrite them.
  explicit DraftsPage(BankMetadataDrafts drafts) {
    EXPECT_TRUE(save_bank_as(editor, "Other", *desktop.catalogue).has_value());
    editor.selected_user_bank.reset();
    EXPECT_TRUE(save_bank_as(editor, "Mine", *desktop.catalogue).has_value());
    select_bank_sample(editor, 2, 0);
    editor.library.saved_library = editor.library.working_library;
    harness.frames(2);
    editor.drafts = std::move(drafts);
    editor.drafts_dirty = true;
  }
  // `entry` counts the picker's rows, user banks first: 0 "Other", 1 "Mine", 2 "Default", 3
  // "Pirate". The picker must be drawn for a frame before its rows can be clicked.
  void choose_bank(std::size_t entry) {
    click(id("picker"));
    harness.frame();
    click(id("picker-list", entry));
  }
  // "Mine" was made second and so has index 1, while its identity is 2. The bank is looked up anew
  // on each call, as an edit may replace the working list.
  [[nodiscard]] const bank_library::SoundBank& mine() const {
    return editor.library.working_library.banks[1];
  }
};

// Leaving a bank applies its drafts first. If they pass, the edit is kept and the selection moves;
// if they are refused, the choice is dropped, the drafts stay pending and the selection remains on
// bank 2. The picker closes either way.
TEST(BanksPageDrafts, ABankChoiceKeepsTheDraftsOrIsDroppedWithTheirRefusal) {
  struct Case {
    const char* what;
    BankMetadataDrafts drafts;
    std::size_t entry;  // 0 "Other", 1 "Mine", 2 "Default", 3 "Pirate"
    bool kept;
  };
  const Case cases[] = {
      {"to another user bank", {"Mine", "Oh no", "Kept"}, 0, true},
      {"to a game bank", {"My own", "Oops", "Kept"}, 3, true},
      {"a control character", {"Mine", "Oh\nno", ""}, 0, false},
      {"another bank's name", {"OTHER", "Oops", ""}, 2, false},
  };
  for (const Case& c : cases) {
    DraftsPage p(c.drafts);
    p.choose_bank(c.entry);
    EXPECT_FALSE(p.page.picker_open) << c.what;
    if (c.kept) {
      EXPECT_EQ(p.mine().name, c.drafts.bank_name) << c.what;
      EXPECT_EQ(p.mine().phrases[0].display_name, c.drafts.display_name) << c.what;
      EXPECT_EQ(p.mine().phrases[0].description, "Kept") << c.what;
      EXPECT_FALSE(p.editor.drafts_dirty) << c.what;
      // Compared as an optional, because after the choice of a game bank no user bank is selected
      // at all.
      EXPECT_NE(p.editor.selected_user_bank, std::optional<std::uint64_t>(2)) << c.what;
      // The kept edit is an unsaved change of the library.
      EXPECT_TRUE(bank_library_dirty(p.editor)) << c.what;
    } else {
      // The two refused cases differ in their entry: the one with the line feed goes to entry 0,
      // the one with the taken name to entry 2.
      EXPECT_EQ(p.editor.status, c.entry == 0 ? kPhraseTextRefused : bank_library::kBankNameTaken) << c.what;
      EXPECT_EQ(p.editor.selected_user_bank, 2U) << c.what;
      EXPECT_TRUE(p.editor.drafts_dirty) << c.what;
      EXPECT_EQ(p.mine().phrases[0].display_name, "Oops") << c.what;
      p.harness.frame();
      EXPECT_TRUE(p.shows(p.editor.status)) << c.what;
    }
  }

  // Drafts left over from a game bank are dropped with the choice.
  BanksPage game;
  game.harness.frames(2);
  // The line feed would be refused for a user bank. A game bank cannot take metadata, so its
  // drafts are dropped without being checked and do not hold up the choice.
  game.editor.drafts = {"Anything", "Oh\nno", ""};
  game.editor.drafts_dirty = true;
  game.click(game.id("picker"));
  game.harness.frame();
  // There are no user banks on this page, so entry 1 is already "Pirate"; on a DraftsPage it is
  // entry 3.
  game.click(game.id("picker-list", 1));
  EXPECT_EQ(game.editor.selected_game_bank, "Pirate");
  EXPECT_FALSE(game.editor.drafts_dirty);
}

TEST(BanksPageDrafts, PlayAndAnotherCueHearAndMoveOnlyOnceTheDraftsAreApplied) {
  // A tab is among the characters the text rule refuses, so neither the preview nor the change of
  // cue may go ahead.
  DraftsPage refused({"Mine", "Oh\tno", ""});
  refused.click(refused.id("play"));
  EXPECT_EQ(refused.desktop.plays, 0);
  EXPECT_EQ(refused.editor.status, kPhraseTextRefused);
  // Another cue's row keeps the selection on the sample whose drafts are pending.
  refused.click(refused.id("cue", 1));
  EXPECT_EQ(refused.editor.sample_index, 0U);
  EXPECT_EQ(refused.editor.drafts.display_name, "Oh\tno");

  DraftsPage kept({"Mine", "Oh no", "Said when it goes wrong"});
  kept.click(kept.id("play"));
  // A user bank's cue is heard through play_bank_sound(), hence the count in `plays`.
  EXPECT_EQ(kept.desktop.plays, 1);
  EXPECT_EQ(kept.mine().phrases[0].display_name, "Oh no");
  kept.editor.drafts.description = "Changed again";
  // The test writes the drafts directly, so it has to set the flag itself; without it the change
  // would not be applied before the cue is left.
  kept.editor.drafts_dirty = true;
  kept.click(kept.id("cue", 1));
  EXPECT_EQ(kept.editor.sample_index, 1U);
  EXPECT_EQ(kept.mine().phrases[0].description, "Changed again");
  // The drafts now describe the newly selected sample.
  EXPECT_EQ(kept.editor.drafts.display_name, "Hello");
}

TEST(BanksPageDrafts, PendingDraftsAreUnsavedChangesAndTheSaveTakesThemOrRefusesWithThem) {
  DraftsPage p({"Mine", "Oh no", ""});
  // The close button asks the same question as Back does. The drafts alone are enough for it, as
  // the lists themselves are still equal.
  p.click(p.id("close"));
  p.harness.frame();
  EXPECT_EQ(p.page.prompt, BankPrompt::UnsavedChanges);
  EXPECT_EQ(p.desktop.leaves, 0);
  // "Save" saves under the bank's own name with the drafts applied.
  p.click(ui::widget_id_with_index(p.id("ask"), 0));
  EXPECT_EQ(p.mine().phrases[0].display_name, "Oh no");
  EXPECT_FALSE(p.editor.drafts_dirty);
  EXPECT_EQ(p.editor.status, kUserStorageUnavailable);

  DraftsPage refused({"Mine", "Oh\nno", ""});
  refused.cues.clear();
  refused.click(refused.id("save"));
  EXPECT_EQ(refused.menu.notice.title, kCantSaveTitle);
  EXPECT_EQ(refused.menu.notice.message, kPhraseTextRefused);
  EXPECT_TRUE(refused.cued(menu::kCueRefused));
  // A refused save must not leave a name waiting, or a later save could be confirmed under it.
  EXPECT_FALSE(refused.page.pending_saved_name);
  EXPECT_TRUE(refused.editor.drafts_dirty);
}

TEST(BanksPageJobs, AnInspectionThatEndsWithoutItsAnswerGivesBackTheFolderAndFileChosenBefore) {
  BanksPage p;
  ASSERT_TRUE(save_bank_as(p.editor, "Mine", *p.desktop.catalogue).has_value());
  // The choice the page has to give back. Starting the inspection overwrites the folder, as the
  // check further down shows, and the job keeps the former pair until it ends.
  p.editor.wav_folder = "/home/user/before";
  p.editor.wav_candidate = "before.wav";
  p.harness.frames(2);
  // A folder that is not there: its inspection ends without an answer.
  testkit::GameFolder home;
  // The parent folder exists but "sounds" was not created in it, so the job starts normally and
  // fails while it runs.
  const std::string missing = home.root() + "/sounds";
  p.click(p.id("replace"));
  p.harness.answer_dialog(missing + "/yes.wav");
  p.harness.frame();
  ASSERT_EQ(p.editor.job, BankJob::WavFolderInspection);
  EXPECT_EQ(p.editor.wav_folder, missing);
  p.until_idle();
  // The failure was passed over in until_idle(); on this frame the page finds the slot idle with
  // the job still set and settles it. The status is then the desktop's data status, "Stopped.",
  // followed by the note on what was kept.
  p.harness.frame();
  EXPECT_EQ(p.editor.job, BankJob::None);
  EXPECT_EQ(p.editor.status, "Stopped." + std::string(kPreviousRetained));
  EXPECT_EQ(p.editor.wav_folder, "/home/user/before");
  EXPECT_EQ(p.editor.wav_candidate, "before.wav");
  EXPECT_EQ(p.editor.selected_user_bank, 1U);
  // The chosen file no longer waits for an inspection.
  p.harness.frames(2);
  // If the file were still waiting, these frames could start another job for it; the empty
  // `pending_wav` and the idle state show that the attempt is over.
  EXPECT_FALSE(p.page.pending_wav);
  EXPECT_EQ(p.editor.job, BankJob::None);
}

TEST(BanksPageJobs, TheRememberedWavFolderIsTheFoldersStartOnTheFirstFrame) {
  testkit::GameFolder user;
  testkit::GameFolder sounds;
  // The stream is a temporary and closes at the end of the statement, so the record is on disk
  // before the page reads it. It holds the path and a line end, and the folder read from it comes
  // without the line end.
  std::ofstream(user.root() + "/" + std::string(kWavFolderRecordName), std::ios::binary)
      << sounds.root() << "\n";
  BanksPage p;
  p.desktop.folder = user.root();
  p.harness.frame();
  EXPECT_EQ(p.editor.wav_folder, sounds.root());
  EXPECT_TRUE(p.editor.wav_folder_record_read);

  // The WAV dialog of a user bank opens there.
  ASSERT_TRUE(save_bank_as(p.editor, "Mine", *p.desktop.catalogue).has_value());
  p.harness.frames(2);
  p.click(p.id("replace"));
  // Stays empty if the page sent no command to pick a file, and the comparison at the end then
  // fails as it would for a wrong folder.
  std::optional<std::string> start;
  for (const auto& [viewport, output] : p.harness.output().viewport_outputs) {
    for (const ui::PlatformCommand& command : output.commands) {
      if (const auto* pick = std::get_if<ui::CommandPickFile>(&command)) start = pick->starting_folder;
    }
  }
  EXPECT_EQ(start, sounds.root());
}

}  // namespace
}  // namespace zk::banks_page
