// The program's sections of the terrain page: on Preview the small appearance preview with the full
// landscape viewport below it, which pans by the keyboard, or a second preview without an
// appearance, the object code, the object amount and "Generate landscape"; on Edit drawing the
// appearance preview above the canvas, the brush diameter, the landscape type's code rewrite and the
// seven actions.

#include "zk/terrain_frontend/terrain_page_sections.h"

#include "shell_arrangement.h"
#include "zk/terrain_frontend/drawing_tab.h"
#include "zk/terrain_frontend/preview_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push_button_template.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend {
namespace {

using ui::Role;

constexpr std::string_view kNoAppearance = "Load or generate a landscape to preview it.";
constexpr std::string_view kViewport = "Landscape viewport";
constexpr std::string_view kPreviousAppearance =
    "Previous landscape appearance; update preview for the edited drawing or controls";

// The pixel count must equal width x height, so the pixels are filled from the same two values as
// the size. One flat colour is enough, as the tests read the accessibility tree and not the
// picture.
[[nodiscard]] ui::TextureHandle plain_texture(const ui::UiContext& context, std::uint64_t width,
                                              std::uint64_t height, const char* name) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(90, 120, 60, 255));
  return ui::load_ui_texture(context, name, std::move(image), {});
}

// Not meant to be copied or moved, since `resources` points at the members beside it and the
// callbacks capture `this`. `sections` is built from the desktop and the resources and so has to
// be declared after both, and before the harness that draws with it.
struct SectionsRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  dialog_geometry::FrontendBitmaps bitmaps;
  frontend_menu::DialogTemplates templates;
  frontend_menu::FrontendStringTables strings;
  TerrainPageResources resources{&strings, &templates, &bitmaps};
  std::vector<std::uint8_t> cues;
  // Worker bodies that are stored and not called, which keeps a started operation running until
  // the test ends.
  std::vector<std::function<void()>> held;
  TerrainPageSections sections = terrain_page_sections(*desktop, resources);
  ui_testkit::UiHarness harness;

  SectionsRig()
      : harness([this](ui::Ui& ui) { (void)original_terrain_page(*desktop, ui, resources, sections); },
                {800.0F, 700.0F}) {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(30, 60, 90, 255));
    // Without this backdrop the page would draw nothing. It is loaded through the harness's
    // context, which exists only once the members have been built.
    bitmaps.insert_or_assign(227, ui::load_ui_texture(harness.context(), "bitmap 227", std::move(image), {}));
    shell::testing::arrange_shell(*desktop).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop).sub_page = 3;
    resources.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    desktop->data_job_slot().start_thread =
        [this](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  terrain_editor::TerrainEditorState& editor() { return shell::testing::arrange_terrain_editor(*desktop); }
  // A data operation that runs until the test ends.
  void start_data_operation() {
    ASSERT_TRUE(data_source::data_inspection_job_start(
                    desktop->data_job_slot(),
                    [](const data_source::DataJobContext&) { return data_source::DataJobMessage{}; })
                    .has_value());
  }
  // Works on the widgets of the last drawn frame and then runs one frame to handle the action, so
  // a test draws at least once before calling it.
  void act(Role role, std::string_view name, std::uint8_t action = ui::kActionClick) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, action));
    harness.frame();
  }
  // Sends the number as it is, without limiting it to the slider's range, so a test can ask for a
  // value outside it and see what the page makes of that.
  void set_value(Role role, std::string_view name, double value) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id.has_value()) << name;
    ui::InputEvent event = ui::InputEvent::accessibility_action(*id, ui::kActionSetValue);
    event.data = ui::ActionData::Number;
    event.number = value;
    harness.push(std::move(event));
    harness.frame();
  }
  // A node that isn't found counts as disabled, but the expectation above it has already failed
  // the test, so a mistyped name can't pass as a disabled button.
  [[nodiscard]] bool disabled(Role role, std::string_view name) const {
    const ui::AccessNode* found = harness.find_node(role, name);
    EXPECT_NE(found, nullptr) << name;
    return found == nullptr || found->disabled;
  }
  // Puts the picture straight into the editor's state, with no terrain behind it. At 1920 x 696 it
  // is larger than the viewport in both directions, which leaves room to pan.
  void with_appearance() {
    editor().appearance_texture = plain_texture(harness.context(), 1920, 696, "terrain-editor-appearance");
  }
  // A current terrain whose drawing is all zero bytes and of full size. The bytes are shared and
  // const, so an edit has to put a new drawing in place; that is what lets the undo history keep
  // the old one.
  void with_drawing() {
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = terrain;
  }
  // Every node whose name (a picture's caption) or value (a label's text) is `text`.
  [[nodiscard]] std::vector<const ui::AccessNode*> nodes(std::string_view text) const {
    // The pointers lead into the current tree, so they are for use before the next frame. Their
    // order is that of the tree's nodes and says nothing about the places on the screen.
    std::vector<const ui::AccessNode*> found;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == text || node.value == text) found.push_back(&node);
    return found;
  }
};

// A template control's default place on a page whose origin is `origin` (the dialog origin lies
// (3, 25) further), as the tab bodies place it without templates.
[[nodiscard]] ui::Vec2 control_corner(ui::Vec2 origin, std::uint32_t control,
                                      dialog_geometry::DialogUnitsRect rect) {
  dialog_geometry::DialogGeometry geometry;
  geometry.origin = {origin.x + 3.0F, origin.y + 25.0F};
  // Uses the geometry library's own conversion from units to points, so the expected corner is
  // rounded in the same way as a placed control and can be compared exactly.
  return dialog_geometry::template_control_rect(geometry, control, rect).min;
}

[[nodiscard]] ui::Vec2 corner_of(const ui::AccessNode& node) {
  // No node is expected at (-1, -1), so one without bounds fails the comparison.
  if (!node.bounds) return {-1.0F, -1.0F};
  return {static_cast<float>((*node.bounds)[0]), static_cast<float>((*node.bounds)[1])};
}

// An 800 x 700 window centres the 636 x 431 page at (82, 134), the 550-point Edit drawing at (82, 75).
constexpr ui::Vec2 kPreviewOrigin{82.0F, 134.0F};
constexpr ui::Vec2 kDrawingOrigin{82.0F, 75.0F};

// Both pictures, the small preview at control 1043 and the large one at control 1042, fall back to
// the same prompt. There is no viewport to pan until a picture exists.
TEST(TerrainPageSections, WithoutAnAppearanceThePreviewTabShowsThePromptInBothPictures) {
  SectionsRig rig;
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> prompts = rig.nodes(kNoAppearance);
  ASSERT_EQ(prompts.size(), 2U);
  std::vector<ui::Vec2> corners{corner_of(*prompts[0]), corner_of(*prompts[1])};
  // The two prompts have the same text and come in no fixed order, so they are sorted from top to
  // bottom before being matched with their controls.
  if (corners[1].y < corners[0].y) std::swap(corners[0], corners[1]);
  EXPECT_EQ(corners[0], control_corner(kPreviewOrigin, 1043, {213, 14, 182, 66}));
  EXPECT_EQ(corners[1], control_corner(kPreviewOrigin, 1042, {5, 90, 395, 120}));
  EXPECT_EQ(rig.harness.find_node(Role::Image, kViewport), nullptr);
}

TEST(TerrainPageSections, WithAnAppearanceThePreviewTabShowsTheViewportThatPansByTheKeys) {
  SectionsRig rig;
  rig.with_appearance();
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> small = rig.nodes(kPreviousAppearance);
  ASSERT_EQ(small.size(), 1U);
  EXPECT_EQ(corner_of(*small[0]), control_corner(kPreviewOrigin, 1043, {213, 14, 182, 66}));
  const ui::AccessNode* viewport = rig.harness.find_node(Role::Image, kViewport);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(corner_of(*viewport), control_corner(kPreviewOrigin, 1042, {5, 90, 395, 120}));
  EXPECT_TRUE(rig.nodes(kNoAppearance).empty());

  const std::optional<ui::WidgetId> id = rig.harness.find_node_id(Role::Image, kViewport);
  ASSERT_TRUE(id.has_value());
  // The viewport pans by the keys only while it has the focus, so it is focused first.
  rig.harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.key(ui::Key::ArrowRight);
  rig.harness.frame();
  // One arrow press moves the view by 10 along its own axis and leaves the other at 0.
  EXPECT_EQ(rig.editor().landscape_view.view_offset, (terrain_editor::LandscapeViewPoint{10, 0}));
  rig.harness.key(ui::Key::End);
  rig.harness.frame();
  const terrain_editor::LandscapeViewPoint far = rig.editor().landscape_view.view_offset;
  // End goes to the far corner in both directions. The viewport is 395 x 120 units, about 592 x
  // 195 points, so a 1920 x 696 picture at one point a pixel leaves some 1328 and 501 to pan; the
  // looser limits don't depend on the exact frame.
  EXPECT_GT(far.x, 1000);
  EXPECT_GT(far.y, 400);
  // Leaving the tab keeps the offset for the next visit.
  rig.editor().drawing_tab_chosen = true;
  // A whole frame is drawn on the other tab, so the offset has to outlive a frame in which the
  // viewport is not shown.
  rig.harness.frame();
  rig.editor().drawing_tab_chosen = false;
  rig.harness.frame();
  EXPECT_EQ(rig.editor().landscape_view.view_offset, far);
}

// Edit drawing has one appearance picture, at control 1055, and no panning viewport. The picture
// keeps its place when the prompt gives way to an appearance.
TEST(TerrainPageSections, EditDrawingShowsTheAppearancePreviewAboveTheCanvas) {
  SectionsRig rig;
  rig.editor().drawing_tab_chosen = true;
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> prompt = rig.nodes(kNoAppearance);
  ASSERT_EQ(prompt.size(), 1U);
  EXPECT_EQ(corner_of(*prompt[0]), control_corner(kDrawingOrigin, 1055, {230, 12, 160, 58}));

  rig.with_drawing();
  rig.with_appearance();
  rig.harness.frame();
  const std::vector<const ui::AccessNode*> preview = rig.nodes(kPreviousAppearance);
  ASSERT_EQ(preview.size(), 1U);
  EXPECT_EQ(corner_of(*preview[0]), control_corner(kDrawingOrigin, 1055, {230, 12, 160, 58}));
  EXPECT_EQ(rig.harness.find_node(Role::Image, kViewport), nullptr);
}

TEST(TerrainDrawingTab, TheBrushDiameterStartsAtNinetyAndItsEndsGiveTheRadii) {
  SectionsRig rig;
  rig.editor().drawing_tab_chosen = true;
  rig.harness.frame();
  // The first frame fills in the diameter by itself. That is not a change made by the user, so it
  // plays no cue.
  EXPECT_EQ(rig.editor().brush_diameter, std::optional<std::uint16_t>(90));
  EXPECT_EQ(rig.editor().brush_radius, 45);
  EXPECT_TRUE(rig.cues.empty());
  struct Step {
    double value;
    std::uint16_t diameter;
    std::uint16_t radius;
  };
  // The radius is half the diameter, rounded down: 21 gives 10. A value of 5 is raised to the
  // lower end, 20; as it follows 21 it still changes the diameter and so still plays its cue.
  for (const Step& step : {Step{20, 20, 10}, Step{160, 160, 80}, Step{21, 21, 10}, Step{5, 20, 10}}) {
    rig.cues.clear();
    rig.set_value(Role::Slider, "Brush diameter", step.value);
    EXPECT_EQ(rig.editor().brush_diameter, std::optional<std::uint16_t>(step.diameter)) << step.value;
    EXPECT_EQ(rig.editor().brush_radius, step.radius) << step.value;
    EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{16})) << "one cue for the changed frame " << step.value;
    rig.cues.clear();
    // A frame without input must stay silent, or the cue would sound again for as long as the
    // slider is shown.
    rig.harness.frame();
    EXPECT_TRUE(rig.cues.empty());
  }
  const ui::AccessNode* preview = rig.harness.find_node(Role::Image, "Brush diameter preview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->value, "20 pixels");
}

// The code is read as a 32-bit number and its lowest bit is set to the kind: 12345 is odd, so kind
// 1 keeps it and kind 0 gives 12344. A negative number wraps, -2 becoming 4294967294. Empty text,
// a plus sign, a stray letter or 4294967296, one past the largest value, give no result, so the
// caller can leave the text alone.
TEST(TerrainDrawingTab, TheLandscapeKindRewritesOnlyTheLowestBitOfADecimalCode) {
  struct Case {
    std::string_view text;
    std::uint8_t cavern;
    std::optional<std::string> rewritten;
  };
  const Case cases[] = {
      {"12345", 1, "12345"},   {"12345", 0, "12344"},           {"-2", 0, "4294967294"},
      {"-2", 1, "4294967295"}, {"4294967295", 0, "4294967294"}, {"12a", 1, std::nullopt},
      {"", 1, std::nullopt},   {"+1", 0, std::nullopt},         {"4294967296", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_code_with_kind(c.text, c.cavern), c.rewritten) << c.text;
}

TEST(TerrainDrawingTab, ClearAndFillReplaceTheDrawingOnlyWithoutAPendingPreparation) {
  SectionsRig rig;
  rig.editor().drawing_tab_chosen = true;
  rig.with_drawing();
  rig.harness.frame();
  EXPECT_TRUE(rig.disabled(Role::Button, "Undo")) << "an empty history";
  EXPECT_FALSE(rig.disabled(Role::Button, "Fill drawing"));

  rig.act(Role::Button, "Fill drawing");
  ASSERT_TRUE(rig.editor().document.current.has_value());
  ASSERT_NE(rig.editor().document.current->drawing, nullptr);
  // Every byte of the drawing must be 255, counted against the full size, so that a partly filled
  // or shortened drawing would fail.
  EXPECT_EQ(std::count(rig.editor().document.current->drawing->begin(),
                       rig.editor().document.current->drawing->end(), std::uint8_t{255}),
            static_cast<std::ptrdiff_t>(terrain::kDrawingBytes));
  EXPECT_EQ(rig.editor().editor_status, kDrawingFilledText);
  EXPECT_EQ(rig.editor().document.undo_history.size(), 1U);
  rig.harness.frame();
  EXPECT_FALSE(rig.disabled(Role::Button, "Undo"));

  // A marker text: if the click did anything, its own status would replace it.
  rig.editor().editor_status = "Before.";
  // The ticket's numbers don't matter here; that a request is waiting at all is what holds the
  // drawing back.
  rig.editor().document.outstanding_request = terrain_document::TerrainRequestTicket{};
  rig.act(Role::Button, "Clear drawing");
  EXPECT_EQ(rig.editor().editor_status, "Before.") << "a pending preparation keeps the drawing";
  EXPECT_EQ(rig.editor().document.undo_history.size(), 1U);
  rig.editor().document.outstanding_request.reset();
  rig.act(Role::Button, "Clear drawing");
  EXPECT_EQ(rig.editor().editor_status, kDrawingClearedText);
  EXPECT_EQ(std::count(rig.editor().document.current->drawing->begin(),
                       rig.editor().document.current->drawing->end(), std::uint8_t{0}),
            static_cast<std::ptrdiff_t>(terrain::kDrawingBytes));
  // The history now holds the empty drawing from before Fill and the filled one from before Clear.
  // Undo takes the newer, so the first byte is 255 again.
  rig.act(Role::Button, "Undo");
  EXPECT_EQ((*rig.editor().document.current->drawing)[0], 255) << "undo brings the filled drawing back";
}

TEST(TerrainDrawingTab, EveryActionIsDisabledWhileADataOperationRuns) {
  SectionsRig rig;
  rig.editor().drawing_tab_chosen = true;
  // With a drawing present, the running operation is what should hold back actions such as Clear
  // and Fill, which the idle page offers for this same drawing.
  rig.with_drawing();
  rig.start_data_operation();
  rig.harness.frame();
  for (std::string_view name :
       {"Undo", "Redo", "Update preview", "Save terrain", "Clear drawing", "Fill drawing", "Invert terrain"})
    EXPECT_TRUE(rig.disabled(Role::Button, name)) << name;
  EXPECT_TRUE(rig.disabled(Role::Slider, "Brush diameter"));
}

// Upper and lower case are equal and leading zeros count towards the eight digits, so 000000FF is
// 255 while nine digits are refused. A sign or a blank is refused too, even where the rest is a
// valid number.
TEST(TerrainPreviewTab, TheObjectCodeIsOneToEightHexadecimalDigits) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {"ff", 255},         {"FF", 255},          {"000000FF", 255},    {"ffffffff", 0xFFFFFFFFU},
      {"", std::nullopt},  {"+1", std::nullopt}, {"G1", std::nullopt}, {"123456789", std::nullopt},
      {" 1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(object_code_value(c.text), c.value) << c.text;
}

TEST(TerrainPreviewTab, TheFieldShowsTheSeedKeepsTypedDigitsAndRefusesAnInvalidCodeOnGenerate) {
  SectionsRig rig;
  rig.editor().request_draft.decoration_seed = 255;
  rig.harness.frame();
  // The field starts from the seed in the draft, written as eight upper-case digits: 255 is
  // 000000FF.
  EXPECT_EQ(rig.editor().object_code_edit, std::optional<std::string>("000000FF"));

  // Stands for typing. The next frame reads 1a as 26 and passes it to the draft and to the decimal
  // seed text, but doesn't pad the field to 0000001A, which would disturb the user in the middle
  // of typing.
  rig.editor().object_code_edit = "1a";
  rig.harness.frame();
  EXPECT_EQ(rig.editor().request_draft.decoration_seed, 26U);
  EXPECT_EQ(rig.editor().decoration_seed_text, "26");
  EXPECT_EQ(rig.editor().object_code_edit, std::optional<std::string>("1a"))
      << "the field keeps the typed text";

  // G is not a hexadecimal digit, so the seed stays at the last valid value, 26. The refusal is
  // reported only on Generate, and the wrong text is left in the field to be corrected.
  rig.editor().object_code_edit = "G1";
  rig.harness.frame();
  EXPECT_EQ(rig.editor().request_draft.decoration_seed, 26U);
  rig.act(Role::Button, "Generate landscape");
  EXPECT_EQ(rig.editor().editor_status, kObjectCodeRefusedText);
  EXPECT_EQ(rig.editor().object_code_edit, std::optional<std::string>("G1"));

  // A seed changed elsewhere rewrites the field on the next frame.
  rig.editor().request_draft.decoration_seed = 0xABC;
  rig.harness.frame();
  EXPECT_EQ(rig.editor().object_code_edit, std::optional<std::string>("00000ABC"));
}

// Enter in the focused object code field is "Generate landscape" only while the Preview template is
// missing or makes control 1047 its default push button: what it leaves on the status line is what a
// click on the button leaves, or nothing.
TEST(TerrainPreviewTab, EnterInTheObjectCodeGeneratesOnlyWhenTheTemplateMakesGenerateTheDefault) {
  // The template has the page's base size, 405 x 215, so only the default button differs between
  // the cases. Without an id the value 0 is passed, which matches neither button, and so none of
  // them is the default.
  const auto preview_template = [](std::optional<std::uint16_t> default_id) {
    return test::push_button_template(405, 215, {1, 1047}, default_id.value_or(0));
  };
  struct Case {
    std::string_view name;
    std::optional<frontend_menu::DialogTemplate> dialog;
    bool generates;
  };
  const Case cases[] = {
      {"no templates", std::nullopt, true},
      {"Generate landscape is the default", preview_template(1047), true},
      {"another default", preview_template(1), false},
      {"no default", preview_template(std::nullopt), false},
  };
  // The status that a click leaves is recorded from a real click and not written out here, so the
  // cases below compare Enter with the button whatever that text is. The block gives the click a
  // rig of its own, and each case starts from a fresh desktop.
  std::string clicked;
  {
    SectionsRig rig;
    rig.harness.frame();
    const std::string before = rig.editor().editor_status;
    rig.act(Role::Button, "Generate landscape");
    clicked = rig.editor().editor_status;
    // If the click left the status unchanged, the cases where Enter generates and where it doesn't
    // could not be told apart.
    ASSERT_NE(clicked, before) << "a click on the button leaves its own status";
  }
  for (const Case& c : cases) {
    SectionsRig rig;
    if (c.dialog) rig.templates.insert_or_assign(kPreviewTemplate, *c.dialog);
    rig.harness.frame();
    const std::string before = rig.editor().editor_status;
    // Enter has to reach the object code field, so the field is focused first; the key press is
    // then handled in the following frame.
    rig.act(Role::TextInput, "Object code", ui::kActionFocus);
    rig.harness.key(ui::Key::Enter);
    rig.harness.frame();
    EXPECT_EQ(rig.editor().editor_status, c.generates ? clicked : before) << c.name;
  }
}

TEST(TerrainPreviewTab, TheObjectAmountMovesInQuartersAndAnOddAmountStaysUntilMoved) {
  SectionsRig rig;
  rig.editor().request_draft.object_amount = 60;
  rig.harness.frame();
  // Drawn a second time to show that the slider doesn't write its rounded position back into the
  // draft.
  rig.harness.frame();
  EXPECT_EQ(rig.editor().request_draft.object_amount, 60);
  const ui::AccessNode* slider = rig.harness.find_node(Role::Slider, "Object amount");
  ASSERT_NE(slider, nullptr);
  // 60 lies between the quarters 50 and 75 and is shown at position 2, the one for 50, while the
  // draft keeps 60.
  EXPECT_EQ(slider->numeric_value, std::optional<double>(2.0));
  rig.set_value(Role::Slider, "Object amount", 3.0);
  EXPECT_EQ(rig.editor().request_draft.object_amount, 75);
  // Moving back to position 2 gives 50 and not the earlier 60: once the slider has been moved, the
  // amount is the position times 25.
  rig.set_value(Role::Slider, "Object amount", 2.0);
  EXPECT_EQ(rig.editor().request_draft.object_amount, 50);
}

}  // namespace
}  // namespace zk::terrain_frontend
