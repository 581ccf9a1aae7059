// The team rankings: the header alone for an empty library, the ranking order with its ties, the
// cell texts and accessible texts, the controller icons and descriptions, the column choice kept in
// the UI memory, the scroll bar only when the table is wider than the section, and the section that
// starts closed and stays open.
#include "zk/team_frontend_files/team_rankings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/team_library/team_library.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend_files {
namespace {

using team_library::LibraryTeam;
using team_library::RankingColumn;
using ui::Role;

// Fills team records byte by byte and checks the ranking table, alone and inside its folding
// section, through the accessibility tree and the painted shapes. One rig draws the bare table
// with a column set by the test; the other draws the section, where the column comes from its
// drop-down. Both find the order by sorting the name labels by their vertical position, so a test
// compares what is laid out on screen and not the result of a sort function. Teams are listed in
// library order, which is also what decides ties.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Stores the word least significant byte first. Going through an unsigned value keeps the shifts
// plain for negative numbers: -5 is 0xFFFFFFFB and is stored as FB FF FF FF. The record must have
// four bytes from the offset on.
void put(team_library::TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Everything defaults to 0, so a test names just the fields it needs. Designated initialisers have
// to follow the order of declaration here, for instance played before difference.
struct Stats {
  std::int32_t played = 0, won = 0, lost = 0, kills = 0, killed = 0, difference = 0, points = 0;
};

// A controller of 0 makes a human team, and a positive one is the computer's difficulty.
LibraryTeam team(std::uint64_t id, std::string_view name, std::int32_t controller = 0, Stats s = {}) {
  LibraryTeam t{.id = id};
  // The name starts at byte 2 and no terminator is written: the zeroed record supplies it. Nothing
  // limits the length, so names have to stay short enough not to reach the fields behind them.
  std::copy(name.begin(), name.end(), t.record.begin() + 2);
  put(t.record, team_library::kTeamControllerOffset, controller);
  put(t.record, team_library::kTeamPlayedOffset, s.played);
  put(t.record, team_library::kTeamWonOffset, s.won);
  put(t.record, team_library::kTeamLostOffset, s.lost);
  put(t.record, team_library::kTeamKillsOffset, s.kills);
  put(t.record, team_library::kTeamKilledOffset, s.killed);
  put(t.record, team_library::kTeamDifferenceOffset, s.difference);
  put(t.record, team_library::kTeamPointsOffset, s.points);
  return t;
}

// The table on its own, ordered by `column`.
struct TableRig {
  std::vector<LibraryTeam> teams;
  RankingColumn column = RankingColumn::TeamName;
  frontend_menu::FrontendStringTables strings;
  dialog_geometry::FrontendBitmaps bitmaps;
  // Holds pointers to the two members above, so a string or bitmap added between frames shows in
  // the next one. They must stay declared before it.
  TeamPageResources resources{&strings, &bitmaps, nullptr};
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { draw_team_rankings_table(ui, teams, column, resources); }, {1200.0F, 800.0F}};

  // The name cells from top to bottom.
  [[nodiscard]] std::vector<std::string> order() const {
    std::vector<std::pair<double, std::string>> rows;
    for (const LibraryTeam& t : teams) {
      // Reads up to the first zero byte and uses the raw bytes as the label, so this works for
      // names that are shown unchanged, not for those that need escapes.
      const std::string name(reinterpret_cast<const char*>(t.record.data() + 2));
      const ui::AccessNode* node = harness.find_node(Role::Label, name);
      // A team without a label is left out, so a lost row appears as a shorter list in the
      // comparison.
      if (node != nullptr && node->bounds) rows.emplace_back((*node->bounds)[1], name);
    }
    // Pairs compare by their first part, the top edge, so the smallest y, the highest row, comes
    // first.
    std::ranges::sort(rows);
    std::vector<std::string> names;
    for (auto& [y, name] : rows) names.push_back(name);
    return names;
  }
  [[nodiscard]] std::string cell(std::string_view name, std::string_view header) const {
    const ui::AccessNode* node = harness.find_node(Role::Label, fmt_label(name, header));
    return node == nullptr || !node->value ? "<none>" : *node->value;
  }
  // The accessible label that ties a statistic to its row and column, such as "Saved team Idle:
  // Played".
  static std::string fmt_label(std::string_view name, std::string_view header) {
    return "Saved team " + std::string(name) + ": " + std::string(header);
  }
  // Five frames of 32 by 16 pixels side by side. One colour is enough, because the test tells the
  // frames apart by their texture coordinates. The harness's context loads the texture, so it
  // belongs to this rig.
  ui::TextureHandle strip() {
    ui::ColorImage image;
    image.size = {160, 16};
    image.source_size = {160.0F, 16.0F};
    image.pixels.assign(160U * 16U, ui::Color32::rgba(200, 0, 0, 255));
    return ui::load_ui_texture(harness.context(), "strip", std::move(image), {});
  }
};

// Each call builds its own rig, so no widget state passes from one case to the next.
std::vector<std::string> ranked(std::vector<LibraryTeam> teams, RankingColumn column) {
  TableRig rig;
  rig.teams = std::move(teams);
  rig.column = column;
  (void)rig.harness.frame();
  return rig.order();
}

TEST(TeamRankingsTable, AnEmptyLibraryShowsTheHeaderAlone) {
  TableRig rig;
  (void)rig.harness.frame();
  for (const char* header :
       {"Team name", "Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"}) {
    const ui::AccessNode* node = rig.harness.find_node(Role::Label, header);
    ASSERT_NE(node, nullptr) << header;
    ASSERT_TRUE(node->bounds);
    const auto& b = *node->bounds;
    EXPECT_EQ(b[3] - b[1], kRankingCellHeight) << header;
    // The name column has a width of its own; the seven statistics share one.
    EXPECT_EQ(b[2] - b[0], std::string_view(header) == "Team name" ? kNameHeaderWidth : kStatisticCellWidth)
        << header;
  }
  // The label is printed on failure alone, and a failure means that the label is set, so reading
  // it there is valid.
  for (const auto& [id, node] : rig.harness.tree().nodes)
    EXPECT_FALSE(node.label && node.label->starts_with("Saved team ")) << *node.label;
}

TEST(TeamRankingsTable, RankingOrder) {
  struct Case {
    const char* what;
    std::vector<LibraryTeam> teams;
    RankingColumn column;
    std::vector<std::string> order;
  };
  // The first case gives the points against the expected order, 9 for Cpu50, 1 for Cpu20 and 0 for
  // Human, to show that the controller outranks the chosen column. The extremes guard the
  // comparison itself: kMax minus kMin does not fit in 32 bits, so ordering by subtraction would
  // overflow.
  const std::vector<Case> cases = {
      {"humans first, then rising difficulty, whatever the points",
       {team(1, "Cpu50", 50, {.points = 9}), team(2, "Cpu20", 20, {.points = 1}), team(3, "Human", 0, {})},
       RankingColumn::Points,
       {"Human", "Cpu20", "Cpu50"}},
      {"more wins first",
       {team(1, "A", 0, {.won = 1}), team(2, "B", 0, {.won = 5})},
       RankingColumn::Won,
       {"B", "A"}},
      {"fewer losses first",
       {team(1, "A", 0, {.lost = 5}), team(2, "B", 0, {.lost = 1})},
       RankingColumn::Lost,
       {"B", "A"}},
      {"raw byte names: a prefix first, capitals before small letters",
       {team(1, "abc"), team(2, "Abc"), team(3, "Ab"), team(4, "Zed")},
       RankingColumn::TeamName,
       {"Ab", "Abc", "Zed", "abc"}},
      {"equal keys keep library order",
       {team(1, "Second", 0, {.points = 2}), team(2, "First", 0, {.points = 2}),
        team(3, "Top", 0, {.points = 7})},
       RankingColumn::Points,
       {"Top", "Second", "First"}},
      {"the signed extremes",
       {team(1, "Low", 0, {.played = 1, .difference = kMin}),
        team(2, "High", 0, {.played = 1, .difference = kMax}),
        team(3, "Minus", 0, {.played = 1, .difference = -5})},
       RankingColumn::Difference,
       {"High", "Minus", "Low"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ranked(c.teams, c.column), c.order);
  }
}

TEST(TeamRankingsTable, CellTextsAndTheirAccessibleTexts) {
  TableRig rig;
  // Three kinds of row: nothing played and nothing stored, nothing played but points stored, and
  // one game played with extreme values.
  rig.teams = {team(1, "Idle"), team(2, "Lucky", 0, {.points = 3}),
               team(3, "Edge", 0, {.played = 1, .won = kMax, .lost = kMin, .difference = -5})};
  (void)rig.harness.frame();
  for (const char* header : {"Played", "Won", "Lost", "Kills", "Killed", "Difference", "Points"})
    EXPECT_EQ(rig.cell("Idle", header), ".") << header;
  // With no game played a zero is shown as a dot, while a stored value such as the 3 points still
  // appears.
  EXPECT_EQ(rig.cell("Lucky", "Played"), ".");
  EXPECT_EQ(rig.cell("Lucky", "Points"), "3");
  EXPECT_EQ(rig.cell("Edge", "Won"), "2147483647");
  EXPECT_EQ(rig.cell("Edge", "Lost"), "-2147483648");
  EXPECT_EQ(rig.cell("Edge", "Difference"), "-5");
  // The same zero is written as a digit here, because this team has played a game.
  EXPECT_EQ(rig.cell("Edge", "Kills"), "0");
  const ui::AccessNode* node = rig.harness.find_node(Role::Label, TableRig::fmt_label("Edge", "Won"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description, std::optional<std::string>(std::string(kRankingCellDescription)));
}

TEST(TeamRankingsTable, NamesAreShownEscaped) {
  TableRig rig;
  LibraryTeam odd = team(1, "A");
  odd.record[3] = 0x81;  // a byte Windows-1252 leaves undefined
  // The name is now A, the byte 0x81 and a backslash, and the zero in record[5] still ends it. The
  // undefined byte is shown as \x81 and the backslash is doubled, so the two cannot be confused.
  odd.record[4] = '\\';
  rig.teams = {odd};
  (void)rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, "A\\x81\\\\"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Saved team A\\x81\\\\: Points"), nullptr);
}

TEST(TeamRankingsTable, ControllerIconsAndDescriptions) {
  TableRig rig;
  const ui::TextureHandle strip = rig.strip();
  rig.bitmaps.emplace(kControllerStripBitmap, strip);
  struct Case {
    std::int32_t controller;
    std::optional<int> frame;
    std::string description;
  };
  // The values sit on both sides of each change of icon: 33 still has frame 1, 34 to 66 have frame
  // 2, and from 67 on it is frame 3, with no upper limit at 100. A negative word has no icon.
  const std::vector<Case> cases = {
      {0, 0, "Human-controlled team."},
      {33, 1, "Computer-controlled team, difficulty 33."},
      {34, 2, "Computer-controlled team, difficulty 34."},
      {66, 2, "Computer-controlled team, difficulty 66."},
      {67, 3, "Computer-controlled team, difficulty 67."},
      {1000, 3, "Computer-controlled team, difficulty 1000."},
      {-1, std::nullopt,
       "Unsupported negative computer difficulty; the stored word is retained and no icon is inferred."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    rig.teams = {team(1, "T", c.controller)};
    (void)rig.harness.frame();
    const ui::AccessNode* name = rig.harness.find_node(Role::Label, "T");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->description, std::optional<std::string>(c.description));
    std::vector<int> frames;
    for (const ui::ClippedShape& s : rig.harness.output().shapes) {
      // Keeps the meshes drawn with the strip's texture; text and other shapes in the same output
      // are skipped. Four vertices are needed because corners 0 and 2 are read below.
      const auto* mesh = std::get_if<ui::MeshShape>(&s.shape.value);
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->texture != strip.id() ||
          mesh->mesh->vertices.size() < 4)
        continue;
      const auto& v = mesh->mesh->vertices;
      EXPECT_FLOAT_EQ(v[0].uv.y, 0.0F);
      EXPECT_FLOAT_EQ(v[2].uv.y, 1.0F);
      // One icon covers a fifth of the strip, so a frame's left edge lies at its number times 0.2.
      EXPECT_NEAR(v[2].uv.x - v[0].uv.x, 0.2F, 1e-6F);
      EXPECT_EQ(v[0].color, ui::Color32::rgba(255, 255, 255, 255));
      // Turns the left edge back into a frame number, with 0.5 added so that the cast rounds: 0.4
      // × 5 + 0.5 = 2.5 gives 2.
      frames.push_back(static_cast<int>(v[0].uv.x * 5.0F + 0.5F));
    }
    // Comparing the whole list also catches an icon painted twice, or one painted for the negative
    // word.
    EXPECT_EQ(frames, c.frame ? std::vector<int>{*c.frame} : std::vector<int>{});
  }
  // Without the bitmap no icon is painted; the description stays.
  rig.bitmaps.clear();
  rig.teams = {team(1, "T", 50)};
  (void)rig.harness.frame();
  for (const ui::ClippedShape& s : rig.harness.output().shapes)
    if (const auto* mesh = std::get_if<ui::MeshShape>(&s.shape.value))
      EXPECT_NE(mesh->mesh->texture, strip.id());
  EXPECT_EQ(rig.harness.find_node(Role::Label, "T")->description,
            std::optional<std::string>("Computer-controlled team, difficulty 50."));
}

TEST(TeamRankingsTable, StringFortyFiveDescribesTheNameHeader) {
  TableRig rig;
  (void)rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Label, "Team name")->description, std::nullopt);
  // Added after the first frame; the table picks it up in the next one because it reads the string
  // tables through a pointer.
  rig.strings.base.emplace(kTeamNameHeaderString, "Sort by team");
  (void)rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(Role::Label, "Team name")->description,
            std::optional<std::string>("Sort by team"));
}

// The whole section inside a host region of the given width.
struct SectionRig {
  std::vector<LibraryTeam> teams;
  // Read in every frame by the callback below. The harness stays 1200 points wide, and just the
  // host region becomes narrower.
  float width = 1000.0F;
  TeamPageResources resources{};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  ui::UiBuilder builder;
                                  // A fixed id, the same in each frame, so that state kept under
                                  // it, such as the open section, can be found again.
                                  builder.id = ui::widget_id_from_key("host");
                                  builder.max_rect = ui::Rect{{0.0F, 0.0F}, {width, 800.0F}};
                                  ui::Ui host = ui::ui_new_child(ui, builder);
                                  team_rankings_section(host, teams, resources);
                                },
                                {1200.0F, 800.0F}};
  // The drop-down's label is drawn with the section's contents, so its presence tells whether the
  // section is open.
  [[nodiscard]] bool open() const {
    return harness.find_node(Role::Label, "Sort team rankings by") != nullptr;
  }
  // A failed ASSERT leaves this helper but not the calling test, which goes on with a closed
  // section.
  void open_section() {
    ASSERT_TRUE(harness.click_node(Role::Button, "Team rankings"));
    (void)harness.frame();
  }
  [[nodiscard]] std::vector<std::string> order() const {
    std::vector<std::pair<double, std::string>> rows;
    for (const LibraryTeam& t : teams) {
      const std::string name(reinterpret_cast<const char*>(t.record.data() + 2));
      const ui::AccessNode* node = harness.find_node(Role::Label, name);
      if (node != nullptr && node->bounds) rows.emplace_back((*node->bounds)[1], name);
    }
    std::ranges::sort(rows);
    std::vector<std::string> names;
    for (auto& [y, name] : rows) names.push_back(name);
    return names;
  }
  // The drop-down labelled by "Sort team rankings by".
  [[nodiscard]] const ui::AccessNode* choice() const {
    // The drop-down is found through its label because its own name is the chosen column and
    // changes with each choice.
    const std::optional<ui::WidgetId> label = harness.find_node_id(Role::Label, "Sort team rankings by");
    if (!label) return nullptr;
    // Asks for exactly this one label, so another drop-down in the tree is not mistaken for it.
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::ComboBox && node.labelled_by == std::vector<ui::WidgetId>{*label}) return &node;
    return nullptr;
  }
  // Opens the popup and then picks the row by an accessibility action. It draws no closing frame
  // of its own: the order is already new, while the button's text is read after one more frame.
  void choose(std::string_view column) {
    ASSERT_NE(choice(), nullptr);
    ASSERT_TRUE(harness.click_node(Role::ComboBox, ui_testkit::node_name(*choice())));
    ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, column, ui::kActionClick));
  }
  [[nodiscard]] std::string button() const {
    const ui::AccessNode* node = choice();
    return node == nullptr ? "<none>" : ui_testkit::node_name(*node);
  }
};

TEST(TeamRankingsSection, StartsClosedAndStaysOpen) {
  SectionRig rig;
  (void)rig.harness.frame();
  EXPECT_FALSE(rig.open());
  const ui::AccessNode* header = rig.harness.find_node(Role::Button, "Team rankings");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->expanded, std::optional<bool>(false));
  rig.open_section();
  // Several frames without input, to show that the open state is remembered and does not depend on
  // the click's own frame.
  rig.harness.frames(3);
  EXPECT_TRUE(rig.open());
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Team rankings")->expanded, std::optional<bool>(true));
  EXPECT_NE(rig.harness.find_node(Role::Label, std::string(kRankingNote)), nullptr);
}

TEST(TeamRankingsSection, TheColumnChoiceReordersOnlyTheView) {
  SectionRig rig;
  // Stored as Bravo, Alpha, Charlie, which is neither the order by name nor the order by points,
  // so both sorts have something to move.
  rig.teams = {team(1, "Bravo", 0, {.played = 1, .points = 1}),
               team(2, "Alpha", 0, {.played = 1, .points = 1}),
               team(3, "Charlie", 0, {.played = 1, .points = 5})};
  // A copy for comparison: the view has to sort what it draws and leave the library's own order
  // alone.
  const std::vector<LibraryTeam> stored = rig.teams;
  (void)rig.harness.frame();
  rig.open_section();
  EXPECT_EQ(rig.button(), "Team name");
  EXPECT_EQ(rig.order(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));

  // "Points" reorders in the frame of the choice; ties keep library order.
  rig.choose("Points");
  EXPECT_EQ(rig.order(), (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));
  (void)rig.harness.frame();
  EXPECT_EQ(rig.button(), "Points");
  EXPECT_EQ(rig.teams, stored);

  // The current row changes nothing; a round trip gives the same order again.
  rig.choose("Points");
  (void)rig.harness.frame();
  EXPECT_EQ(rig.button(), "Points");
  // Away and back again. Bravo before Alpha must return, which shows that ties follow the library
  // order and not the order shown last.
  rig.choose("Team name");
  (void)rig.harness.frame();
  rig.choose("Points");
  (void)rig.harness.frame();
  EXPECT_EQ(rig.order(), (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));
  EXPECT_EQ(rig.teams, stored);
}

TEST(TeamRankingsSection, AScrollBarOnlyWhenTheTableIsWider) {
  // The table is 139 + 7 × 64 points wide, plus the spacing between its cells.
  for (const float width : {1000.0F, 300.0F}) {
    SCOPED_TRACE(width);
    SectionRig rig;
    rig.width = width;
    rig.teams = {team(1, "A")};
    (void)rig.harness.frame();
    rig.open_section();
    (void)rig.harness.frame();
    bool bar = false;
    for (const ui::ClippedShape& s : rig.harness.output().shapes) {
      const auto* r = std::get_if<ui::RectShape>(&s.shape.value);
      // The bar is recognised by its shape, a rectangle 8 points high and wider than that; the
      // tree is not asked.
      if (r != nullptr && r->rect.height() == 8.0F && r->rect.width() > 8.0F) bar = true;
    }
    // The cells alone take 587 points, so the table fits in 1000 and not in 300; 700 merely
    // separates the two widths tested.
    EXPECT_EQ(bar, width < 700.0F);
  }
}

}  // namespace
}  // namespace zk::team_frontend_files
