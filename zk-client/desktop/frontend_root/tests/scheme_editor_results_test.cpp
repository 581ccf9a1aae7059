// The desktop's scheme editor through the result pump and the desktop's handlers: supplied scheme
// files shown on the scheme editor's pages go into its documents (and keep unapplied edits), a
// library save on the real worker that is answered on another page still becomes the library in
// memory, the page leave waits for a requested save and goes on when it is answered, and a new
// game-data folder resets the editor's state but keeps the saved library. Every wait is for the
// worker's own end: its body releases a semaphore when it has sent its answer.
#include "result_handlers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <semaphore>
#include <vector>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/result_pump.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

namespace fs = std::filesystem;
namespace storage = scheme_editor_storage;
using data_source::DataJobMessage;
using data_source::DataJobPoll;
using scheme_library::SchemeKind;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SchemeEditorResults : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    handlers_ = desktop_result_handlers(desktop(), flow_);
    user_ = fs::temp_directory_path() /
            ("zk-scheme-results-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(user_);
    const data_source::ThreadStarter threads = data_source::detached_worker_starter();
    desktop().edit_data_source().slot.start_thread = [threads, done = finished_](std::string_view name,
                                                                                 std::function<void()> body) {
      return threads(name, [body = std::move(body), done] {
        body();
        done->release();
      });
    };
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(user_, ignored);
  }

  [[nodiscard]] shell::DesktopState& desktop() { return *d_.desktop; }
  [[nodiscard]] const storage::SchemeEditorState& editor() { return desktop().scheme_editor(); }
  [[nodiscard]] storage::SchemeEditorState& arranged_editor() {
    return shell::testing::arrange_scheme_editor(desktop());
  }
  [[nodiscard]] const std::string& status() { return desktop().data().status_line(); }
  void pump(DataJobMessage message) {
    const data_source::PageRef page{static_cast<std::uint8_t>(desktop().page()), desktop().shell().sub_page};
    data_source::pump_data_operation_results(desktop().edit_data_source(), {.page = page},
                                             DataJobPoll{std::move(message)}, *handlers_);
  }
  // Whether the running job's worker has ended within the bound.
  [[nodiscard]] bool worker_finished() {
    const bool finished = finished_->try_acquire_for(std::chrono::seconds(30));
    EXPECT_TRUE(finished) << "the data job's worker has not ended after 30 s";
    return finished;
  }
  // The running job's answer, once its worker has sent it.
  DataJobMessage answer() {
    if (!worker_finished()) return DataJobMessage{data_source::Failed{"<none>"}};
    DataJobPoll poll = data_source::poll_data_job(desktop().edit_data_source().slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr);
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
  // Saves the option working copy under `name` into the library in the temporary user folder, as
  // the editor pages' save does.
  void save_options_as(std::string name) {
    arranged_editor().user_copy_name = std::move(name);
    storage::SchemeStorageDesk desk = desktop().scheme_storage_desk();
    desk.user_folder = user_.string();
    storage::save_current_scheme(desk, SchemeKind::Options, false);
    desktop().sync_scheme_request();
  }
  // The supplied weapon file "Weapons/Cup.wep" read by the data worker, as the pump receives it.
  void pump_weapons_file(const std::vector<std::uint8_t>& weapons) {
    auto scheme = formats::copy_weapon_scheme(base::Bytes(weapons));
    ASSERT_TRUE(scheme.has_value());
    pump(data_source::WeaponsFileRead{
        .name = "Weapons/Cup.wep",
        .byte_count = weapons.size(),
        .scheme = std::make_shared<const formats::WeaponScheme>(std::move(*scheme))});
  }
  void open_setup_option_editor() {
    ASSERT_TRUE(desktop().open_editor_page(app::EditorKind::Options));
    ASSERT_EQ(desktop().page(), shell::ShellPage::SetupEditor);
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<data_source::ResultHandlers> handlers_;
  fs::path user_;
  std::shared_ptr<std::counting_semaphore<8>> finished_ = std::make_shared<std::counting_semaphore<8>>(0);
};

TEST_F(SchemeEditorResults, SuppliedFilesOnTheEditorPagesGoIntoItsDocuments) {
  open_setup_option_editor();
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  pump(data_source::OptionsFileRead{
      .bytes = options, .name = "Options/Cup.opt", .byte_count = options.size()});
  ASSERT_TRUE(desktop().scheme_documents().options.has_value()) << status();
  EXPECT_EQ(desktop().scheme_documents().options->working, options);
  EXPECT_EQ(status(), storage::kOptionSchemeLoaded);

  // Unapplied edits stay: the next file is refused with its sentence and the draft is kept.
  const std::vector<scheme_editor::OptionWordEdit> edit{{1, 89}};
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(
      *shell::testing::arrange_scheme_documents(desktop()).options, edit));
  ASSERT_NE(desktop().scheme_documents().options->working, options);
  const std::vector<std::uint8_t> edited = desktop().scheme_documents().options->working;
  pump(data_source::OptionsFileRead{
      .bytes = options, .name = "Options/Cup.opt", .byte_count = options.size()});
  EXPECT_EQ(status(), storage::kUnappliedOptionsRetained);
  EXPECT_EQ(desktop().scheme_documents().options->working, edited);

  // The weapon sub-page takes a weapon file as a new weapon document.
  shell::testing::arrange_shell(desktop()).sub_page = 2;
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  pump_weapons_file(weapons);
  ASSERT_NE(desktop().scheme_documents().weapons, nullptr) << status();
  EXPECT_TRUE(
      std::equal(weapons.begin(), weapons.end(), desktop().scheme_documents().weapons->working.begin()));
  EXPECT_EQ(status(), storage::kWeaponSchemeLoaded);
}

// Finishing an edit on the setup's editor pages makes the edited schemes the setup's: the option
// working copy and then the weapon working copy go into the setup draft, each closing its editor.
TEST_F(SchemeEditorResults, FinishingFromTheSetupEditorAppliesTheEditedSchemesToTheSetup) {
  open_setup_option_editor();
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  pump(data_source::OptionsFileRead{
      .bytes = options, .name = "Options/Cup.opt", .byte_count = options.size()});
  ASSERT_TRUE(desktop().scheme_documents().options.has_value()) << status();
  const std::vector<scheme_editor::OptionWordEdit> edit{{1, 89}};
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(
      *shell::testing::arrange_scheme_documents(desktop()).options, edit));
  const std::vector<std::uint8_t> edited = desktop().scheme_documents().options->working;
  {
    storage::SchemeStorageDesk desk = desktop().scheme_storage_desk();
    storage::finish_option_editing(desk);
  }
  EXPECT_EQ(status(), storage::kOptionEditsRetained);
  EXPECT_EQ(desktop().page(), shell::ShellPage::Setup) << "the editor closes back to the setup";
  ASSERT_TRUE(desktop().shell().options_file.has_value());
  EXPECT_EQ(*desktop().shell().options_file, edited);

  ASSERT_TRUE(desktop().open_editor_page(app::EditorKind::Weapons));
  ASSERT_EQ(desktop().page(), shell::ShellPage::SetupEditor);
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  pump_weapons_file(weapons);
  ASSERT_NE(desktop().scheme_documents().weapons, nullptr) << status();
  {
    storage::SchemeStorageDesk desk = desktop().scheme_storage_desk();
    storage::finish_weapon_editing(desk);
  }
  EXPECT_EQ(status(), storage::kWeaponChangesApplied);
  EXPECT_EQ(desktop().page(), shell::ShellPage::Setup);
  EXPECT_EQ(desktop().shell().weapons_file, weapons);
}

TEST_F(SchemeEditorResults, ALeaveWaitsForTheRequestedSaveAndGoesOnWhenItIsAnswered) {
  open_setup_option_editor();
  shell::testing::arrange_scheme_documents(desktop()).options =
      scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme()).value();
  arranged_editor().scheme_library_loaded = true;
  save_options_as("Fast");
  ASSERT_EQ(status(), storage::kSavingUserCopy);
  EXPECT_EQ(desktop().leave_fields().scheme.pending_request, std::optional<std::uint8_t>(1));

  desktop().request_leave_page();
  EXPECT_EQ(desktop().page(), shell::ShellPage::SetupEditor) << "the leave waits for the save";
  EXPECT_TRUE(desktop().leave_fields().scheme.leave_after_save);

  pump(answer());
  EXPECT_EQ(desktop().page(), shell::ShellPage::Setup) << "the answered save lets the leave go on";
  EXPECT_FALSE(desktop().leave_fields().scheme.pending_request.has_value());
  EXPECT_TRUE(std::holds_alternative<storage::NoSchemeStorage>(editor().pending_storage));
  ASSERT_EQ(editor().user_scheme_entries.size(), 1U);
  EXPECT_EQ(editor().user_scheme_entries[0].name, "Fast");
  const auto on_disk = scheme_library::decode_scheme_library(
      read_file(user_ / std::string(scheme_library::kSchemeLibraryFileName)));
  ASSERT_TRUE(on_disk.has_value()) << on_disk.error();
  EXPECT_EQ(*on_disk, editor().user_scheme_entries);
}

// A save answered after the user went back to Setup is still the library in memory, so that the
// next save, which starts from memory, keeps both records.
TEST_F(SchemeEditorResults, ASaveAnsweredOnTheSetupPageKeepsMemoryAndFileEqual) {
  open_setup_option_editor();
  shell::testing::arrange_scheme_documents(desktop()).options =
      scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme()).value();
  arranged_editor().scheme_library_loaded = true;
  save_options_as("Fast");
  // The editor is closed by the shell's own step back, as a page other than the editor's would.
  ASSERT_TRUE(desktop().back_one_page().has_value());
  ASSERT_EQ(desktop().page(), shell::ShellPage::Setup);
  pump(answer());
  EXPECT_EQ(status(), storage::kSchemesSaved);
  ASSERT_EQ(editor().user_scheme_entries.size(), 1U);

  open_setup_option_editor();
  save_options_as("Slow");
  pump(answer());
  const auto on_disk = scheme_library::decode_scheme_library(
      read_file(user_ / std::string(scheme_library::kSchemeLibraryFileName)));
  ASSERT_TRUE(on_disk.has_value()) << on_disk.error();
  ASSERT_EQ(on_disk->size(), 2U);
  EXPECT_EQ(*on_disk, editor().user_scheme_entries);
}

// The drafts and the save flow of one game-data folder do not outlive it; the saved library and the
// typed name do.
TEST_F(SchemeEditorResults, ANewGameDataFolderResetsTheEditorButKeepsTheLibrary) {
  testkit::GameFolder game;
  game.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
  shell::testing::arrange_scheme_documents(desktop()).options =
      scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme()).value();
  shell::testing::arrange_scheme_documents(desktop()).weapons =
      formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme()).value();
  arranged_editor().user_scheme_entries.push_back(
      scheme_library::validate_scheme_record("Kept", SchemeKind::Options,
                                             testkit::write_default_option_scheme())
          .value());
  arranged_editor().scheme_library_loaded = true;
  arranged_editor().user_copy_name = "Typed";
  arranged_editor().save_as_open = true;
  arranged_editor().delete_choice = "Kept";
  arranged_editor().reserved_name_notice = 0;
  arranged_editor().pending_storage = storage::LibraryLoadPending{};

  desktop().set_typed_data_folder(game.root());
  desktop().inspect_typed_data_folder();
  ASSERT_TRUE(worker_finished());
  const ui_testkit::UiHarness window([](ui::Ui&) {});
  desktop().pump_data_job(window.context());
  ASSERT_NE(desktop().asset_store(), nullptr) << status();
  EXPECT_FALSE(desktop().scheme_documents().options.has_value());
  EXPECT_EQ(desktop().scheme_documents().weapons, nullptr);
  EXPECT_TRUE(std::holds_alternative<storage::NoSchemeStorage>(editor().pending_storage));
  EXPECT_FALSE(editor().save_as_open);
  EXPECT_FALSE(editor().delete_choice.has_value());
  EXPECT_EQ(editor().reserved_name_notice, storage::kReservedNoticeHidden);
  ASSERT_EQ(editor().user_scheme_entries.size(), 1U);
  EXPECT_TRUE(editor().scheme_library_loaded);
  EXPECT_EQ(editor().user_copy_name, "Typed");
}

}  // namespace
}  // namespace zk::frontend_root
