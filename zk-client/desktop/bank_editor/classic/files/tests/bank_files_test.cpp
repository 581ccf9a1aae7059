// The bank files window and page through the UI test kit, with the program's bank library store and
// no user storage: the controls a missing selection disables, the unsaved-changes line, the
// team hand-off only from the team editor, the open confirmation loading at once without changes,
// the unsaved-changes confirmation keeping both questions when the save is refused, "Open saved
// banks…" taking the focus back once the worker is idle after either confirmation is left, the
// catalogue fields' limits with the load reading the typed file, and the ways the window closes.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "data_job_wait.h"
#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend_files {
namespace {

using ui::Role;

struct Files {
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
  data_source::DataJobSlot slot;
  bank_editor_storage::BankEditingState state;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store = bank_editor_storage::file_bank_library_store({});
  bool returning = false;
  // The catalogue fields, the game data the load needs and the files the loads were asked for.
  std::string catalogue_file = "Data/Wav/names.wdb";
  std::string source_folder;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::string data_status;
  std::string audio_status;
  std::vector<std::string> loads;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  BankFilesDesk desk{
                                      .state = state,
                                      .store = *store,
                                      .slot = slot,
                                      .audio = host,
                                      .sources = {.game_data = game_data},
                                      .data_status = data_status,
                                      .catalogue_file_name = &catalogue_file,
                                      .source_bank_folder = &source_folder,
                                      .load_catalogue = [this] { loads.push_back(catalogue_file); },
                                      .audio_status = audio_status,
                                      .returning_to_team = returning};
                                  bank_files_window(desk, ui.context());
                                },
                                ui::Vec2{800.0F, 700.0F}};
  Files() {
    bank_library::BankLibrary library;
    bank_library::SoundBank bank;
    bank.identity = 2;
    bank.name = "Voices";
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
    library.banks.push_back(std::move(bank));
    library.next_bank_identity = 3;
    state.library = bank_library::new_bank_edit_history(std::move(library));
    state.bank_files_open = true;
  }
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    EXPECT_NE(node, nullptr) << name;
    return node != nullptr && !node->disabled;
  }
  [[nodiscard]] bool shows(std::string_view text) const { return harness.find_node(Role::Label, text) != nullptr; }
  void press(std::string_view name) {
    ASSERT_TRUE(harness.click_node(Role::Button, name)) << name;
    harness.frames(2);
  }
  [[nodiscard]] bool focused(Role role, std::string_view name) const {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    return id.has_value() && harness.tree().focus == *id;
  }
  // The named field's text replaced as a person types over it: focused, all selected, then typed.
  void type_into(std::string_view field, const std::string& text) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::TextInput, field);
    ASSERT_TRUE(id.has_value()) << field;
    ui::request_focus(harness.context(), *id);
    harness.frames(1);
    harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
    harness.push(ui::InputEvent::text_event(text));
    harness.frames(2);
  }
};

// A data job that runs until the test releases it, then fails; the slot is polled until it is idle
// again, within a few seconds.
struct HeldJob {
  std::promise<void> gate;
  bool start(data_source::DataJobSlot& slot) {
    std::shared_future<void> released = gate.get_future().share();
    return data_source::data_inspection_job_start(
               slot,
               [released](const data_source::DataJobContext&) {
                 released.wait();
                 return data_source::DataJobMessage{data_source::Failed{"done"}};
               })
        .has_value();
  }
  ::testing::AssertionResult release(data_source::DataJobSlot& slot) {
    gate.set_value();
    return data_source::test_support::drain_data_job(slot, "the released job's end");
  }
};

TEST(BankFilesPage, WithNothingSelectedTheBankCommandsAreDisabled) {
  Files f;
  f.harness.frames(2);
  for (std::string_view name : {kSaveBankAs, kEditBankMetadata, kResetToImported, kRemoveSelectedSound})
    EXPECT_FALSE(f.enabled(name)) << name;
  EXPECT_TRUE(f.enabled(kOpenSavedBanks));
  EXPECT_TRUE(f.enabled(kSaveBankLibrary));
  EXPECT_FALSE(f.enabled(kUndoBankChange)) << "no undo step yet";
  EXPECT_TRUE(f.shows(kSavedLibraryUnchanged));
  EXPECT_EQ(f.harness.find_node(Role::Button, kAssignAndReturn), nullptr) << "not opened from the team editor";
  EXPECT_TRUE(f.shows(std::string(bank_editor_storage::kUserStorageUnavailable)));

  bank_editor_storage::select_bank_sample(f.state, 2, 0);
  f.returning = true;
  f.harness.frames(2);
  EXPECT_TRUE(f.enabled(kSaveBankAs));
  EXPECT_TRUE(f.enabled(kEditBankMetadata));
  EXPECT_NE(f.harness.find_node(Role::Button, kAssignAndReturn), nullptr);
  // Drafts not yet applied count as unsaved changes.
  f.state.drafts_dirty = true;
  f.harness.frames(1);
  EXPECT_TRUE(f.shows(kUnsavedBankChanges));
  // "Edit bank metadata…" replaces the window by the metadata dialog.
  f.press(kEditBankMetadata);
  EXPECT_FALSE(f.state.bank_files_open);
  ASSERT_TRUE(f.state.metadata_dialog.has_value());
  EXPECT_EQ(f.state.metadata_dialog->bank_identity, 2U);
  EXPECT_FALSE(f.state.focus_bank_files);
}

TEST(BankFilesWindow, OpeningWithoutChangesLoadsAtOnce) {
  Files f;
  f.harness.frames(2);
  f.press(kOpenSavedBanks);
  ASSERT_TRUE(f.state.open_confirm_open);
  EXPECT_FALSE(f.enabled(kSaveBankLibrary)) << "the page is disabled under the confirmation";
  f.press(kOpenUserBankLibrary);
  EXPECT_FALSE(f.state.open_confirm_open);
  EXPECT_TRUE(f.state.library_load_requested) << "the load was asked for";
  EXPECT_EQ(f.state.status, bank_editor_storage::kUserStorageUnavailable);
  EXPECT_TRUE(f.state.bank_files_open);
}

TEST(BankFilesWindow, SavingThenOpeningWithoutStorageKeepsBothQuestions) {
  Files f;
  bank_editor_storage::select_bank_sample(f.state, 2, 0);
  f.state.drafts_dirty = true;
  f.state.open_confirm_open = true;
  f.harness.frames(2);
  f.press(kOpenUserBankLibrary);
  ASSERT_TRUE(f.state.open_dirty_confirm_open);
  f.press(kSaveBanksThenOpen);
  EXPECT_TRUE(f.state.open_confirm_open);
  EXPECT_TRUE(f.state.open_dirty_confirm_open);
  EXPECT_FALSE(f.state.open_after_save);
  EXPECT_TRUE(f.shows(std::string(bank_editor_storage::kUserStorageUnavailable)));
  f.press(kKeepEditingBanks);
  EXPECT_FALSE(f.state.open_confirm_open);
  EXPECT_FALSE(f.state.open_dirty_confirm_open);
  // The page takes the request for "Open saved banks…" as the worker is idle.
  EXPECT_FALSE(f.state.focus_open_saved_banks);
}

// Leaving either confirmation by its cancel button gives the focus back to "Open saved banks…",
// at once with an idle worker and otherwise in the first frame after the worker's job ended.
TEST(BankFilesWindow, LeavingAConfirmationFocusesOpenSavedBanksOnceTheWorkerIsIdle) {
  struct Case {
    bool unsaved;
    std::string_view leave;
    bool busy;
  };
  for (const Case c : {Case{false, kCancelOpeningBanks, false}, Case{true, kKeepEditingBanks, false},
                       Case{false, kCancelOpeningBanks, true}, Case{true, kKeepEditingBanks, true}}) {
    SCOPED_TRACE(std::string(c.leave) + (c.busy ? " while busy" : ""));
    Files f;
    f.state.drafts_dirty = c.unsaved;
    f.harness.frames(2);
    f.press(kOpenSavedBanks);
    if (c.unsaved) f.press(kOpenUserBankLibrary);
    ASSERT_EQ(f.state.open_dirty_confirm_open, c.unsaved);
    ASSERT_TRUE(f.focused(Role::Button, c.leave)) << "the confirmation's first focus";
    HeldJob job;
    if (c.busy) ASSERT_TRUE(job.start(f.slot));
    f.press(c.leave);
    EXPECT_FALSE(f.state.open_confirm_open);
    EXPECT_FALSE(f.state.open_dirty_confirm_open);
    if (c.busy) {
      EXPECT_TRUE(f.state.focus_open_saved_banks) << "kept while the worker is busy";
      EXPECT_FALSE(f.focused(Role::Button, kOpenSavedBanks));
      ASSERT_TRUE(job.release(f.slot));
      f.harness.frames(2);
    }
    EXPECT_FALSE(f.state.focus_open_saved_banks);
    EXPECT_TRUE(f.focused(Role::Button, kOpenSavedBanks));
  }
}

// The catalogue file field holds at most 4,096 characters and the source bank folder 255; the
// load asks for the file the field names.
TEST(BankFilesPage, TheCatalogueFieldsKeepTheirLimitsAndTheLoadReadsTheTypedFile) {
  Files f;
  f.harness.frames(2);
  const ui::AccessNode* field = f.harness.find_node(Role::TextInput, "Catalogue filename");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, std::optional<std::string>("Data/Wav/names.wdb"));
  EXPECT_FALSE(f.enabled(kLoadSpeechCatalogue)) << "no game data is open";

  f.type_into("Catalogue filename", std::string(4'097, 'c'));
  EXPECT_EQ(f.catalogue_file, std::string(4'096, 'c'));
  f.type_into("Source bank folder", std::string(256, 's'));
  EXPECT_EQ(f.source_folder, std::string(255, 's'));

  testkit::GameFolder folder;
  folder.add_file("Data/Wav/Other.wdb", "x");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  f.game_data = std::make_shared<const assets::AssetStore>(std::move(*store));
  f.type_into("Catalogue filename", "Data/Wav/Other.wdb");
  f.press(kLoadSpeechCatalogue);
  EXPECT_EQ(f.loads, std::vector<std::string>{"Data/Wav/Other.wdb"});

  // While the worker is busy neither field takes typing.
  HeldJob job;
  ASSERT_TRUE(job.start(f.slot));
  f.type_into("Catalogue filename", "Data/Wav/names.wdb");
  EXPECT_EQ(f.catalogue_file, "Data/Wav/Other.wdb");
  EXPECT_FALSE(f.enabled(kLoadSpeechCatalogue));
  ASSERT_TRUE(job.release(f.slot));
}

TEST(BankFilesWindow, ReturnClosesTheWindowAndFocusesTheBankLibraryButton) {
  Files f;
  f.harness.frames(2);
  f.press(kReturnToSoundConfiguration);
  EXPECT_FALSE(f.state.bank_files_open);
  EXPECT_TRUE(f.state.focus_bank_files);
}

}  // namespace
}  // namespace zk::bank_frontend_files
