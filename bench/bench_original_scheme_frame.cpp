// One frame of the original-style scheme editor frame for weapons: the weapon list page with row 8
// selected and its field page laid out from a row template of our own (its eleven fields), inside
// the frame with the preset row and the status line, on a 1280 x 800 window with the accessibility
// tree on. The goal is 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_frontend/scheme_editor_frame.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

namespace bench_original_scheme_frame {
namespace {

using namespace zk;
namespace ses = scheme_editor_storage;

// Row 8's template: each built-in field's caption and input (and a slider's readout) one under the
// other, the check box's two controls on one line.
frontend_menu::DialogTemplate row_template(std::uint8_t row) {
  frontend_menu::DialogTemplate t;
  t.rect = frontend_menu::DialogRect{0, 0, 242, 400};
  std::int16_t y = 4;
  for (const std::uint8_t word : scheme_editor::weapon_row_fields(row, nullptr)) {
    const std::optional<scheme_editor::WeaponField> field = scheme_editor::weapon_field(word);
    if (!field) continue;
    if (!field->slider) {
      t.control_rects[field->caption] = {26, y, 120, 8};
      t.control_rects[field->input] = {4, y, 16, 8};
      t.button_kinds[field->input] = frontend_menu::kDialogCheckboxKind;
      y = static_cast<std::int16_t>(y + 14);
      continue;
    }
    t.control_rects[field->caption] = {4, y, 120, 8};
    t.control_rects[field->input] = {4, static_cast<std::int16_t>(y + 10), 162, 22};
    t.control_rects[static_cast<std::uint16_t>(field->input + 1)] = {170, static_cast<std::int16_t>(y + 14),
                                                                     50, 8};
    y = static_cast<std::int16_t>(y + 36);
  }
  return t;
}

class OriginalFrameApp final : public ui::DesktopApp {
 public:
  OriginalFrameApp() {
    storage_.shell_page = ses::kLibraryEditorPage;
    storage_.sub_page = ses::kWeaponsSubPage;
    auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
    if (opened) documents_.weapons = *std::move(opened);
    documents_.selected_row = 8;
    templates_[4908] = row_template(8);
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    scheme_frontend::SchemeFrameDesk desk{.storage = storage_, .tables = tables_, .templates = &templates_};
    scheme_frontend::SchemeFrameContext context{
        .desk = desk, .page_origin = {320.0F, 180.0F}, .kind = scheme_library::SchemeKind::Weapons};
    scheme_frontend::scheme_editor_pages(context, root);
  }

 private:
  data_source::DataJobSlot slot_;
  std::string status_;
  ses::SchemeEditorState state_;
  scheme_editor::SchemeEditorDocuments documents_;
  bool leave_after_save_ = false;
  bool option_choice_ = false;
  bool weapon_choice_ = false;
  ses::SchemeStorageDesk storage_{slot_,          status_,       state_, documents_, leave_after_save_,
                                  option_choice_, weapon_choice_};
  frontend_menu::FrontendStringTables tables_;
  frontend_menu::DialogTemplates templates_;
};

void BM_OriginalSchemeFrame(benchmark::State& state) {
  OriginalFrameApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  (void)frames.run();
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_OriginalSchemeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_original_scheme_frame
