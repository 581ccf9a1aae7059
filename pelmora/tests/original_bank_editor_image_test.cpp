// The original-style bank editor window as a player sees it, at 640 x 480 over a stand-in for the
// menu backdrop: a user bank with its first sample selected in the built-in layout and in the layout
// of a sound-bank tool of our own writer, the tool's hint box over "Play", the user WAV files page
// over an inspected folder, the new scheme, remove bank and metadata dialogs, the bank files window
// and its open and unsaved-changes confirmations. The pictures are compared with their committed
// references in pelmora/tests/data; after a change of the window's painting, look at the new
// pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture_check.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_frontend/bank_editor_window.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/platform/audio.h"
#include "zk/testkit/bank_tool_writer.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_original_bank_editor_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::string_view kPlayHint = "Plays the selected sample";

// A user bank of three speech phrases, each at its default sound in the default speech bank.
bank_library::SoundBank voices_bank() {
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  const std::vector<testkit::CueContent> cues{{"Hello", "Hello.wav", "Said at the start of a turn."},
                                              {"Oops", "Oops.wav", "Said after a miss."},
                                              {"Victory", "Victory.wav", "Said by the last team standing."}};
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

std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return store ? std::make_shared<const assets::AssetStore>(std::move(*store)) : nullptr;
}

// The window's state and what it borrows of the desktop; jobs are kept, not run.
struct BankWindow {
  bank_editor_storage::BankEditingState state;
  data_source::DataJobSlot slot;
  std::vector<std::function<void()>> held;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  audio::AudioHost host{std::make_shared<platform::NullAudioOutput>()};
  bank_frontend::BankWindowRecord record;
  std::shared_ptr<const assets::AssetStore> game_data;
  data_detection::BankToolBytes tool;
  dialog_geometry::FrontendBitmaps bitmaps;
  std::string catalogue_file = "Data/Wav/names.wdb";
  std::string source_folder;
  std::string data_status;
  std::string audio_status = "Audio output ready.";

  BankWindow() {
    bank_library::BankLibrary saved;
    saved.banks = {voices_bank()};
    saved.next_bank_identity = 2;
    state.library = bank_library::new_bank_edit_history(saved);
    state.library_load_requested = true;
    state.library_settled = true;
    bank_editor_storage::select_bank_sample(state, 1, 0);
    state.status = "Saved sound banks restored. Edits and assignments remain in this application.";
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  ~BankWindow() {
    for (std::function<void()>& body : held) body();
  }
  void draw(ui::Ui& ui) {
    bank_frontend::BankEditorWindowDesk desk{
        .window = {.state = state,
                   .shell_page = bank_frontend::kLibraryEditorPage,
                   .sub_page = bank_frontend::kBankSubPage,
                   .slot = slot,
                   .audio = host},
        .record = record,
        .store = *store,
        .sources = {.game_data = game_data},
        .data_status = data_status,
        .bank_tool = tool,
        .language = {},
        .bitmaps = &bitmaps,
        .catalogue_file_name = &catalogue_file,
        .source_bank_folder_field = &source_folder,
        .audio_status = audio_status,
    };
    (void)bank_frontend::draw_bank_editor_window(desk, ui);
  }
};

class OriginalBankEditorImageTest : public pelmora_pictures::PictureTest {
 protected:
  OriginalBankEditorImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { window_.draw(ui); });
    // The menu backdrop's stand-in covers the page area as the imported bitmap does.
    std::vector<ui::Color32> pixels(std::size_t{kWidth} * kHeight, ui::Color32::rgba(150, 170, 190, 255));
    window_.bitmaps.emplace(
        dialog_geometry::kBackdropBitmapId,
        ui::load_ui_texture(harness_->context(), "bitmap-227",
                            ui::color_image_new({kWidth, kHeight}, std::move(pixels)), ui::TextureOptions{}));
  }
  // The game data holds the tool of our own writer, read as the data worker reads it.
  void use_tool() {
    const std::vector<std::uint8_t> bytes =
        testkit::write_bank_tool(testkit::sample_bank_tool_spec()).file.bytes;
    tool_folder_.add_file(std::string(bank_frontend::kBankToolPath), bytes);
    window_.game_data = store_of(tool_folder_);
    window_.tool = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  }
  // Frames whose new textures reach the renderer, as the program's own loop hands on each frame's.
  void run_frames(int count) {
    for (int i = 0; i < count; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  }
  void check(const std::string& name) {
    run_frames(3);
    pelmora_pictures::check_picture(name, kWidth, kHeight, draw_output(harness_->frame()));
  }

  BankWindow window_;
  testkit::GameFolder tool_folder_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(OriginalBankEditorImageTest, TheBuiltInLayout) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check("original_bank_editor.png");
  EXPECT_NE(harness_->find_node(ui::Role::Label, "Sound Configuration"), nullptr);
}

TEST_F(OriginalBankEditorImageTest, TheToolsLayout) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  use_tool();
  check("original_bank_editor_tool.png");
  EXPECT_TRUE(window_.record.tool.resources.has_value());
}

TEST_F(OriginalBankEditorImageTest, TheToolsHintOverPlay) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  use_tool();
  run_frames(3);
  // The writer's tool has string block 1 only: Play's hint (string 1007) is added to the resources
  // read for this game data, which the window then keeps.
  ASSERT_TRUE(window_.record.tool.resources.has_value());
  window_.record.tool.resources->hint_texts =
      frontend_menu::OriginalStringTable{{1007, std::string(kPlayHint)}};
  run_frames(1);
  const ui::AccessNode* play = harness_->find_node(ui::Role::Button, "Play");
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->bounds.has_value());
  const auto& b = *play->bounds;
  harness_->move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  run_frames(2);
  harness_->advance_time(0.6);
  check("original_bank_editor_hint.png");
  EXPECT_EQ(harness_->find_node(ui::Role::Button, "Play")->description,
            std::optional<std::string>(kPlayHint));
}

TEST_F(OriginalBankEditorImageTest, TheUserWavFilesPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  testkit::GameFolder sounds;
  sounds.add_file("Cheer.wav", testkit::write_pcm_wav(1, 22'050, 16, 64));
  sounds.add_file("voices/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 64));
  sounds.add_file("notes.txt", "not a sound");
  window_.state.wav_folder = "/home/player/Sounds";
  window_.state.wav_inspection = bank_editor_storage::WavFolderInspection{sounds.root(), store_of(sounds)};
  window_.state.wav_candidate = "voices/Hello.wav";
  window_.state.sound_selection_open = true;
  check("original_bank_wav_files.png");
}

TEST_F(OriginalBankEditorImageTest, TheNewSchemeDialog) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.new_scheme_name = "Voices 2";
  window_.state.new_scheme_open = true;
  check("original_bank_new_scheme.png");
}

TEST_F(OriginalBankEditorImageTest, TheRemoveBankDialog) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.remove_bank_open = true;
  check("original_bank_remove.png");
}

TEST_F(OriginalBankEditorImageTest, TheMetadataDialog) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.metadata_dialog = bank_frontend_files::new_metadata_draft(window_.state, {});
  check("original_bank_metadata.png");
}

TEST_F(OriginalBankEditorImageTest, TheBankFilesWindow) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.bank_files_open = true;
  check("original_bank_files.png");
}

TEST_F(OriginalBankEditorImageTest, TheOpenConfirmation) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.bank_files_open = true;
  window_.state.open_confirm_open = true;
  check("original_bank_open.png");
}

TEST_F(OriginalBankEditorImageTest, TheUnsavedChangesConfirmation) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  window_.state.drafts_dirty = true;
  window_.state.bank_files_open = true;
  window_.state.open_confirm_open = true;
  window_.state.open_dirty_confirm_open = true;
  check("original_bank_open_dirty.png");
}

}  // namespace
}  // namespace zk::pelmora_original_bank_editor_image_test
