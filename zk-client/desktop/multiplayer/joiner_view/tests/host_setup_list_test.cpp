// The host setup list box, row and message box driven headless: the rows' texts and colours, the
// icons by selection and change mark, clicks and keyboard moves with their sound, a list without
// rows, scrolling within the content with a pending request kept, and the message box's text.
#include "zk/joiner_view/host_setup_list.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "comfort_record.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::joiner_view {
namespace {

using multiplayer_pages::IconStrip;
using multiplayer_pages::MultiplayerIcons;
using ui::Role;
using ui_testkit::UiHarness;

// The strips name this bitmap and the texture map is keyed by it, so both uses have to keep the
// same number.
constexpr std::uint16_t kStatusBitmap = 340;
constexpr std::uint16_t kStripWidth = 572;
constexpr std::string_view kKey = "multiplayer-test-host-list";
const ui::Rect kBox{{20.0F, 20.0F}, {220.0F, 75.0F}};  // 55 points high: four rows of 13 show

// Cuts the 572-point strip into 26 cells of 22 by 18. Cell i starts at i * 22, so cell 25 covers
// 550 to 572 and ends exactly at the strip's width.
std::vector<IconStrip> status_strips() {
  std::vector<IconStrip> strips;
  for (std::uint16_t i = 0; i < 26; ++i)
    strips.push_back({kStatusBitmap, static_cast<std::uint16_t>(i * 22), 22, 18, kStripWidth});
  return strips;
}

// One list box in a headless harness. The harness callback reads these fields on each run, so a
// test changes a field and calls frame() to see the effect. The callback holds this object's
// address, so a page has to stay where it was constructed.
struct ListPage {
  std::vector<HostSetupRow> rows;
  bool selectable = false;
  std::uint64_t selected = 0;
  bool with_icons = false;
  presentation::ComfortChoice comfort{};
  std::vector<IconStrip> status = status_strips();
  std::map<std::uint16_t, ui::TextureHandle> textures;
  std::vector<HostSetupListResponse> responses;
  // Declared after the fields its callback uses, so they exist before the harness does and outlive
  // it. The texture is loaded on the first run because loading needs the ui context, and the map
  // then keeps the handle for later frames.
  UiHarness harness{[this](ui::Ui& ui) {
    frontend_controls::testing::store_comfort_record(ui.context(), comfort);
    if (textures.empty())
      textures.emplace(
          kStatusBitmap,
          ui::load_ui_texture(ui.context(), "status",
                              ui::color_image_new({572, 18}, std::vector<ui::Color32>(572 * 18)), {}));
    const MultiplayerIcons icons{status, {}, &textures};
    responses.push_back(host_setup_list_box(ui, with_icons ? &icons : nullptr, kBox, kKey, "Host options",
                                            rows, selectable, selected));
  }};

  // Old responses are dropped first, so the result belongs to this frame alone. Should the harness
  // run the callback more than once in a frame, the response of the first run is returned.
  HostSetupListResponse frame() {
    responses.clear();
    (void)harness.frame();
    return responses.empty() ? HostSetupListResponse{} : responses.front();
  }
  [[nodiscard]] const ui::AccessNode* row(std::string_view text) const {
    return harness.find_node(Role::ListBoxOption, text);
  }
  // Turns the accessibility node's four numbers, in the order min x, min y, max x, max y, into a
  // rectangle. The result is empty both when no row has this text and when the row's node carries
  // no bounds.
  [[nodiscard]] std::optional<ui::Rect> bounds(std::string_view text) const {
    const ui::AccessNode* node = row(text);
    if (node == nullptr || !node->bounds) return std::nullopt;
    const auto& b = *node->bounds;
    return ui::Rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                    {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  }
  // A click takes two frames: the sound is reported when the button goes down and the activation
  // when it comes up. The result starts from the first response and takes over only the activation
  // and its row from the second, so a test can check the whole click at once.
  HostSetupListResponse press(std::string_view text) {
    const std::optional<ui::Rect> rect = bounds(text);
    EXPECT_TRUE(rect.has_value()) << text;
    harness.move_to(rect ? rect->center() : ui::Vec2{});
    harness.press();
    HostSetupListResponse down = frame();
    harness.release();
    const HostSetupListResponse up = frame();
    if (up.activated) {
      down.activated = true;
      down.row = up.row;
    }
    return down;
  }
  // The focus request is followed by a frame, so that a key sent next finds the row focused. The
  // assertion returns from this helper only; the calling test carries on after a failure.
  void focus(std::string_view text) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::ListBoxOption, text);
    ASSERT_TRUE(id.has_value()) << text;
    ui::request_focus(harness.context(), *id);
    (void)frame();
  }
  HostSetupListResponse key(ui::Key key) {
    harness.key(key);
    return frame();
  }
  // Collects rectangles whose fill equals the colour exactly, from the shapes of the last frame.
  // Clipping is not looked at, so a rectangle outside the visible area counts too.
  [[nodiscard]] std::vector<ui::RectShape> fills(ui::Color32 colour) const {
    std::vector<ui::RectShape> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes)
      if (const auto* r = std::get_if<ui::RectShape>(&clipped.shape.value); r != nullptr && r->fill == colour)
        out.push_back(*r);
    return out;
  }
  // The status icon painted for each row, by its texture coordinates, top to bottom.
  [[nodiscard]] std::vector<std::size_t> icons_painted() const {
    std::vector<std::size_t> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->vertices.empty()) continue;
      if (mesh->mesh->texture != textures.at(kStatusBitmap).id()) continue;
      // Turns the left texture coordinate back into a cell number. For cell 3, u is 66 / 572,
      // which gives 66 / 22 = 3, and the added half makes the truncating cast yield 3 even if the
      // float lands slightly below it.
      out.push_back(static_cast<std::size_t>(mesh->mesh->vertices.front().uv.x * 572.0F / 22.0F + 0.5F));
    }
    return out;
  }
};

// Only the middle row is marked as changed, which lets the tests below tell a changed row from a
// plain one by position.
std::vector<HostSetupRow> three_rows() {
  return {{"Round time", "15", false}, {"Turn time", "45", true}, {"Dud mines", "On", false}};
}

// An empty value drops the colon along with the value, and the change mark is added in either
// case.
TEST(HostSetupRowText, EachShapeOfRow) {
  struct Case {
    HostSetupRow row;
    std::string text;
  };
  const std::vector<Case> cases{
      {{"Turn time", "45", true}, "Turn time: 45 (changed)"},
      {{"Bazooka", "", true}, "Bazooka (changed)"},
      {{"Turn time", "45", false}, "Turn time: 45"},
      {{"Bazooka", "", false}, "Bazooka"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_setup_row_text(c.row), c.text) << c.row.label;
}

TEST(HostSetupListBox, RowsAreListedWithTheirTextsAndNoIconsAre13PointsHigh) {
  ListPage page;
  page.rows = three_rows();
  (void)page.frame();
  const ui::AccessNode* list = page.harness.find_node(Role::ListBox, "Host options");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->children.size(), 3U);
  // The rows start 2 points inside the box, at 22, and follow at 35 and 48. The last ends at 61,
  // above the inner bottom of 73, so no scroll bar takes width from them.
  float top = kBox.min.y + 2.0F;
  for (const char* text : {"Round time: 15", "Turn time: 45 (changed)", "Dud mines: On"}) {
    const std::optional<ui::Rect> rect = page.bounds(text);
    ASSERT_TRUE(rect.has_value()) << text;
    EXPECT_FLOAT_EQ(rect->height(), kHostSetupRowHeight) << text;
    EXPECT_FLOAT_EQ(rect->min.x, kBox.min.x + 2.0F) << text;
    EXPECT_FLOAT_EQ(rect->max.x, kBox.max.x - 2.0F) << text << ": no scroll bar, the full width";
    EXPECT_FLOAT_EQ(rect->min.y, top) << text << ": the rows follow each other without gaps";
    top += kHostSetupRowHeight;
  }
  EXPECT_TRUE(page.icons_painted().empty());
}

TEST(HostSetupListBox, TheFillOfEachKindOfRow) {
  struct Case {
    const char* name;
    bool selectable;
    std::uint8_t high_contrast;
    std::vector<ui::Color32> present;
    std::vector<ui::Color32> absent;
  };
  // A contrast value of 2 stands for unset and gives the normal fill, just as 0 does. Row 0 is the
  // selected one and row 1 the changed one, so a fill that is present is expected exactly once.
  const std::vector<Case> cases{
      {"not selectable", false, 2, {kChangedRowFill}, {frontend_controls::kNormalSelectionFill}},
      {"selected, contrast unset", true, 2, {frontend_controls::kNormalSelectionFill, kChangedRowFill}, {}},
      {"selected, contrast off",
       true,
       0,
       {frontend_controls::kNormalSelectionFill},
       {frontend_controls::kContrastSelectionFill}},
      {"selected, contrast on",
       true,
       1,
       {frontend_controls::kContrastSelectionFill},
       {frontend_controls::kNormalSelectionFill}},
  };
  for (const Case& c : cases) {
    ListPage page;
    page.rows = three_rows();
    page.selectable = c.selectable;
    page.selected = 0;
    page.comfort.high_contrast = c.high_contrast;
    (void)page.frame();
    for (const ui::Color32 colour : c.present) EXPECT_EQ(page.fills(colour).size(), 1U) << c.name;
    for (const ui::Color32 colour : c.absent) EXPECT_TRUE(page.fills(colour).empty()) << c.name;
  }
}

TEST(HostSetupListBox, IconsFollowSelectionThenTheChangeMark) {
  ListPage page;
  page.rows = three_rows();
  // Row 0 is now both selected and changed, so the icon it gets shows which of the two wins.
  page.rows[0].changed = true;
  page.with_icons = true;
  page.selectable = true;
  page.selected = 0;
  (void)page.frame();
  EXPECT_EQ(page.icons_painted(),
            (std::vector<std::size_t>{kSelectedRowIcon, kChangedRowIcon, kPlainRowIcon}));
  const std::optional<ui::Rect> rect = page.bounds("Dud mines: On");
  ASSERT_TRUE(rect.has_value());
  EXPECT_FLOAT_EQ(rect->height(), 18.0F) << "as high as its icon";

  // With selection off, row 0 falls back to its change mark although the selected index still
  // names it.
  page.selectable = false;
  (void)page.frame();
  EXPECT_EQ(page.icons_painted(), (std::vector<std::size_t>{kChangedRowIcon, kChangedRowIcon, kPlainRowIcon}))
      << "a list that is not selectable shows no selection";
}

TEST(HostSetupListBox, AClickActivatesItsRowWithThePressSound) {
  ListPage page;
  page.rows = three_rows();
  (void)page.frame();
  const HostSetupListResponse pressed = page.press("Dud mines: On");
  EXPECT_TRUE(pressed.activated) << "a list that is not selectable still reports the row";
  EXPECT_EQ(pressed.row, 2U);
  EXPECT_TRUE(pressed.sound_due);
  EXPECT_EQ(pressed.sound_cue, 25U);
  // A frame without input gives the default response, so neither the activation nor the sound is
  // reported twice.
  const HostSetupListResponse quiet = page.frame();
  EXPECT_EQ(quiet, HostSetupListResponse{});
}

TEST(HostSetupListBox, KeyboardMovesActivateTheRowTheyReach) {
  ListPage page;
  page.rows = three_rows();
  page.selectable = true;
  (void)page.frame();
  page.focus("Round time: 15");
  const HostSetupListResponse down = page.key(ui::Key::ArrowDown);
  EXPECT_EQ(down, (HostSetupListResponse{true, 1, true, 25}));
  const HostSetupListResponse end = page.key(ui::Key::End);
  EXPECT_EQ(end, (HostSetupListResponse{true, 2, true, 25}));
  // The selected index stays 0 throughout, so the keys move from the focused row: counted from the
  // selection, this key would reach row 1. At the last row the move goes nowhere, yet the row is
  // reported again with its sound.
  const HostSetupListResponse stay = page.key(ui::Key::ArrowDown);
  EXPECT_EQ(stay, (HostSetupListResponse{true, 2, true, 25})) << "the walk never wraps";
}

TEST(HostSetupListBox, AKeyboardMoveWinsOverAClickOfTheSameFrame) {
  ListPage page;
  page.rows = three_rows();
  (void)page.frame();
  page.focus("Round time: 15");
  const std::optional<ui::Rect> last = page.bounds("Dud mines: On");
  ASSERT_TRUE(last.has_value());
  page.harness.move_to(last->center());
  page.harness.press();
  (void)page.frame();
  // The release and the Home key go into the same frame. The click alone would report row 2 and
  // the key alone row 0, so the reported row tells which one is preferred.
  page.harness.release();
  page.harness.key(ui::Key::Home);
  const HostSetupListResponse both = page.frame();
  EXPECT_TRUE(both.activated);
  EXPECT_EQ(both.row, 0U) << "the keyboard's row";
  EXPECT_EQ(both.sound_cue, 25U);
}

TEST(HostSetupListBox, AListWithoutRowsIsAnEmptyBoxThatReportsNothing) {
  ListPage page;
  const HostSetupListResponse response = page.frame();
  EXPECT_EQ(response, HostSetupListResponse{});
  const ui::AccessNode* list = page.harness.find_node(Role::ListBox, "Host options");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->children.empty());
  EXPECT_EQ(page.fills(frontend_controls::kWhite).size(), 1U) << "the sunken white face";
}

TEST(HostSetupListBox, ScrollsWithinItsContentAndKeepsAPendingRequest) {
  const float inner_bottom = kBox.max.y - 2.0F;
  ListPage page;
  for (int i = 0; i < 30; ++i) page.rows.push_back({fmt::format("Word {}", i), std::to_string(i), false});
  // A request stored for the list's scroll area before it is drawn brings its row into view.
  const ui::WidgetId list_id = ui::widget_id_from_key(kKey);
  // The ids must be derived from the key in the same way as the list box derives them, or the
  // request would be stored where its scroll area never looks.
  const ui::ScrollAreaIds ids = ui::scroll_area_ids(ui::widget_id_with_index(list_id, list_id.value));
  {
    ui::WidgetMemoryGuard guard(page.harness.context());
    // The request is in content coordinates: row 20 starts at 20 * 13 = 260 and ends at 273. The
    // inner box is only 51 points high, so the row is out of view until the list scrolls.
    guard.memory().put(ids.request,
                       ui::ScrollRequest{ui::Rect{{0.0F, 260.0F}, {10.0F, 273.0F}},
                                         std::numeric_limits<std::uint64_t>::max(), ui::kAlignNone});
  }
  (void)page.frame();
  (void)page.frame();
  const std::optional<ui::Rect> requested = page.bounds("Word 20: 20");
  ASSERT_TRUE(requested.has_value());
  EXPECT_GE(requested->min.y, kBox.min.y + 2.0F - 0.5F);
  EXPECT_LE(requested->max.y, inner_bottom + 0.5F);
  EXPECT_FLOAT_EQ(requested->max.x, kBox.max.x - 2.0F - 8.0F) << "the rows end before the scroll bar";
  {
    // The request is still stored after two frames. It is taken out here so that it cannot compete
    // with the wheel for the scroll position.
    ui::WidgetMemoryGuard guard(page.harness.context());
    (void)guard.memory().take_value<ui::ScrollRequest>(ids.request);
  }

  // The wheel scrolls no further than the end of the content.
  page.harness.move_to(kBox.center());
  // Far more than the list can move: 30 rows make 390 points, of which 51 show, leaving 339 to
  // scroll.
  page.harness.wheel({0.0F, -5000.0F});
  (void)page.frame();
  (void)page.frame();
  const std::optional<ui::Rect> last = page.bounds("Word 29: 29");
  ASSERT_TRUE(last.has_value());
  EXPECT_NEAR(last->max.y, inner_bottom, 0.5F) << "the last row ends at the box's inner bottom";
  // Passes whether the scrolled-out row has no bounds at all or has bounds above the box.
  EXPECT_FALSE(page.bounds("Word 0: 0").has_value() && page.bounds("Word 0: 0")->min.y >= kBox.min.y)
      << "the first row is scrolled out";
}

TEST(HostSetupMessageBox, ShowsItsTextInAKeyedBox) {
  UiHarness harness([](ui::Ui& ui) {
    host_setup_message_box(ui, kBox, "multiplayer-host-setup", "Waiting for the host's Setup\u2026");
  });
  (void)harness.frame();
  EXPECT_NE(harness.find_node(Role::Label, "Waiting for the host's Setup\u2026"), nullptr);
  // The message has to be a plain label; as a list option it would be offered as a row to choose.
  EXPECT_FALSE(harness.find_node_id(Role::ListBoxOption, "Waiting for the host's Setup\u2026").has_value());
}

}  // namespace
}  // namespace zk::joiner_view
