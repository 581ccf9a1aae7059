// The team editors' speech bank section over a game-data folder written by the test kit and a saved
// sound bank library: the empty choice, the rows of a user and an original bank whose names differ
// in letter case, assigning "Default" and undoing it, the name checks that come before the bank
// lookup, no team, the library load it asks for and "Open sound banks" with its refusal and focus.
#include "zk/team_form/team_speech_bank_chooser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_library.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_fields_form.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_form {
namespace {

using ui::Role;

// Exercises the speech bank section in two ways: through drawn frames and clicks in a UI harness,
// and by calling the assignment directly. Each test builds a `ChooserRig`, which owns the game
// folder, the asset store, the team state and the bank state, and lends them to the chooser
// through a desk made anew for each call. Results are read back from the rig: the chosen text, the
// status lines, the stored record and the callback counters. A team must be opened before an
// assignment can succeed, and a frame must be drawn before its widgets can be found. This one WAV
// is the audio of every sound in the tests.
const std::vector<std::uint8_t> kChooserWav = testkit::write_pcm_wav(1, 22'050, 16, 400);

// Indexes the folder as it is at the time of the call, so the files must be added first. The check
// is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::shared_ptr<const assets::AssetStore> chooser_store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::make_shared<const assets::AssetStore>(std::move(store).value());
}

// A saved user bank of identity 1 ("ZKB-0000000000000001") named "My voices" with one speaking
// phrase of its own.
bank_library::SoundBank speaking_user_bank() {
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  // The catalogue is empty but not a null pointer.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  const bank_library::BankPhrase phrase{"Hello", "Hello.wav", "", bank_library::SoundKind::Speech};
  // The audio is filed under the key computed from the phrase itself, so the phrase and its sound
  // belong together; changing the phrase's fields means computing the key again.
  bank.sources[bank_library::phrase_sound_key(phrase)] =
      bank_library::UserAudio{std::make_shared<const std::vector<std::uint8_t>>(kChooserWav)};
  bank.phrases.push_back(phrase);
  return bank;
}

// The state and callbacks of one test. The harness callback captures `this`, so a rig must stay
// where it was built; the harness is declared last so that the fields it draws are constructed
// before it and destroyed after it.
struct ChooserRig {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  team_editor_storage::TeamEditorState team;
  bank_editor_storage::BankEditingState banks;
  std::string choice;
  bool focus_request = false;
  bool idle = true;
  int finishes = 0;
  int loads = 0;
  int opens = 0;
  // What the "Open sound banks" callback answers. It starts as success; a test puts an error here
  // to play a refusal.
  std::expected<void, std::string> open_result{};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, {700.0F, 900.0F}};

  ChooserRig() {
    folder.add_file("Data/Wav/Speech/Hello.wav", kChooserWav);
    // The folder name is the user bank's token in lower case, which gives an original bank that
    // differs from the saved one only in letter case.
    folder.add_file("Data/Wav/Speech/zkb-0000000000000001/Hi.wav", kChooserWav);
    store = chooser_store_of(folder);
  }
  // Made again for every frame and direct call, so that a changed `idle` or a reset `store` is
  // picked up; a reset store gives a null `game_data`.
  SpeechBankChooserDesk desk() {
    return SpeechBankChooserDesk{
        .team = team,
        .banks = banks,
        .choice = choice,
        .focus_request = focus_request,
        .data_job_idle = idle,
        .game_data = store.get(),
        .finish_bank_editing = [this] { ++finishes; },
        .start_bank_library_load =
            [this] {
              ++loads;
              // Leaves the mark of a requested load without loading anything. The mark stays set,
              // so a second frame does not ask again.
              banks.library_load_requested = true;
            },
        .open_sound_banks = [this]() -> std::expected<void, std::string> {
          ++opens;
          return open_result;
        },
    };
  }
  void draw(ui::Ui& ui) {
    SpeechBankChooserDesk d = desk();
    team_speech_bank_chooser(d, ui);
  }
  // Skips the drop-down and the button, so names that no row offers can be tried as well.
  void assign(std::string name) {
    SpeechBankChooserDesk d = desk();
    assign_team_speech_bank(d, std::move(name));
  }
  void save_user_bank() {
    bank_library::BankLibrary library;
    library.banks.push_back(speaking_user_bank());
    // One past the identity 1 already used by the saved bank.
    library.next_bank_identity = 2;
    banks.library = bank_library::new_bank_edit_history(library);
    // The editing history and the shared copy are filled from the same library, so both know the
    // bank.
    banks.shared_library = bank_editor_storage::share_bank_library(library);
  }
  // Opens a library of the single team "Reds" and selects it, which also fills `field_draft`. A
  // failed ASSERT in here returns from this helper only, not from the calling test.
  void open_team(std::string speech_bank = "Old") {
    team_library::TeamLibrary library;
    ASSERT_TRUE(team_library::append_team_records(
                    library, testkit::write_team_pool(std::vector<testkit::TeamRecordContent>{
                                 {.name = "Reds", .speech_bank = speech_bank}}))
                    .has_value());
    team.library_state = team_library::open_team_library_document(std::move(library));
    // The selection looks the team up by its id, so the document has to be in place first.
    team_editor_storage::select_team_for_editing(team, team.library_state.current.teams[0].id);
  }
  // Decodes the record of the working library, not the draft, so a change made only in the draft
  // would not show here.
  std::string stored_bank() const {
    return team_library::decode_team_fields(team.library_state.current.teams[0].record).speech_bank;
  }
  // A button that was not drawn counts as not enabled, so a false result alone does not prove that
  // the button is there.
  bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    return node != nullptr && !node->disabled;
  }
};

TEST(TeamSpeechBankChooser, WithoutAChoiceTheDropDownAsksForABankAndAssigningIsDisabled) {
  ChooserRig rig;
  rig.open_team();
  rig.harness.frames(2);
  const ui::AccessNode* dropdown = rig.harness.find_node(Role::ComboBox, kSpeechBankChooserLabel);
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->value, std::optional<std::string>(std::string(kChooseABank)));
  EXPECT_FALSE(rig.enabled(kAssignSpeechBankButton));
  EXPECT_TRUE(rig.enabled(kOpenSoundBanksButton));
  // The pending bank job is offered every frame; the saved banks' load is asked for once.
  EXPECT_EQ(rig.finishes, 2);
  // Two frames were drawn: the first request set the mark, so the second frame made none.
  EXPECT_EQ(rig.loads, 1);
}

// With no game data and no saved bank there is nothing to choose: the section and the opened list
// say so instead of showing an empty list.
TEST(TeamSpeechBankChooser, WithNothingToChooseTheSectionAndItsListSaySo) {
  ChooserRig rig;
  // Makes `game_data` null; no user bank was saved either, so both sources of rows are gone.
  rig.store.reset();
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, kNoSpeechBanks), nullptr);
  // The opened list says it in short as its one line, with no row to pick; the sentence stays below.
  EXPECT_EQ(rig.harness.find_node(Role::Label, kNoSpeechBanksRow), nullptr);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kSpeechBankChooserLabel));
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, kNoSpeechBanksRow), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, kNoSpeechBanks), nullptr);
  EXPECT_FALSE(rig.enabled(kAssignSpeechBankButton));
}

TEST(TeamSpeechBankChooser, WhileADataJobRunsBothButtonsWaitAndNoLoadStarts) {
  ChooserRig rig;
  rig.open_team();
  // With a team open and a bank chosen, the running job is the one thing left that can disable the
  // assign button.
  rig.choice = "Default";
  rig.idle = false;
  rig.harness.frames(2);
  EXPECT_FALSE(rig.enabled(kAssignSpeechBankButton));
  EXPECT_FALSE(rig.enabled(kOpenSoundBanksButton));
  EXPECT_EQ(rig.loads, 0);
}

TEST(TeamSpeechBankChooser, AUserAndAnOriginalBankDifferingInCaseAreTwoRowsBothShownByTheUserName) {
  ChooserRig rig;
  rig.open_team();
  rig.save_user_bank();
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kSpeechBankChooserLabel));
  rig.harness.frames(1);
  int rows = 0;
  // The rows are counted over the whole tree because both carry the same label, and a lookup by
  // label could not tell one row from two.
  for (const auto& [id, node] : rig.harness.tree().nodes)
    if (node.role == Role::ListBoxOption && node.label == std::optional<std::string>("My voices")) ++rows;
  EXPECT_EQ(rows, 2);
  EXPECT_NE(rig.harness.find_node(Role::ListBoxOption, "Default"), nullptr);
  // Each row chooses its own text.
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, "Default"));
  // The choice holds the bank's own name as it would be stored in the team, not the label of the
  // row.
  EXPECT_EQ(rig.choice, "Default");
  // The lower-case name is the original bank's; the closed drop-down still shows the user bank's
  // name for it.
  rig.choice = "zkb-0000000000000001";
  rig.harness.frames(1);
  EXPECT_EQ(rig.harness.find_node(Role::ComboBox, kSpeechBankChooserLabel)->value,
            std::optional<std::string>("My voices"));
}

TEST(TeamSpeechBankChooser, AssigningDefaultStoresItAsOneUndoableChange) {
  ChooserRig rig;
  rig.open_team("Old");
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, kSpeechBankChooserLabel));
  rig.harness.frames(1);
  ASSERT_TRUE(rig.harness.click_node(Role::ListBoxOption, "Default"));
  // The button was last drawn without a choice and so disabled; this frame draws it again with
  // "Default" chosen.
  rig.harness.frames(1);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kAssignSpeechBankButton));
  EXPECT_EQ(rig.stored_bank(), "Default");
  // The open draft follows the record; otherwise the form would still hold "Old".
  EXPECT_EQ(rig.team.field_draft->speech_bank, "Default");
  EXPECT_EQ(rig.team.team_status, kSpeechBankAssignedTeamStatus);
  EXPECT_EQ(rig.banks.status, kSpeechBankAssignedBankStatus);
  // A single undo brings "Old" back, so the assignment was recorded as exactly one change.
  EXPECT_TRUE(team_library::undo_team_change(rig.team.library_state));
  EXPECT_EQ(rig.stored_bank(), "Old");
}

TEST(TeamSpeechBankChooser, TheSavedUserBankIsAssignedByItsToken) {
  ChooserRig rig;
  rig.open_team();
  rig.save_user_bank();
  // No frame is drawn here: the bank is found from the saved library alone, and the token is
  // stored with its letter case kept.
  rig.assign("ZKB-0000000000000001");
  EXPECT_EQ(rig.banks.status, kSpeechBankAssignedBankStatus);
  EXPECT_EQ(rig.stored_bank(), "ZKB-0000000000000001");
}

// Each refused name is refused by its own sentence before any bank is looked up, and nothing of the
// team changes.
TEST(TeamSpeechBankChooser, NamesAreCheckedBeforeTheBankLookup) {
  const std::string unsafe(bank_editor_picker::kUnsafeBankName);
  const auto repeated = [](std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  // Takes the expected sentence from the asset path rule itself, so the test follows its wording.
  // It may be called only with names that rule refuses, since `error()` needs a failed result.
  const auto path_sentence = [](std::string_view name) {
    return assets::display_asset_error(assets::normalize_asset_path(name).error());
  };
  struct Case {
    std::string name;
    std::string sentence;
  };
  // The cases run from names refused by their form, through those the asset path rule refuses, to
  // well-formed but unknown ones. The name with a NUL gives its length 3, as the string would
  // otherwise end after "a". For the limit of 32, 33 letters of two bytes are 66 bytes in UTF-8
  // but count as 33 and are refused, while 32 of them count as 32 and pass.
  const std::vector<Case> cases{
      {"../../x", unsafe},
      {"a/b", unsafe},
      {"a\\b", unsafe},
      {"..", unsafe},
      {".", unsafe},
      {std::string(33, 'b'), unsafe},
      {std::string("a\0b", 3), unsafe},
      {"\xCE\xA9", std::string(bank_editor_picker::kBankNameEncoding)},
      {"", unsafe},
      // The length counts Windows-1252 bytes: 32 two-byte UTF-8 letters are one byte each there.
      {repeated("\xC3\xA9", 33), unsafe},
      {"CON", path_sentence("CON")},
      {"a*b", path_sentence("a*b")},
      {"name.", path_sentence("name.")},
      // Names the rule takes reach the bank lookup, which knows none of them.
      {"Nowhere", std::string(bank_editor_picker::kBankNotAvailable)},
      {std::string(32, 'b'), std::string(bank_editor_picker::kBankNotAvailable)},
      {repeated("\xC3\xA9", 32), std::string(bank_editor_picker::kBankNotAvailable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each name, so no status or change is carried over from the case before.
    ChooserRig rig;
    rig.open_team("Old");
    const team_library::TeamLibrary before = rig.team.library_state.current;
    rig.assign(c.name);
    // Only the start is compared, so the status may go on after the sentence.
    EXPECT_TRUE(rig.banks.status.starts_with(c.sentence)) << rig.banks.status;
    EXPECT_EQ(rig.team.library_state.current, before);
    EXPECT_EQ(rig.team.field_draft->speech_bank, "Old");
    // A refusal is reported in the bank status alone; the team status stays empty.
    EXPECT_TRUE(rig.team.team_status.empty());
  }
}

TEST(TeamSpeechBankChooser, WithoutATeamOrItsDraftNothingIsAssigned) {
  ChooserRig rig;
  rig.assign("Default");
  EXPECT_EQ(rig.banks.status, kChooseTeamBeforeBank);
  rig.open_team();
  // The team stays selected and only its draft is gone, which is refused with a different sentence
  // than having no team.
  rig.team.field_draft.reset();
  rig.assign("Default");
  EXPECT_EQ(rig.banks.status, kTeamEditorClosed);
  EXPECT_EQ(rig.stored_bank(), "Old");
}

TEST(TeamSpeechBankChooser, OpenSoundBanksTakesTheFocusWhenAskedAndReportsARefusal) {
  ChooserRig rig;
  rig.open_team();
  // Set in advance as the load callback would leave it, so the frames below concern only the
  // focus.
  rig.banks.library_load_requested = true;
  rig.focus_request = true;
  rig.harness.frames(2);
  // The request is used up once served; if it stayed set, the button would be asked to take the
  // focus again in later frames.
  EXPECT_FALSE(rig.focus_request);
  const auto open = rig.harness.find_node_id(Role::Button, kOpenSoundBanksButton);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), open);

  rig.open_result = std::unexpected(std::string("Application state error: InvalidTransition"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kOpenSoundBanksButton));
  EXPECT_EQ(rig.opens, 1);
  EXPECT_EQ(rig.banks.status, "Application state error: InvalidTransition");

  rig.open_result = {};
  ASSERT_TRUE(rig.harness.click_node(Role::Button, kOpenSoundBanksButton));
  EXPECT_EQ(rig.opens, 2);
  // A successful open writes no status, so the sentence of the earlier refusal is still there.
  EXPECT_EQ(rig.banks.status, "Application state error: InvalidTransition");
}

}  // namespace
}  // namespace zk::team_form
