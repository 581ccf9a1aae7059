// The team rows of the available team table and the selected team box, driven headless: icon cells
// and name indents, statistics cells, clicks that add and remove teams, edit requests, hints, the
// create row, focus claims and the disabled state while a data operation runs.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "setup_teams_double.h"
#include "zk/setup_roster/selected_roster.h"
#include "zk/setup_roster/team_roster.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_roster {
namespace {

using testing::PoolTeam;
using testing::RecordingTeamServices;

// Only meshes painted with this texture id count as icon cells in strip_cells(), which is how they
// are told apart from every other mesh in a frame.
constexpr ui::TextureId kStrip{7, 244};

class RosterRig {
 public:
  // The parsed pool and the raw pool bytes come from the same teams, so names and statistics
  // agree. The state points at pool_ and the draw callback captures this, so a rig must stay where
  // it was built. The harness is the last member, which means that everything draw() reads already
  // exists when the harness is constructed.
  explicit RosterRig(std::vector<PoolTeam> teams, bool with_strip = true)
      : pool_(testing::team_pool_of(teams)),
        pool_bytes_(testing::team_pool_bytes(teams)),
        harness_([this](ui::Ui& root) { draw(root); }) {
    state.team_pool = &pool_;
    // The handle needs the harness's context, so it can only be made here in the body. With
    // with_strip false the map stays empty and the rows have no strip to paint from.
    if (with_strip) bitmaps_.emplace(kStripBitmap, ui::texture_handle_new(harness_.context(), kStrip));
    look_.bitmaps = &bitmaps_;
  }

  static constexpr std::uint16_t kStripBitmap = kControllerStripBitmap;
  ui_testkit::UiHarness& harness() { return harness_; }
  const ui::FrameOutput& frame() { return harness_.frame(); }

  // The uv of every strip cell painted, left to right in paint order, with the quad's left edge.
  std::vector<std::pair<float, float>> strip_cells() const {
    std::vector<std::pair<float, float>> cells;
    for (const ui::ClippedShape& s : harness_.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&s.shape.value);
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->texture != kStrip || mesh->mesh->vertices.empty())
        continue;
      // The first vertex stands for the whole quad: its u coordinate tells which cell was painted
      // and its x gives the left edge. The strip holds five cells side by side, so u steps by 0.2
      // per cell.
      cells.emplace_back(mesh->mesh->vertices[0].uv.x, mesh->mesh->vertices[0].pos.x);
    }
    return cells;
  }
  // Matches the whole text, not a part of it, and returns the position of the first match in paint
  // order. Nothing comes back when the text was not painted.
  std::optional<ui::Vec2> text_at(std::string_view text) const {
    for (const ui::ClippedShape& s : harness_.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return t->pos;
    }
    return std::nullopt;
  }

  SetupTeamsState state;
  RecordingTeamServices services;
  std::optional<std::string> page_hint;
  bool claim_focus = false;
  std::optional<std::uint64_t> team_to_focus;
  bool with_statistics = true;
  bool selected_box = false;
  SetupPageLayout layout;

 private:
  void draw(ui::Ui& root) {
    // The hint must be written again in each frame, so a test sees the hint of the last frame
    // drawn and not one left from an earlier pointer position.
    page_hint.reset();
    if (selected_box) {
      layout.origin = {0.0F, 0.0F};
      // The layout outlives the frame, so its tab stops are emptied first and the count read after
      // a frame covers that frame alone.
      layout.geometry.tab_stops.clear();
      selected_team_roster(root, layout, state, services, look_, page_hint);
      return;
    }
    ui::UiBuilder builder;
    // The left edge of 10 is the base of the x positions expected below, such as 10 + 36 for a
    // name beside an icon.
    builder.max_rect = ui::Rect{{10.0F, 10.0F}, {630.0F, 470.0F}};
    ui::Ui area = ui::ui_new_child(root, builder);
    ui::ui_spacing_mut(area).y = 0.0F;
    // Rows are rebuilt from the state on each draw, so a change a test makes to the state shows
    // from the next frame on.
    std::vector<RosterRow> rows = pool_roster_rows(state);
    setup_roster(RosterArgs{.rows = std::move(rows),
                            .column_widths = {146, 50, 50, 50, 50, 50, 50, 68},
                            .state = state,
                            .services = services,
                            .look = look_,
                            .claim_focus = claim_focus,
                            .team_to_focus = team_to_focus,
                            .page_hint = page_hint,
                            .pool = with_statistics ? std::optional<base::Bytes>(pool_bytes_) : std::nullopt},
                 area);
  }

  formats::TeamPool pool_;
  std::vector<std::uint8_t> pool_bytes_;
  dialog_geometry::FrontendBitmaps bitmaps_;
  SetupPageLook look_;
  ui_testkit::UiHarness harness_;
};

std::vector<PoolTeam> controller_teams() {
  std::vector<PoolTeam> teams;
  // The words sit on both sides of each cell boundary: 0, then 1 to 33, 34 to 66, and 67 upwards,
  // with 1000 far past the last boundary and -1 below the range. Each name carries its word so
  // that a test can find the row.
  for (const std::int32_t word : {0, 1, 33, 34, 66, 67, 1000, -1})
    teams.push_back({fmt::format("W{}", word), word, {}});
  return teams;
}

TEST(TeamRoster, ControllerWordsPickIconCellsAndNameIndents) {
  RosterRig rig(controller_teams());
  rig.frame();
  const auto cells = rig.strip_cells();
  // The create row's cell 4, then the seven teams with a non-negative word.
  ASSERT_EQ(cells.size(), 8u);
  // Cell number times 0.2 gives u. Cell 4 of the create row gives 0.8, W0 gives 0.0, W1 and W33
  // give 0.2, W34 and W66 give 0.4, and W67 and W1000 give 0.6.
  const float expected[] = {0.8F, 0.0F, 0.2F, 0.2F, 0.4F, 0.4F, 0.6F, 0.6F};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_NEAR(cells[i].first, expected[i], 1e-6) << i;
  EXPECT_FLOAT_EQ(cells[0].second, 12.0F);  // two points in
  EXPECT_FLOAT_EQ(rig.text_at("W0")->x, 10.0F + 36.0F);
  // A negative word has no icon cell, so the name starts 4 points in and not 36, even though the
  // strip is loaded.
  EXPECT_FLOAT_EQ(rig.text_at("W-1")->x, 10.0F + 4.0F);
  const ui::AccessNode* odd = rig.harness().find_node(ui::Role::ListBoxOption, "Add team W-1");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(
      odd->description.value_or(""),
      "Unsupported negative computer difficulty. No original controller icon is inferred; stored value is "
      "retained.");
}

TEST(TeamRoster, WithoutTheStripEveryNameStartsFourPointsIn) {
  RosterRig rig(controller_teams(), false);
  rig.frame();
  EXPECT_TRUE(rig.strip_cells().empty());
  EXPECT_FLOAT_EQ(rig.text_at("Create new team")->x, 14.0F);
  EXPECT_FLOAT_EQ(rig.text_at("W0")->x, 14.0F);
}

TEST(TeamRoster, StatisticsCellsShowDotsForTeamsThatNeverPlayed) {
  // The first of the seven numbers is Played and the fourth is Kills. Fresh has 0 played but 2
  // kills, which separates a zero shown as a dot from a stored value that must still appear.
  RosterRig rig({{"Fresh", 0, {0, 0, 0, 2, 0, 0, 0}}, {"Played", 0, {3, 1, 0, 0, 2, -7, 12}}});
  rig.frame();
  const auto cell = [&](std::string_view team, std::string_view column) {
    const ui::AccessNode* node =
        rig.harness().find_node(ui::Role::Label, fmt::format("Saved team {}: {}", team, column));
    // "missing" means that no such cell exists, while "?" means that the cell exists but carries
    // no value, so a failure tells the two apart.
    return node != nullptr ? node->value.value_or("?") : std::string("missing");
  };
  EXPECT_EQ(cell("Fresh", "Played"), ".");
  EXPECT_EQ(cell("Fresh", "Kills"), "2");
  // A zero stays "0" here because this team has played 3 matches; the dot is for a team that has
  // not played.
  EXPECT_EQ(cell("Played", "Lost"), "0");
  EXPECT_EQ(cell("Played", "Difference"), "-7");
  EXPECT_EQ(cell("Played", "Points"), "12");
  rig.with_statistics = false;
  rig.frame();
  EXPECT_EQ(cell("Fresh", "Played"), "missing");
}

TEST(TeamRoster, ClicksAddAndRemoveAndTheLabelFollowsAtOnce) {
  RosterRig rig({{"Reds", 0, {}}, {"Blues", 40, {}}});
  rig.frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team Blues"));
  rig.frame();
  // Blues is pool index 1 and takes the first free slot; slots hold pool indices, with -1 for an
  // empty one.
  EXPECT_EQ(rig.state.team_slots, (TeamSlots{1, -1, -1, -1, -1, -1}));
  const ui::AccessNode* blues = rig.harness().find_node(ui::Role::ListBoxOption, "Remove team Blues");
  ASSERT_NE(blues, nullptr);
  EXPECT_EQ(blues->selected, true);
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Remove team Blues"));
  EXPECT_EQ(rig.state.team_slots, kNoTeamSlots);
  // Membership is read after the click: the label already offers adding again.
  EXPECT_NE(rig.harness().find_node(ui::Role::ListBoxOption, "Add team Blues"), nullptr);
}

TEST(TeamRoster, HintsAndEditRequests) {
  RosterRig rig({{"Reds", 0, {}}});
  rig.frame();
  const ui::AccessNode* reds = rig.harness().find_node(ui::Role::ListBoxOption, "Add team Reds");
  ASSERT_NE(reds, nullptr);
  const auto& b = *reds->bounds;
  // Bounds run left, top, right, bottom, so averaging 0 with 2 and 1 with 3 gives the middle of
  // the row.
  rig.harness().move_to({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  rig.frame();
  EXPECT_EQ(rig.page_hint.value_or(""),
            "Click Reds to add it. Right click or F2 edits it. Column headers sort the saved team history.");
  rig.harness().click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)},
                         ui::PointerButton::Secondary);
  rig.frame();
  ASSERT_EQ(rig.services.edits.size(), 1u);
  // The request names the team by its pool index, 0 for Reds.
  EXPECT_EQ(rig.services.edits[0], std::make_pair(EditorMode::EditPoolTeam, std::uint64_t{0}));
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Create new team"));
  ASSERT_EQ(rig.services.edits.size(), 2u);
  EXPECT_EQ(rig.services.edits[1].first, EditorMode::NewTeam);
}

TEST(TeamRoster, ClaimedFocusGoesToTheNamedTeamOrTheCreateRow) {
  RosterRig rig({{"Reds", 0, {}}, {"Blues", 0, {}}});
  rig.claim_focus = true;
  // This is a pool index, so 1 means Blues, the second row.
  rig.team_to_focus = 1;
  rig.harness().frames(2);
  EXPECT_EQ(rig.harness().tree().focus,
            rig.harness().find_node_id(ui::Role::ListBoxOption, "Add team Blues"));
  // The claim stays on while the named team is dropped, so the focus has to fall back to the
  // create row.
  rig.team_to_focus.reset();
  rig.harness().frames(2);
  EXPECT_EQ(rig.harness().tree().focus, rig.harness().find_node_id(ui::Role::Button, "Create new team"));
}

TEST(TeamRoster, DataOperationDisablesEveryRow) {
  RosterRig rig({{"Reds", 0, {}}});
  rig.services.busy = true;
  rig.frame();
  const ui::AccessNode* reds = rig.harness().find_node(ui::Role::ListBoxOption, "Add team Reds");
  ASSERT_NE(reds, nullptr);
  EXPECT_TRUE(reds->disabled);
  // The click's own result is ignored, because what matters is that neither the slots nor the
  // applied list changes.
  rig.harness().click_node(ui::Role::ListBoxOption, "Add team Reds");
  EXPECT_EQ(rig.state.team_slots, kNoTeamSlots);
  EXPECT_TRUE(rig.services.applied.empty());
}

TEST(SelectedRoster, OccupiedSlotsInSlotOrderWithoutGaps) {
  RosterRig rig({{"A", 0, {}}, {"B", 1, {}}, {"C", 40, {}}, {"D", 100, {}}});
  rig.selected_box = true;
  // Slot 0 holds pool index 2 (C) and slot 3 holds pool index 0 (A), so slot order and pool order
  // differ and the empty slots between them must leave no blank rows.
  rig.state.team_slots = {2, -1, -1, 0, -1, -1};
  rig.frame();
  const ui::AccessNode* c = rig.harness().find_node(ui::Role::ListBoxOption, "Remove team C");
  const ui::AccessNode* a = rig.harness().find_node(ui::Role::ListBoxOption, "Remove team A");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ((*a->bounds)[1], (*c->bounds)[3]);  // the second row starts where the first ends
  EXPECT_EQ(rig.harness().find_node(ui::Role::ListBoxOption, "Remove team B"), nullptr);
  const auto cells = rig.strip_cells();
  // This box has no create row, so the two teams account for both cells. C's word 40 lies in 34 to
  // 66 and gives 0.4, and A's word 0 gives 0.0.
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[0].first, 0.4F, 1e-6);
  EXPECT_NEAR(cells[1].first, 0.0F, 1e-6);
  EXPECT_EQ(rig.layout.geometry.tab_stops.size(), 2u);

  // The slots after the removed one move up by one; the gap before it stays.
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Remove team C"));
  // With slot 0 taken out, A moves from slot 3 to slot 2 and the last slot is filled with -1.
  EXPECT_EQ(rig.state.team_slots, (TeamSlots{-1, -1, 0, -1, -1, -1}));
}

TEST(SelectedRoster, EmptyAndBusyBoxes) {
  RosterRig rig({{"A", 0, {}}});
  rig.selected_box = true;
  rig.frame();
  const ui::AccessNode* list = rig.harness().find_node(ui::Role::ListBox, "Player roster");
  // The list node exists even with no team selected, so the empty box can still be found by its
  // name.
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(rig.harness().find_node(ui::Role::ListBoxOption, "Remove team A") == nullptr);
  rig.state.team_slots = {0, -1, -1, -1, -1, -1};
  // The team is put straight into the state, so the box has a row to click while the operation
  // runs, and the slot must survive that click.
  rig.services.busy = true;
  rig.frame();
  rig.harness().click_node(ui::Role::ListBoxOption, "Remove team A");
  EXPECT_EQ(rig.state.team_slots, (TeamSlots{0, -1, -1, -1, -1, -1}));
}

}  // namespace
}  // namespace zk::setup_roster
