// The front-end helpers: the tumbet clamp, the count text, the lobby summary, the formatted-note
// reader, the setup's team rows, the star fan and the painting of bitmap glyphs with and without an
// atlas.
#include "zk/frontend_ui/frontend_helpers.h"

#include <cmath>
#include <limits>
#include <ranges>
#include <vector>

#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

TEST(FrontendHelpers, CountTextWorkedExamples) {
  // Zero has a text of its own instead of the digit; from 1 on the plain decimal number is
  // expected.
  EXPECT_EQ(count_text(0), "\xE2\x80\x94");
  EXPECT_EQ(count_text(1), "1");
  EXPECT_EQ(count_text(9), "9");
  EXPECT_EQ(count_text(10), "10");
  EXPECT_EQ(count_text(99), "99");
  EXPECT_EQ(count_text(100), "100");
  EXPECT_EQ(count_text(205), "205");
  EXPECT_EQ(count_text(255), "255");
}

TEST(FrontendHelpers, TumbetCountsAreClampedToOneThroughTheLimit) {
  struct Case {
    std::uint8_t count, limit, expected;
  };
  // In the last case the limit is 0 and the result still 1, so the lower bound wins over the
  // limit. A plain std::clamp(count, 1, limit) would not do, as its behaviour is undefined when
  // the lower bound exceeds the upper one.
  constexpr Case kCases[] = {{0, 4, 1}, {9, 4, 4}, {3, 8, 3}, {1, 1, 1}, {255, 3, 3}, {0, 0, 1}};
  // The int casts in the message print the bytes as numbers; a std::uint8_t would be streamed as a
  // character.
  for (const Case& c : kCases)
    EXPECT_EQ(clamp_tumbet_count(c.count, c.limit), c.expected) << int{c.count} << " / " << int{c.limit};
}

TEST(FrontendHelpers, ASetupSummaryCopiesTheLobbySettingsAndTheTeamsAllowed) {
  // The title is left out on purpose: a missing title must stay missing in the summary and not
  // become an empty one.
  const LobbySettingsRecord lobby{.password = std::vector<std::uint8_t>{'p', 'w'},
                                  .title = std::nullopt,
                                  .teams_per_player = 2,
                                  .victories_required = 3};
  const SetupSummary summary = copy_setup_summary(lobby, 4);
  EXPECT_EQ(summary.password, lobby.password);
  EXPECT_FALSE(summary.title.has_value());
  EXPECT_EQ(summary.teams_per_player, 2);
  EXPECT_EQ(summary.victories_required, 3);
  EXPECT_EQ(summary.teams_allowed, 4);
  // Two summaries of the same input compare equal as a whole, so a difference between them can be
  // used to notice a changed setting.
  EXPECT_EQ(summary, copy_setup_summary(lobby, 4));
  EXPECT_NE(summary, copy_setup_summary(lobby, 5)) << "a change of the byte is noticed";
}

TEST(FrontendHelpers, SetupTeamRowsSkipEmptySlotsAndUnknownTeams) {
  // The third value is the id a slot refers to. Two teams share id 7, and the first of them in the
  // list is the one expected.
  const std::vector<SetupTeamEntry> teams = {
      {"Red", "red.tm", 7, 70}, {"Blue", "blue.tm", 9, 90}, {"Second red", "", 7, 71}};
  // Negative slots are empty and 5 names no team, which leaves 9 and 7 as rows, in the order of
  // the slots.
  const std::vector<std::int32_t> slots = {-1, 9, 5, 7, -3};
  const std::vector<std::uint8_t> tumbets = {4, 2, 8, 8, 8, 8};
  // The tumbets go by row, not by slot: Blue comes from slot 1 but is the first row and gets 4,
  // and Red from slot 3 gets 2.
  EXPECT_EQ(setup_team_rows(slots, teams, tumbets),
            (std::vector<SetupTeamRow>{{"Blue", "blue.tm", 9, 90, 4}, {"Red", "red.tm", 7, 70, 2}}));
  // Never more than six rows, however many slots name a team.
  const std::vector<std::int32_t> many(9, 9);
  // Nine slots that all name team 9 fill the rows up to the limit, so a team named twice is not
  // dropped.
  EXPECT_EQ(setup_team_rows(many, teams, tumbets).size(), kMaxSetupTeamRows);
  EXPECT_TRUE(setup_team_rows({}, teams, tumbets).empty());
}

// Reads until the cursor gives nothing more. Plain lines are passed over inside
// next_markup_line(); they do not end the loop.
std::vector<MarkupLine> markup_of(std::string_view text) {
  MarkupCursor cursor(text);
  std::vector<MarkupLine> lines;
  while (auto line = next_markup_line(cursor)) lines.push_back(*line);
  return lines;
}

TEST(FrontendHelpers, MarkupLinesAreHeadingsAndBulletsOnly) {
  // The plain line stands between the two others, so the reader has to go on after it to find the
  // bullet.
  EXPECT_EQ(markup_of("## Notes\nplain line\n- first"),
            (std::vector<MarkupLine>{{MarkupKind::Heading, "Notes"}, {MarkupKind::Bullet, "first"}}));
  // A carriage return before the line feed is dropped; "- " alone is an empty bullet; "##x" and a
  // heading marker without its space are plain lines.
  EXPECT_EQ(markup_of("- \r\n##x\n##\n## Two words\r\n"),
            (std::vector<MarkupLine>{{MarkupKind::Bullet, ""}, {MarkupKind::Heading, "Two words"}}));
  EXPECT_TRUE(markup_of("").empty());
  MarkupCursor cursor("- only");
  EXPECT_TRUE(next_markup_line(cursor).has_value());
  // A cursor at its end stays there; asking again is allowed and gives nothing each time.
  EXPECT_FALSE(next_markup_line(cursor).has_value());
  EXPECT_FALSE(next_markup_line(cursor).has_value());
}

TEST(FrontendHelpers, StarFanOfFivePoints) {
  ui::Mesh mesh;
  mesh.vertices.push_back({});  // the fan is appended after what the mesh holds
  const ui::Color32 gold = ui::Color32::rgba(250, 200, 20, 255);
  add_star_fan(mesh, {100.0F, 50.0F}, 10.0F, 0.5F, 5, gold);
  // One vertex was there before; the fan adds its centre and ten rim vertices, two for each of the
  // five points. The ten triangles between them need 30 indices.
  ASSERT_EQ(mesh.vertices.size(), 1U + 11U);
  ASSERT_EQ(mesh.indices.size(), 10U * 3U);
  const ui::Vertex& centre = mesh.vertices[1];
  EXPECT_EQ(centre.pos, (ui::Vec2{100.0F, 50.0F}));
  // The first rim vertex stands straight above the centre at the full radius, the second at half.
  EXPECT_NEAR(mesh.vertices[2].pos.x, 100.0F, 1e-4F);
  // The y axis points down, so straight above the centre means 50 - 10 = 40.
  EXPECT_NEAR(mesh.vertices[2].pos.y, 40.0F, 1e-4F);
  EXPECT_NEAR(std::hypot(mesh.vertices[3].pos.x - 100.0F, mesh.vertices[3].pos.y - 50.0F), 5.0F, 1e-4F);
  for (const ui::Vertex& v : mesh.vertices | std::views::drop(1)) {
    EXPECT_EQ(v.uv, (ui::Vec2{0.0F, 0.0F}));
    EXPECT_EQ(v.color, gold);
  }
  // The indices count from the start of the mesh, not of the fan: the centre is 1 because one
  // vertex was already there. Indices starting at 0 would draw with the older vertex.
  EXPECT_EQ((std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 3)),
            (std::vector<std::uint32_t>{1, 2, 3}));
  // The last triangle joins the last rim vertex, 11, to the first one, 2, and so closes the fan.
  EXPECT_EQ((std::vector<std::uint32_t>(mesh.indices.end() - 3, mesh.indices.end())),
            (std::vector<std::uint32_t>{1, 11, 2}));
}

TEST(FrontendHelpers, StarFanWithRatioOneIsARegularPolygon) {
  ui::Mesh mesh;
  add_star_fan(mesh, {0.0F, 0.0F}, 4.0F, 1.0F, 3, ui::Color32::rgba(1, 2, 3, 4));
  // Three points give six rim vertices and the centre. With ratio 1 the inner vertices lie on the
  // full radius too, so the loop can expect 4 for the whole rim; it starts at 1 to pass over the
  // centre.
  ASSERT_EQ(mesh.vertices.size(), 7U);
  for (std::size_t j = 1; j < mesh.vertices.size(); ++j) {
    EXPECT_NEAR(std::hypot(mesh.vertices[j].pos.x, mesh.vertices[j].pos.y), 4.0F, 1e-4F);
  }
}

// A zoom factor and the top-left corner the first glyph must get under it.
struct GlyphPaint {
  float zoom;
  ui::Vec2 first_min;
};

class BitmapGlyphPainting : public ::testing::TestWithParam<GlyphPaint> {};

// Gives the last mesh if there are several and null if there is none. The pointer leads into the
// output's shapes and is good only as long as they are.
const ui::MeshShape* only_mesh(const ui::FrameOutput& output) {
  const ui::MeshShape* found = nullptr;
  for (const ui::ClippedShape& shape : output.shapes) {
    if (const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value)) found = mesh;
  }
  return found;
}

TEST_P(BitmapGlyphPainting, GlyphsInsideTheAtlasBecomeQuadsAtTheSnappedPosition) {
  const GlyphAtlas atlas{
      .texture = ui::TextureId{7},
      .glyph_uvs = {ui::Rect{{0.0F, 0.0F}, {0.5F, 1.0F}}, ui::Rect{{0.5F, 0.0F}, {1.0F, 1.0F}}}};
  // Glyph index, offset and size, with offset and size still to be multiplied by the scale. The
  // unknown glyph stands in the middle, so leaving it out must not move the one after it.
  const BitmapGlyphRun run{.glyphs = {{0, {0.0F, 0.0F}, {4.0F, 6.0F}},
                                      {5, {4.0F, 0.0F}, {4.0F, 6.0F}},
                                      {1, {4.0F, 1.0F}, {4.0F, 6.0F}}},
                           .scale = 2.0F};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // The zoom is set inside the frame and before the painting, because the position is snapped to
    // the pixels of that zoom.
    ui::set_native_scale(ui.context(), GetParam().zoom, 1.0F);
    (void)paint_bitmap_glyphs(&atlas, run, ui.painter(), {10.3F, 20.6F}, ui::Color32::rgba(9, 9, 9, 255));
  });
  harness.frame();
  const ui::MeshShape* shape = only_mesh(harness.output());
  ASSERT_NE(shape, nullptr);
  const ui::Mesh& mesh = *shape->mesh;
  EXPECT_EQ(mesh.texture, ui::TextureId{7});
  // Glyph 5 lies outside the atlas: two quads remain.
  ASSERT_EQ(mesh.vertices.size(), 8U);
  ASSERT_EQ(mesh.indices.size(), 12U);
  EXPECT_NEAR(mesh.vertices[0].pos.x, GetParam().first_min.x, 1e-4F);
  EXPECT_NEAR(mesh.vertices[0].pos.y, GetParam().first_min.y, 1e-4F);
  // Glyph size and offsets are doubled by the scale: 4 wide becomes 8, and the second quad stands
  // 4 x 2 = 8 to the right and 1 x 2 = 2 down.
  EXPECT_NEAR(mesh.vertices[2].pos.x - mesh.vertices[0].pos.x, 8.0F, 1e-4F);
  EXPECT_NEAR(mesh.vertices[4].pos.x - mesh.vertices[0].pos.x, 8.0F, 1e-4F);
  EXPECT_NEAR(mesh.vertices[4].pos.y - mesh.vertices[0].pos.y, 2.0F, 1e-4F);
  EXPECT_EQ(mesh.vertices[4].uv, (ui::Vec2{0.5F, 0.0F}));
}

// The start (10.3, 20.6) is rounded in pixels and brought back to points. At zoom 2 it is (20.6,
// 41.2), rounded to (21, 41), which is (10.5, 20.5). An infinite zoom must give the same finite
// place as zoom 1.
INSTANTIATE_TEST_SUITE_P(DisplayScales, BitmapGlyphPainting,
                         ::testing::Values(GlyphPaint{1.0F, {10.0F, 21.0F}}, GlyphPaint{2.0F, {10.5F, 20.5F}},
                                           GlyphPaint{std::numeric_limits<float>::infinity(),
                                                      {10.0F, 21.0F}}));

TEST(FrontendHelpers, WithoutAnAtlasTheRunIsPaintedAsText) {
  BitmapGlyphRun run{.glyphs = {{0, {0.0F, 0.0F}, {4.0F, 6.0F}}}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    (void)paint_bitmap_glyphs(nullptr, run, ui.painter(), {3.0F, 4.0F}, ui::Color32::rgba(1, 2, 3, 255));
  });
  harness.frame();
  // A mesh would mean that glyph quads had been built without a texture to take them from.
  EXPECT_EQ(only_mesh(harness.output()), nullptr);
}

}  // namespace
}  // namespace zk::frontend_ui
