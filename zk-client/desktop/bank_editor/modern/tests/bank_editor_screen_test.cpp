// The modern bank editor screen drawn through the UI test kit over a library of our own banks: what
// is disabled or absent without a selected bank, the drop-down's texts, a copy under another bank's
// name in other ASCII case opening the replace confirmation (whose Replace is not held up by a Save
// as question closed earlier), a phrase command, the first frame's load
// of the saved library and the busy panel with its cancel. Worker threads are kept, not run, until the
// test lets them go, so that the data job slot stays busy as long as a test needs.
#include "zk/banks_page/bank_editor_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fake_audio_output.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/bank_editor/effect_choice.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::banks_page {
namespace {

using bank_library::BankLibrary;
using bank_library::SoundBank;
using ui::Role;

// Makes a bank whose two speech phrases still play their game files: phrase index 0 is "Hello" and
// index 1 is "Bye". The same cue list feeds the catalogue bytes and the phrases, so the two agree.
// Tests tell banks apart by the identity passed here, while names may be compared without regard
// to case.
SoundBank speaking_bank(std::uint64_t identity, std::string name) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", ""}, {"Bye", "Bye.wav", ""}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  for (const testkit::CueContent& cue : cues) {
    const bank_library::BankPhrase phrase{cue.name, cue.wav_filename, "", bank_library::SoundKind::Speech};
    // For the cue "Bye" the text handed over is "Data/Wav/Speech/Bye.wav"; the normalized result
    // is what both maps below store.
    const assets::AssetPath path =
        assets::normalize_asset_path("Data/Wav/Speech/" + cue.wav_filename).value();
    // Both maps use the key computed from the phrase and start with the same path, so the bank
    // begins without any replaced or removed sound. A later edit shows up as a different entry in
    // sources under that key.
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

// Holds everything the screen needs between frames. The harness is declared last because its draw
// callback uses the other members: they are constructed before it and destroyed after it. The
// callbacks capture this, so a page must stay where it was constructed.
struct ScreenPage {
  testkit::GameFolder user;
  BankEditingState state;
  data_source::DataJobSlot slot;
  // Job bodies handed to the slot, in the order they were started. Nothing runs them during a
  // test, which keeps a started job pending until the page is destroyed.
  std::vector<std::function<void()>> held;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  audio::AudioHost host{std::make_shared<audio::testing::FakeAudioOutput>()};
  int leaves = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, ui::Vec2{1600.0F, 2400.0F}};

  // Starts with the saved and working libraries alike, holding "Mine" as identity 1 and "Other" as
  // identity 2, with no bank selected. The next identity is 3, so a new bank cannot collide with
  // either.
  ScreenPage() {
    BankLibrary saved;
    saved.banks = {speaking_bank(1, "Mine"), speaking_bank(2, "Other")};
    saved.next_bank_identity = 3;
    state.library = bank_library::new_bank_edit_history(saved);
    // Marks the load as already asked for. Otherwise the first frame would start one, and the busy
    // panel would take the place of the bank sections that most tests look at.
    state.library_load_requested = true;
    // Returning an empty expected reports a successful start, so the slot treats the job as
    // running although its body has only been stored.
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  // Lets the kept bodies finish here, because the slot, store and state they may refer to are
  // still alive while the destructor body runs; members are destroyed only afterwards.
  ~ScreenPage() {
    for (std::function<void()>& body : held) body();
  }
  // Builds a fresh desk for each frame from references to the page's members, so whatever must
  // last from one frame to the next has to live in those members and not in the desk. Leaving is
  // merely counted.
  void draw(ui::Ui& ui) {
    BankEditorScreenDesk desk{.state = state, .store = *store, .slot = slot, .audio = host};
    desk.sources.user_folder = user.root();
    desk.leave = [this] { ++leaves; };
    modern_bank_editor_screen(desk, ui);
  }
  // Gives nullptr when no such button is drawn. Tests rely on this to tell an absent button from a
  // disabled one, which has a node with its disabled flag set.
  [[nodiscard]] const ui::AccessNode* button(std::string_view text) const {
    return harness.find_node(Role::Button, text);
  }
  [[nodiscard]] bool label(std::string_view text) const {
    return harness.find_node(Role::Label, text) != nullptr;
  }
};

TEST(BankEditorScreen, WithoutABankTheBankCommandsAreDisabledAndThePhraseSectionIsAbsent) {
  ScreenPage page;
  page.harness.frames(2);
  for (std::string_view disabled :
       {"Copy as entered bank name", "Delete user bank", "Replace phrase with user WAV",
        "Create user bank from catalogue", "Undo bank change", "Preview candidate user WAV"}) {
    const ui::AccessNode* node = page.button(disabled);
    // The assertion ends the test on a missing button, so the next line never reads through a null
    // pointer.
    ASSERT_NE(node, nullptr) << disabled;
    EXPECT_TRUE(node->disabled) << disabled;
  }
  // These four act on the whole library, the folder or the playback, so they stay usable with no
  // bank selected.
  for (std::string_view enabled : {"Save sound bank library", "Discard edits and reload saved banks",
                                   "Inspect user sound folder", "Stop user bank preview"}) {
    ASSERT_NE(page.button(enabled), nullptr) << enabled;
    EXPECT_FALSE(page.button(enabled)->disabled) << enabled;
  }
  const ui::AccessNode* choice = page.harness.find_node(Role::ComboBox, "User bank to edit");
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->value, std::string(kChooseAUserBank));
  // The phrase section is left out entirely here, unlike the bank commands above, which are drawn
  // but disabled.
  EXPECT_FALSE(page.label("Phrase or effect"));
  EXPECT_EQ(page.button("Preview edited sound"), nullptr);
  EXPECT_EQ(page.button("Assign saved bank and return to team"), nullptr);
  EXPECT_TRUE(page.label(kSavedBankLibraryUnchanged));
  EXPECT_TRUE(page.label(kBankEditorHeading));
  // Without a catalogue the disabled create button has its reason beside it.
  EXPECT_TRUE(page.label(kCreateNeedsCatalogue));
}

TEST(BankEditorScreen, ASelectedBankShowsItsPhraseAndItsCommandsChangeOnlyItsSound) {
  ScreenPage page;
  // The second argument is a bank identity and the third a zero-based phrase index, so 1, 1 means
  // "Bye" in "Mine".
  bank_editor_storage::select_bank_sample(page.state, 1, 1);
  page.harness.frames(2);
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, "User bank to edit")->value, "Mine");
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, "Phrase or effect")->value, "Bye");
  EXPECT_TRUE(page.label("Bye.wav \u00b7 Speech \u00b7 fixed WAV mapping"));
  EXPECT_FALSE(page.button("Copy as entered bank name")->disabled);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Remove sound from user bank"));
  page.harness.frames(1);
  // Taken after the click, so it refers to the edited working library; it is not used again once
  // the undo below changes that library.
  const SoundBank& mine = page.state.library.working_library.banks[0];
  EXPECT_TRUE(std::holds_alternative<bank_library::Removed>(
      mine.sources.at(bank_library::phrase_sound_key(mine.phrases[1]))));
  EXPECT_EQ(page.state.sample_index, 1U) << "the phrase stays selected";
  EXPECT_TRUE(page.label(kUnsavedBankChanges));
  EXPECT_FALSE(page.button("Undo bank change")->disabled);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Undo bank change"));
  page.harness.frames(1);
  // Comparing whole libraries shows that undo restored the removed sound and left no other
  // difference behind.
  EXPECT_EQ(page.state.library.working_library, page.state.library.saved_library);
}

TEST(BankEditorScreen, ACopyUnderAnotherBanksNameInOtherCaseOpensTheReplaceConfirmation) {
  ScreenPage page;
  bank_editor_storage::select_bank_sample(page.state, 1, 0);
  // Differs from "Other" only in the case of its letters, so it must count as the name of bank 2
  // while bank 1 is the one being copied.
  page.state.drafts.bank_name = "oTHER";
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Copy as entered bank name"));
  page.harness.frames(2);
  ASSERT_TRUE(page.state.overwrite);
  EXPECT_EQ(page.state.overwrite->source, 1U);
  EXPECT_EQ(page.state.overwrite->target, 2U);
  // Asking the question must not touch the library; a copy made too early would give three banks.
  EXPECT_EQ(page.state.library.working_library.banks.size(), 2U) << "nothing copied";
  EXPECT_NE(page.button(bank_editor::kReplaceNamedBank), nullptr);
  // The edits are kept, and the bank's own name in other case is a plain copy.
  ASSERT_TRUE(page.harness.click_node(Role::Button, bank_editor::kKeepExistingBank));
  page.harness.frames(2);
  page.state.drafts.bank_name = "Copy";
  page.harness.frames(1);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Copy as entered bank name"));
  page.harness.frames(1);
  // "Copy" matches neither existing name, so no question is asked: a third bank is added and
  // becomes the selected one.
  EXPECT_EQ(page.state.library.working_library.banks.size(), 3U);
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, "User bank to edit")->value, "Copy");
}

TEST(BankEditorScreen, TheReplaceOfACopyIsNotHeldUpByASaveAsQuestionClosedWithoutAnAnswer) {
  ScreenPage page;
  bank_editor_storage::select_bank_sample(page.state, 1, 0);
  // A Save as asks about "Other", and a leave request closes its question without an answer.
  ASSERT_TRUE(bank_editor_storage::save_user_bank_as(page.state, "Other", {}).has_value());
  ASSERT_TRUE(page.state.overwrite);
  // Dropping the question and setting the closed flag by hand reproduces the state left by a leave
  // request, with no answer recorded.
  page.state.overwrite.reset();
  page.state.overwrite_prompt_closed = true;
  page.harness.frames(2);
  page.state.drafts.bank_name = "oTHER";
  page.state.drafts_dirty = true;
  page.harness.frames(1);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Copy as entered bank name"));
  page.harness.frames(2);
  // The copy has to raise a question of its own, and the click on Replace below must take effect
  // even though the earlier question was closed unanswered.
  ASSERT_TRUE(page.state.overwrite);
  ASSERT_TRUE(page.harness.click_node(Role::Button, bank_editor::kReplaceNamedBank));
  page.harness.frames(2);
  EXPECT_EQ(page.state.status, bank_editor::kBankReplaced);
  EXPECT_FALSE(page.state.overwrite);
  ASSERT_EQ(page.state.library.working_library.banks.size(), 2U);
  // The replaced bank keeps its place, its identity 2 and its spelling "Other", not the typed
  // "oTHER". The count stays at two, and the selection moves from bank 1 to bank 2.
  EXPECT_EQ(page.state.library.working_library.banks[1].identity, 2U);
  EXPECT_EQ(page.state.library.working_library.banks[1].name, "Other");
  EXPECT_EQ(page.state.selected_user_bank, 2U);
}

TEST(BankEditorScreen, TheFirstFrameLoadsTheSavedLibraryAndTheBusyPanelCancelsIt) {
  ScreenPage page;
  // Undoes the constructor's setting so that drawing a frame asks for the load itself.
  page.state.library_load_requested = false;
  page.harness.frames(2);
  EXPECT_TRUE(page.state.library_load_requested);
  ASSERT_EQ(page.state.job, bank_editor_storage::BankJob::LibraryLoad) << page.state.status;
  EXPECT_TRUE(page.label(kBankOperationInProgress));
  EXPECT_EQ(page.button("Save sound bank library"), nullptr) << "the bank sections give way";
  ASSERT_TRUE(page.harness.click_node(Role::Button, kCancelBankOperation));
  page.harness.frames(1);
  EXPECT_EQ(page.state.job, bank_editor_storage::BankJob::None);
  // A cancelled load still settles the library, although its body has never run and delivered
  // nothing.
  EXPECT_TRUE(page.state.library_settled);
  EXPECT_EQ(page.state.status, kScreenOperationCancelled);
  // Cancelling frees the screen at once, while the worker is only told through this flag; its body
  // is still held at this point.
  EXPECT_TRUE(page.slot.cancel_requested);
}

TEST(BankEditorScreen, APendingSaveOffersNoCancel) {
  ScreenPage page;
  bank_editor_storage::select_bank_sample(page.state, 1, 0);
  page.harness.frames(2);
  // The save starts even though the working library equals the saved one, and its held body keeps
  // the job pending for the checks below.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save sound bank library"));
  page.harness.frames(2);
  ASSERT_EQ(page.state.job, bank_editor_storage::BankJob::LibrarySave) << page.state.status;
  EXPECT_TRUE(page.label(kBankOperationInProgress));
  // The same busy panel is shown as for a load, but without its cancel button.
  EXPECT_EQ(page.button(kCancelBankOperation), nullptr);
}

// Compares the complete sequence by text, so a missing, added, renamed or swapped effect fails the
// test.
TEST(BankEditorScreen, TheEffectsKeepTheirFixedOrder) {
  const std::vector<std::string_view> expected{
      "Twang1.wav",         "Twang2.wav",         "Twang3.wav",         "Twang4.wav",
      "Twang5.wav",         "Twang6.wav",         "TumbetPop.wav",      "TumbetSpring.wav",
      "Splash.wav",         "Splish.wav",         "TumbetDiePart1.wav", "TumbetDiePart2.wav",
      "TumbetDiePart3.wav", "TumbetDiePart4.wav", "TumbetDiePart5.wav"};
  EXPECT_EQ(std::vector<std::string_view>(bank_editor::kSupportedEffects.begin(),
                                          bank_editor::kSupportedEffects.end()),
            expected);
}

}  // namespace
}  // namespace zk::banks_page
