// The HUD's roster read from a prepared match's engine: one row per team of the root HUD's list with
// its record's name and key, its total health and palette font, and the wind's direction.
#include "zk/match_health_bar/engine_roster.h"

#include <gtest/gtest.h>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::match_health_bar {
namespace {

TEST(EngineRosterView, OneRowPerTeamWithItsHealth) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(3, 2);
  recipe.teams[1] = {60, 35};
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(*std::move(prepared));
  engine->trailer.entry_context.force_x = -300;
  const std::array<std::uint32_t, 6> colours{0x00FF0001, 0, 0, 0, 0, 0};
  const RosterView view = engine_roster_view(*engine, colours);
  ASSERT_EQ(view.team_rows.size(), 3u);
  EXPECT_EQ(view.team_rows[0].raw_name, engine->configuration.teams[0].name);
  EXPECT_EQ(view.team_rows[0].team_key, engine->configuration.teams[0].app_id);
  EXPECT_EQ(view.team_rows[0].text_colour, 0x00FF0001u);
  EXPECT_EQ(view.team_rows[0].total_health, 200);
  EXPECT_EQ(view.team_rows[1].total_health, 95);
  EXPECT_EQ(view.team_rows[2].palette_index, 11);
  EXPECT_EQ(view.team_rows[2].y, -65536) << "the last row rests one unit above the anchor";
  EXPECT_EQ(view.wind_direction, WindDirection::kLeft);
  EXPECT_EQ(view.round_time, engine->sudden_death.round_ms);
  EXPECT_EQ(view.round_clock_shown, view.turn_clock_shown && !engine->configuration.hide_time);
  EXPECT_EQ(engine_wind_state(*engine, 8).animation_time, 8u * kWindAnimationStep);
  EXPECT_EQ(engine_wind_state(*engine, 8).wind, -300);
}

}  // namespace
}  // namespace zk::match_health_bar
