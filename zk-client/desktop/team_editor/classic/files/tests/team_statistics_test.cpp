// The team statistics page and its panel: the values as stored (zeros and negative extremes
// included), the speech bank and tumbet fields without a NUL, the placement with and without
// template 152, the heading's centring, the panel's fallback list, its page sizes and one scroll
// position per team.
#include "zk/team_frontend_files/team_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend_files {
namespace {

using team_library::LibraryTeam;
using ui::Role;

// Checks the statistics page at three levels: the list of placed controls, the page as drawn, and
// the panel around it. The first level needs no harness, since a record becomes a view, the view
// becomes a list of controls, and a test looks its controls up by kind and id. The drawn tests
// read labels, bounds and painted text instead. Words are stored least significant byte first
// through an unsigned value, so -7 becomes F9 FF FF FF, and the other record helper leaves all but
// the name zero, so a test writes just the fields it is about.
void put_word(team_library::TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// The zeroed record ends the name. The longest one used here, 60 letters, fills bytes 2 to 61 and
// stays clear of the speech field at 68.
LibraryTeam named(std::uint64_t id, std::string_view name) {
  LibraryTeam t{.id = id};
  std::copy(name.begin(), name.end(), t.record.begin() + 2);
  return t;
}

// Returns a reference into the caller's list, so the list has to be a named local that outlives
// the use. A control that does not exist fails the test but lets it go on with an empty one.
const StatisticsPageControl& control(const std::vector<StatisticsPageControl>& controls, StatisticsText kind,
                                     std::uint32_t id, std::size_t nth = 0) {
  // Counts the matches alone, because the test for kind and id comes first in the condition. The
  // index controls share id 0, so nth is what tells their rows apart.
  std::size_t seen = 0;
  for (const StatisticsPageControl& c : controls)
    if (c.kind == kind && c.control_id == id && seen++ == nth) return c;
  // Static, so that the reference returned after a failed search still refers to a living object.
  static const StatisticsPageControl kNone{};
  ADD_FAILURE() << "no control " << id;
  return kNone;
}

// Empty resources and a zero origin: the built-in positions and texts apply, and coordinates can
// be compared without an offset.
TeamStatisticsView view_without_template(const LibraryTeam& team) {
  return team_statistics_view(team, TeamPageResources{}, {0.0F, 0.0F});
}

// A template 152 that holds only the given controls.
frontend_menu::DialogTemplates templates_with(
    std::vector<std::pair<std::uint16_t, frontend_menu::DialogRect>> list,
    frontend_menu::DialogRect page = {0, 0, 310, 190}) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = page;
  for (const auto& [id, rect] : list) {
    frontend_menu::DialogControl c;
    c.id = id;
    c.rect = rect;
    dialog.controls.push_back(c);
    // The rectangle goes into the list and into the map by id, so both ways of looking a control
    // up agree. With an id given twice the map would keep the last one.
    dialog.control_rects[id] = rect;
  }
  frontend_menu::DialogTemplates templates;
  templates.emplace(kStatisticsDialogId, std::move(dialog));
  return templates;
}

TEST(TeamStatisticsPage, ValuesAreShownAsStored) {
  struct Case {
    const char* what;
    std::int32_t difference;
    std::int32_t points;
    std::string difference_text;
    std::string points_text;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing played", 0, 0, "0", "0"},
           {"minus seven", -7, 3, "-7", "3"},
           {"the lowest word", std::numeric_limits<std::int32_t>::min(), 0, "-2147483648", "0"}}) {
    SCOPED_TRACE(c.what);
    LibraryTeam team = named(1, "Reds");
    put_word(team.record, team_library::kTeamDifferenceOffset, c.difference);
    put_word(team.record, team_library::kTeamPointsOffset, c.points);
    const auto controls = team_statistics_layout(view_without_template(team));
    std::vector<std::string> values;
    // Picks the eight statistics by id and leaves out the speech and tumbet values, which have the
    // same kind. The list keeps the layout's order, so index 6 is the difference and 7 the points.
    for (const StatisticsPageControl& v : controls)
      if (v.kind == StatisticsText::Value &&
          (v.control_id == 1044 || (v.control_id >= 1053 && v.control_id <= 1059)))
        values.push_back(v.text);
    // Stops the test unless there are exactly eight, since the lines below index the list
    // directly.
    ASSERT_EQ(values.size(), 8U);
    EXPECT_EQ(values[6], c.difference_text);
    EXPECT_EQ(values[7], c.points_text);
    // The fields that were not written must show "0": this page prints zeros as they are, even for
    // a team that has not played.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(values[k], "0") << k;
    EXPECT_EQ(control(controls, StatisticsText::Value, 1058).accessible_label,
              std::optional<std::string>("Saved team Reds: Difference"));
  }
}

TEST(TeamStatisticsPage, FieldsWithoutANulShowWhole) {
  LibraryTeam team = named(1, "Blues");
  // Speech fills all 36 bytes from 68 to 103 and the first tumbet name all 20 from 104 to 123, so
  // the fields touch with no zero between them. Reading up to a zero would run the s into the t;
  // the length of the field has to end the text.
  std::fill_n(team.record.begin() + 68, 36, std::uint8_t{'s'});
  std::fill_n(team.record.begin() + 104, 20, std::uint8_t{'t'});
  // Six letters in the next 20-byte field, ended by the zero behind them: the ordinary case beside
  // the two full ones.
  std::copy_n("Second", 6, team.record.begin() + 124);
  const auto controls = team_statistics_layout(view_without_template(team));
  EXPECT_EQ(control(controls, StatisticsText::Value, 1061).text, std::string(36, 's'));
  EXPECT_EQ(control(controls, StatisticsText::Value, 1007).text, std::string(20, 't'));
  EXPECT_EQ(control(controls, StatisticsText::Value, 1008).text, "Second");
  EXPECT_EQ(control(controls, StatisticsText::Value, 1008).accessible_label,
            std::optional<std::string>("Saved team Blues: Tumbet 2"));
  EXPECT_EQ(control(controls, StatisticsText::Value, 1061).accessible_label,
            std::optional<std::string>("Saved team Blues: Speech"));
}

TEST(TeamStatisticsPage, PlacementWithoutTheTemplate) {
  const auto controls = team_statistics_layout(view_without_template(named(1, "A")));
  const ui::Rect heading = control(controls, StatisticsText::Heading, 1043).rect;
  // Without the template one unit is 1.5 points across and 1.6 down, and nothing is rounded: 3 ×
  // 1.5 = 4.5 and 5 × 1.6 = 8.
  EXPECT_FLOAT_EQ(heading.min.x, 4.5F);
  EXPECT_FLOAT_EQ(heading.min.y, 8.0F);
  EXPECT_FLOAT_EQ(heading.width(), 454.5F);
  EXPECT_FLOAT_EQ(heading.height(), 30.4F);
  // Right-hand labels are 53 units wide like the left-hand ones.
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Label, 1049).rect.width(), 53.0F * 1.5F);
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Label, 1045).rect.width(), 53.0F * 1.5F);
  // The first tumbet name sits one unit below its index; later rows share their y.
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Value, 1007).rect.min.y, 90.0F * 1.6F);
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Index, 0, 0).rect.min.y, 89.0F * 1.6F);
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Value, 1008).rect.min.y, 101.0F * 1.6F);
  EXPECT_FLOAT_EQ(control(controls, StatisticsText::Index, 0, 1).rect.min.y, 101.0F * 1.6F);
  // nth counts from 0, so 7 is the eighth row, whose text is "8.".
  EXPECT_EQ(control(controls, StatisticsText::Index, 0, 7).text, "8.");
  EXPECT_EQ(control(controls, StatisticsText::Frame, 1041).text, "Tumbet details");
}

TEST(TeamStatisticsPage, PlacementWithTheTemplate) {
  // A named local, because the resources keep a pointer to it. It places two controls, so the
  // others show the defaults used beside a template.
  const frontend_menu::DialogTemplates templates =
      templates_with({{1043, {10, 4, 200, 20}}, {1046, {5, 37, 40, 8}}});
  const TeamPageResources resources{nullptr, nullptr, &templates};
  const auto controls =
      team_statistics_layout(team_statistics_view(named(1, "A"), resources, {100.0F, 50.0F}));
  const ui::Rect heading = control(controls, StatisticsText::Heading, 1043).rect;
  // With the template units are scaled by 6/4 and 13/8, rounded, and then moved by the page's
  // origin: 10 × 1.5 = 15, added to 100.
  EXPECT_EQ(heading.min.x, 100.0F + 15.0F);
  EXPECT_EQ(heading.min.y, 50.0F + 7.0F);  // 4 × 13 / 8 = 6.5, rounded away from zero
  // This width comes from the template, 40 × 1.5 = 60, and not from the default of 53 units, which
  // would give 80.
  EXPECT_EQ(control(controls, StatisticsText::Label, 1046).rect.width(), 60.0F);
  // A right-hand label the template lacks defaults to 61 units; a left-hand one to 53.
  EXPECT_EQ(control(controls, StatisticsText::Label, 1049).rect.width(), std::round(61.0F * 1.5F));
  EXPECT_EQ(control(controls, StatisticsText::Label, 1047).rect.width(), std::round(53.0F * 1.5F));
  // Positions beyond the template's short list take their defaults.
  EXPECT_EQ(control(controls, StatisticsText::Index, 0, 0).rect.min.x, 100.0F + std::round(9.0F * 1.5F));
}

TEST(TeamStatisticsPage, StringTableTextsReplaceTheBuiltInOnes) {
  frontend_menu::FrontendStringTables strings;
  // Two of the texts are supplied, so the label of 1045 below shows that a missing string falls
  // back by itself.
  strings.base.emplace(23, "Victories");
  strings.base.emplace(37, "The squad");
  const TeamPageResources resources{&strings, nullptr, nullptr};
  const auto controls = team_statistics_layout(team_statistics_view(named(1, "A"), resources, {}));
  EXPECT_EQ(control(controls, StatisticsText::Label, 1046).text, "Victories");
  EXPECT_EQ(control(controls, StatisticsText::Label, 1045).text, "Played");
  EXPECT_EQ(control(controls, StatisticsText::Frame, 1041).text, "The squad");
  // The replaced word also appears in the accessible label, so the label and the text on the page
  // agree.
  EXPECT_EQ(control(controls, StatisticsText::Value, 1053).accessible_label,
            std::optional<std::string>("Saved team A: Victories"));
}

// The page drawn in a host region.
struct PageRig {
  LibraryTeam team = named(1, "A");
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The view is built again in each frame from the current team,
                                  // so a test can change rig.team between two frames.
                                  const TeamStatisticsView view = view_without_template(team);
                                  team_statistics_page(view, ui);
                                },
                                {800.0F, 600.0F}};
};

TEST(TeamStatisticsPage, TheHeadingIsCentredAndNeverStartsLeftOfItsRectangle) {
  PageRig rig;
  rig.team = named(1, "Ab");
  (void)rig.harness.frame();
  const ui::AccessNode* short_name = rig.harness.find_node(Role::Label, "Ab");
  ASSERT_NE(short_name, nullptr);
  ASSERT_TRUE(short_name->bounds);
  const double left = (*short_name->bounds)[0];
  const double width = (*short_name->bounds)[2] - left;
  EXPECT_EQ(left, std::floor(left));
  // The rectangle runs from 4.5 to 4.5 + 454.5 = 459, and the text is centred between the two
  // edges. A text 63.5 points wide would start at (463.5 - 63.5) / 2 = 200. One point of tolerance
  // allows for rounding in the measured bounds.
  EXPECT_NEAR(left, std::floor((4.5 + 459.0 - width) / 2.0), 1.0);

  rig.team = named(1, std::string(60, 'W'));
  (void)rig.harness.frame();
  const ui::AccessNode* long_name = rig.harness.find_node(Role::Label, std::string(60, 'W'));
  ASSERT_NE(long_name, nullptr);
  // This name is wider than the rectangle, so centring would give a smaller x. The start is held
  // at the left edge, rounded down to 4.
  EXPECT_EQ((*long_name->bounds)[0], std::floor(4.5));
}

TEST(TeamStatisticsPage, ValueNodesCarryTheirLabelsAndDescription) {
  PageRig rig;
  put_word(rig.team.record, team_library::kTeamDifferenceOffset, -7);
  (void)rig.harness.frame();
  const ui::AccessNode* node = rig.harness.find_node(Role::Label, "Saved team A: Difference");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->value, std::optional<std::string>("-7"));
  EXPECT_EQ(node->description, std::optional<std::string>(std::string(kStatisticDescription)));
  // The record holds no tumbet names, yet the last row has its node: empty fields are kept in the
  // tree.
  EXPECT_NE(rig.harness.find_node(Role::Label, "Saved team A: Tumbet 8"), nullptr);
}

TEST(TeamStatisticsPanel, WithoutTheArtworkTheFallbackListShowsEveryValue) {
  LibraryTeam team = named(1, "Reds");
  put_word(team.record, team_library::kTeamDifferenceOffset, -7);
  // Drawn gets a value different from the difference, so that neither can be shown in the other's
  // place unnoticed.
  put_word(team.record, team_library::kTeamDrawnOffset, 2);
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) { team_statistics_panel(ui, team, TeamPageResources{}); }};
  (void)harness.frame();
  EXPECT_NE(harness.find_node(Role::Label, std::string(kStatisticsArtworkMissing)), nullptr);
  const std::vector<std::string> labels = {"Played", "Won",    "Lost",       "Drawn",
                                           "Kills",  "Killed", "Difference", "Points"};
  // Below any real position, so the first row passes even at y = 0. Each row must then start lower
  // than the one before it, which fixes the order of the list.
  double last_y = -1.0;
  for (const std::string& label : labels) {
    const ui::AccessNode* node = harness.find_node(Role::Label, "Saved team Reds: " + label);
    ASSERT_NE(node, nullptr) << label;
    ASSERT_TRUE(node->bounds);
    EXPECT_GT((*node->bounds)[1], last_y) << label;
    last_y = (*node->bounds)[1];
  }
  EXPECT_EQ(harness.find_node(Role::Label, "Saved team Reds: Difference")->value,
            std::optional<std::string>("-7"));
  EXPECT_EQ(harness.find_node(Role::Label, "Saved team Reds: Drawn")->value, std::optional<std::string>("2"));
  // The line itself reads the label, a colon, a blank and the value.
  bool line = false;
  // The tree holds label and value apart, so the joined text has to be looked for in the painted
  // shapes.
  for (const ui::ClippedShape& shape : harness.output().shapes) {
    const auto* text = std::get_if<ui::TextShape>(&shape.shape.value);
    if (text != nullptr && text->galley && text->galley->job && text->galley->job->text == "Difference: -7")
      line = true;
  }
  EXPECT_TRUE(line);
}

TEST(TeamStatisticsPanel, PageSizes) {
  // The default page is 310 by 190 units. Without a template that is 310 × 1.5 = 465 and 190 × 1.6
  // = 304.
  EXPECT_EQ(statistics_page_size(TeamPageResources{}), (ui::Vec2{465.0F, 304.0F}));
  const frontend_menu::DialogTemplates empty = templates_with({}, {0, 0, 0, 0});
  // An empty page rectangle counts as missing and the default 310 by 190 is used, but with the
  // template's scale: 190 × 13 / 8 = 308.75, rounded to 309.
  EXPECT_EQ(statistics_page_size(TeamPageResources{nullptr, nullptr, &empty}), (ui::Vec2{465.0F, 309.0F}));
  const frontend_menu::DialogTemplates sized = templates_with({}, {0, 0, 310, 190});
  EXPECT_EQ(statistics_page_size(TeamPageResources{nullptr, nullptr, &sized}), (ui::Vec2{465.0F, 309.0F}));
  // 311 × 6 / 4 = 466.5 and 191 × 13 / 8 = 310.375: halves round up.
  const frontend_menu::DialogTemplates odd = templates_with({}, {0, 0, 311, 191});
  EXPECT_EQ(statistics_page_size(TeamPageResources{nullptr, nullptr, &odd}), (ui::Vec2{467.0F, 310.0F}));
}

TEST(TeamStatisticsPanel, EachTeamKeepsItsOwnScrollPosition) {
  // The ids differ as well as the names, so the two teams can have separate scroll positions.
  const LibraryTeam first = named(1, "First");
  const LibraryTeam second = named(2, "Second");
  // The callback draws whatever this points to, so a test changes teams by setting it between
  // frames.
  const LibraryTeam* shown = &first;
  dialog_geometry::FrontendBitmaps bitmaps;
  const TeamPageResources resources{nullptr, &bitmaps, nullptr};
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) {
                                  ui::UiBuilder builder;
                                  // 200 by 150 points, much smaller than the page of 465 by 304,
                                  // so the panel has something to scroll.
                                  builder.max_rect = ui::Rect{{0.0F, 0.0F}, {200.0F, 150.0F}};
                                  ui::Ui host = ui::ui_new_child(ui, builder);
                                  team_statistics_panel(host, *shown, resources);
                                },
                                {400.0F, 300.0F}};
  ui::ColorImage image;
  image.size = {4, 4};
  image.source_size = {4.0F, 4.0F};
  image.pixels.assign(16U, ui::Color32::rgba(90, 90, 90, 255));
  // Loading needs the harness's context, so the artwork is added after the harness is built and
  // before the first frame. The resources see it through their pointer.
  bitmaps.emplace(kStatisticsArtworkBitmap,
                  ui::load_ui_texture(harness.context(), "art", std::move(image), {}));
  (void)harness.frame();
  // The pointer has to be over the panel first, because the wheel acts on what lies under it.
  harness.move_to({100.0F, 70.0F});
  harness.wheel({0.0F, -60.0F});
  (void)harness.frame();
  (void)harness.frame();
  // Uses the top of the "Played" label as a measure of the scroll position: further down the page
  // means a smaller y. A missing label gives -1.
  const auto offset_of = [&](const LibraryTeam& team) {
    const ui::AccessNode* name = harness.find_node(
        Role::Label,
        "Saved team " + std::string(reinterpret_cast<const char*>(team.record.data() + 2)) + ": Played");
    return name != nullptr && name->bounds ? (*name->bounds)[1] : -1.0;
  };
  const double first_scrolled = offset_of(first);
  shown = &second;
  (void)harness.frame();
  const double second_fresh = offset_of(second);
  EXPECT_GT(second_fresh, first_scrolled) << "the second team starts at the top";
  shown = &first;
  (void)harness.frame();
  // Exact equality, because the position is remembered for this team and must come back unchanged
  // after the other one was shown.
  EXPECT_EQ(offset_of(first), first_scrolled) << "the first team keeps its scroll position";
}

}  // namespace
}  // namespace zk::team_frontend_files
