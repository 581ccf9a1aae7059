// The window's frame through the UI test kit: it draws only on the bank sub-page with the front end's
// bitmap 227, asks for the saved library once, reads the tool's resources from the inspected bytes
// once per game data and language (the built-in layout until they arrive), registers the background
// with repeating wrap, drops a Save as snapshot without its confirmation, remembers the focus while
// no dialog is open, places the page area centred or at the corner, and refuses a typed WAV name that
// climbs out of the inspected folder for the preview and the import alike.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_audio_output.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_frontend/bank_editor_window.h"
#include "zk/bank_frontend/user_wav_files_page.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/testkit/bank_tool_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

std::shared_ptr<const assets::AssetStore> window_store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::make_shared<const assets::AssetStore>(std::move(*store));
}

// Bank 3 "Voices" with one phrase at its default sound.
bank_library::BankLibrary one_bank_library() {
  bank_library::SoundBank bank;
  bank.identity = 3;
  bank.name = "Voices";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  const bank_library::BankPhrase phrase{"Bye", "Bye.wav", "", bank_library::SoundKind::Speech};
  bank.sources[bank_library::phrase_sound_key(phrase)] =
      bank_library::GameFile{assets::normalize_asset_path("Data/Wav/Speech/Bye.wav").value()};
  bank.phrases.push_back(phrase);
  bank_library::BankLibrary library;
  library.banks.push_back(std::move(bank));
  library.next_bank_identity = 4;
  return library;
}

struct FramedWindow {
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
  data_source::DataJobSlot slot;
  bank_editor_storage::BankEditingState state;
  BankWindowRecord record;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store = bank_editor_storage::file_bank_library_store({});
  std::shared_ptr<const assets::AssetStore> game_data;
  data_detection::BankToolBytes tool;
  BankToolLanguage language;
  std::uint8_t page = kLibraryEditorPage;
  std::uint8_t sub_page = kBankSubPage;
  dialog_geometry::FrontendBitmaps bitmaps;
  std::string data_status;
  std::string audio_status;
  bool drew = false;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) {
        BankEditorWindowDesk desk{
            .window = {.state = state, .shell_page = page, .sub_page = sub_page, .slot = slot, .audio = host},
            .record = record,
            .store = *store,
            .sources = {.game_data = game_data},
            .data_status = data_status,
            .bank_tool = tool,
            .language = language,
            .bitmaps = &bitmaps,
            .audio_status = audio_status,
        };
        drew = draw_bank_editor_window(desk, ui);
      },
      ui::Vec2{800.0F, 600.0F}};

  FramedWindow() {
    bitmaps.emplace(dialog_geometry::kBackdropBitmapId,
                    ui::load_ui_texture(harness.context(), "bitmap-227",
                                        ui::color_image_from_rgba({1, 1}, std::vector<std::uint8_t>{9, 9, 9, 255}),
                                        {}));
  }
};

TEST(BankEditorWindow, DrawsOnlyOnTheBankSubPageWithTheMenuArt) {
  FramedWindow w;
  w.sub_page = 1;
  (void)w.harness.frame();
  EXPECT_FALSE(w.drew);
  EXPECT_FALSE(w.state.library_load_requested) << "nothing else happens";
  EXPECT_FALSE(w.record.tool_loaded);
  w.sub_page = kBankSubPage;
  w.bitmaps.clear();
  (void)w.harness.frame();
  EXPECT_FALSE(w.drew);
  EXPECT_FALSE(w.record.tool_loaded);
}

TEST(BankEditorWindow, AsksForTheSavedLibraryOnceWithAnIdleWorker) {
  FramedWindow w;
  (void)w.harness.frame();
  EXPECT_TRUE(w.drew);
  // Without a user folder the store refuses at once; the request still counts for the run.
  EXPECT_TRUE(w.state.library_load_requested);
  EXPECT_TRUE(w.state.library_settled);
  const std::string status = w.state.status;
  EXPECT_FALSE(status.empty());
  w.state.status = "kept";
  (void)w.harness.frame();
  EXPECT_EQ(w.state.status, "kept") << "the load is not asked for again";
}

TEST(BankEditorWindow, TheToolsLayoutAppearsTheFrameAfterItsGameDataAndFollowsTheLanguage) {
  FramedWindow w;
  (void)w.harness.frame();
  ASSERT_TRUE(w.record.tool_loaded);
  EXPECT_FALSE(w.record.tool.resources.has_value()) << "no game data: the built-in layout";

  testkit::GameFolder folder;
  const std::vector<std::uint8_t> bytes = testkit::write_bank_tool(testkit::sample_bank_tool_spec()).file.bytes;
  folder.add_file(kBankToolPath, bytes);
  w.game_data = window_store_of(folder);
  w.tool = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  (void)w.harness.frame();
  ASSERT_TRUE(w.record.tool.resources.has_value());
  EXPECT_FALSE(w.record.tool.resources->captions.has_value()) << "no language chosen";
  ASSERT_TRUE(w.record.tool.background_texture.has_value());
  const ui::TextureId texture = w.record.tool.background_texture->id();
  const std::optional<ui::TextureOptions> options = ui::texture_options(w.harness.context(), texture);
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->wrap_mode, kRepeatingWrap);
  const BankToolBackground& background = *w.record.tool.resources->background;
  EXPECT_EQ(ui::texture_meta(w.harness.context(), texture),
            (std::array<std::uint64_t, 2>{background.width, background.height}));

  // The same key keeps the cache and its texture.
  (void)w.harness.frame();
  EXPECT_EQ(w.record.tool.background_texture->id(), texture);
  // A chosen language reads the tool again.
  w.language = {true, 1031};
  (void)w.harness.frame();
  ASSERT_TRUE(w.record.tool.resources.has_value());
  EXPECT_TRUE(w.record.tool.resources->captions.has_value());
  // Game data without a readable tool: unavailable until the key changes.
  testkit::GameFolder empty;
  empty.add_file("Data/readme.txt", "none");
  w.game_data = window_store_of(empty);
  w.tool = nullptr;
  (void)w.harness.frame();
  EXPECT_FALSE(w.record.tool.resources.has_value());
  EXPECT_FALSE(w.record.tool.background_texture.has_value());
}

TEST(BankEditorWindow, DropsASaveAsSnapshotWithoutItsConfirmationAndFollowsTheFocus) {
  FramedWindow w;
  w.state.save_as_snapshot.emplace();
  w.state.overwrite = bank_editor_storage::BankOverwrite{.source = 1, .target = 2, .target_name = "Voices"};
  (void)w.harness.frame();
  EXPECT_TRUE(w.state.save_as_snapshot.has_value()) << "kept while the replace confirmation is open";
  w.state.overwrite.reset();
  (void)w.harness.frame();
  EXPECT_FALSE(w.state.save_as_snapshot.has_value());

  // While no dialog is open the focus is remembered; a closing confirmation gives it back.
  const ui::WidgetId focused = ui::widget_id_from_key("some-button");
  ui::request_focus(w.harness.context(), focused);
  w.state.focus_before_prompt = 77;
  (void)w.harness.frame();
  w.state.overwrite_prompt_closed = true;
  w.state.focus_before_prompt = focused.value;
  w.state.bank_files_open = true;
  (void)w.harness.frame();
  EXPECT_TRUE(w.state.overwrite_prompt_closed) << "waits while the bank files window is open";
  w.state.bank_files_open = false;
  (void)w.harness.frame();
  EXPECT_FALSE(w.state.overwrite_prompt_closed);
}

TEST(BankEditorWindow, ThePageAreaIsCentredOnWholePointsOrKeptAtTheCorner) {
  struct Case {
    ui::Vec2 visible;
    ui::Vec2 origin;
  };
  for (const Case& c : {Case{{636.0F, 431.0F}, {10.0F, 20.0F}}, Case{{800.0F, 600.0F}, {92.0F, 104.0F}},
                        Case{{637.0F, 432.0F}, {10.0F, 20.0F}}, Case{{500.0F, 300.0F}, {10.0F, 20.0F}},
                        Case{{639.0F, 300.0F}, {11.0F, 20.0F}}}) {
    const ui::Vec2 origin = bank_page_origin({10.0F, 20.0F}, c.visible);
    EXPECT_EQ(origin.x, c.origin.x) << c.visible.x;
    EXPECT_EQ(origin.y, c.origin.y) << c.visible.y;
  }
}

// Each dialog opened by a page button and closed by its own cancel gives the focus back to that
// button once it is gone.
TEST(BankEditorWindow, ADialogClosedByItsCancelFocusesTheButtonThatOpenedIt) {
  struct Case {
    std::string_view opener;
    std::string_view cancel;
  };
  for (const Case c : {Case{"Bank library, metadata and sound files", "Return to Sound Configuration"},
                       Case{"Save as\u2026", "Cancel new scheme"}, Case{"Delete\u2026", "Keep user bank"},
                       Case{"Set\u2026", kCancelSoundSelection}}) {
    SCOPED_TRACE(c.opener);
    FramedWindow w;
    w.state.library = bank_library::new_bank_edit_history(one_bank_library());
    bank_editor_storage::select_bank_sample(w.state, 3, 0);
    w.harness.frames(2);
    ASSERT_TRUE(w.harness.click_node(ui::Role::Button, c.opener));
    w.harness.frames(2);
    ASSERT_TRUE(w.harness.click_node(ui::Role::Button, c.cancel));
    w.harness.frames(3);
    EXPECT_EQ(w.harness.find_node(ui::Role::Button, c.cancel), nullptr) << "closed";
    const std::optional<ui::WidgetId> opener = w.harness.find_node_id(ui::Role::Button, c.opener);
    ASSERT_TRUE(opener.has_value());
    std::string focused = "none";
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (id == w.harness.tree().focus) focused = node.label.value_or("");
    EXPECT_EQ(w.harness.tree().focus, *opener) << "focus is on " << focused;
  }
}

// A WAV name typed on the files page is a relative path inside the inspected folder: one with a ".."
// component is refused by the path normalisation when it is previewed or opened, the page stays
// open, no job starts and the libraries stay as they were.
TEST(BankEditorWindow, ATypedWavNameThatClimbsOutOfTheFolderIsRefusedForPreviewAndImport) {
  testkit::GameFolder outer;
  outer.add_file("outside.wav", testkit::write_pcm_wav(1, 22'050, 16, 64));
  outer.add_file("sounds/A.wav", testkit::write_pcm_wav(1, 22'050, 16, 64));
  testkit::GameFolder inner;
  inner.add_file("A.wav", testkit::write_pcm_wav(1, 22'050, 16, 64));

  FramedWindow w;
  const bank_library::BankLibrary library = one_bank_library();
  w.state.library = bank_library::new_bank_edit_history(library);
  bank_editor_storage::select_bank_sample(w.state, 3, 0);
  w.state.wav_inspection = bank_editor_storage::WavFolderInspection{inner.root(), window_store_of(inner)};
  w.state.sound_selection_open = true;
  w.harness.frames(2);
  ASSERT_NE(w.harness.find_node(ui::Role::ListBoxOption, "A.wav"), nullptr);

  for (const std::string name : {"../outside.wav", "sub/../../outside.wav", "../sounds/A.wav"}) {
    SCOPED_TRACE(name);
    const auto normalised = assets::normalize_asset_path(name);
    ASSERT_FALSE(normalised.has_value());
    const std::string refusal = normalised.error().message();
    const std::optional<ui::WidgetId> field = w.harness.find_node_id(ui::Role::TextInput, kUserWavFileLabel);
    ASSERT_TRUE(field.has_value());
    ui::request_focus(w.harness.context(), *field);
    (void)w.harness.frame();
    w.harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
    w.harness.push(ui::InputEvent::text_event(name));
    w.harness.frames(2);
    ASSERT_EQ(w.state.wav_candidate, name);
    for (const std::string_view button : {std::string_view("Play candidate"), kOpenSelectedWav}) {
      SCOPED_TRACE(button);
      w.state.status.clear();
      ASSERT_TRUE(w.harness.click_node(ui::Role::Button, button));
      w.harness.frames(2);
      EXPECT_EQ(w.state.status, refusal);
      EXPECT_TRUE(w.slot.empty()) << "no read started";
      EXPECT_EQ(w.state.job, bank_editor_storage::BankJob::None);
      EXPECT_TRUE(w.state.sound_selection_open) << "the page stays open";
      EXPECT_EQ(w.state.library.working_library, library);
      EXPECT_TRUE(w.state.library.undo_history.empty());
      EXPECT_EQ(w.state.selected_user_bank, std::optional<std::uint64_t>(3));
    }
  }
}

}  // namespace
}  // namespace zk::bank_frontend
