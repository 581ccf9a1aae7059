// The small shared routines: the spaced caption and its placement and the team audio filter.
#include "zk/frontend_ui/shared_routines.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zk/menu/menu_text.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

TEST(SharedRoutines, SpacedCaptionIsCapitalsWithHairSpaces) {
  EXPECT_EQ(spaced_caption_text("Win"), "W\xE2\x80\x8AI\xE2\x80\x8AN\xE2\x80\x8A");
  // Full Unicode upper-casing: the sharp s becomes two capitals, each spaced.
  EXPECT_EQ(spaced_caption_text("\xC3\x9F\xC3\xA9"), "S\xE2\x80\x8AS\xE2\x80\x8A\xC3\x89\xE2\x80\x8A");
  EXPECT_EQ(spaced_caption_text(""), "");
}

TEST(SharedRoutines, SpacedCaptionEndsLeftOfThePoint) {
  std::optional<ui::Vec2> placed;
  float measured = 0.0F;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    placed = spaced_caption_left_of(ui.painter(), 20.0F, 33.0F, "Win", 300.0F);
    measured =
        menu::measure_menu_text(ui.painter(), spaced_caption_text("Win"), 0.72F * 20.0F,
                                menu::menu_style(ui::Color32::rgba(107, 58, 18, 255), menu::kMenuBodyStyle))
            .x;
  });
  harness.frame();
  ASSERT_TRUE(placed.has_value());
  EXPECT_GT(measured, 0.0F);
  EXPECT_FLOAT_EQ(placed->x, 300.0F - measured - 8.0F);
  EXPECT_FLOAT_EQ(placed->y, 33.0F);
}

TEST(SharedRoutines, TeamAudioFilter) {
  const std::vector<std::uint8_t> flags{1, 0, 1};
  EnvironmentAudioBatch batch;
  batch.first_output = {{1, 2}};
  batch.value = 99;
  batch.events = {
      {12, 0, 0, 0},  // flag 0: always kept
      {12, 1, 0, 0},  // flag set, team 0: dropped
      {12, 1, 0, 4},  // beyond the teams: dropped
      {12, 1, 0, 2},  // a team not played here: dropped
      {12, 1, 0, 3},  // kept
      {1, 0, 0, 1},   // count 0 on a flagged team: becomes 0
      {1, 0, 2, 1},   // stays 1
      {1, 0, 2, 2},   // a team not played here: becomes 0
      {0, 0, 5, 3},   // kind 0 stays 0
      {7, 0, 0, 0},   // other kinds unchanged
  };
  std::vector<EnvironmentAudioBatch> sunk;
  const TeamAudioEventFilter filter(flags, [&](EnvironmentAudioBatch b) { sunk.push_back(std::move(b)); });
  filter(batch);
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_EQ(sunk[0].events, (std::vector<TeamAudioEvent>{{12, 0, 0, 0},
                                                         {12, 1, 0, 3},
                                                         {0, 0, 0, 1},
                                                         {1, 0, 2, 1},
                                                         {0, 0, 2, 2},
                                                         {0, 0, 5, 3},
                                                         {7, 0, 0, 0}}));
  EXPECT_EQ(sunk[0].first_output, batch.first_output);
  EXPECT_EQ(sunk[0].value, 99u);
}

}  // namespace
}  // namespace zk::frontend_ui
