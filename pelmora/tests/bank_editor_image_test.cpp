// The modern bank editor as a player sees it, at 1000 x 1500: a library of two user banks with the
// first selected and its second phrase chosen; the busy panel while the saved library loads; and
// each of the two confirmations over the screen. Rendered under Xvfb and read back, written to the
// build's test-picture folder for a person to look at and compared with its committed picture in
// pelmora/tests/data. After a change of the page's painting, look at the new picture and write it as
// the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor/bank_confirmations.h"
#include "zk/banks_page/bank_editor_screen.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/platform/audio.h"
#include "zk/testkit/cue_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_bank_editor_image_test {
namespace {

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 1500;

bank_library::SoundBank bank_of(std::uint64_t identity, std::string name) {
  bank_library::SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", "Said at the start of a turn."},
                                              {"Oops", "Oops.wav", "Said after a miss."}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  for (const testkit::CueContent& cue : cues) {
    const bank_library::BankPhrase phrase{cue.name, cue.wav_filename, cue.description,
                                          bank_library::SoundKind::Speech};
    const assets::AssetPath path =
        assets::normalize_asset_path("Data/Wav/Speech/" + cue.wav_filename).value();
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

struct EditorPage {
  bank_editor_storage::BankEditingState state;
  data_source::DataJobSlot slot;
  std::vector<std::function<void()>> held;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  audio::AudioHost host{std::make_shared<platform::NullAudioOutput>()};

  EditorPage() {
    bank_library::BankLibrary saved;
    saved.banks = {bank_of(1, "My voices"), bank_of(2, "Pirates")};
    saved.next_bank_identity = 3;
    state.library = bank_library::new_bank_edit_history(saved);
    state.library_load_requested = true;
    bank_editor_storage::select_bank_sample(state, 1, 1);
    state.status = "Saved sound banks restored. Edits and assignments remain in this application.";
    // Jobs are kept, not run, so that a started load keeps the slot busy.
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  ~EditorPage() {
    for (std::function<void()>& body : held) body();
  }
  void draw(ui::Ui& ui) {
    banks_page::BankEditorScreenDesk desk{.state = state, .store = *store, .slot = slot, .audio = host};
    desk.sources.user_folder = "/home/player/.local/share/pelmora";
    desk.audio_status = "Audio output ready.";
    modern_bank_editor_screen(desk, ui);
  }
};

class BankEditorImageTest : public pelmora_pictures::PictureTest {
 protected:
  BankEditorImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { page_.draw(ui); });
  }
  std::vector<std::uint8_t> settled_frame() {
    (void)draw_output(harness_->frame());
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }
  EditorPage page_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(BankEditorImageTest, ABankAndAPhraseSelected) {
  const std::vector<std::uint8_t> pixels = settled_frame();
  pelmora_pictures::check_picture("bank_editor_modern_selected.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Preview edited sound"), nullptr);
}

TEST_F(BankEditorImageTest, TheBusyPanelWhileTheSavedLibraryLoads) {
  page_.state.library_load_requested = false;
  const std::vector<std::uint8_t> pixels = settled_frame();
  ASSERT_EQ(page_.state.job, bank_editor_storage::BankJob::LibraryLoad);
  pelmora_pictures::check_picture("bank_editor_modern_busy.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, banks_page::kCancelBankOperation), nullptr);
}

TEST_F(BankEditorImageTest, TheUnsavedChangesConfirmation) {
  page_.state.library.working_library.banks[0].name = "My new voices";
  page_.state.unsaved_return_open = true;
  page_.state.prompt_focus_pending = true;
  const std::vector<std::uint8_t> pixels = settled_frame();
  pelmora_pictures::check_picture("bank_editor_modern_unsaved.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, bank_editor::kContinueEditing), nullptr);
}

TEST_F(BankEditorImageTest, TheReplaceConfirmation) {
  page_.state.overwrite = bank_editor_storage::BankOverwrite{1, 2, "Pirates"};
  page_.state.prompt_focus_pending = true;
  const std::vector<std::uint8_t> pixels = settled_frame();
  pelmora_pictures::check_picture("bank_editor_modern_replace.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, bank_editor::kReplaceNamedBank), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_bank_editor_image_test
