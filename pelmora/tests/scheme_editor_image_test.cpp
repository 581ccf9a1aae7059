// The modern scheme editor as a player sees it, rendered under Xvfb and read back: the page for
// option schemes and for weapon schemes with a document open (so that the raw option word editor
// and the raw weapon word editor show), the copies and presets panel with both preset sections
// open over a loaded library and a game-data folder of supplied schemes, and the menu preview card
// in its five states (idle, focused, current, disabled, preparing) drawn on a menu frame with
// reduced motion. The pictures are compared with their committed references in pelmora/tests/data;
// after a change of the pages' painting, look at the new pictures and write them as the references
// with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "scheme_page_rig.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_preview_card.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor_modern/scheme_copies_panel.h"
#include "zk/scheme_editor_modern/scheme_editor_page.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_scheme_editor {
namespace {

using scheme_editor_modern::test::PageRig;
using scheme_library::SchemeKind;
using ui::Rect;

// The fixture game data: two option schemes, one of them named in upper case, and one weapon scheme.
void add_supplied_schemes(testkit::GameFolder& folder) {
  folder.add_file("options/a.opt", testkit::write_default_option_scheme())
      .add_file("options/Best.OPT", testkit::write_default_option_scheme())
      .add_file("weapons/x.wep", testkit::write_playable_weapon_scheme());
}

// A loaded library of two saved copies of each kind.
void add_saved_copies(PageRig& rig) {
  for (const char* name : {"Fast", "Long rounds"})
    rig.state.user_scheme_entries.push_back({name, testkit::write_default_option_scheme(), false});
  for (const char* name : {"Only bazookas", "Sudden death"})
    rig.state.user_scheme_entries.push_back({name, testkit::write_playable_weapon_scheme(), true});
  rig.state.scheme_library_loaded = true;
}

class SchemeEditorImageTest : public pelmora_pictures::PictureTest {
 protected:
  SchemeEditorImageTest() : pelmora_pictures::PictureTest(1280, 1400) {}

  // The page of the kind with a document open, both preset sections opened by a reader's click.
  std::vector<std::uint8_t> page_picture(SchemeKind kind) {
    testkit::GameFolder folder;
    add_supplied_schemes(folder);
    PageRig rig(kind == SchemeKind::Weapons ? scheme_editor_storage::kWeaponsSubPage
                                            : scheme_editor_storage::kOptionsSubPage);
    rig.open_game_data(folder);
    add_saved_copies(rig);
    if (kind == SchemeKind::Weapons) {
      auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
      EXPECT_TRUE(opened);
      if (opened) rig.documents.weapons = *std::move(opened);
      rig.documents.selected_row = 8;
      rig.state.weapon_file_name = "weapons/x.wep";
    } else {
      auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
      EXPECT_TRUE(opened);
      if (opened) rig.documents.options = *std::move(opened);
      rig.state.option_file_name = "options/a.opt";
    }
    rig.state.user_copy_name = "Fast";
    auto harness = picture_harness([&](ui::Ui& ui) { scheme_editor_modern::scheme_editor_page(rig.desk, ui, kind); });
    harness->frame();
    EXPECT_TRUE(harness->act_on_node(ui::Role::Button, scheme_editor_modern::kSavedUserPresets,
                                     ui::kActionClick));
    EXPECT_TRUE(harness->act_on_node(ui::Role::Button, scheme_editor_modern::kSuppliedSchemePresets,
                                     ui::kActionClick));
    harness->frames(2);
    // A document just opened has no history; every storage control is idle.
    const ui::AccessNode* undo = harness->find_node(ui::Role::Button, "Undo");
    EXPECT_TRUE(undo != nullptr && undo->disabled);
    const ui::AccessNode* import = harness->find_node(ui::Role::Button, "Import legacy user copy");
    EXPECT_TRUE(import != nullptr && !import->disabled);
    return draw_output(harness->frame());
  }
};

TEST_F(SchemeEditorImageTest, TheOptionSchemePageWithItsRawWordEditor) {
  const std::vector<std::uint8_t> pixels = page_picture(SchemeKind::Options);
  pelmora_pictures::check_picture("scheme_editor_options.png", width_, height_, pixels);
}

TEST_F(SchemeEditorImageTest, TheWeaponSchemePageWithItsRawWordEditor) {
  const std::vector<std::uint8_t> pixels = page_picture(SchemeKind::Weapons);
  pelmora_pictures::check_picture("scheme_editor_weapons.png", width_, height_, pixels);
}

class SchemeCopiesPanelImageTest : public pelmora_pictures::PictureTest {
 protected:
  SchemeCopiesPanelImageTest() : pelmora_pictures::PictureTest(960, 640) {}
};

TEST_F(SchemeCopiesPanelImageTest, BothPresetSectionsOpen) {
  testkit::GameFolder folder;
  add_supplied_schemes(folder);
  PageRig rig;
  rig.open_game_data(folder);
  add_saved_copies(rig);
  auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(opened);
  rig.documents.options = *std::move(opened);
  rig.state.user_copy_name = "Fast";
  auto harness = picture_harness(
      [&](ui::Ui& ui) { scheme_editor_modern::scheme_copies_panel(rig.desk, ui, SchemeKind::Options); });
  harness->frame();
  ASSERT_TRUE(
      harness->act_on_node(ui::Role::Button, scheme_editor_modern::kSavedUserPresets, ui::kActionClick));
  ASSERT_TRUE(harness->act_on_node(ui::Role::Button, scheme_editor_modern::kSuppliedSchemePresets,
                                   ui::kActionClick));
  harness->frames(2);
  // The saved copies of this kind and both supplied option files are listed.
  EXPECT_NE(harness->find_node(ui::Role::Button, "Use preset Fast"), nullptr);
  EXPECT_EQ(harness->find_node(ui::Role::Button, "Use preset Sudden death"), nullptr);
  const std::vector<std::uint8_t> pixels = draw_output(harness->frame());
  pelmora_pictures::check_picture("scheme_copies_panel.png", width_, height_, pixels);
}

constexpr float kUnit = 16.0F;
constexpr std::size_t kCards = 5;

// The five cards' rectangles in a row, each 240 points wide and 3u plus the preview's share tall.
Rect card_rect(std::size_t i) {
  const float width = 240.0F;
  const float x = 24.0F + static_cast<float>(i) * (width + 24.0F);
  return Rect{{x, 60.0F}, {x + width, 60.0F + width * 696.0F / 1920.0F + 3.0F * kUnit}};
}

// A preview picture of our own: a sky over a green hill.
ui::ColorImage hill_picture() {
  constexpr std::uint64_t kW = 192;
  constexpr std::uint64_t kH = 70;
  std::vector<ui::Color32> pixels;
  pixels.reserve(kW * kH);
  for (std::uint64_t y = 0; y < kH; ++y) {
    for (std::uint64_t x = 0; x < kW; ++x) {
      const std::int64_t dx = static_cast<std::int64_t>(x) - 96;
      const bool hill = static_cast<std::int64_t>(y) > 40 + dx * dx / 200;
      pixels.push_back(hill ? ui::Color32::rgba(64, 140, 52, 255) : ui::Color32::rgba(120, 170, 220, 255));
    }
  }
  return ui::color_image_new({kW, kH}, std::move(pixels));
}

class PreviewCardImageTest : public pelmora_pictures::PictureTest {
 protected:
  PreviewCardImageTest() : pelmora_pictures::PictureTest(1344, 240) {}
};

TEST_F(PreviewCardImageTest, IdleFocusedCurrentDisabledAndPreparing) {
  menu::MenuUiState state;
  std::optional<ui::TextureHandle> picture;
  std::optional<ui::WidgetId> focused;
  auto harness = picture_harness([&](ui::Ui& ui) {
    if (!picture) picture = ui::load_ui_texture(ui.context(), "preview card hill", hill_picture(), {});
    state.cues.clear();
    menu::update_menu_motion_clock(state.motion, 0.0, 1.0F / 60.0F, true, false);
    menu::begin_menu_input_frame(state, ui.context());
    menu::MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice, kUnit, nullptr};
    // The menu's paper behind the cards, as the workshop's modal card shows them.
    (void)ui::painter_rect_filled(ui.painter(), Rect{{0.0F, 0.0F}, {1344.0F, 240.0F}}, menu::kPaper);
    const menu::PreviewTexture texture{picture->id(), 192.0F, 70.0F};
    const std::array<menu::PreviewCard, kCards> cards{
        menu::PreviewCard{.preview = texture, .title = "Idle", .subtitle = "Open · 0123456789AB"},
        menu::PreviewCard{.preview = texture, .title = "Focused", .subtitle = "Cavern · drawn"},
        menu::PreviewCard{.preview = texture, .title = "Current terrain", .subtitle = "Open", .current = true},
        menu::PreviewCard{.preview = texture, .title = "Disabled", .subtitle = "Busy", .enabled = false},
        menu::PreviewCard{.preview = texture, .title = "Preparing", .subtitle = "Mission 7"},
    };
    for (std::size_t i = 0; i < kCards; ++i)
      (void)menu::menu_preview_card(frame, ui::widget_id_with_index(ui::widget_id_from_key("cards"), i),
                                    card_rect(i), cards[i], i == 4);
    focused = state.focus.focused;
    state.focus.layer = 0;
  });
  // The frames before the picture hand their textures (the preview's upload) to the renderer.
  pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  // The menu's focus, which starts on the first card, given to the second.
  state.focus.focused = ui::widget_id_with_index(ui::widget_id_from_key("cards"), 1);
  for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  const std::vector<std::uint8_t> pixels = draw_output(harness->frame());
  ASSERT_EQ(focused, ui::widget_id_with_index(ui::widget_id_from_key("cards"), 1));
  pelmora_pictures::check_picture("menu_preview_cards.png", width_, height_, pixels);
}

}  // namespace
}  // namespace zk::pelmora_scheme_editor
