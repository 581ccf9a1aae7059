// The multiplayer row list driven headless: rows chosen by the pointer and the keyboard, presses and
// double presses with their sounds, the icons each mode and decoration asks for, the nation
// description, disabled rows, the hovered row left for the next frame, and the lists whose choice
// changes something, where the arrow keys only move the focus.
#include "zk/multiplayer_pages/row_list.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_pages {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

// Drives the multiplayer row list, its icon choice and the nation flag table without a window.
// ListPage holds the rows, decorations and options that a test changes between frames, and its
// harness closure passes them to multiplayer_row_list and collects the results. Input helpers find
// rows by their accessibility labels, so a frame must have run before a row can be pressed or
// focused. Painted icons are read back from the output meshes by texture and coordinates, while
// row_icon, icon_image and nation_flag_table are also called directly.
constexpr std::uint16_t kStatusBitmap = 340;
constexpr std::uint16_t kMemberBitmap = 341;
// 26 cells of 22 points each: 26 x 22 = 572.
constexpr std::uint16_t kStatusStripWidth = 572;

std::vector<IconStrip> status_strips() {
  std::vector<IconStrip> strips;
  // Cell i starts at i x 22, so the last one, 25, covers 550 to 572 and ends exactly at the
  // strip's edge.
  for (std::uint16_t i = 0; i < 26; ++i)
    strips.push_back({kStatusBitmap, static_cast<std::uint16_t>(i * 22), 22, 18, kStatusStripWidth});
  return strips;
}

// One member icon strip of 700 cells of 1 point, enough for every index the list asks for.
std::vector<IconStrip> member_strips() {
  std::vector<IconStrip> strips;
  // Each cell is one point wide, so an icon's index equals its left edge in the strip, which makes
  // the painted index easy to read back.
  for (std::uint16_t i = 0; i < 700; ++i) strips.push_back({kMemberBitmap, i, 1, 18, 700});
  return strips;
}

// One list and everything it is drawn from. The harness closure reads these fields anew at every
// pass, so a test changes a field and then runs a frame to see the effect. The harness is declared
// last, since its closure uses the members above it, and the page must not be moved because that
// closure holds this.
struct ListPage {
  std::vector<MultiplayerListRow> rows;
  std::vector<RowDecoration> decorations;
  RowListOptions options{};
  bool with_icons = false;
  std::vector<IconStrip> status = status_strips();
  std::vector<IconStrip> members = member_strips();
  std::map<std::uint16_t, ui::TextureHandle> textures;
  std::vector<RowListResult> results;
  UiHarness harness{[this](ui::Ui& ui) {
    // The textures need the UI context, so they are loaded inside the first pass and kept for the
    // later ones; loading again would be wasted and could change the ids that icons_painted
    // compares.
    if (textures.empty()) {
      textures.emplace(
          kStatusBitmap,
          ui::load_ui_texture(ui.context(), "status",
                              ui::color_image_new({572, 18}, std::vector<ui::Color32>(572 * 18)), {}));
      textures.emplace(
          kMemberBitmap,
          ui::load_ui_texture(ui.context(), "members",
                              ui::color_image_new({700, 18}, std::vector<ui::Color32>(700 * 18)), {}));
    }
    // Built even when with_icons is false; the list is then handed a null pointer, which stands
    // for having no frontend resources.
    const MultiplayerIcons icons{status, members, &textures};
    results.push_back(multiplayer_row_list(ui, ui::Rect{{20.0F, 20.0F}, {220.0F, 200.0F}},
                                           "multiplayer-test-list", rows, decorations,
                                           with_icons ? &icons : nullptr, options));
  }};

  // The result of the first layout pass of the next frame.
  RowListResult frame() {
    // Results of earlier frames, also those run by harness helpers, are dropped so that front()
    // belongs to this frame.
    results.clear();
    (void)harness.frame();
    return results.empty() ? RowListResult{} : results.front();
  }
  [[nodiscard]] const ui::AccessNode* row(std::string_view label) const {
    return harness.find_node(Role::ListBoxOption, label);
  }
  [[nodiscard]] ui::Vec2 centre_of(std::string_view label) const {
    const ui::AccessNode* node = row(label);
    // A missing row gives the origin, which lies outside the list's rectangle starting at (20,
    // 20), so a press there chooses no row.
    if (node == nullptr || !node->bounds) return {};
    const auto& b = *node->bounds;
    // The bounds are left, top, right and bottom, so the centre is the mean of entries 0 and 2 and
    // of entries 1 and 3.
    return {static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)};
  }
  // One press and release on the row: the sound comes with the button going down, the choice with
  // the click that its release completes.
  RowListResult press(std::string_view label) { return press_at(centre_of(label)); }
  // Press and release go into separate frames, and the two results are joined: activated from the
  // press, chosen from the release where it has one.
  RowListResult press_at(ui::Vec2 pos) {
    harness.move_to(pos);
    harness.press();
    RowListResult result = frame();
    harness.release();
    const RowListResult released = frame();
    // The sound belongs to the press; a release that reported one too would play it twice.
    EXPECT_EQ(released.activated, std::nullopt);
    if (released.chosen) result.chosen = released.chosen;
    return result;
  }
  // Puts the keyboard focus on a row without a click, so that no choice or sound comes from the
  // setup; the extra frame lets the request take effect before a key is sent.
  void focus(std::string_view label) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::ListBoxOption, label);
    ASSERT_TRUE(id.has_value());
    ui::request_focus(harness.context(), *id);
    (void)frame();
  }
  RowListResult key(ui::Key key) {
    harness.key(key);
    return frame();
  }
  // The status or member icon painted for each row, by its texture coordinates.
  [[nodiscard]] std::vector<std::pair<std::uint16_t, std::size_t>> icons_painted() const {
    std::vector<std::pair<std::uint16_t, std::size_t>> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      // Shapes without a mesh or without vertices have no texture coordinate to read.
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->vertices.empty()) continue;
      for (const auto& [bitmap, handle] : textures) {
        if (mesh->mesh->texture != handle.id()) continue;
        // The first vertex is taken as the icon's left edge, from which the cell index is worked
        // out.
        const float u = mesh->mesh->vertices.front().uv.x;
        const float total = bitmap == kStatusBitmap ? 572.0F : 700.0F;
        const float cell = bitmap == kStatusBitmap ? 22.0F : 1.0F;
        // Status cell 9 starts at 198, so u is 198 / 572, and u x 572 / 22 gives 9 again; the
        // added 0.5 rounds, so that a float result just below 9 does not become 8.
        out.emplace_back(bitmap, static_cast<std::size_t>(u * total / cell + 0.5F));
      }
    }
    // The entries keep the paint order, which the tests compare with the order of the rows.
    return out;
  }
};

// Each row is its label, whether it is selected and whether it is enabled.
std::vector<MultiplayerListRow> three_rows() {
  return {{"Ann", false, true}, {"Bob", false, true}, {"Cy", false, true}};
}

TEST(MultiplayerRowList, AShowingListChoosesByClickAndKeysWithoutASound) {
  ListPage page;
  page.rows = three_rows();
  (void)page.frame();
  const RowListResult pressed = page.press("Bob");
  EXPECT_EQ(pressed.chosen, std::optional<std::size_t>(1));
  EXPECT_EQ(pressed.activated, std::nullopt);
  page.focus("Bob");
  const RowListResult moved = page.key(ui::Key::ArrowDown);
  // With the default options an arrow key chooses the row it moves to: from Bob, row 1, to Cy, row
  // 2.
  EXPECT_EQ(moved.chosen, std::optional<std::size_t>(2));
  EXPECT_EQ(moved.activated, std::nullopt);
}

TEST(MultiplayerRowList, ADoublePressOnAMemberReportsItsSoundOnce) {
  ListPage page;
  page.rows = three_rows();
  page.options.mode = PressMode::DoublePress;
  (void)page.frame();
  const RowListResult first = page.press("Ann");
  EXPECT_EQ(first.chosen, std::optional<std::size_t>(0));
  EXPECT_EQ(first.activated, std::optional<std::uint8_t>(kPressSound));
  const RowListResult second = page.press("Ann");
  // The second press reports the double press sound in place of the single one, not in addition to
  // it.
  EXPECT_EQ(second.activated, std::optional<std::uint8_t>(kDoublePressSound));
  const RowListResult third = page.press("Ann");
  // A third quick press begins a new count, so it is a single press again and not a second double
  // press.
  EXPECT_EQ(third.activated, std::optional<std::uint8_t>(kPressSound));
}

TEST(MultiplayerRowList, KeysInAPressableListChooseWithThePressSound) {
  ListPage page;
  page.rows = three_rows();
  page.options.mode = PressMode::Press;
  (void)page.frame();
  page.focus("Ann");
  const RowListResult moved = page.key(ui::Key::End);
  // End goes from row 0 straight to the last row, 2, and chooses it in the same frame.
  EXPECT_EQ(moved.chosen, std::optional<std::size_t>(2));
  EXPECT_EQ(moved.activated, std::optional<std::uint8_t>(kPressSound));
}

TEST(MultiplayerRowList, WhereAChoiceChangesSomethingTheKeysOnlyMoveTheFocusAndSpaceChooses) {
  ListPage page;
  page.rows = three_rows();
  // KeyChoice::Confirms parts moving from choosing, which suits a list whose choice has a
  // consequence.
  page.options = RowListOptions{PressMode::None, KeyChoice::Confirms};
  (void)page.frame();
  page.focus("Ann");
  // The focus goes from Ann to Bob, to Cy and back to Bob, and none of the three steps reports a
  // choice or a sound.
  for (const ui::Key key : {ui::Key::ArrowDown, ui::Key::ArrowDown, ui::Key::ArrowUp}) {
    const RowListResult moved = page.key(key);
    EXPECT_EQ(moved.chosen, std::nullopt);
    EXPECT_EQ(moved.activated, std::nullopt);
  }
  const std::optional<ui::WidgetId> bob = page.harness.find_node_id(Role::ListBoxOption, "Bob");
  ASSERT_TRUE(bob.has_value());
  EXPECT_EQ(ui::focused_widget(page.harness.context()), bob);
  EXPECT_EQ(page.key(ui::Key::Space).chosen, std::optional<std::size_t>(1));
  // Space and Enter confirm alike, and choosing a row leaves the focus on it, so the second key
  // needs no new focus.
  EXPECT_EQ(page.key(ui::Key::Enter).chosen, std::optional<std::size_t>(1));
}

TEST(MultiplayerRowList, ADisabledRowShowsItsLabelButNeitherChoosesNorTakesTheFocus) {
  ListPage page;
  page.rows = three_rows();
  page.rows[1].enabled = false;
  (void)page.frame();
  ASSERT_NE(page.row("Bob"), nullptr);
  EXPECT_TRUE(page.row("Bob")->disabled);
  // The disabled row still has its node and bounds, so this press really lands on Bob and is
  // turned down by the list.
  EXPECT_EQ(page.press("Bob").chosen, std::nullopt);
  page.focus("Ann");
  EXPECT_EQ(page.key(ui::Key::ArrowDown).chosen, std::optional<std::size_t>(2));  // Bob is skipped
}

TEST(MultiplayerRowList, LeavesTheHoveredRowForTheNextFrameOnly) {
  ListPage page;
  page.rows = three_rows();
  (void)page.frame();
  // The position comes from the frame before, so the list must have been drawn once already.
  page.harness.move_to(page.centre_of("Cy"));
  (void)page.frame();
  EXPECT_EQ(hovered_row(page.harness.context(), "multiplayer-test-list"), std::optional<std::size_t>(2));
  // This point is outside the list, which ends at (220, 200), and the next frame must forget the
  // row rather than keep the old one.
  page.harness.move_to({400.0F, 400.0F});
  (void)page.frame();
  EXPECT_EQ(hovered_row(page.harness.context(), "multiplayer-test-list"), std::nullopt);
}

TEST(MultiplayerRowList, ChoosesEachRowsIconByModeAndDecoration) {
  const MultiplayerListRow selected{"Ann", true, true};
  const MultiplayerListRow plain{"Ann", false, true};
  struct Case {
    PressMode mode;
    MultiplayerListRow row;
    std::optional<RowDecoration> decoration;
    std::optional<RowIcon> icon;
  };
  using T = RowIcon::Table;
  // In Press mode the selection alone decides, 9 or 17. In DoublePress mode the decoration
  // decides: 11 for a player entry or a member with teams, 3 for a member without, 5 for a team
  // row or no decoration. With no press mode the nation gives the member icon; nation 51 reaches
  // 13 x 51 + 25 = 688, still inside the 700 cells of the test strip, and nation 52 has none.
  const std::vector<Case> cases = {
      {PressMode::Press, selected, std::nullopt, RowIcon{T::Status, 9}},
      {PressMode::Press, plain, std::nullopt, RowIcon{T::Status, 17}},
      {PressMode::DoublePress, plain, RowDecoration{kPlayerEntry, 0, 0, 3}, RowIcon{T::Status, 11}},
      {PressMode::DoublePress, plain, RowDecoration{kLobbyMember, 0, 0, 3}, RowIcon{T::Status, 3}},
      {PressMode::DoublePress, plain, RowDecoration{kLobbyMember, 2, 0, 3}, RowIcon{T::Status, 11}},
      {PressMode::DoublePress, plain, RowDecoration{kTeamRow, 0, 0, 0}, RowIcon{T::Status, 5}},
      {PressMode::DoublePress, plain, std::nullopt, RowIcon{T::Status, 5}},
      // Nation 3 holding teams, highlighted while selected: 13 x 3 + 22 + 4 + 0, and + 1 unselected.
      {PressMode::None, selected, RowDecoration{kLobbyMember, 2, kHighlightedWhenSelected, 3},
       RowIcon{T::Members, 65}},
      {PressMode::None, plain, RowDecoration{kLobbyMember, 2, kHighlightedWhenSelected, 3},
       RowIcon{T::Members, 66}},
      {PressMode::None, plain, RowDecoration{kPlayerEntry, 0, kHighlighted, 0}, RowIcon{T::Members, 20}},
      {PressMode::None, selected, RowDecoration{kLobbyMember, 0, kNotHighlighted, 51},
       RowIcon{T::Members, 688}},
      {PressMode::None, plain, RowDecoration{kLobbyMember, 2, 0, 52}, std::nullopt},
      {PressMode::None, plain, RowDecoration{kTeamRow, 0, 0, 3}, std::nullopt},
      {PressMode::None, plain, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // An undecorated row is passed as a null pointer, which row_icon must accept.
    const RowDecoration* decoration = c.decoration ? &*c.decoration : nullptr;
    EXPECT_EQ(row_icon(c.mode, c.row, decoration), c.icon)
        << static_cast<int>(c.mode) << " " << (c.decoration ? c.decoration->nation : 0);
  }
}

TEST(MultiplayerRowList, PaintsTheIconsAndNamesTheNationOfMembers) {
  ListPage page;
  page.with_icons = true;
  page.rows = {{"Ann", true, true}, {"Bob", false, true}, {"Ann's team", false, true}};
  // Two decorations for three rows: the list matches them by index and treats the rows beyond the
  // end as undecorated.
  page.decorations = {RowDecoration{kLobbyMember, 2, kHighlightedWhenSelected, 3},
                      RowDecoration{kPlayerEntry, 0, kNotHighlighted, 60}};
  (void)page.frame();
  const std::vector<std::pair<std::uint16_t, std::size_t>> icons = page.icons_painted();
  ASSERT_EQ(icons.size(), 1U);  // nation 60 and the undecorated team row have no member icon
  // Nation 3 with teams, highlighted and selected, is cell 65, as in the table of cases above.
  EXPECT_EQ(icons[0], (std::pair<std::uint16_t, std::size_t>{kMemberBitmap, 65}));
  ASSERT_NE(page.row("Ann"), nullptr);
  EXPECT_EQ(page.row("Ann")->description, std::optional<std::string>("Nation 3"));
  // The description does not depend on the icon: nation 60 has no cell, yet it is still named.
  EXPECT_EQ(page.row("Bob")->description, std::optional<std::string>("Nation 60"));
  // A press on the icon is a press on its row.
  const ui::Vec2 ann = page.centre_of("Ann");
  const ui::AccessNode* node = page.row("Ann");
  ASSERT_TRUE(node->bounds.has_value());
  // Half a point left of the option's own bounds is where the icon stands, so the press falls
  // outside the node and must still choose row 0.
  EXPECT_EQ(page.press_at({static_cast<float>((*node->bounds)[0]) - 0.5F, ann.y}).chosen,
            std::optional<std::size_t>(0));

  page.options.mode = PressMode::Press;
  (void)page.frame();
  const std::vector<std::pair<std::uint16_t, std::size_t>> settings = page.icons_painted();
  // Press mode takes its icons from the status strip for every row, decorated or not, so the third
  // row now has one too: 9 for the selected Ann, 17 for the others.
  ASSERT_EQ(settings.size(), 3U);
  EXPECT_EQ(settings[0], (std::pair<std::uint16_t, std::size_t>{kStatusBitmap, 9}));
  EXPECT_EQ(settings[1], (std::pair<std::uint16_t, std::size_t>{kStatusBitmap, 17}));
  EXPECT_EQ(settings[2], (std::pair<std::uint16_t, std::size_t>{kStatusBitmap, 17}));
}

TEST(MultiplayerRowList, WithoutFrontendResourcesNoRowHasAnIconOrANation) {
  ListPage page;
  page.rows = three_rows();
  page.decorations = {RowDecoration{kPlayerEntry, 0, kHighlighted, 4}};
  page.options.mode = PressMode::Press;
  (void)page.frame();
  // with_icons is still false, so the list got no icon tables; the test textures are loaded all
  // the same, so an icon painted with them would be found here.
  EXPECT_TRUE(page.icons_painted().empty());
  ASSERT_NE(page.row("Ann"), nullptr);
  // Nation 4 is in the decoration, but without the icon tables it is not described either.
  EXPECT_EQ(page.row("Ann")->description, std::nullopt);
}

TEST(MultiplayerRowList, AMissingTextureOrIndexDrawsNoIcon) {
  const std::vector<IconStrip> strips = status_strips();
  const std::map<std::uint16_t, ui::TextureHandle> none;
  // Index 9 exists in the strips, so the missing texture alone leaves it without an image.
  EXPECT_EQ(icon_image(strips, 9, &none), std::nullopt);
  EXPECT_EQ(icon_image(strips, 9, nullptr), std::nullopt);
  // The strips have cells 0 to 25, so 26 is the first index past the end.
  EXPECT_EQ(icon_image(strips, 26, nullptr), std::nullopt);
}

// The flag table's entry n is nation n's flag: a 44 x 36 cell of one of the two flag strips, with
// the cell's texture coordinates; an entry whose strip has no texture has no flag.
TEST(NationFlagTable, EachEntryIsItsCellOfTheFlagStrips) {
  std::vector<IconStrip> cells;
  // The first strip is exactly full, 30 x 44 = 1320.
  for (std::uint16_t i = 0; i < 30; ++i)
    cells.push_back({394, static_cast<std::uint16_t>(i * 44), 44, 36, 1320});
  // These 22 cells take 968 of the strip's 970 points, so the coordinates must be divided by the
  // strip's width and not by the sum of its cells.
  for (std::uint16_t i = 0; i < 22; ++i)
    cells.push_back({395, static_cast<std::uint16_t>(i * 44), 44, 36, 970});
  std::map<std::uint16_t, ui::TextureHandle> textures;
  UiHarness harness{[&](ui::Ui& ui) {
    // Strip 395 is left without a texture on purpose, to show entries that have a cell but no
    // flag.
    if (textures.empty())
      textures.emplace(
          394, ui::load_ui_texture(ui.context(), "flags",
                                   ui::color_image_new({1320, 36}, std::vector<ui::Color32>(1320 * 36)), {}));
  }};
  (void)harness.frame();
  const std::vector<std::optional<multiplayer::NationFlagImage>> table = nation_flag_table(cells, &textures);
  // 30 cells and 22 cells give one entry each, whether or not a texture was found.
  ASSERT_EQ(table.size(), 52U);
  ASSERT_TRUE(table[3].has_value());
  EXPECT_EQ(table[3]->texture, textures.at(394).id());
  EXPECT_EQ(table[3]->width, 44U);
  EXPECT_EQ(table[3]->height, 36U);
  // Nation 3 starts at 3 x 44 = 132 and ends at 176 of the strip's 1320 points.
  EXPECT_FLOAT_EQ(table[3]->uv.min.x, 132.0F / 1320.0F);
  EXPECT_FLOAT_EQ(table[3]->uv.max.x, 176.0F / 1320.0F);
  EXPECT_FLOAT_EQ(table[3]->uv.max.y, 1.0F);
  // Entry 31 is the second cell of strip 395, since that strip begins at entry 30.
  EXPECT_FALSE(table[31].has_value()) << "the second strip has no texture";
  const multiplayer::NationFlags flags{table};
  EXPECT_TRUE(multiplayer::nation_flag_exists(flags, 29));
  // Entry 29 is the last with a texture and 30 the first without, so these two checks meet at the
  // border between the strips.
  EXPECT_FALSE(multiplayer::nation_flag_exists(flags, 30));
  // Without textures the table keeps its length and its entries are empty, so the index is still
  // the nation's number.
  EXPECT_TRUE(nation_flag_table(cells, nullptr).size() == 52U);
  EXPECT_FALSE(nation_flag_table(cells, nullptr)[1].has_value());
  EXPECT_TRUE(nation_flag_table({}, &textures).empty());
}

}  // namespace
}  // namespace zk::multiplayer_pages
