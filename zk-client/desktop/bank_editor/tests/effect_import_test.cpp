// The effect import: chosen in the drop-down, read from the game data by the bank sound data job on
// its worker, added to the bank and selected when the result is applied; and each way it can fail.
#include "zk/bank_editor/effect_import.h"
#include "data_source_test_support.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_editor/effect_choice.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_editor {
namespace {

using ui::Role;

// The bank library as far as the import uses it: user banks with their sounds, a refusal that a
// test can set, and the editor's selection.
class BankLibraryDouble final : public BankEffectTarget {
 public:
  // A sound has no identity of its own here; its position in the bank's vector is what
  // select_bank_sample takes.
  struct Sound {
    std::string file_name;
    std::string text;
    std::vector<std::uint8_t> bytes;
  };

  // The refusal is tested before the bank, so a test that sets it gets that text for every bank.
  // The views and the span are copied into owned storage, because the caller's data need not
  // outlive the call.
  std::expected<void, std::string> import_bank_sound_file(std::size_t bank, std::string_view file_name,
                                                          std::string_view text,
                                                          std::span<const std::uint8_t> bytes) override {
    if (refusal) return std::unexpected(*refusal);
    // Banks are addressed by index: with three banks, 2 is accepted and 3 is refused.
    if (bank >= banks.size()) return std::unexpected(std::string("Choose a bank first."));
    banks[bank].push_back({std::string(file_name), std::string(text), {bytes.begin(), bytes.end()}});
    return {};
  }
  // Without a valid bank the selection is cleared and the sound number is kept as given; otherwise
  // the number is limited to the bank's last sound.
  void select_bank_sample(bool has_bank, std::size_t bank, std::uint64_t sound) override {
    if (!has_bank || bank >= banks.size()) {
      selected_bank.reset();
      selected_sound = sound;
      return;
    }
    selected_bank = bank;
    // The empty case is handled apart because size() - 1 would wrap round to the largest value.
    // With two sounds last is 1, so a request for sound 9 selects 1.
    const std::uint64_t last = banks[bank].empty() ? 0 : banks[bank].size() - 1;
    selected_sound = std::min(sound, last);
  }

  std::vector<std::vector<Sound>> banks;
  std::optional<std::string> refusal;
  std::optional<std::size_t> selected_bank;
  std::uint64_t selected_sound = 0;
};

// The bank page's share of the result handlers.
class BankPageHandlers final : public data_source::ResultHandlers {
 public:
  // Both arguments are kept as references, so the state and the target have to outlive the
  // handlers.
  BankPageHandlers(BankEffectChoiceState& state, BankEffectTarget& target) : state_(state), target_(target) {}
  void bank_sample(data_source::DataSourceState&, data_source::BankSampleImported result) override {
    taken = apply_bank_effect_result(state_, target_, result);
  }
  // Holds the answer for the latest bank sample result; false can also mean that no such result
  // has arrived.
  bool taken = false;

 private:
  BankEffectChoiceState& state_;
  BankEffectTarget& target_;
};

// Indexes the folder as it stands at the call, so the tests add their files first. The check is an
// EXPECT because a fatal assertion cannot be used in a function that returns a value.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store) << store.error().message();
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

// Runs the whole import path against the library double. The handlers and the frame callback refer
// to the other members, which are therefore declared before them, and the page must not be moved.
struct EffectPage {
  EffectPage() {
    library.banks.resize(3);
    // Bank 2 starts with one sound, so an added sound lands at index 1 and cannot be confused with
    // the default selection of 0.
    library.banks[2].push_back({"Hello.wav", "Hello", {}});
    state.selected_bank = 2;
  }
  // Leaves the result unapplied: the clicks run frames that can start the job, while the library
  // changes only when the results are handed to the handlers.
  void choose(std::string_view effect) {
    (void)harness.frame();
    ASSERT_TRUE(harness.act_on_node(Role::ComboBox, "Add supported gameplay effect", ui::kActionClick));
    ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, effect, ui::kActionClick));
  }

  BankEffectChoiceState state;
  BankLibraryDouble library;
  data_source::DataSourceState data;
  BankPageHandlers handlers{state, library};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    (void)bank_effect_dropdown(ui, state);
    // Follows the drop-down so that a choice can be started in the frame that made it. The
    // settling step comes last and ends a running import whose job finished without delivering a
    // sound.
    start_bank_effect_import(state, data);
    settle_bank_effect_import(state, data);
  }};
};

TEST(BankEffectImport, AChosenEffectIsReadOnTheWorkerAddedAndSelected) {
  testkit::GameFolder folder;
  const std::vector<std::uint8_t> splash = testkit::write_tone_wav(1, 22050, 3000, 300.0, 0.5F);
  folder.add_file("Data/Wav/Effects/Splash.wav", splash);
  EffectPage page;
  // The start needs an asset store in the open folder's fields; without one it is refused.
  data_source::test_support::open_folder_fields(page.data).asset_store = store_of(folder);
  page.choose("Splash.wav");
  EXPECT_FALSE(page.state.pending_import.has_value());
  // Starting moves the request from pending to running, so a later frame cannot start it a second
  // time.
  EXPECT_EQ(page.state.running_import, (BankEffectImport{2, "Splash.wav"}));
  EXPECT_FALSE(page.data.slot.empty()) << "the read runs as the data job";
  EXPECT_EQ(page.library.banks[2].size(), 1u) << "nothing is added inside the frame";

  // Results are applied here through the handlers, outside the page's own drawing callback.
  data_source::test_support::run_frames_until_settled(page.data, {}, page.handlers);
  EXPECT_TRUE(page.handlers.taken);
  ASSERT_EQ(page.library.banks[2].size(), 2u);
  EXPECT_EQ(page.library.banks[2][1].file_name, "Splash.wav");
  EXPECT_EQ(page.library.banks[2][1].text, "Splash.wav");
  // The file's bytes must arrive unchanged, with no decoding or conversion on the way.
  EXPECT_EQ(page.library.banks[2][1].bytes, splash);
  EXPECT_EQ(page.library.selected_bank, std::optional<std::size_t>(2));
  EXPECT_EQ(page.library.selected_sound, 1u) << "the added sound, the bank's last";
  EXPECT_FALSE(page.state.running_import.has_value());
  EXPECT_TRUE(page.state.message.empty());
  (void)page.harness.frame();
  // Another frame runs the settling step with an idle slot; the finished import must not be
  // mistaken for one that ended without a result.
  EXPECT_TRUE(page.state.message.empty()) << "a settled import says nothing more";
}

TEST(BankEffectImport, WithoutGameDataTheImportIsNotStarted) {
  EffectPage page;
  page.choose("Twang1.wav");
  EXPECT_EQ(page.state.message, data_source::kChooseFolderFirst);
  EXPECT_FALSE(page.state.running_import.has_value());
  // The refused request is dropped, not kept, so it is not retried on each following frame.
  EXPECT_FALSE(page.state.pending_import.has_value());
  EXPECT_TRUE(page.data.slot.empty());
}

TEST(BankEffectImport, ABusySlotRefusesTheStartAndKeepsTheRunningImport) {
  testkit::GameFolder folder;
  folder.add_file("Data/Wav/Effects/Twang1.wav", testkit::write_tone_wav(1, 8000, 100, 440.0, 0.5F));
  EffectPage page;
  data_source::test_support::open_folder_fields(page.data).asset_store = store_of(folder);
  // A worker that never gets to run keeps the slot busy.
  std::vector<std::function<void()>> held;
  // Reports a successful start but only stores the body, so the slot stays occupied until the test
  // runs the body itself.
  page.data.slot.start_thread = [&](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
    held.push_back(std::move(body));
    return {};
  };
  page.choose("Twang1.wav");
  ASSERT_EQ(page.state.running_import, (BankEffectImport{2, "Twang1.wav"}));
  page.choose("Twang2.wav");
  EXPECT_EQ(page.state.message, data_source::kDataJobBusy);
  // The refusal concerns the second choice only. Losing the first import here would leave its
  // result without an owner when the held body finishes.
  EXPECT_EQ(page.state.running_import, (BankEffectImport{2, "Twang1.wav"}));
  EXPECT_FALSE(page.state.pending_import.has_value());
  // The held worker ends normally, so that nothing outlives the test.
  for (auto& body : held) body();
  data_source::test_support::run_frames_until_settled(page.data, {}, page.handlers);
  // Hello.wav and Twang1.wav make two; the refused Twang2.wav is not queued for later.
  EXPECT_EQ(page.library.banks[2].size(), 2u);
}

TEST(BankEffectImport, AMissingEffectFileEndsTheImportWithTheWorkersMessage) {
  testkit::GameFolder folder;
  // An unrelated effect gives the folder a usable index, so the import starts and fails only when
  // the chosen file is looked up.
  folder.add_file("Data/Wav/Effects/Other.wav", testkit::write_tone_wav(1, 8000, 100, 440.0, 0.5F));
  EffectPage page;
  data_source::test_support::open_folder_fields(page.data).asset_store = store_of(folder);
  page.choose("TumbetPop.wav");
  data_source::test_support::run_frames_until_settled(page.data, {}, page.handlers);
  EXPECT_FALSE(page.handlers.taken);
  // Copied before the next frame and used to build the expected message, so the test does not
  // depend on the worker's wording.
  const std::string failure = page.data.status_line();
  EXPECT_FALSE(failure.empty());
  (void)page.harness.frame();
  // The import is still marked as running after the failed job; it takes a frame, through the
  // settling step, to clear it and set the message.
  EXPECT_FALSE(page.state.running_import.has_value());
  EXPECT_EQ(page.state.message, base::end_sentence(failure) +
                                    " Previous banks, assignments, user data and valid playback retained.");
  EXPECT_EQ(page.library.banks[2].size(), 1u);
  // This is the library's selection, which only a successful import sets; the bank chosen on the
  // page is state.selected_bank.
  EXPECT_FALSE(page.library.selected_bank.has_value());
}

TEST(BankEffectImport, ALibraryRefusalBecomesTheMessageAndSelectsNothing) {
  testkit::GameFolder folder;
  folder.add_file("Data/Wav/Effects/Splish.wav", testkit::write_tone_wav(1, 8000, 100, 440.0, 0.5F));
  EffectPage page;
  data_source::test_support::open_folder_fields(page.data).asset_store = store_of(folder);
  page.library.refusal = "The bank has too many phrases.";
  page.choose("Splish.wav");
  data_source::test_support::run_frames_until_settled(page.data, {}, page.handlers);
  // The result counts as taken even though the library refused it: it belonged to this import, and
  // the refusal ends the import with the library's own text.
  EXPECT_TRUE(page.handlers.taken);
  EXPECT_EQ(page.state.message, "The bank has too many phrases.");
  EXPECT_FALSE(page.library.selected_bank.has_value());
  EXPECT_FALSE(page.state.running_import.has_value());
}

TEST(BankEffectImport, AResultOfAnotherImportIsLeftToItsOwner) {
  BankEffectChoiceState state;
  BankLibraryDouble library;
  library.banks.resize(1);
  // Its path differs from the one bank_effect_path gives for Splash.wav, and that is how a result
  // is told apart from the running import's.
  const data_source::BankSampleImported other{"Voices/HELLO.WAV", {1, 2, 3}};
  EXPECT_FALSE(apply_bank_effect_result(state, library, other)) << "no import is running";
  state.running_import = BankEffectImport{0, "Splash.wav"};
  EXPECT_FALSE(apply_bank_effect_result(state, library, other));
  EXPECT_TRUE(library.banks[0].empty());
  // Declining a foreign result must leave the running import in place, so that its own result can
  // still be applied.
  EXPECT_EQ(state.running_import, (BankEffectImport{0, "Splash.wav"}));
  EXPECT_EQ(bank_effect_path("Splash.wav"), "Data/Wav/Effects/Splash.wav");
}

// The bank library's own target: the effect becomes an undoable Effects phrase of the bank.
TEST(LibraryEffectTarget, AddsTheEffectAsAPhraseAndSelectsIt) {
  bank_library::BankEditHistory history;
  bank_library::SoundBank bank;
  // This target addresses a bank by identity, not by index as the double does: the bank sits at
  // index 0 and is reached as 1.
  bank.identity = 1;
  bank.name = "Mine";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  history.working_library.banks.push_back(bank);
  history.working_library.next_bank_identity = 2;
  std::optional<std::uint64_t> selected_bank;
  std::uint64_t selected_phrase = 0;
  // The target writes the selection through to these two variables, which the test reads directly.
  LibraryEffectTarget target(history, selected_bank, selected_phrase);
  const std::vector<std::uint8_t> bytes = testkit::write_tone_wav(1, 11'025, 100, 440.0, 0.5F);
  ASSERT_TRUE(target.import_bank_sound_file(1, "Boom.wav", "Boom.wav", bytes).has_value());
  ASSERT_EQ(history.working_library.banks[0].phrases.size(), 1u);
  EXPECT_EQ(history.working_library.banks[0].phrases[0].kind, bank_library::SoundKind::Effects);
  EXPECT_EQ(history.undo_history.size(), 1u);
  // Boom.wav and BOOM.WAV count as the same effect, so the duplicate check ignores letter case.
  EXPECT_EQ(target.import_bank_sound_file(1, "BOOM.WAV", "x", bytes).error(), bank_library::kEffectExists);
  EXPECT_EQ(target.import_bank_sound_file(2, "Bang.wav", "x", bytes).error(), bank_library::kChooseBank);
  // The largest value stands for the last phrase without knowing its index; with one phrase it is
  // limited to 0.
  target.select_bank_sample(true, 1, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(selected_bank, 1u);
  EXPECT_EQ(selected_phrase, 0u);
  // No bank has identity 2, so the earlier selection is cleared and not left pointing at bank 1.
  target.select_bank_sample(true, 2, 0);
  EXPECT_FALSE(selected_bank);
}

}  // namespace
}  // namespace zk::bank_editor
