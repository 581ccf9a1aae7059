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

// The engine's observed status names no turn actor unless its statistics record one; the turn
// record's owner then owns the clock.
TEST(EngineRosterView, TheTurnRecordsOwnerOwnsTheClock) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 1));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(*std::move(prepared));
  engine->statistics.turn_actor = 0;
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 2;
  engine->turn.owner_member = 1;
  engine->turn.turn_left_ms = 4'321;
  const RosterView view = engine_roster_view(*engine, {});
  EXPECT_TRUE(view.turn_clock_shown);
  EXPECT_TRUE(view.owner_present);
  EXPECT_EQ(view.owning_team, 2);
  EXPECT_EQ(view.turn_time, 4'321);
  engine->turn.owner_present = 0;
  EXPECT_FALSE(engine_roster_view(*engine, {}).turn_clock_shown);
}

}  // namespace
}  // namespace zk::match_health_bar
