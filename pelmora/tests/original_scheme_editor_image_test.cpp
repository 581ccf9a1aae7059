// The original-style scheme editor as a player sees it, drawn through the desktop's root frame over a
// stand-in backdrop at 640 x 480 under Xvfb: the frame with the options page laid out from a dialog
// template of our own and from its built-in rectangles, row 8's weapon field page from a row
// template, the saved and supplied schemes drop-down open, the save-as window with the reserved-name
// notice, the scheme files page in its tools window, and the delete and replace questions. The
// pictures are compared with their committed references in pelmora/tests/data; after a change of the
// pages' painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_frontend_options/original_options_page.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_original_scheme_editor_image_test {
namespace {

using scheme_library::SchemeRecord;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// Template 154 of our own, laid out as a whole dialog: the built-in page with its two columns
// exchanged, every group box, caption, control and readout given its own rectangle, so that the
// page is visibly laid out from the template rather than from its built-in rectangles.
frontend_menu::DialogTemplate options_template() {
  // The left column's boxes start at x = 8 and the right column's at 199.
  constexpr std::int32_t kColumnShift = 191;
  constexpr std::int32_t kColumnSplit = 195;
  const auto exchanged = [](const dialog_geometry::DialogUnitsRect& r) {
    const std::int32_t x = r.x < kColumnSplit ? r.x + kColumnShift : r.x - kColumnShift;
    return frontend_menu::DialogRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(r.y),
                                     static_cast<std::uint16_t>(r.cx), static_cast<std::uint16_t>(r.cy)};
  };
  frontend_menu::DialogTemplate t;
  t.rect = frontend_menu::DialogRect{
      0, 0, static_cast<std::uint16_t>(scheme_frontend_options::kOptionsPageWidthUnits),
      static_cast<std::uint16_t>(scheme_frontend_options::kOptionsPageHeightUnits)};
  for (const scheme_frontend_options::OptionGroupBox& box :
       scheme_frontend_options::options_page_group_boxes())
    t.control_rects[box.control] = exchanged(box.rect);
  const auto layouts = scheme_frontend_options::options_page_layout();
  for (const scheme_editor::OptionControlRow& row : scheme_editor::option_control_table()) {
    const scheme_frontend_options::OptionWordLayout& layout = layouts[row.word];
    t.control_rects[row.control] = exchanged(layout.control);
    if (layout.caption) t.control_rects[row.caption] = exchanged(*layout.caption);
    if (layout.readout)
      t.control_rects[static_cast<std::uint16_t>(row.control + 1)] = exchanged(*layout.readout);
  }
  return t;
}

// Row 8's template: each field's caption and input (and a slider's readout) one under the other,
// the check box's two controls on one line.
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

class OriginalSchemeEditorImageTest : public pelmora_pictures::PictureTest {
 protected:
  OriginalSchemeEditorImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    harness_ = picture_harness(nullptr);
    auto root = std::make_unique<frontend_root::OriginalRootFrame>(frontend_root::RootFrameParts{});
    std::vector<ui::Color32> pixels(64 * 64, ui::Color32::rgba(52, 74, 96, 255));
    root->import_frontend_bitmap(
        dialog_geometry::kBackdropBitmapId,
        ui::load_ui_texture(harness_->context(), "bitmap-227",
                            ui::color_image_new({64, 64}, std::move(pixels)), ui::TextureOptions{}));
    desktop_->set_frontend_root(std::move(root));
    desktop_->set_modern_menu(false);
    harness_->set_app(desktop_.get());
    ASSERT_TRUE(desktop_->open_home_destination_page(shell::kHomeLibrary));
  }
  void TearDown() override {
    if (harness_) harness_->set_app(nullptr);
    pelmora_pictures::PictureTest::TearDown();
  }

  // The library's editor of the kind with a document open and two saved schemes of each kind.
  void open_editor(app::EditorKind kind) {
    ASSERT_TRUE(desktop_->open_editor_page(kind));
    scheme_editor::SchemeEditorDocuments& documents = shell::testing::arrange_scheme_documents(*desktop_);
    auto options =
        scheme_editor::open_option_scheme_document(base::Bytes(testkit::write_default_option_scheme()));
    ASSERT_TRUE(options);
    documents.options = *std::move(options);
    ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(documents, scheme_library::SchemeKind::Weapons,
                                                              testkit::write_playable_weapon_scheme()));
    scheme_editor_storage::SchemeEditorState& state = shell::testing::arrange_scheme_editor(*desktop_);
    state.scheme_library_loaded = true;
    state.automatic_load_started = true;
    state.user_scheme_entries = {
        SchemeRecord{.name = "Fast", .payload = testkit::write_default_option_scheme(), .is_weapons = false},
        SchemeRecord{
            .name = "Long rounds", .payload = testkit::write_default_option_scheme(), .is_weapons = false},
        SchemeRecord{.name = "Fast", .payload = testkit::write_playable_weapon_scheme(), .is_weapons = true},
        SchemeRecord{
            .name = "Only bazookas", .payload = testkit::write_playable_weapon_scheme(), .is_weapons = true}};
    state.user_copy_name = "Fast";
  }

  // The templates as an import would install them: after the first frame, whose upkeep clears the
  // artwork of a desktop without a game-data folder.
  void use_templates(frontend_menu::DialogTemplates templates) {
    pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    data_source::test_support::installed_artwork(desktop_->edit_data_source()).dialog_templates =
        std::move(templates);
  }

  // Frames whose new textures reach the renderer, as the program's own loop hands on each frame's:
  // a texture first registered in a frame that skipped the renderer would be drawn black.
  void run_frames(int count) {
    for (int i = 0; i < count; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  }

  void check(const std::string& name) {
    // The backdrop's texture reaches the renderer with the frames that register it.
    for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    pelmora_pictures::check_picture(name, kWidth, kHeight, draw_output(harness_->frame()));
  }

  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(OriginalSchemeEditorImageTest, TheOptionsPageFromItsTemplate) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Options);
  frontend_menu::DialogTemplates templates;
  templates[154] = options_template();
  use_templates(std::move(templates));
  check("original_scheme_options_template.png");
}

TEST_F(OriginalSchemeEditorImageTest, TheOptionsPageWithoutTemplates) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Options);
  check("original_scheme_options.png");
}

TEST_F(OriginalSchemeEditorImageTest, Row8sWeaponFieldPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Weapons);
  frontend_menu::DialogTemplates templates;
  templates[4908] = row_template(8);
  use_templates(std::move(templates));
  shell::testing::arrange_scheme_documents(*desktop_).selected_row = 8;
  check("original_scheme_weapon_fields.png");
}

TEST_F(OriginalSchemeEditorImageTest, TheSavedAndSuppliedSchemesDropDownOpen) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  shell::testing::arrange_setup_schemes(*desktop_).supplied.options = {"options/Best.opt",
                                                                       "options/Slow.opt"};
  shell::testing::arrange_setup_schemes(*desktop_).supplied.listed = true;
  open_editor(app::EditorKind::Options);
  run_frames(2);
  std::optional<ui::WidgetId> anchor;
  for (const auto& [id, node] : harness_->tree().nodes)
    if (node.role == ui::Role::ComboBox) anchor = id;
  ASSERT_TRUE(anchor) << "the preset row's drop-down";
  harness_->push(ui::InputEvent::accessibility_action(*anchor, ui::kActionClick));
  run_frames(2);
  check("original_scheme_popup.png");
}

TEST_F(OriginalSchemeEditorImageTest, SaveAsWithTheReservedNameNotice) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Weapons);
  shell::testing::arrange_scheme_editor(*desktop_).save_as_open = true;
  // The notice of the weapon kind (1), over the save-as window it belongs to.
  shell::testing::arrange_scheme_editor(*desktop_).reserved_name_notice = 1;
  check("original_scheme_save_as_notice.png");
}

// The save-as window with a device name typed: the plain sentence under the field, confirm disabled.
TEST_F(OriginalSchemeEditorImageTest, SaveAsWithARefusedName) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Weapons);
  shell::testing::arrange_scheme_editor(*desktop_).save_as_open = true;
  shell::testing::arrange_scheme_editor(*desktop_).user_copy_name = "CON";
  check("original_scheme_save_as_refused_name.png");
}

TEST_F(OriginalSchemeEditorImageTest, TheSchemeFilesPageInItsToolsWindow) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Options);
  shell::testing::arrange_scheme_editor(*desktop_).tools_open = true;
  check("original_scheme_tools.png");
}

TEST_F(OriginalSchemeEditorImageTest, TheDeleteAndReplaceQuestions) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_editor(app::EditorKind::Options);
  shell::testing::arrange_scheme_editor(*desktop_).delete_choice = "Fast";
  check("original_scheme_delete_question.png");
  shell::testing::arrange_scheme_editor(*desktop_).delete_choice.reset();
  shell::testing::arrange_scheme_editor(*desktop_).replace_confirmation =
      scheme_editor_storage::SchemeSaveRequest{.name = "Fast",
                                               .payload = desktop_->scheme_documents().options->working,
                                               .kind = scheme_library::SchemeKind::Options,
                                               .user_copy = true};
  check("original_scheme_replace_question.png");
}

}  // namespace
}  // namespace zk::pelmora_original_scheme_editor_image_test
