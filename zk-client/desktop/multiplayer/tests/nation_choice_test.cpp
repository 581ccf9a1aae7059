// The nation drop-down driven headless through its accessibility nodes, and the flag painting of
// one nation: table entries counted as entries, missing bitmaps and a bitmap of no width; the
// drop-down's classic look in a region that has none.
#include "zk/multiplayer/nation_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/focus_cue.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

using ui_testkit::cue_squares_inside;

std::vector<ui::MeshShape> meshes_of(const ui::FrameOutput& output) {
  std::vector<ui::MeshShape> out;
  for (const ui::ClippedShape& clipped : output.shapes)
    if (const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value)) out.push_back(*mesh);
  return out;
}

struct NationPage {
  PlayerNationState state;
  std::vector<std::optional<NationFlagImage>> table;
  // Frames may lay the page out in two passes: the count tells how often a change was reported.
  int changes = 0;
  UiHarness harness{[this](ui::Ui& ui) {
    if (multiplayer_nation_dropdown(ui, state, NationFlags{table}, "Nation").changed) ++changes;
  }};
  [[nodiscard]] const ui::AccessNode* anchor() const { return harness.find_node(Role::ComboBox, "Nation"); }
  void open() {
    (void)harness.frame();
    ASSERT_TRUE(harness.click_node(Role::ComboBox, "Nation"));
    (void)harness.frame();
  }
};

TEST(NationChoice, ListsFortyNineNationsAndShowsADashWithoutOne) {
  NationPage page;
  page.open();
  ASSERT_NE(page.anchor(), nullptr);
  EXPECT_EQ(page.anchor()->value, std::optional<std::string>("\u2014"));
  EXPECT_EQ(page.anchor()->description, std::optional<std::string>("Nation \u2014"));
  int rows = 0;
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (node.role == Role::ListBoxOption) ++rows;
  EXPECT_EQ(rows, 49);
  EXPECT_NE(page.harness.find_node(Role::ListBoxOption, "Nation 1"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::ListBoxOption, "Nation 49"), nullptr);
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Nation 0"), nullptr);
}

// The classic look's faces: the light face of a closed drop-down and the window face of its list,
// both outlined one point in grey.
constexpr ui::Color32 kClassicLightFace = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kClassicWindowFace = ui::Color32::rgba(212, 212, 212, 255);
constexpr ui::Stroke kClassicOutline{1.0F, ui::Color32::rgba(110, 110, 110, 255)};

// A filled, outlined rectangle of the frame's paint output with the given face.
bool has_face(const ui::FrameOutput& output, ui::Color32 fill, std::optional<ui::Rect> rect = std::nullopt) {
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* shape = std::get_if<ui::RectShape>(&clipped.shape.value);
    if (shape == nullptr || shape->fill != fill || !(shape->stroke == kClassicOutline)) continue;
    if (!rect || shape->rect == *rect) return true;
  }
  return false;
}

// The drop-down gives its own region the classic look, so that a page region without it still
// shows the anchor and its open list in the classic faces.
TEST(NationChoice, TheAnchorAndItsListKeepTheClassicLookInAPlainRegion) {
  NationPage page;
  const ui::FrameOutput& closed = page.harness.frame();
  ASSERT_NE(page.anchor(), nullptr);
  ASSERT_TRUE(page.anchor()->bounds.has_value());
  const auto& b = *page.anchor()->bounds;
  const ui::Rect anchor{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                        {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  EXPECT_TRUE(has_face(closed, kClassicLightFace, anchor));
  EXPECT_FALSE(has_face(closed, kClassicWindowFace));
  page.open();
  EXPECT_TRUE(has_face(page.harness.frame(), kClassicWindowFace));
}

TEST(NationChoice, ChoosingARowSetsTheNationOnceAndTheSameRowChangesNothing) {
  NationPage page;
  page.open();
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Nation 7", ui::kActionClick));
  EXPECT_EQ(page.state.nation, 7);
  EXPECT_EQ(page.changes, 1);
  (void)page.harness.frame();
  EXPECT_EQ(page.changes, 1);
  EXPECT_EQ(page.anchor()->value, std::optional<std::string>("7"));
  EXPECT_EQ(page.anchor()->description, std::optional<std::string>("Nation 7"));
  page.open();
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Nation 7")->toggled, std::optional<bool>(true));
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Nation 7", ui::kActionClick));
  EXPECT_EQ(page.state.nation, 7);
  EXPECT_EQ(page.changes, 1);
}

TEST(NationFlag, ExistsOnlyForHeldBitmapsWithinTheTable) {
  std::vector<std::optional<NationFlagImage>> table(10);
  table[3] = NationFlagImage{ui::TextureId{}, 22, 18};
  const NationFlags flags{table};
  EXPECT_TRUE(nation_flag_exists(flags, 3));
  EXPECT_FALSE(nation_flag_exists(flags, 4)) << "the bitmap is not held";
  EXPECT_FALSE(nation_flag_exists(flags, 0));
  EXPECT_FALSE(nation_flag_exists(flags, 12)) << "beyond the table's ten entries";
  std::vector<std::optional<NationFlagImage>> long_table(60, NationFlagImage{ui::TextureId{}, 1, 1});
  EXPECT_FALSE(nation_flag_exists(NationFlags{long_table}, 50)) << "only nations 1 to 49";
}

TEST(NationFlag, IsScaledIntoItsBoxAndABitmapOfNoWidthDrawsNothing) {
  std::vector<std::optional<NationFlagImage>> table(4);
  table[1] = NationFlagImage{ui::TextureId{}, 22, 18};
  table[2] = NationFlagImage{ui::TextureId{}, 0, 18};
  int nation = 1;
  UiHarness harness([&](ui::Ui& ui) {
    paint_nation_flag(ui.painter(), ui::Rect{{0, 0}, {100, 40}}, NationFlags{table},
                      static_cast<std::uint8_t>(nation));
  });
  std::vector<ui::MeshShape> meshes = meshes_of(harness.frame());
  ASSERT_EQ(meshes.size(), 1U);
  const std::vector<ui::Vertex>& v = meshes[0].mesh->vertices;
  ASSERT_EQ(v.size(), 4U);
  EXPECT_FLOAT_EQ(v[0].pos.x, 28.0F);
  EXPECT_FLOAT_EQ(v[0].pos.y, 2.0F);
  EXPECT_FLOAT_EQ(v[2].pos.x, 72.0F);
  EXPECT_FLOAT_EQ(v[2].pos.y, 38.0F);
  nation = 2;
  EXPECT_TRUE(meshes_of(harness.frame()).empty());
}

// A flag cut from a strip shows its own cell: the image's texture coordinates, not the whole strip.
TEST(NationFlag, AStripCellIsPaintedFromItsOwnTextureCoordinates) {
  std::vector<std::optional<NationFlagImage>> table(3);
  table[2] = NationFlagImage{ui::TextureId{}, 44, 36, ui::Rect{{0.25F, 0.0F}, {0.5F, 1.0F}}};
  UiHarness harness([&](ui::Ui& ui) {
    paint_nation_flag(ui.painter(), ui::Rect{{0, 0}, {44, 36}}, NationFlags{table}, 2);
  });
  std::vector<ui::MeshShape> meshes = meshes_of(harness.frame());
  ASSERT_EQ(meshes.size(), 1U);
  const std::vector<ui::Vertex>& v = meshes[0].mesh->vertices;
  ASSERT_EQ(v.size(), 4U);
  EXPECT_FLOAT_EQ(v[0].uv.x, 0.25F);
  EXPECT_FLOAT_EQ(v[0].uv.y, 0.0F);
  EXPECT_FLOAT_EQ(v[2].uv.x, 0.5F);
  EXPECT_FLOAT_EQ(v[2].uv.y, 1.0F);
}

TEST(NationChoice, TheFocusedAnchorAndTheFocusedRowShowTheDottedCue) {
  NationPage page;
  page.state.nation = 5;
  (void)page.harness.frame();
  const std::optional<ui::WidgetId> anchor = page.harness.find_node_id(Role::ComboBox, "Nation");
  ASSERT_TRUE(anchor);
  EXPECT_EQ(cue_squares_inside(page.harness.output(), page.anchor()), 0);
  ui::request_focus(page.harness.context(), *anchor);
  (void)page.harness.frame();
  EXPECT_GT(cue_squares_inside(page.harness.output(), page.anchor()), 4);

  // The list opens with the focus on the selected row.
  page.open();
  const ui::AccessNode* row = page.harness.find_node(Role::ListBoxOption, "Nation 5");
  ASSERT_NE(row, nullptr);
  EXPECT_GT(cue_squares_inside(page.harness.output(), row), 4);
  EXPECT_EQ(
      cue_squares_inside(page.harness.output(), page.harness.find_node(Role::ListBoxOption, "Nation 6")), 0);
}

}  // namespace
}  // namespace zk::multiplayer
