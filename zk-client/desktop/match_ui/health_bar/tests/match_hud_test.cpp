// The match HUD's clocks, team health rows and wind indicator: their numbers, their pixel art and
// their accessibility nodes, with the artwork present and with every item missing.
#include "zk/match_health_bar/match_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud_fixtures.h"
#include "zk/match_ui/announcements.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_health_bar {
namespace {

using testing::empty_artwork;
using testing::full_artwork;
using testing::owned_status;
using testing::team_fonts;
using testing::team_row;
using testing::turn_roster;

// One in 16.16 fixed point. The tests use it for a full slide, a full fade, a full health fraction
// and one row step of a team row's y.
constexpr std::int32_t kOne = 65536;

// A test sets these fields, calls draw and then inspects the nodes and quads. The painter reads
// the fields through a captured this, so a change made between draws shows in the next frame, and
// the object must stay in place once draw has run. The harness is declared last and is therefore
// destroyed before the artwork and fonts its callback refers to.
struct HudRun {
  HudRun() : fonts(team_fonts()) {}
  ui::Rect hud{{0.0F, 0.0F}, {640.0F, 480.0F}};
  RosterView roster = turn_roster(2, 30'000);
  // The slide of one puts the clock box and the wind at their shown positions, and the zero fade
  // leaves the colours as they are, so the tests can compare exact pixel positions and colours.
  HudColourTransform transform{&fade_colour, 0, 0, kOne};
  // The painter gets the inner table of raw font pointers; the shared pointers beside it keep
  // those fonts alive for the length of the run.
  testing::TeamFontSet fonts;
  HudWindState wind{};
  match_ui_resources::MatchUiResources artwork = full_artwork();
  bool reduce_flashing = false;
  ui::WidgetId region_id = ui::widget_id_from_key("match-view-region");
  std::unique_ptr<ui_testkit::UiHarness> harness;

  // Builds the harness on the first call, so inputs set before that call already shape the first
  // frame. It runs at least one frame and returns the last one's output; draw(100) discards 99
  // outputs and returns the hundredth.
  const ui::FrameOutput& draw(int frames = 1) {
    if (!harness) {
      harness = std::make_unique<ui_testkit::UiHarness>(
          [this](ui::Ui& root) {
            ui::UiBuilder builder;
            builder.id = region_id;
            ui::Ui ui = ui::ui_new_child(root, builder);
            paint_match_hud(ui, hud, roster, transform, fonts.fonts, wind, artwork, reduce_flashing);
          },
          ui::Vec2{640.0F, 480.0F});
    }
    for (int i = 1; i < frames; ++i) harness->frame();
    return harness->frame();
  }
  // Returns the first labelled node in tree order, or null if there is none. The harness must
  // exist, so draw comes first. Callers end a team prefix with its colon to pin the whole number.
  [[nodiscard]] const ui::AccessNode* node_starting(std::string_view prefix) const {
    for (const auto& [id, node] : harness->tree().nodes) {
      if (node.label && node.label->starts_with(prefix)) return &node;
    }
    return nullptr;
  }
  // Every solid quad of the frame, as (rectangle, colour).
  [[nodiscard]] std::vector<std::pair<ui::Rect, ui::Color32>> quads() const {
    std::vector<std::pair<ui::Rect, ui::Color32>> found;
    for (const ui::ClippedShape& shape : harness->output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      // A mesh with any texture but the default one is passed over, which leaves the solid fills
      // to be counted.
      if (mesh == nullptr || mesh->mesh->texture != ui::TextureId{}) continue;
      const auto& v = mesh->mesh->vertices;
      // Four vertices in a row make one quad: the first and third are opposite corners and the
      // first gives the colour. Vertices left over at the end, fewer than four, are ignored.
      for (std::size_t i = 0; i + 3 < v.size(); i += 4)
        found.emplace_back(ui::Rect{v[i].pos, v[i + 2].pos}, v[i].color);
    }
    return found;
  }
  // Counts quads that lie wholly between left and right; one that crosses a limit is left out. The
  // default limits are wide enough to take in the whole HUD.
  [[nodiscard]] std::size_t quads_coloured(ui::Color32 colour, float left = -1e9F, float right = 1e9F) const {
    const auto all = quads();
    return static_cast<std::size_t>(std::ranges::count_if(all, [&](const auto& q) {
      return q.second == colour && q.first.min.x >= left && q.first.max.x <= right;
    }));
  }
  // The quads inside the clock box's columns.
  [[nodiscard]] std::size_t box_quads(ui::Color32 colour) const {
    // The box is 56 columns wide, from 10 to 66. The limits keep out the health bars, which start
    // near column 329 and can share the team's colour.
    return quads_coloured(colour, 10.0F, 66.0F);
  }
};

constexpr ui::Color32 kTeam2Colour = ui::Color32::rgba(128, 128, 255, 255);

TEST(MatchHudClocks, TurnDigitsAndTheirBlink) {
  struct Case {
    std::int32_t t;
    bool reduce_flashing;
    const char* text;
    std::uint8_t selector;
  };
  // Time rounds up to whole seconds, so 4,999 shows 5 and 5,001 shows 6, while a negative time
  // shows 0. Selector 24 is red and 25 white. Under five seconds the digits blink: red at 4,999
  // and 4,750, white at 4,500. Exactly 5,000 is still white, exactly 0 is red, and reduced
  // flashing keeps 4,999 white.
  const Case cases[] = {
      {0, false, "0", 24},     {1, false, "1", 25},     {4'999, false, "5", 24}, {4'750, false, "5", 24},
      {4'500, false, "5", 25}, {4'999, true, "5", 25},  {5'001, false, "6", 25}, {30'000, false, "30", 25},
      {-1, false, "0", 25},    {5'000, false, "5", 25},
  };
  const MatchObserverStatus status = owned_status(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(turn_clock_text(c.t), c.text);
    const ClockFont font = turn_clock_selector(status, c.t, c.reduce_flashing);
    EXPECT_FALSE(font.failure.has_value());
    EXPECT_EQ(font.selector, c.selector);
  }
  // The false condition uses the other style's pair: 27 white, 26 red.
  MatchObserverStatus stopped = status;
  // The first operand holds at 0, as owned_status sets it, so any other value such as 5 makes the
  // condition false.
  stopped.operands[0].value = 5;
  EXPECT_EQ(turn_clock_selector(stopped, 20'000, false).selector, 27);
  EXPECT_EQ(turn_clock_selector(stopped, 4'999, false).selector, 26);
}

TEST(MatchHudClocks, ConditionAndOwnerFailures) {
  MatchObserverStatus unavailable = owned_status(1);
  // With every other operand true, the missing one leaves the condition undecided, and both clocks
  // report a failure instead of picking a font.
  unavailable.operands[5].available = false;
  EXPECT_EQ(turn_clock_selector(unavailable, 9'000, false).failure, kTurnOperandUnavailable);
  EXPECT_EQ(round_clock_selector(unavailable, 9'000).failure, kRoundOperandUnavailable);
  // One available false operand decides even while another is unavailable.
  unavailable.operands[3].value = 0;
  EXPECT_EQ(turn_clock_selector(unavailable, 9'000, false).selector, 27);
  // Only the low 32 bits of the fourth operand count.
  MatchObserverStatus high = owned_status(1);
  // The low 32 bits here are zero, so the operand counts as false although the 64-bit value is not
  // zero. The round clock then takes 16 in place of 15.
  high.operands[3].value = 0x1'0000'0000ULL;
  EXPECT_EQ(round_clock_selector(high, 9'000).selector, 16);

  MatchObserverStatus no_owner = owned_status(1);
  // An owner needs both a flag of 1 and a team other than 0. Each half is broken in turn, at time
  // 0, to show that the missing owner wins over the font for an expired clock.
  no_owner.owner_flag = 2;
  EXPECT_EQ(turn_clock_selector(no_owner, 0, false).failure, kTurnNoOwner);
  no_owner.owner_flag = 1;
  no_owner.owning_team = 0;
  EXPECT_EQ(round_clock_selector(no_owner, 0).failure, kRoundNoOwner);
}

// Seconds round up before they are split, so 59,001 ms becomes 60 s and reads 01:00. Minutes do
// not roll over into hours and may take three digits. The font changes at exactly 0, while a
// single millisecond left still counts as running.
TEST(MatchHudClocks, RoundDigits) {
  EXPECT_EQ(round_clock_text(59'001), "01:00");
  EXPECT_EQ(round_clock_text(0), "00:00");
  EXPECT_EQ(round_clock_text(125'000), "02:05");
  EXPECT_EQ(round_clock_text(3'600'000), "60:00");
  EXPECT_EQ(round_clock_text(6'000'000), "100:00");
  EXPECT_EQ(round_clock_selector(owned_status(3), 0).selector, 9);
  EXPECT_EQ(round_clock_selector(owned_status(3), 1).selector, 15);
}

// In a HUD 480 units high, a slide of 0 puts both tops below the bottom edge. A full slide lifts
// the clock by 60 units and the wind by 32.
TEST(MatchHudClocks, SlideMovesTheBoxAndTheWind) {
  EXPECT_EQ(clock_top(0), 489);
  EXPECT_EQ(clock_top(kOne), 429);
  EXPECT_EQ(wind_top(0), 492);
  EXPECT_EQ(wind_top(kOne), 460);
}

TEST(MatchHud, AnEmptyRectangleDrawsNothing) {
  HudRun run;
  run.hud = ui::Rect{{100.0F, 0.0F}, {100.0F, 480.0F}};
  // Sudden death is switched on so that its node, which needs no artwork, is also shown to be left
  // out when the rectangle has no width.
  run.roster.sudden_death = true;
  const ui::FrameOutput& out = run.draw();
  EXPECT_TRUE(out.shapes.empty());
  EXPECT_EQ(run.node_starting("Turn time"), nullptr);
  EXPECT_EQ(run.node_starting("Sudden death"), nullptr);
}

TEST(MatchHud, TheTurnClockBoxInTheTeamColour) {
  HudRun run;
  run.draw();
  // Rows 0 and 41 are one run each, rows 1 and 40 two runs, rows 2 to 39 two runs: 2 + 4 + 76.
  EXPECT_EQ(run.box_quads(kTeam2Colour), 82u);
  const auto quads = run.quads();
  // The search has no column limit and takes the first match in paint order, so it relies on the
  // box's top row being painted before anything else in team 2's colour. That row spans 11 to 65,
  // one column short of the box at each end because the corners are cut.
  const auto top_row = std::ranges::find_if(quads, [](const auto& q) { return q.second == kTeam2Colour; });
  ASSERT_NE(top_row, quads.end());
  EXPECT_EQ(top_row->first.min, (ui::Vec2{11.0F, 429.0F}));
  EXPECT_EQ(top_row->first.max, (ui::Vec2{65.0F, 430.0F}));

  const ui::AccessNode* node = run.node_starting("Turn time remaining");
  ASSERT_NE(node, nullptr);
  // The label carries the exact milliseconds and the value the digits on screen. The box is 42
  // rows high, so its bounds run from 429 to 471.
  EXPECT_EQ(*node->label, "Turn time remaining: 30000 milliseconds");
  EXPECT_EQ(node->value, "30");
  EXPECT_EQ(node->role, ui::Role::Label);
  ASSERT_TRUE(node->bounds.has_value());
  EXPECT_EQ(*node->bounds, (std::array<double, 4>{10.0, 429.0, 66.0, 471.0}));
  const ui::AccessNode* round = run.node_starting("Round time remaining");
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->value, "02:05");
  EXPECT_EQ(round->description, std::string(kRoundTimerNote));
}

TEST(MatchHud, AHiddenBoxLiesBelowTheHudAndItsNodeCoversTheHud) {
  HudRun run;
  run.transform.slide = 0;
  run.draw();
  const auto quads = run.quads();
  const auto top_row = std::ranges::find_if(quads, [](const auto& q) { return q.second == kTeam2Colour; });
  ASSERT_NE(top_row, quads.end());
  EXPECT_EQ(top_row->first.min.y, 489.0F) << "9 units below the HUD's bottom edge";
  const ui::AccessNode* node = run.node_starting("Turn time remaining");
  ASSERT_NE(node, nullptr);
  // The box is still painted, from 489 down, but none of it lies inside the HUD, so the node takes
  // the whole HUD as its bounds.
  EXPECT_EQ(*node->bounds, (std::array<double, 4>{0.0, 0.0, 640.0, 480.0}));
}

TEST(MatchHud, ATeamOutsideTheTableDrawsDigitsWithoutABox) {
  HudRun run;
  // The roster and its status both carry the owner, and the font selector reads the status, so the
  // two are changed together.
  run.roster.owning_team = 7;
  run.roster.status.owning_team = 7;
  run.draw();
  EXPECT_EQ(run.box_quads(kTeam2Colour), 0u);
  EXPECT_EQ(run.box_quads(ui::Color32::rgba(0, 0, 0, 255)), 0u);
  const ui::AccessNode* node = run.node_starting("Turn time remaining");
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->description.has_value()) << "the digits were drawn";
}

TEST(MatchHud, SuddenDeathHasItsNode) {
  HudRun run;
  run.roster.sudden_death = true;
  run.draw();
  const ui::AccessNode* node = run.node_starting("Sudden death");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(*node->bounds, (std::array<double, 4>{0.0, 0.0, 640.0, 480.0}));
}

TEST(MatchHud, EveryFallbackKeepsItsNodes) {
  HudRun run;
  run.artwork = empty_artwork();
  run.fonts.fonts = testing::missing_team_fonts();
  run.roster.sudden_death = true;
  run.wind.wind = -20'000;
  run.draw();
  const ui::AccessNode* turn = run.node_starting("Turn time remaining");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(*turn->label, "Turn time remaining: 30000 milliseconds");
  EXPECT_EQ(turn->value, "30");
  // At 30,000 ms the selector is 25, so the message names that font's file.
  EXPECT_EQ(turn->description, "data\\fnt\\lnumwht1.fnt: missing original clock font");
  const ui::AccessNode* round = run.node_starting("Round time remaining");
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->value, "02:05");
  EXPECT_EQ(round->description, "Actual round timer: The selected original round-clock font is unavailable.");
  // The diagnostic holds the round clock's failure text without the prefix that the node's
  // description puts before it.
  EXPECT_EQ(match_ui::announcement_diagnostic(run.harness->context()),
            "The selected original round-clock font is unavailable.");
  for (int team = 1; team <= 6; ++team) {
    const std::string label = "Team " + std::to_string(team) + ": Team " + std::to_string(team) +
                              "; health " + std::to_string(100 * team);
    EXPECT_NE(run.harness->find_node(ui::Role::Label, label), nullptr) << label;
  }
  const ui::AccessNode* wind = run.node_starting("Wind: ");
  ASSERT_NE(wind, nullptr);
  ASSERT_TRUE(wind->description.has_value());
  // A wind of -20,000 gives a bar on the left, so the text names the left image.
  EXPECT_TRUE(wind->description->ends_with(" data\\img\\windl.img: missing original wind artwork"));
  EXPECT_NE(run.node_starting("Sudden death"), nullptr);
}

// The length is the fraction times 100, shifted right by 16. For 66,192 that is 6,619,200 >> 16 =
// 101, which is over the limit and gives no bar, as does a negative fraction. 655 gives 65,500 >>
// 16 = 0, which is a valid, empty bar.
TEST(MatchHudRows, BarLengthsAndImages) {
  EXPECT_EQ(health_bar_length(65'536), 100);
  EXPECT_EQ(health_bar_length(65'537), 100);
  EXPECT_EQ(health_bar_length(66'191), 100) << "6,619,100 >> 16 is 100";
  EXPECT_EQ(health_bar_length(66'192), std::nullopt);
  EXPECT_EQ(health_bar_length(-1), std::nullopt);
  EXPECT_EQ(health_bar_length(655), 0);

  const std::vector<std::uint8_t> stub = health_bar_image(0);
  // The image is the bar length plus 4 wide and 17 high: an outline column and a black column
  // stand on each side of the fill.
  ASSERT_EQ(stub.size(), 4u * 17u);
  EXPECT_EQ(std::ranges::count(stub, 3), 0) << "a bar of length 0 has no fill";
  EXPECT_EQ(stub[0], 0);
  EXPECT_EQ(stub[5], 2);
  EXPECT_EQ(stub[2 * 4 + 1], 1) << "the interior is black";

  const std::vector<std::uint8_t> full = health_bar_image(100);
  ASSERT_EQ(full.size(), 104u * 17u);
  // The fill spans columns 2 to 101, but row 2 is its first row and has its corners cut, so column
  // 2 is black there and the fill starts at column 3. Row 8 shows the full width, then black at
  // 102 and the outline at 103.
  EXPECT_EQ(full[2 * 104 + 2], 1);
  EXPECT_EQ(full[2 * 104 + 3], 3);
  EXPECT_EQ(full[8 * 104 + 101], 3);
  EXPECT_EQ(full[8 * 104 + 102], 1);
  EXPECT_EQ(full[8 * 104 + 103], 2);
}

TEST(MatchHudRows, SixRowsAtMostAndSkippedRowsStillCount) {
  HudRun run;
  run.roster.team_rows.push_back(team_row(1, -1, kOne, 1));  // a seventh row
  run.roster.team_rows[0].y = 200 * kOne;                    // far below the HUD
  run.draw();
  EXPECT_EQ(run.node_starting("Team 1:"), nullptr);
  EXPECT_NE(run.node_starting("Team 2: Team 2; health 200"), nullptr);
  EXPECT_NE(run.node_starting("Team 6: Team 6; health 600"), nullptr);
  // The number before the colon is the place in the list, so the added row would read "Team 7:"
  // although its name is Team 1. The skipped first row still uses one of the six places, so the
  // seventh does not move up.
  EXPECT_EQ(run.node_starting("Team 7:"), nullptr);
}

TEST(MatchHudRows, RowGeometryAndBarColour) {
  HudRun run;
  run.roster = RosterView{};
  run.roster.team_rows.push_back(team_row(1, -1, kOne, 50));
  match_normal::TeamRosterRow plain = team_row(7, -2, kOne / 2, 40);
  plain.palette_index = 15;
  run.roster.team_rows.push_back(plain);
  run.draw();
  const ui::AccessNode* first = run.node_starting("Team 1:");
  ASSERT_NE(first, nullptr);
  // Name box from 225 (the centre 320 less 95), bar from 328.75 to 432.75; top 480 - 18.75.
  EXPECT_EQ(*first->bounds, (std::array<double, 4>{225.0, 461.25, 432.75, 478.25}));
  // Team 1's fill is its colour; palette index 15 fills in white.
  EXPECT_GT(run.quads_coloured(ui::Color32::rgba(255, 128, 128, 255)), 0u);
  const auto quads = run.quads();
  const bool white_fill = std::ranges::any_of(quads, [](const auto& q) {
    // The bar's left edge is 328.75 and the fill begins two columns in, at 330.75. The second
    // row's top is 443.75, 17.5 above the first, and 3 is the first fill row without cut corners.
    return q.second == ui::Color32::rgba(255, 255, 255, 255) && q.first.min.x == 330.75F &&
           q.first.min.y == 443.75F + 3.0F;
  });
  EXPECT_TRUE(white_fill);
  // The leading 2 is the row's place in the list, while the name and health come from the row
  // itself.
  EXPECT_NE(run.node_starting("Team 2: Team 7; health 40"), nullptr);
}

TEST(MatchHudRows, TheRowIdIsKeyedByTheTeamKey) {
  HudRun run;
  run.draw();
  // The id hashes the region, two fixed keys and then the team key, not the row's place, so a team
  // keeps its id when the rows change order. The order of the steps is part of the result.
  const ui::WidgetId expected =
      ui::IdHasher().id(run.region_id).key("match-baseline").key("team-health").u64(0x7003).finish();
  const std::optional<ui::WidgetId> found =
      run.harness->find_node_id(ui::Role::Label, "Team 3: Team 3; health 300");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, expected);
  EXPECT_EQ(run.harness->find_node_id(ui::Role::Label, "Turn time remaining: 30000 milliseconds"),
            ui::widget_id_with_key_pair(run.region_id, "match-baseline", "turn-clock"));
}

TEST(MatchHudWind, BarParameters) {
  struct Case {
    std::int32_t wind;
    WindDirection side;
    std::int32_t length;
    std::int32_t start;
  };
  // A left bar grows leftwards from column 74, so a length of 5 starts at 69 and the longest, 72,
  // at 2. A right bar starts at 77 whatever its length. The sides are not symmetrical near zero:
  // -594 draws one column while 800 is still calm. Larger winds stop at 72 columns.
  const Case cases[] = {
      {-1'784, WindDirection::kLeft, 5, 69},      {1'338, WindDirection::kRight, 3, 77},
      {-594, WindDirection::kLeft, 1, 73},        {-700, WindDirection::kLeft, 1, 73},
      {595, WindDirection::kCalm, 0, 0},          {800, WindDirection::kCalm, 0, 0},
      {21'846, WindDirection::kRight, 72, 77},    {-21'846, WindDirection::kLeft, 72, 2},
      {1'000'000, WindDirection::kRight, 72, 77}, {0, WindDirection::kCalm, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wind);
    const WindBar bar = wind_bar(c.wind, 0);
    EXPECT_EQ(bar.side, c.side);
    // A calm wind draws no bar, so its length and start are not compared.
    if (c.side == WindDirection::kCalm) continue;
    EXPECT_EQ(bar.length, c.length);
    EXPECT_EQ(bar.start, c.start);
    if (c.side == WindDirection::kLeft) EXPECT_EQ(bar.start + bar.length, 74) << "ends at column 73";
  }
  // The phase is the time shifted right by 13, within 0 to 7. The right side counts down from 7,
  // so step 7 gives 0 and step 1 gives 6, and the stripes run the opposite way.
  EXPECT_EQ(wind_bar(-1'784, 7u << 13).phase, 7);
  EXPECT_EQ(wind_bar(1'338, 7u << 13).phase, 0);
  EXPECT_EQ(wind_bar(1'338, 0x2000).phase, 6);
}

TEST(MatchHudWind, AnImageTooNarrowForTheCropDrawsTheFrameOnly) {
  HudRun run;
  // The crop starts at the phase and needs 7 + 72 = 79 columns, one more than this image has. The
  // frame and its node remain, the description gives the reason and no texture is uploaded.
  run.artwork.wind_images[0] = testing::wind_image(78, 13, 5);
  run.wind.wind = -22'000;             // 72 columns
  run.wind.animation_time = 7u << 13;  // phase 7
  run.roster.wind_direction = WindDirection::kLeft;
  run.draw();
  const ui::AccessNode* wind = run.node_starting("Wind: Left");
  ASSERT_NE(wind, nullptr);
  EXPECT_TRUE(wind->description->ends_with(std::string(" ") + std::string(kWindCropFailure)));
  EXPECT_TRUE(wind->description->starts_with("Observed scene wind: -22000; phase 57344; visibility 0."));
  EXPECT_EQ(wind_texture_uploads(run.harness->context()), 0u);
  EXPECT_EQ(*wind->bounds, (std::array<double, 4>{480.0, 460.0, 631.0, 477.0}));
}

TEST(MatchHudWind, TheTextureIsBuiltOnceAndRefilledWhenTheFadeChanges) {
  HudRun run;
  run.wind.wind = 20'000;
  run.draw(100);
  EXPECT_EQ(wind_texture_uploads(run.harness->context()), 1u);
  run.transform.fade = 32'768;
  run.transform.key = 1;
  run.draw();
  EXPECT_EQ(wind_texture_uploads(run.harness->context()), 2u);
  EXPECT_TRUE(run.harness->output().texture_changes.free_list.empty()) << "the refill keeps its texture";
  // A positive wind uses the second image. The new one has the same size but another digest, and
  // that alone causes a refill.
  run.artwork.wind_images[1] = testing::wind_image(96, 13, 9);  // other artwork
  run.draw();
  EXPECT_EQ(wind_texture_uploads(run.harness->context()), 3u);
  release_match_hud_textures(run.harness->context());
  // The calm wind needs no bar, so the next frame does not build a new texture and its free list
  // shows the released one.
  run.wind.wind = 0;
  run.draw();
  EXPECT_FALSE(run.harness->output().texture_changes.free_list.empty()) << "the released texture goes";
}

TEST(MatchHud, NoTextureIsUploadedAfterTheFirstFrame) {
  HudRun run;
  run.wind.wind = -20'000;
  run.roster.sudden_death = true;
  const ui::FrameOutput& first = run.draw();
  EXPECT_FALSE(first.texture_changes.changes.empty()) << "the glyphs and the wind are built once";
  std::size_t uploads = 0;
  for (int frame = 1; frame < 100; ++frame) {
    // Eight frames make one phase step of 8,192, so 99 frames pass through all eight phases and
    // wrap round. A texture rebuilt for each phase would show up in the upload count.
    run.wind.animation_time += 1024;  // the stripes scroll by their texture coordinates
    uploads += run.draw().texture_changes.changes.size();
  }
  EXPECT_EQ(uploads, 0u);
  EXPECT_EQ(wind_texture_uploads(run.harness->context()), 1u);
}

TEST(MatchHudWind, TheFadeDarkensTheFrame) {
  HudRun run;
  run.transform.fade = kOne;
  run.draw();
  EXPECT_EQ(run.quads_coloured(ui::Color32::rgba(255, 255, 255, 255)), 0u);
  // Half a fade halves each channel and rounds down: 0xFF becomes 0x7F, 0x80 becomes 0x40 and 0x01
  // becomes 0.
  EXPECT_EQ(fade_colour(32'768, 0x00FF'8001), 0x007F'4000u);
}

}  // namespace
}  // namespace zk::match_health_bar
