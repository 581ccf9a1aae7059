// One UI frame of the modern bank editor screen with a user bank of 256 phrases selected, its 128th
// phrase chosen, run as the native window runs it (the frame pass with the accessibility tree on).
// Goal: at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/banks_page/bank_editor_screen.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/data_source/data_job.h"
#include "zk/platform/audio.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_bank_editor_screen {
namespace {

using namespace zk;

// Fills the editor's state in memory with one bank, then has the frame runner draw the screen over
// it and time the frames. BenchPage owns the state and the services that the screen needs, and
// BenchApp passes each draw call on to it without adding work of its own. Two frames run before
// the timing, and the selection is checked after them, so that a screen with no bank selected is
// not measured.
constexpr std::size_t kPhrases = 256;

bank_library::SoundBank large_bank() {
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "My voices";
  for (std::size_t i = 0; i < kPhrases; ++i) {
    const std::string file = "Phrase" + std::to_string(i) + ".wav";
    const bank_library::BankPhrase phrase{"Phrase " + std::to_string(i), file,
                                          "Said when phrase " + std::to_string(i) + " is due.",
                                          bank_library::SoundKind::Speech};
    const assets::AssetPath path = assets::normalize_asset_path("Data/Wav/Speech/" + file).value();
    // Both entries take the same key and the same path, so each phrase's source is its original
    // game file.
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

struct BenchPage {
  bank_editor_storage::BankEditingState state;
  data_source::DataJobSlot slot;
  std::shared_ptr<bank_editor_storage::BankLibraryStore> store =
      bank_editor_storage::file_bank_library_store({});
  audio::AudioHost host{std::make_shared<platform::NullAudioOutput>()};

  BenchPage() {
    bank_library::BankLibrary saved;
    saved.banks = {large_bank()};
    // The bank above has identity 1, so the next free one is 2.
    saved.next_bank_identity = 2;
    state.library = bank_library::new_bank_edit_history(saved);
    // Marks the load as already requested, since the library is installed from memory here.
    state.library_load_requested = true;
    // The bank is chosen by its identity, 1, not by its position, and only once the library is in
    // place; the phrase argument is 256 / 2 = 128.
    bank_editor_storage::select_bank_sample(state, 1, kPhrases / 2);
  }

  void draw(ui::Ui& root) {
    banks_page::BankEditorScreenDesk desk{.state = state, .store = *store, .slot = slot, .audio = host};
    banks_page::modern_bank_editor_screen(desk, root);
  }
};

class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(BenchPage& page) : page_(page) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override { page_.draw(root); }

 private:
  // Borrowed, so the page must outlive the app; the benchmark declares the page first for that
  // reason.
  BenchPage& page_;
};

void BM_ModernBankEditorFrame(benchmark::State& state) {
  BenchPage page;
  BenchApp app(page);
  bench_frames::FrameRunner frames(app, {1600.0F, 2400.0F});
  (void)frames.run();
  (void)frames.run();
  if (bank_editor_storage::selected_user_bank(page.state) == nullptr) {
    state.SkipWithError("no bank was selected");
    return;
  }
  frames.measure(state, {ui::InputEvent::pointer_moved({300.0F, 300.0F})});
}
BENCHMARK(BM_ModernBankEditorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_bank_editor_screen
