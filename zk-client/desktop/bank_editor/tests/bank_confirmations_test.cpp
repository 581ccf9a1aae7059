// The bank editor's two confirmations drawn by a test page under a button that held the focus before
// they opened: neither closes on Escape or a click on the dimmed backdrop, each puts the focus on its
// safe button and gives it back, "Save banks and return" waits for an idle data job slot and leaves
// once the save is accepted, Discard drops the edits and answers Leave, Continue drops the bank chosen
// for the team, and Replace copies the edited bank over the named one.
#include "zk/bank_editor/bank_confirmations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_editor {
namespace {

using bank_editor_storage::BankEditingState;
using bank_library::BankLibrary;
using bank_library::SoundBank;
using ui::Role;

// Builds a bank with one Speech phrase. The catalogue, `originals` and `sources` all describe that
// same phrase, the two maps under the key made from it, so the bank is consistent before a test
// edits it.
SoundBank bank_named(std::uint64_t identity, std::string name) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", ""}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  const bank_library::BankPhrase hello{"Hello", "Hello.wav", "", bank_library::SoundKind::Speech};
  const assets::AssetPath path = assets::normalize_asset_path("Data/Wav/Speech/Hello.wav").value();
  bank.originals[bank_library::phrase_sound_key(hello)] = path;
  bank.sources[bank_library::phrase_sound_key(hello)] = bank_library::GameFile{path};
  bank.phrases.push_back(hello);
  return bank;
}

// A bank editor over a saved library of "Mine" (1) and "Other" (2), drawn with a "Before" button that
// holds the focus while no confirmation shows, as a front end records it. Worker threads are kept, not
// run, until the test lets them go, so that the data job slot stays busy as long as a test needs.
struct PromptPage {
  testkit::GameFolder user;
  BankEditingState state;
  data_source::DataJobSlot slot;
  // Bodies handed to `start_thread`. While a body waits here its job has not run, so the slot it
  // belongs to stays busy.
  std::vector<std::function<void()>> held;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  // One entry per drawn frame, whatever the answer was.
  std::vector<BankPromptOutcome> outcomes;
  // Only real answers, without the None of the frames in between, so a test can compare the whole
  // list and notice an answer given twice.
  std::vector<BankReplaceAnswer> replace_answers;
  // Set by `draw`, so it is empty until the first frame has been drawn.
  std::optional<ui::WidgetId> before;
  // Declared last: members are constructed in this order, so everything `draw` touches exists
  // before the harness does. The callback holds `this`, so a page must stay where it was built.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, ui::Vec2{800.0F, 600.0F}};

  PromptPage() {
    BankLibrary saved;
    saved.banks = {bank_named(1, "Mine"), bank_named(2, "Other")};
    // One above the highest identity in use, 2, so a bank added later cannot take an identity that
    // exists.
    saved.next_bank_identity = 3;
    state.library = bank_library::new_bank_edit_history(saved);
    bank_editor_storage::select_bank_sample(state, 1, 0);
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // These frames must come before the focus request, because `before` gets its value only when
    // the button is drawn.
    harness.frames(2);
    ui::request_focus(harness.context(), *before);
    harness.frames(2);
  }
  ~PromptPage() {
    // The destructor's body runs before the members are destroyed, so the held jobs finish while
    // the page they may refer to is still whole.
    for (std::function<void()>& body : held) body();
  }
  void draw(ui::Ui& ui) {
    ui::ButtonParams params;
    params.text = ui::widget_text_from_str("Before");
    before = ui::ui_button(ui, params).id;
    // The focus is recorded only while both confirmations are closed. Recorded during one, it
    // would be the confirmation's own button, and closing would have nowhere to give the focus
    // back to.
    if (!state.unsaved_return_open && !state.overwrite) {
      if (const auto focus = ui::focused_widget(ui.context())) state.focus_before_prompt = focus->value;
    }
    bank_editor_storage::BankJobSources sources;
    sources.user_folder = user.root();
    if (const BankReplaceAnswer answer = replace_named_bank_prompt(state, sources, ui.context());
        answer != BankReplaceAnswer::None)
      replace_answers.push_back(answer);
    BankPromptServices services{*store, slot, sources};
    outcomes.push_back(unsaved_bank_changes_prompt(state, services, ui.context()));
  }
  void open_unsaved() {
    state.unsaved_return_open = true;
    // Asks the confirmation to take the focus once when it is drawn; it clears the flag itself
    // after doing so.
    state.prompt_focus_pending = true;
    harness.frames(2);
  }
  void open_replace() {
    // The edited bank 1 is to be copied over bank 2, "Other".
    state.overwrite = bank_editor_storage::BankOverwrite{1, 2, "Other"};
    state.prompt_focus_pending = true;
    harness.frames(2);
  }
  [[nodiscard]] std::optional<ui::WidgetId> focused() const { return ui::focused_widget(harness.context()); }
  [[nodiscard]] std::optional<ui::WidgetId> button(std::string_view text) const {
    return harness.find_node_id(Role::Button, text);
  }
  [[nodiscard]] bool left() const {
    // Searches the answers of all frames so far, because Leave may have come in an earlier frame
    // than the last one.
    return std::ranges::find(outcomes, BankPromptOutcome::Leave) != outcomes.end();
  }
};

// Runs all four pairs of confirmation and way out, each on a new page, so that one attempt cannot
// hide the effect of another.
TEST(BankConfirmations, EscapeOrTheBackdropLeavesEitherConfirmationOpenAndUnchanged) {
  for (const bool replace : {false, true}) {
    for (const bool escape : {false, true}) {
      PromptPage page;
      replace ? page.open_replace() : page.open_unsaved();
      const BankLibrary working = page.state.library.working_library;
      const std::string status = page.state.status;
      if (escape) {
        page.harness.key(ui::Key::Escape);
      } else {
        // The lower left corner of the 800 by 600 page, away from the confirmation, so the click
        // lands on the backdrop.
        page.harness.click_at({4.0F, 596.0F});
      }
      page.harness.frames(2);
      // Exactly the confirmation that was opened is still open: with `replace` false this flag is
      // true and `overwrite` below is empty, and the other way round.
      EXPECT_EQ(page.state.unsaved_return_open, !replace) << replace << escape;
      EXPECT_EQ(page.state.overwrite.has_value(), replace) << replace << escape;
      EXPECT_FALSE(page.state.overwrite_prompt_closed);
      EXPECT_EQ(page.state.library.working_library, working);
      EXPECT_EQ(page.state.status, status);
      EXPECT_FALSE(page.left());
      EXPECT_NE(page.button(replace ? kKeepExistingBank : kContinueEditing), std::nullopt);
    }
  }
}

TEST(BankConfirmations, EachOpensOnItsSafeButtonAndItGivesTheFocusBack) {
  struct Case {
    bool replace;
    std::string_view safe;
  };
  for (const Case& c : {Case{false, kContinueEditing}, Case{true, kKeepExistingBank}}) {
    PromptPage page;
    // The return of the focus proves something only if "Before" really held it at the start.
    ASSERT_EQ(page.focused(), page.before) << c.safe;
    c.replace ? page.open_replace() : page.open_unsaved();
    EXPECT_EQ(page.focused(), page.button(c.safe)) << c.safe;
    EXPECT_FALSE(page.state.prompt_focus_pending);
    ASSERT_TRUE(page.harness.click_node(Role::Button, c.safe));
    page.harness.frames(2);
    EXPECT_FALSE(page.state.unsaved_return_open);
    EXPECT_FALSE(page.state.overwrite.has_value());
    EXPECT_EQ(page.focused(), page.before) << c.safe;
    EXPECT_FALSE(page.left());
    EXPECT_EQ(page.state.library.working_library, page.state.library.saved_library) << "nothing copied";
    // The safe button of the replace confirmation answers Kept once. In the other case that
    // confirmation was not open, so the list stays empty.
    EXPECT_EQ(page.replace_answers, c.replace ? std::vector<BankReplaceAnswer>{BankReplaceAnswer::Kept}
                                              : std::vector<BankReplaceAnswer>{})
        << c.safe;
  }
  EXPECT_EQ(replace_bank_title("Other"), "Replace bank Other?");
}

TEST(BankConfirmations, SaveWaitsForAnIdleSlotAndLeavesOnceItsSaveIsAccepted) {
  PromptPage page;
  // Makes the working library differ from the saved one, so there is an edit to save.
  page.state.library.working_library.banks[0].name = "Mine edited";
  // Another data job holds the slot: Save is disabled, the other two still answer.
  ASSERT_TRUE(data_source::data_inspection_job_start(page.slot, [](const data_source::DataJobContext&) {
                // This body is only stored, so the slot stays busy for the checks below. It runs
                // in the page's destructor, when its slot has long been replaced.
                return data_source::DataJobMessage{data_source::Failed{"held"}};
              }).has_value());
  page.open_unsaved();
  const ui::AccessNode* save = page.harness.find_node(Role::Button, kSaveAndReturn);
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->disabled);
  ASSERT_FALSE(page.harness.find_node(Role::Button, kContinueEditing)->disabled);
  ASSERT_FALSE(page.harness.find_node(Role::Button, kDiscardAndReturn)->disabled);

  // The slot is idle again: Save starts the library's save and the editor waits for its answer.
  page.slot = data_source::DataJobSlot{};
  // The fresh slot came without the page's hook. It has to be set again, or the save's body would
  // not land in `held` and the job could end before it is checked.
  page.slot.start_thread = [&page](std::string_view,
                                   std::function<void()> body) -> std::expected<void, std::string> {
    page.held.push_back(std::move(body));
    return {};
  };
  page.harness.frames(2);
  ASSERT_FALSE(page.harness.find_node(Role::Button, kSaveAndReturn)->disabled);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kSaveAndReturn));
  page.harness.frames(2);
  EXPECT_FALSE(page.state.unsaved_return_open);
  // The save has been accepted but its body is still held, so the job remains open. The wish to
  // leave is kept in `return_after_save` until the answer arrives.
  EXPECT_EQ(page.state.job, bank_editor_storage::BankJob::LibrarySave) << page.state.status;
  EXPECT_TRUE(page.state.return_after_save);
  EXPECT_FALSE(page.left()) << "the editor is left when the save's answer comes";
}

TEST(BankConfirmations, ASaveThatCannotStartKeepsTheEditorOpenWithItsReport) {
  PromptPage page;
  page.state.library.working_library.banks[0].name = "Mine edited";
  // This hook refuses every start, so the save fails before any worker exists.
  page.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads"));
  };
  page.open_unsaved();
  ASSERT_TRUE(page.harness.click_node(Role::Button, kSaveAndReturn));
  page.harness.frames(2);
  // The confirmation closes although the save did not start; the report goes to the editor's
  // status line behind it.
  EXPECT_FALSE(page.state.unsaved_return_open);
  EXPECT_EQ(page.state.job, bank_editor_storage::BankJob::None);
  // The flag is down again together with the job: no answer will come, so no leaving may stay
  // pending.
  EXPECT_FALSE(page.state.return_after_save);
  EXPECT_NE(page.state.status.find("no threads"), std::string::npos) << page.state.status;
  EXPECT_FALSE(page.left());
}

TEST(BankConfirmations, DiscardDropsTheEditsDeselectsAnUnsavedBankAndLeaves) {
  PromptPage page;
  SoundBank fresh = bank_named(3, "Fresh");
  // Bank 3 exists in the working library alone. Dropping the edits removes it, so a selection kept
  // on it would point at nothing.
  page.state.library.working_library.banks.push_back(fresh);
  page.state.library.working_library.next_bank_identity = 4;
  bank_editor_storage::select_bank_sample(page.state, 3, 0);
  // Typed text not yet applied counts as an edit as well and has to go with the rest.
  page.state.drafts.bank_name = "typed";
  page.state.drafts_dirty = true;
  page.open_unsaved();
  ASSERT_TRUE(page.harness.click_node(Role::Button, kDiscardAndReturn));
  // Read straight after the click without more frames: the click itself draws the page and records
  // the answer.
  EXPECT_TRUE(page.left());
  EXPECT_FALSE(page.state.unsaved_return_open);
  EXPECT_EQ(page.state.library.working_library, page.state.library.saved_library);
  // With the history kept, an undo could bring back edits that were just discarded.
  EXPECT_TRUE(page.state.library.undo_history.empty());
  EXPECT_FALSE(page.state.selected_user_bank.has_value());
  EXPECT_FALSE(page.state.drafts_dirty);
  EXPECT_FALSE(bank_editor_storage::bank_library_dirty(page.state));
}

TEST(BankConfirmations, ContinueDropsTheBankChosenForTheTeam) {
  PromptPage page;
  page.state.library.working_library.banks[0].name = "Mine edited";
  // Stands for a bank picked for the team just before leaving, which brought up the confirmation.
  page.state.chosen_bank_for_team = bank_library::user_bank_token(1);
  page.open_unsaved();
  ASSERT_TRUE(page.harness.click_node(Role::Button, kContinueEditing));
  EXPECT_FALSE(page.state.chosen_bank_for_team.has_value()) << "a later leave assigns nothing";
  EXPECT_FALSE(page.state.unsaved_return_open);
  // Continue drops the choice for the team but keeps the edits.
  EXPECT_EQ(page.state.library.working_library.banks[0].name, "Mine edited");
  EXPECT_FALSE(page.left());
}

TEST(BankConfirmations, ReplaceCopiesTheEditedBankOverTheNamedOneAndSelectsIt) {
  PromptPage page;
  // The edit is in bank 1, the source. Finding "edited" in bank 2 afterwards proves the direction
  // of the copy.
  page.state.library.working_library.banks[0].phrases[0].description = "edited";
  page.open_replace();
  ASSERT_NE(page.harness.find_node(Role::Label, "Replace bank Other?"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kReplaceNamedBank));
  EXPECT_FALSE(page.state.overwrite.has_value());
  EXPECT_TRUE(page.state.overwrite_prompt_closed);
  EXPECT_EQ(page.state.status, kBankReplaced);
  EXPECT_EQ(page.replace_answers, std::vector<BankReplaceAnswer>{BankReplaceAnswer::Replaced});
  // The selection moves from bank 1 to the bank that was replaced, so the editor shows the result.
  EXPECT_EQ(page.state.selected_user_bank, std::optional<std::uint64_t>(2));
  // Looked up by identity: the replaced bank keeps identity 2 and does not take over that of the
  // source.
  const SoundBank* target = bank_library::find_bank(page.state.library.working_library, 2);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->phrases[0].description, "edited");
}

TEST(BankConfirmations, AMissingTargetStillShowsTheConfirmationAndReplaceReportsWhy) {
  PromptPage page;
  // No bank has identity 9. The name given here does not reach the title, which reads "Replace
  // bank ?" below instead of "Replace bank Gone?".
  page.state.overwrite = bank_editor_storage::BankOverwrite{1, 9, "Gone"};
  page.state.prompt_focus_pending = true;
  page.harness.frames(2);
  ASSERT_NE(page.harness.find_node(Role::Label, "Replace bank ?"), nullptr);
  const BankLibrary working = page.state.library.working_library;
  ASSERT_TRUE(page.harness.click_node(Role::Button, kReplaceNamedBank));
  EXPECT_FALSE(page.state.overwrite.has_value());
  // A refused replacement still closes the confirmation, but it changes no bank and puts its
  // reason in the status.
  EXPECT_EQ(page.state.library.working_library, working);
  EXPECT_NE(page.state.status, kBankReplaced);
  EXPECT_FALSE(page.state.status.empty());
  EXPECT_EQ(page.replace_answers, std::vector<BankReplaceAnswer>{BankReplaceAnswer::Refused});
}

}  // namespace
}  // namespace zk::bank_editor
