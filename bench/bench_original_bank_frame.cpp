// One frame of the original-style bank editor window with a user bank of 256 samples, the page in
// the sound-bank tool's built-in layout, the pointer over the samples list. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_frontend/bank_editor_window.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/data_source/data_job.h"
#include "zk/platform/audio.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_original_bank_frame {
namespace {

using namespace zk;

// Sets the number of phrases in the bank and, halved, the sample selected before measuring: 256 /
// 2 = 128, in the middle of the list.
constexpr int kSamples = 256;

// Builds the whole library in memory, with no sound data behind it: the catalogue is an empty byte
// vector and each phrase's source is entered as Removed.
bank_library::BankLibrary library_of_256() {
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "Voices";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  // The index is padded to three digits, so 7 gives "Phrase 007" and "P007.wav". The last index is
  // 255, so all names have one width and none repeats.
  for (int i = 0; i < kSamples; ++i) {
    bank_library::BankPhrase phrase{fmt::format("Phrase {:03}", i), fmt::format("P{:03}.wav", i), "",
                                    bank_library::SoundKind::Speech};
    // The key is computed from the phrase, so this must come before the next line moves the phrase
    // away.
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::Removed{};
    bank.phrases.push_back(std::move(phrase));
  }
  bank_library::BankLibrary library;
  library.banks.push_back(std::move(bank));
  // One past the identity used above, so the counter does not point at a number already taken.
  library.next_bank_identity = 2;
  return library;
}

// Owns what the desk in draw refers to, so it must outlive every frame drawn from it.
struct BenchWindow {
  bank_editor_storage::BankEditingState state;
  data_source::DataJobSlot slot;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  audio::AudioHost host{std::make_shared<platform::NullAudioOutput>()};
  bank_frontend::BankWindowRecord record;
  dialog_geometry::FrontendBitmaps bitmaps;
  std::string data_status;
  std::string audio_status;

  BenchWindow() {
    // The library goes in first because the selection below names its bank by identity 1.
    state.library = bank_library::new_bank_edit_history(library_of_256());
    state.library_load_requested = true;
    state.wav_folder_record_read = true;
    bank_editor_storage::select_bank_sample(state, 1, kSamples / 2);
  }

  void draw(ui::Ui& root) {
    bank_frontend::BankEditorWindowDesk desk{
        .window = {.state = state,
                   .shell_page = bank_frontend::kLibraryEditorPage,
                   .sub_page = bank_frontend::kBankSubPage,
                   .slot = slot,
                   .audio = host},
        .record = record,
        .store = *store,
        .data_status = data_status,
        .bitmaps = &bitmaps,
        .audio_status = audio_status,
    };
    (void)bank_frontend::draw_bank_editor_window(desk, root);
  }
};

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(BenchWindow& window) : window_(window) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override { window_.draw(root); }

 private:
  BenchWindow& window_;
};

void BM_OriginalBankFrameOf256Samples(benchmark::State& state) {
  BenchWindow window;
  BenchApp app(window);
  bench_frames::FrameRunner frames(app, {800.0F, 600.0F});
  // The texture needs the runner's UI context, so it is added after the runner exists but before
  // the first frame. One opaque black pixel serves as the backdrop.
  window.bitmaps.emplace(
      dialog_geometry::kBackdropBitmapId,
      ui::load_ui_texture(frames.context(), "bitmap-227",
                          ui::color_image_from_rgba({1, 1}, std::vector<std::uint8_t>{0, 0, 0, 255}), {}));
  (void)frames.run();
  (void)frames.run();
  // Checked after the two untimed frames, so a selection lost while drawing is caught too, and the
  // benchmark reports an error instead of timing a page without a bank.
  if (bank_editor_storage::selected_user_bank(window.state) == nullptr) {
    state.SkipWithError("no bank was selected");
    return;
  }
  frames.measure(state, {ui::InputEvent::pointer_moved({300.0F, 250.0F})});
}
BENCHMARK(BM_OriginalBankFrameOf256Samples)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_original_bank_frame
