// The generation controls: a decimal code and the shape kept in agreement, the kind's drop-down and
// label, the canonical code that follows the roughness, the percentages' limits, the top border's
// kept scalar, the water list's bound, and the live application to the current terrain, held back
// while a text code is typed and absent without a terrain.
#include "zk/terrain_editor_panel/generation_controls.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_panel {
namespace {

using terrain::TerrainCodeKind;
using ui::Role;

std::shared_ptr<const assets::AssetStore> catalogue(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// Holds a desktop and a harness that redraws the generation controls from it on each frame. The
// desktop is declared first because the harness's callback dereferences it, and members are
// destroyed in reverse order. That callback captures `this`, so a rig has to stay where it was
// built.
struct ControlsRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw_terrain_generation_controls(*desktop, ui); },
                                ui::Vec2{900.0F, 1400.0F}};

  // The page and the catalogue are set before the first frame, so that frame already draws with
  // them and a test can look up nodes straight away.
  ControlsRig() {
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store = catalogue(
        {"Data/LEVEL/CHEESE/Level.dir", "Data/LEVEL/SNOW/Level.dir", "Data/Water/Purple/Water.dir"});
    (void)harness.frame();
  }
  // Returns the live state, so a write through it bypasses the controls. Tests that write this way
  // draw a frame before looking for the result in the nodes.
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // The document takes a copy of the draft as it is at the call, so both start equal and a later
  // difference shows which of the two a control has changed.
  void give_terrain() {
    terrain::SavedTerrain terrain;
    terrain.request = editor().request_draft;
    terrain.drawing =
        std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
    editor().document.current = terrain;
  }
  // Sends the whole new text in one event, replacing what the field held. The field is found by
  // its widget key, so this works whatever label the code's kind gives it.
  void type_code(std::string text) {
    harness.push(
        ui::InputEvent::set_value_text(ui::widget_id_from_key("terrain-shape-code"), std::move(text)));
    (void)harness.frame();
  }
  // The number an assistive tool sets, as a typed number reaches the entry.
  void set_number(std::string_view label, double number) {
    // The slider is looked up among the nodes already drawn. A failed ASSERT returns from this
    // helper alone: the test is marked failed, but its body carries on.
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Slider, label);
    ASSERT_TRUE(id.has_value()) << label;
    ui::InputEvent set = ui::InputEvent::accessibility_action(*id, ui::kActionSetValue);
    set.data = ui::ActionData::Number;
    // The number goes in without limits, so 250 or -5 reaches the control as written and the
    // control has to do the limiting.
    set.number = number;
    harness.push(set);
    (void)harness.frame();
  }
  void choose_shape(std::string_view label) { ASSERT_TRUE(harness.click_node(Role::Button, label)) << label; }
};

// The seed's lowest bit is the shape: odd is a cavern, even is open. Typing a number sets the
// cavern flag from that bit, and clicking a shape rewrites the bit in the typed number.
TEST(GenerationControls, ADecimalCodeAndTheShapeAgree) {
  struct Case {
    std::string code;
    // Without a value the row tests typing alone.
    std::optional<std::string> click;
    std::string text_after;
    std::uint8_t cavern_after;
  };
  // "-1" reads as 4294967295, which is odd, hence a cavern; opening it clears the lowest bit and
  // gives 4294967294. " 12 " is read despite its spaces and comes back as 13 without them. "abc"
  // is no number, so the text stays, yet the click still sets the flag.
  const std::vector<Case> cases = {
      {"-1", std::nullopt, "-1", 1},           {"6", std::nullopt, "6", 0},
      {"6", "Cavern terrain", "7", 1},         {" 12 ", "Cavern terrain", "13", 1},
      {"-1", "Open terrain", "4294967294", 0}, {"abc", "Cavern terrain", "abc", 1},
  };
  for (const Case& c : cases) {
    ControlsRig rig;
    rig.editor().shape_code_kind = TerrainCodeKind::ShapeCode;
    // Starts at 1 so that the reset to 0 after a click can be seen.
    rig.editor().request_draft.drawing_mode = 1;
    rig.type_code(c.code);
    if (c.click) rig.choose_shape(*c.click);
    EXPECT_EQ(rig.editor().shape_code_text, c.text_after) << c.code;
    EXPECT_EQ(rig.editor().request_draft.cavern, c.cavern_after) << c.code;
    if (c.click) EXPECT_EQ(rig.editor().request_draft.drawing_mode, 0) << "a changed shape drops the drawing";
  }
}

// While the kind is Canonical the drop-down still carries the name "Original text", but none of
// its rows is marked. Editing the text by hand turns the kind into OriginalAscii.
TEST(GenerationControls, AProgramWrittenCodeBecomesTheUsersTextOnceEdited) {
  ControlsRig rig;
  // Set before the code is formatted, because the code is built from the draft.
  rig.editor().request_draft.roughness_short = 40;
  rig.editor().shape_code_text = terrain::format_terrain_code(rig.editor().request_draft);
  rig.editor().shape_code_kind = TerrainCodeKind::Canonical;
  (void)rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, "Landscape code"), nullptr);
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Original text"));
  for (const char* row : {"Decimal seed", "Original text", "Original text (Windows-1252)"}) {
    const ui::AccessNode* node = rig.harness.find_node(Role::ListBoxOption, row);
    ASSERT_NE(node, nullptr) << row;
    // A row that reports no toggled state counts as not selected.
    EXPECT_FALSE(node->toggled.value_or(false)) << "no row stands for the program's code";
  }
  // Escape leaves the list without choosing a row, so the kind is still Canonical when the text is
  // edited.
  rig.harness.key(ui::Key::Escape);
  (void)rig.harness.frame();
  // One added character is enough to make the text differ from the program's own code.
  rig.type_code(rig.editor().shape_code_text + "A");
  EXPECT_EQ(rig.editor().shape_code_kind, TerrainCodeKind::OriginalAscii);
  EXPECT_NE(rig.harness.find_node(Role::ComboBox, "Original text"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Landscape code"), nullptr);
}

// Both kinds start from the same text and the same roughness change, so the kind alone decides
// whether the code is rewritten.
TEST(GenerationControls, ATextCodeFollowsTheRoughnessButADecimalOneDoesNot) {
  for (const TerrainCodeKind kind : {TerrainCodeKind::OriginalAscii, TerrainCodeKind::ShapeCode}) {
    ControlsRig rig;
    rig.editor().shape_code_kind = kind;
    rig.editor().shape_code_text = "Hills";
    // Written directly to the state, this 40 leaves the code alone; the rewrite comes from the
    // change to 41 made through the slider.
    rig.editor().request_draft.roughness_short = 40;
    (void)rig.harness.frame();
    rig.set_number("Roughness at short segments", 41);
    EXPECT_EQ(rig.editor().request_draft.roughness_short, 41);
    if (kind == TerrainCodeKind::ShapeCode) {
      EXPECT_EQ(rig.editor().shape_code_text, "Hills");
      EXPECT_EQ(rig.editor().shape_code_kind, TerrainCodeKind::ShapeCode);
    } else {
      // The expected code is formatted from the draft after the change, so it already includes the
      // 41.
      EXPECT_EQ(rig.editor().shape_code_text, terrain::format_terrain_code(rig.editor().request_draft));
      EXPECT_EQ(rig.editor().shape_code_text.size(), 12U);
      EXPECT_EQ(rig.editor().shape_code_kind, TerrainCodeKind::Canonical);
    }
  }
}

// Out-of-range numbers are pulled to the nearer limit rather than refused: 250 becomes 100 and -5
// becomes 0.
TEST(GenerationControls, PercentagesStayWithinNoughtToAHundred) {
  ControlsRig rig;
  rig.set_number("Object amount (percent)", 250);
  EXPECT_EQ(rig.editor().request_draft.object_amount, 100);
  rig.set_number("Roughness at long segments", -5);
  EXPECT_EQ(rig.editor().request_draft.roughness_long, 0);
}

TEST(GenerationControls, AnImportedBorderScalarIsKeptUntilToggled) {
  ControlsRig rig;
  // A value other than 0 and 1, which a check box cannot express, so the control has to show it as
  // ticked and explain it in a note.
  rig.editor().request_draft.top_border = 7;
  (void)rig.harness.frame();
  const ui::AccessNode* toggle = rig.harness.find_node(Role::CheckBox, "Top border for an edited drawing");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toggled, std::optional<bool>(true));
  const std::string note =
      "Imported border scalar 7 is retained exactly. Its legacy mode name is unknown; toggling this control "
      "explicitly replaces it with 0 or 1.";
  EXPECT_NE(rig.harness.find_node(Role::Label, note), nullptr);
  // The box counts as ticked at 7, so one click unticks it and stores 0; the imported 7 is gone
  // from then on.
  ASSERT_TRUE(rig.harness.click_node(Role::CheckBox, "Top border for an edited drawing"));
  EXPECT_EQ(rig.editor().request_draft.top_border, 0U);
  (void)rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Label, note), nullptr);
  rig.editor().request_draft.top_border = 1;
  (void)rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::CheckBox, "Top border for an edited drawing")->toggled,
            std::optional<bool>(true));
}

// The catalogue has 41 water files: one at the root and forty in folders W100 to W139. Numbering
// from 100 gives the names equal length, so text order and number order agree.
TEST(GenerationControls, FortyWaterFoldersOfferTheFirstThirtyTwo) {
  ControlsRig rig;
  std::vector<std::string> paths = {"water.dir"};
  // The upper-case file name shows that a water folder is recognised whatever the letter case; the
  // row shows the folder without the file name.
  for (int i = 0; i < 40; ++i) paths.push_back("Water/W" + std::to_string(100 + i) + "/WATER.DIR");
  data_source::test_support::open_folder_fields(rig.desktop->edit_data_source()).asset_store =
      catalogue(paths);
  rig.editor().request_draft.water = "Water/W100";
  (void)rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(Role::ComboBox, "Water"));
  std::size_t offered = 0;
  for (int i = 0; i < 40; ++i)
    if (rig.harness.find_node(Role::ListBoxOption, "Water/W" + std::to_string(100 + i)) != nullptr) ++offered;
  EXPECT_EQ(offered, 32U);
  // A file at the root has an empty folder path, which would appear as a row with no name.
  EXPECT_EQ(rig.harness.find_node(Role::ListBoxOption, ""), nullptr) << "the root's water.dir is not offered";
}

// Each block builds its own rig, so no terrain, code or status carries over from one case to the
// next.
TEST(GenerationControls, ChangesReachTheCurrentTerrainOnlyWhenComplete) {
  {
    // Without a terrain nothing reaches the document or the status line.
    ControlsRig rig;
    // Taken before typing, so the comparison below does not depend on what the initial status
    // says.
    const std::string status = rig.editor().editor_status;
    rig.editor().shape_code_kind = TerrainCodeKind::ShapeCode;
    rig.type_code("12");
    EXPECT_FALSE(rig.editor().document.current.has_value());
    EXPECT_EQ(rig.editor().editor_status, status);
  }
  {
    // A decimal code is applied at once.
    ControlsRig rig;
    rig.give_terrain();
    rig.editor().shape_code_kind = TerrainCodeKind::ShapeCode;
    rig.type_code("12");
    EXPECT_EQ(rig.editor().document.current->request.shape_seed, 12U);
  }
  {
    // A text code waits while it is typed, and goes with the next change of another control.
    ControlsRig rig;
    rig.give_terrain();
    rig.editor().shape_code_kind = TerrainCodeKind::OriginalAscii;
    const std::uint32_t seed = rig.editor().document.current->request.shape_seed;
    rig.type_code("Hills");
    EXPECT_EQ(rig.editor().document.current->request.shape_seed, seed);
    EXPECT_EQ(rig.editor().shape_code_text, "Hills");
    // This change carries the waiting text code with it: the document receives the 33 and the seed
    // of "Hills" together.
    rig.set_number("Object amount (percent)", 33);
    EXPECT_EQ(rig.editor().document.current->request.object_amount, 33);
    // The seed is worked out by the resolver instead of being written here as a number. The result
    // is checked before use, as resolving can fail.
    const auto expected = terrain::resolve_original_landscape_code("Hills");
    ASSERT_TRUE(expected);
    EXPECT_EQ(rig.editor().document.current->request.shape_seed, expected->shape_seed);
  }
  {
    // The game data's code for its additional themes is no terrain source: never applied live.
    ControlsRig rig;
    rig.give_terrain();
    // The same text is typed below. The steps then match the previous case, so this field is what
    // keeps the terrain from changing.
    data_source::test_support::folder_derived(rig.desktop->edit_data_source()).additional_themes_code =
        "Hills";
    rig.editor().shape_code_kind = TerrainCodeKind::OriginalAscii;
    const terrain::TerrainRequest before = rig.editor().document.current->request;
    rig.type_code("Hills");
    rig.set_number("Object amount (percent)", 33);
    // The draft still takes the 33; it is the step from draft to document that is held back, for
    // the amount as well as the seed.
    EXPECT_EQ(rig.editor().request_draft.object_amount, 33);
    EXPECT_EQ(rig.editor().document.current->request.object_amount, before.object_amount);
    EXPECT_EQ(rig.editor().document.current->request.shape_seed, before.shape_seed);
  }
}

}  // namespace
}  // namespace zk::terrain_editor_panel
