// One frame of the modern scheme editor page for weapons with its raw weapon word editor (35 rows of
// the selected weapon row) and the copies and presets panel with both sections open, over a library
// of 128 saved schemes (64 of each kind), on a 1280 x 800 window with the accessibility tree on.
// The goal is 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor_modern/scheme_copies_panel.h"
#include "zk/scheme_editor_modern/scheme_editor_page.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

#include "frame_runner.h"

namespace bench_scheme_editor_page {
namespace {

using namespace zk;
namespace ses = scheme_editor_storage;

class SchemePageApp final : public ui::DesktopApp {
 public:
  SchemePageApp() {
    storage_.shell_page = ses::kLibraryEditorPage;
    storage_.sub_page = ses::kWeaponsSubPage;
    auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
    if (opened) documents_.weapons = *std::move(opened);
    for (int i = 0; i < 128; ++i) {
      const bool weapons = i % 2 == 1;
      state_.user_scheme_entries.push_back(
          {"Scheme " + std::to_string(i),
           weapons ? testkit::write_playable_weapon_scheme() : testkit::write_default_option_scheme(),
           weapons});
    }
    state_.scheme_library_loaded = true;
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    scheme_editor_modern::SchemePageDesk desk{
        .storage = storage_,
        .supplied = [this](const assets::AssetStore* store) -> const scheme_navigation::SchemeFileLists& {
          scheme_navigation::list_scheme_files(supplied_, store);
          return supplied_;
        }};
    scheme_editor_modern::scheme_editor_page(desk, root, scheme_library::SchemeKind::Weapons);
  }

 private:
  data_source::DataJobSlot slot_;
  std::string status_;
  ses::SchemeEditorState state_;
  scheme_editor::SchemeEditorDocuments documents_;
  bool leave_after_save_ = false;
  bool option_choice_ = false;
  bool weapon_choice_ = false;
  scheme_navigation::SchemeFileLists supplied_;
  ses::SchemeStorageDesk storage_{slot_,          status_,       state_, documents_, leave_after_save_,
                                  option_choice_, weapon_choice_};
};

void BM_SchemeEditorPageFrame(benchmark::State& state) {
  SchemePageApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  // Both preset sections opened by a reader's click on their headers, as a user leaves them.
  const ui::FrameOutput first = frames.run();
  std::vector<ui::InputEvent> clicks;
  if (first.accessibility_update) {
    for (const auto& [id, node] : first.accessibility_update->nodes) {
      const std::string name = node.label ? *node.label : node.value.value_or(std::string());
      if (name == scheme_editor_modern::kSavedUserPresets ||
          name == scheme_editor_modern::kSuppliedSchemePresets)
        clicks.push_back(ui::InputEvent::accessibility_action(id, ui::kActionClick));
    }
  }
  const ui::FrameOutput opened = frames.run(std::move(clicks));
  frames.focus_with_tab();
  frames.measure(state, {});
  // The saved presets listed once the sections are open (64 of the weapons kind).
  std::size_t presets = 0;
  if (opened.accessibility_update) {
    for (const auto& [id, node] : opened.accessibility_update->nodes) {
      const std::string name = node.label ? *node.label : node.value.value_or(std::string());
      if (name.starts_with("Use preset ")) ++presets;
    }
  }
  state.counters["presets"] = static_cast<double>(presets);
}
BENCHMARK(BM_SchemeEditorPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_scheme_editor_page
