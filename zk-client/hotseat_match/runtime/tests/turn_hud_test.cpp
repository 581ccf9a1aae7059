// The turn HUD through a running match: the headline and its kinds, the team rows and the tumbet
// holding the turn, the clock line with hidden time and sudden death, the wind, the aim angle, what
// each kind of weapon reads as its tool and fuse texts, the palette's usable flags, and the
// runtime's snapshot of all of it.
#include "zk/runtime/turn_hud.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "runtime_test_support.h"
#include "zk/controls/shot_choices.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/team_bars.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGirderWeaponCode;
using testing::kGrenadeCode;
using testing::kTeleportWeaponCode;
using testing::TestMatch;

// These are weapon codes, not rows of the weapon table. The starting inventory and the delays are
// indexed by code, while `selected_weapon` and the configuration's weapon list go by row, so
// convert with `row_of` before crossing over.
constexpr std::uint8_t kMineCode = 18;
constexpr std::uint8_t kSheepCode = 19;
constexpr std::uint8_t kAirStrikeCode = 21;
constexpr std::uint8_t kShotgunCode = 9;
constexpr std::uint8_t kFirePunchCode = 13;
constexpr std::uint8_t kHudRopeCode = 29;
constexpr std::uint8_t kHolyGrenadeCode = 34;

// The bytes carry no terminating zero. `team_name` rebuilds the string from the vector's length
// alone, so an added terminator would end up inside every expected headline.
[[nodiscard]] std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Adds seven weapons to those `armed_recipe` already stocks. The delay test lists the whole
// palette, eleven codes, so stocking another weapon here or dropping one changes its expected
// list.
[[nodiscard]] match_testkit::PreparedMatchRecipe hud_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe(3);
  recipe.starting_inventory[kMineCode] = 2;
  recipe.starting_inventory[kSheepCode] = 1;
  recipe.starting_inventory[kAirStrikeCode] = 1;
  recipe.starting_inventory[kShotgunCode] = 1;
  recipe.starting_inventory[kFirePunchCode] = 1;
  recipe.starting_inventory[kHudRopeCode] = 2;
  recipe.starting_inventory[kHolyGrenadeCode] = 1;
  return recipe;
}

// A match of two human teams, "Reds" and "Blues", stepped into its first turn.
struct HudMatch : TestMatch {
  // Steps at most 60 times for the first turn. The check is an EXPECT because a fatal gtest
  // assertion returns from its function, which a constructor does not allow.
  HudMatch() : TestMatch(hud_recipe()) {
    for (int t = 0; t < 60 && !active_slot(engine()); ++t) step();
    EXPECT_TRUE(active_slot(engine()).has_value());
    auto& teams = engine().configuration.teams;
    teams[0].name = bytes_of("Reds");
    teams[1].name = bytes_of("Blues");
    for (std::size_t t = 0; t < teams.size(); ++t) {
      // The app ids are kept far from the team numbers 1 and 2, so a HUD field that held the
      // number or the index instead of the id would fail its comparison. Team 2 has the id 0x7001.
      teams[t].app_id = 0x7000 + t;
      for (std::size_t m = 0; m < teams[t].tumbet_names.size(); ++m)
        teams[t].tumbet_names[m] = bytes_of("T" + std::to_string(t + 1) + "." + std::to_string(m + 1));
    }
    // A turn starts with a weapon already selected, so the selection is cleared here and each test
    // begins with none until it calls `select`. This must come after the stepping, since
    // `controls()` needs a tumbet holding the turn.
    controls().selection_present = 0;
  }
  // A fatal failure leaves only this function; the caller carries on unless it wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  }
  // Dereferences the optional unchecked, so a turn must be in progress. `controls()` and
  // `select()` depend on it too, which is why a test that clears `owner_present` sets it back
  // before it selects another weapon.
  [[nodiscard]] std::uint64_t slot() { return *active_slot(engine()); }
  [[nodiscard]] engine::ActorControls& controls() { return engine().inventory.actor_controls[slot()]; }
  // Finds the table row by linear search. A code without a row is reported as a nonfatal failure
  // and yields row 0, so the test goes on with the wrong weapon; read that failure before the
  // later ones.
  [[nodiscard]] std::uint32_t row_of(std::uint8_t code) {
    const auto& rows = engine().configuration.weapons;
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
      if (rows[r].id == code) return r;
    }
    ADD_FAILURE() << "no row for weapon " << int{code};
    return 0;
  }
  // Writes the selection straight into the controls instead of submitting a gameplay action, so it
  // holds at once and no step is needed. Only these two fields change: tool phases, shots and used
  // actions set for an earlier weapon stay as they were.
  void select(std::uint8_t code) {
    controls().selection_present = 1;
    controls().selected_weapon = row_of(code);
  }
  // Builds a fresh record from the present state on each call, so a test can change a field and
  // read the new text without stepping the match, which could move the clock or the phase.
  [[nodiscard]] TurnHud hud() { return turn_hud_texts(state()); }
  // `owner_team` counts from 1 and the team list from 0, hence the subtraction. The same offset
  // appears wherever a test indexes by the team in turn.
  [[nodiscard]] std::string team_name() {
    const auto& name = engine().configuration.teams[engine().turn.owner_team - 1u].name;
    return {name.begin(), name.end()};
  }
  // The tail of the clock line, computed from the environment so that the expected texts do not
  // depend on the level the recipe's map starts with.
  [[nodiscard]] std::string water() {
    return " \u00b7 Water level " + std::to_string(engine::current_water_level(engine().environment));
  }
  // A live object of the weapon in the world.
  engine::ProjectileRecord& add_object(std::uint8_t code) {
    // The record starts value-initialised, with only its weapon row set; the test fills in the
    // part its weapon uses. Finish with the returned reference before adding another object,
    // because growing the container may move its records. The tests that come back to an object
    // later take `back()` again.
    engine::ProjectileRecord record{};
    record.weapon = row_of(code);
    engine().projectile.push_back(record);
    return engine().projectile.back();
  }
};

TEST(TurnHud, TheTurnShowsItsTeamTumbetHealthAndClock) {
  HudMatch m;
  engine::MatchEngine& e = m.engine();
  // The clock shows one decimal: 12'345 ms reads "12.3 s" and 600'000 ms reads "600.0 s".
  e.turn.turn_left_ms = 12'345;
  e.sudden_death.round_ms = 600'000;
  e.actors.edit(1).health.record.health = -5;  // a negative health adds nothing to the team's total
  const TurnHud hud = m.hud();
  EXPECT_EQ(hud.headline, m.team_name() + "'s turn");
  EXPECT_EQ(hud.kind, HeadlineKind::kTurn);
  // The key is the turn count times 6 plus the headline kind, so it changes with either. With 4
  // turns started the plain turn gives 25 and the pre-action pause, kind 5, gives 29. A kind of 6
  // or more would collide with keys of the following turn.
  EXPECT_EQ(hud.change_key, e.turn.turns_started * 6 + 1);
  ASSERT_EQ(hud.team_rows.size(), 2u);
  EXPECT_EQ(hud.team_rows[0].name, "Reds");
  EXPECT_EQ(hud.team_rows[1].name, "Blues");
  EXPECT_EQ(hud.team_rows[1].team, 0x7001u);
  for (std::size_t t = 0; t < 2; ++t) {
    std::int64_t total = 0;
    // Each team owns a block of eight actor slots, 0 to 7 for the first and 8 to 15 for the
    // second, occupied or not. Slot 1, set to -5 above, therefore counts as 0 in the first team's
    // total instead of lowering it.
    for (std::size_t s = t * 8; s < t * 8 + 8; ++s) {
      if (e.actors[s].occupied()) total += std::max<std::int32_t>(e.actors[s].health.record.health, 0);
    }
    EXPECT_EQ(hud.team_rows[t].health, total);
  }
  ASSERT_TRUE(hud.active_tumbet.has_value());
  // The constructor numbered teams and members from 1, so owner team 2 with member 1 must read
  // "T2.1".
  EXPECT_EQ(hud.active_tumbet->name,
            "T" + std::to_string(e.turn.owner_team) + "." + std::to_string(e.turn.owner_member));
  EXPECT_EQ(hud.active_tumbet->team, 0x7000u + e.turn.owner_team - 1);
  EXPECT_EQ(hud.active_tumbet->health, e.actors[m.slot()].health.record.health);
  EXPECT_EQ(hud.clock_line, "12.3 s \u00b7 Round 600.0 s" + m.water());
  EXPECT_FALSE(hud.weapon_selected);
  EXPECT_FALSE(hud.paused);
  EXPECT_FALSE(hud.replay_view);
}

TEST(TurnHud, TheHeadlineFollowsThePhase) {
  // `active` says whether a team holds the turn; it becomes `owner_present`. The owner's number
  // stays in place when the flag is cleared, so the last two cases show that the flag alone
  // empties the name.
  struct Case {
    sim::TurnPhase phase;
    bool active;
    std::string headline;
    HeadlineKind kind;
  };
  HudMatch m;
  const std::string name = m.team_name();
  const Case cases[] = {
      {sim::TurnPhase::NoTurn, true, "Preparing turn", HeadlineKind::kPreparing},
      {sim::TurnPhase::Active, true, name + "'s turn", HeadlineKind::kTurn},
      {sim::TurnPhase::Retreat, true, name + "'s retreat", HeadlineKind::kRetreat},
      {sim::TurnPhase::TurnOver, true, "Resolving shots and deaths", HeadlineKind::kResolving},
      {sim::TurnPhase::MatchOver, true, "Match complete", HeadlineKind::kComplete},
      // Without a team holding the turn the name is empty.
      {sim::TurnPhase::Active, false, "'s turn", HeadlineKind::kTurn},
      {sim::TurnPhase::Retreat, false, "'s retreat", HeadlineKind::kRetreat},
  };
  for (const Case& c : cases) {
    // The phase is written directly and the match is never stepped, so the engine cannot move on
    // to another phase between the cases.
    m.engine().turn.phase = c.phase;
    m.engine().turn.owner_present = c.active ? 1 : 0;
    m.engine().turn.retreat_left_ms = 2'050;
    const TurnHud hud = m.hud();
    EXPECT_EQ(hud.headline, c.headline);
    EXPECT_EQ(hud.kind, c.kind);
    EXPECT_EQ(hud.change_key, m.engine().turn.turns_started * 6 + static_cast<std::uint64_t>(c.kind));
    // Outside the turn and its retreat the clock's turn part is the headline.
    const std::string turn_part = c.phase == sim::TurnPhase::Active    ? ""
                                  : c.phase == sim::TurnPhase::Retreat ? "Retreat \u00b7 2.0 s"
                                                                       : c.headline;
    // The active phase leaves the expected part empty because its clock opens with the time left,
    // which the other clock tests check. In the retreat 2'050 ms must read "2.0 s".
    if (!turn_part.empty()) {
      EXPECT_EQ(hud.clock_line.substr(0, turn_part.size()), turn_part) << c.headline;
    }
    if (!c.active) {
      EXPECT_FALSE(hud.active_tumbet.has_value());
    }
  }
}

TEST(TurnHud, APreActionPauseShowsInTheHeadlineAndTheClock) {
  HudMatch m;
  engine::MatchEngine& e = m.engine();
  // The block by itself is not enough: with 0 in the team's entry the headline stays the plain
  // turn, and with 1'500 it becomes the pause.
  e.turn_control.selection.controller_blocked = 1;
  e.turn_control.selection.a8[e.turn.owner_team - 1u] = 0;
  EXPECT_EQ(m.hud().kind, HeadlineKind::kTurn);  // no pause left to show
  e.turn_control.selection.a8[e.turn.owner_team - 1u] = 1'500;
  const TurnHud hud = m.hud();
  EXPECT_EQ(hud.headline, m.team_name() + "'s turn \u00b7 Pre-action pause");
  EXPECT_EQ(hud.kind, HeadlineKind::kPreActionPause);
  EXPECT_EQ(hud.change_key, e.turn.turns_started * 6 + 5);
  // Compares only the front of the line, cut to the length of the expected text, since the
  // ordinary turn and round times follow it. Unlike them, the pause is printed in whole
  // milliseconds.
  EXPECT_EQ(hud.clock_line.substr(0, std::string("Pre-action pause \u00b7 1500 ms \u00b7 ").size()),
            "Pre-action pause \u00b7 1500 ms \u00b7 ");
  // The block alone, without a pause, shows nothing; in the retreat neither does a pause.
  e.turn.phase = sim::TurnPhase::Retreat;
  // The block and the 1'500 are both still set here, so it is the phase alone that suppresses the
  // pause.
  EXPECT_EQ(m.hud().kind, HeadlineKind::kRetreat);
}

TEST(TurnHud, HiddenTimeAndSuddenDeathInTheClockLine) {
  struct Case {
    bool hidden;
    bool sudden_death;
    std::string clock;
  };
  // Hiding covers the turn time and the round time, but sudden death replaces the round part
  // whether time is hidden or not, as the last case shows.
  const Case cases[] = {
      {false, false, "4.0 s \u00b7 Round 90.5 s"},
      {false, true, "4.0 s \u00b7 Sudden death"},
      {true, false, "Time hidden \u00b7 Round time hidden"},
      {true, true, "Time hidden \u00b7 Sudden death"},
  };
  HudMatch m;
  m.engine().turn.turn_left_ms = 4'000;
  m.engine().sudden_death.round_ms = 90'500;
  for (const Case& c : cases) {
    m.engine().configuration.hide_time = c.hidden;
    m.engine().sudden_death.active = c.sudden_death ? 1 : 0;
    EXPECT_EQ(m.hud().clock_line, c.clock + m.water());
  }
}

TEST(TurnHud, AWindOfExactlyZeroIsCalm) {
  HudMatch m;
  // The sign of the raw value decides, with no band around zero: a wind of 1 already reads "Right"
  // although it is tiny beside 65'536.
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "Calm"}, {-1, "Left"}, {-65'536 * 10, "Left"}, {1, "Right"}, {65'536 * 3, "Right"}};
  for (const auto& [wind, text] : cases) {
    m.engine().trailer.entry_context.force_x = wind;
    EXPECT_EQ(m.hud().wind_text, text) << wind;
  }
}

TEST(TurnHud, TheAimAngleHasOneDecimalAndTheDegreeSign) {
  HudMatch m;
  m.select(kBazookaCode);
  // A value of 0 or 1 here means a shot is being set up, and 2 means there is none. The HUD then
  // gives a dash in place of the angle.
  m.controls().shooting.bounce = 0;
  // The aim runs linearly from 0 at -90 degrees to 65'536 at 90, so the angle is aim * 180 /
  // 65'536 - 90. For 16'384 that is 45 - 90 = -45.0, and for 100 it is 0.27 - 90, shown as -89.7.
  const std::pair<std::int32_t, std::string_view> cases[] = {{0, "-90.0\u00b0"},
                                                             {16'384, "-45.0\u00b0"},
                                                             {32'768, "0.0\u00b0"},
                                                             {65'536, "90.0\u00b0"},
                                                             {100, "-89.7\u00b0"}};
  for (const auto& [aim, text] : cases) {
    m.controls().shooting.aim = aim;
    EXPECT_EQ(m.hud().aim_text, text) << aim;
  }
  // No shot being set up, or no turn at all: no angle.
  m.controls().shooting.bounce = 2;
  EXPECT_EQ(m.hud().aim_text, "\u2014");
  // Back to a shot being set up, so that the dash checked next can come only from the missing
  // turn.
  m.controls().shooting.bounce = 1;
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.hud().aim_text, "\u2014");
}

TEST(TurnHud, PercentTextTruncatesTowardZero) {
  // The value is a fraction of 65'536, and the second argument is the same 0, 1 or 2 as the shot's
  // `bounce`: 0 and 1 give a number, 2 a dash. 655 is 99.9 hundredths of a percent, so it
  // truncates to "0%", and -655 also gives "0%", without a minus sign.
  EXPECT_EQ(percent_text(32'768, 0), "50%");
  EXPECT_EQ(percent_text(65'536, 1), "100%");
  EXPECT_EQ(percent_text(655, 0), "0%");
  EXPECT_EQ(percent_text(-98'304, 0), "-150%");
  EXPECT_EQ(percent_text(-655, 0), "0%");
  EXPECT_EQ(percent_text(32'768, 2), "\u2014");
}

TEST(TurnHud, WithoutAWeaponThePlayerIsAskedToSelectOne) {
  HudMatch m;
  const TurnHud hud = m.hud();
  EXPECT_FALSE(hud.weapon_selected);
  EXPECT_EQ(hud.tool_text, "Select a weapon");
  EXPECT_EQ(hud.fuse_text, "\u2014");
}

TEST(TurnHud, ALaunchedWeaponShowsItsPowerAndFuse) {
  HudMatch m;
  m.select(kGrenadeCode);
  engine::ActorControls& c = m.controls();
  // The weapon is selected but no shot is being set up, so the HUD names the weapon while both its
  // power and its fuse stay dashes.
  c.shooting.bounce = 2;
  TurnHud hud = m.hud();
  EXPECT_TRUE(hud.weapon_selected);
  EXPECT_EQ(hud.weapon_code, kGrenadeCode);
  EXPECT_EQ(hud.tool_text, "\u2014");
  EXPECT_EQ(hud.fuse_text, "\u2014");
  c.shooting.bounce = 1;
  // 49'152 is three quarters of 65'536, hence "75%". The fuse setting counts from 0, so 2 stands
  // for three seconds.
  c.shooting.charge = 49'152;
  c.shooting.fuse = 2;
  hud = m.hud();
  EXPECT_EQ(hud.tool_text, "75%");
  const weapons::ConfiguredWeapon& grenade = m.engine().configuration.weapons[m.row_of(kGrenadeCode)];
  // A positive fuse in the weapon's own configuration wins over the player's setting: 2'500 ms
  // would read "2.5 s" whatever was chosen. Only without one does the setting give "3 s".
  const std::string fuse = grenade.ballistic.primary_fuse > 0
                               ? fmt::format("{} s", grenade.ballistic.primary_fuse / 1000.0)
                               : std::string("3 s");
  // The bounce text appears only for a weapon that takes a bounce setting. The 1 written to
  // `bounce` above serves twice: it marks a shot being set up and reads as the high bounce.
  const bool bounce = controls::weapon_takes_bounce(
      m.engine().configuration.weapons, m.engine().configuration.descriptor, m.row_of(kGrenadeCode));
  EXPECT_EQ(hud.fuse_text, fuse + (bounce ? " \u00b7 High bounce" : ""));
  // A grenade in flight shows its own fuse with its extra delay.
  engine::ProjectileRecord& flying = m.add_object(kGrenadeCode);
  // The live object takes over from the setting, and its two fuses add up: 1'250 + 500 = 1'750 ms,
  // or "1.75 s".
  flying.body.fuse1 = 1'250;
  flying.body.fuse2 = 500;
  EXPECT_EQ(m.hud().fuse_text, "1.75 s remaining");
}

TEST(TurnHud, ToolsAndSpecialWeaponsReadTheirOwnTexts) {
  HudMatch m;
  m.select(kTeleportWeaponCode);
  EXPECT_EQ(m.hud().tool_text, "Mobility tool");
  EXPECT_EQ(m.hud().fuse_text, "Not applicable");

  m.select(kGirderWeaponCode);
  m.controls().terrain_tool.phase = 0;
  EXPECT_EQ(m.hud().tool_text, "Choose size, orientation and placement");
  m.controls().terrain_tool.phase = 2;
  // A time that has run below zero is shown as 0.00 s, never as a negative number.
  m.controls().terrain_tool.remaining_ms = -40;
  EXPECT_EQ(m.hud().tool_text, "Girder \u00b7 0.00 s \u00b7 Fire to stop");
  m.controls().terrain_tool.phase = 5;
  EXPECT_EQ(m.hud().tool_text, "Use complete");
  // A phase without a text of its own falls back to "Using" and the weapon's name.
  m.controls().terrain_tool.phase = 3;
  EXPECT_EQ(m.hud().tool_text, "Using Girder");
  m.controls().terrain_tool.phase = 0;

  m.select(kShotgunCode);
  const weapons::ConfiguredWeapon& shotgun = m.engine().configuration.weapons[m.row_of(kShotgunCode)];
  // The text counts the shot from `shot` and takes the used actions from the configured ones. With
  // 2 configured and 1 used it would say 1 remaining.
  m.controls().firearm.shot = 1;
  m.controls().firearm.actions_used = 1;
  EXPECT_EQ(m.hud().tool_text, fmt::format("Shot 1/{} \u00b7 {} actions remaining", shotgun.firearm.shots,
                                           std::max(shotgun.firearm.actions - 1, 0)));
  // Using more actions than are configured must stop at 0 rather than print a negative count.
  m.controls().firearm.actions_used = 99;
  EXPECT_EQ(m.hud().tool_text, fmt::format("Shot 1/{} \u00b7 0 actions remaining", shotgun.firearm.shots));
}

TEST(TurnHud, AMineInTheWorldShowsItsState) {
  HudMatch m;
  m.select(kMineCode);
  m.controls().shooting.bounce = 2;
  EXPECT_EQ(m.hud().tool_text, "Ready to place");
  m.controls().shooting.bounce = 0;
  m.controls().shooting.phase = 1;
  EXPECT_EQ(m.hud().tool_text, "Placing explosive");
  engine::ProjectileRecord& mine = m.add_object(kMineCode);
  // The HUD reads this mine's state with `present` at 0, so 0 does not mean absent here. The
  // strike parts further down are marked with 1 instead.
  mine.mine.present = 0;
  mine.mine.arming_ms = 1'500;
  EXPECT_EQ(m.hud().fuse_text, "Arming \u00b7 1.50 s");
  m.engine().projectile.back().mine.arming_ms = 0;
  EXPECT_EQ(m.hud().fuse_text, "Armed mine");
  // The checks climb in precedence by leaving earlier flags set. Triggered overrides armed and
  // shows its own fuse, 333 ms as "0.33 s"; dud then overrides triggered although `triggered` is
  // still 1.
  m.engine().projectile.back().mine.triggered = 1;
  m.engine().projectile.back().mine.fuse_ms = 333;
  EXPECT_EQ(m.hud().fuse_text, "Triggered \u00b7 0.33 s");
  m.engine().projectile.back().mine.dud = 1;
  EXPECT_EQ(m.hud().fuse_text, "Dud mine");
  // A removed mine is no longer live.
  m.engine().projectile.back().body.removed = 1;
  // With no live mine left, the fuse text falls back to the shot being set up, and 2 means there
  // is none, hence the dash.
  m.controls().shooting.bounce = 2;
  EXPECT_EQ(m.hud().fuse_text, "\u2014");
}

TEST(TurnHud, AnimalsCountAndSteer) {
  HudMatch m;
  m.select(kSheepCode);
  EXPECT_EQ(m.hud().tool_text, "Ready to deploy");
  m.add_object(kSheepCode).animal.present = 0;
  m.add_object(kSheepCode).animal.present = 0;
  EXPECT_EQ(m.hud().tool_text, "2 animals active");
  // One flying animal is enough to replace the count with the steering help, even though the other
  // sheep is still in the world.
  m.engine().projectile.back().animal.kind = 1;
  EXPECT_EQ(m.hud().tool_text, "Flying \u00b7 left/right to steer \u00b7 Fire to release");
}

TEST(TurnHud, AStrikeCountsItsCarriersPayloadsAndFuses) {
  HudMatch m;
  m.select(kAirStrikeCode);
  // The direction is named only for a carrier configured to fly horizontally, so the expected
  // opening follows the weapon table instead of assuming it.
  const bool horizontal =
      m.engine().configuration.weapons[m.row_of(kAirStrikeCode)].strike.carrier.horizontal != 0;
  const std::string head = horizontal ? "Strike from left" : "Strike";
  EXPECT_EQ(m.hud().tool_text, head + " \u00b7 0 carriers \u00b7 0 payloads");
  EXPECT_EQ(m.hud().fuse_text, "No live payload fuse");
  engine::ProjectileRecord& carrier = m.add_object(kAirStrikeCode);
  carrier.strike.carrier.present = 1;
  // The payload count comes from what the carrier says it holds, not from the payload records in
  // the world: two are added below, yet the text says 4.
  carrier.strike.carrier.payloads = 4;
  for (const std::int32_t fuse : {2'500, 900}) {
    engine::ProjectileRecord& payload = m.add_object(kAirStrikeCode);
    payload.strike.payload.present = 1;
    payload.body.fuse1 = fuse;
  }
  EXPECT_EQ(m.hud().tool_text, head + " \u00b7 1 carriers \u00b7 4 payloads");
  // Three records are in the world, one carrier and two payloads, but only the carrier counts as a
  // live object.
  EXPECT_EQ(count_live_objects(m.engine()), 1u);
  EXPECT_EQ(m.hud().fuse_text, "Payload \u00b7 0.90 s remaining");
}

TEST(TurnHud, APlacedExplosiveOnAToolSaysHowToDropIt) {
  HudMatch m;
  m.select(kMineCode);
  // This pose means the tumbet hangs on a mobility tool. The mine gets its drop hint from it,
  // while the Bazooka gets the general rope help under the same pose.
  m.engine().actors.edit(m.slot()).movement.mode = sim::MovementMode::kMobilityPose;
  EXPECT_EQ(m.hud().tool_text, "Attached \u00b7 Fire to drop");
  // A weapon that is no rope, on the rope: the swing help.
  m.select(kBazookaCode);
  EXPECT_EQ(m.hud().tool_text,
            "Rope attached \u00b7 left/right swing \u00b7 up/down reel \u00b7 Jump releases");
}

TEST(TurnHud, TheRopeSaysWhatItDoes) {
  HudMatch m;
  m.select(kHudRopeCode);
  sim::MatchActorSlot& actor = m.engine().actors.edit(m.slot());
  EXPECT_EQ(m.hud().tool_text, "Aim, then Fire rope");
  // The rope's text follows the actor's movement state, not the shooting controls. The extending
  // flag is cleared again before the modes are tried, so each later text rests on the mode alone.
  actor.movement.entry_tail = 1;
  EXPECT_EQ(m.hud().tool_text, "Rope extending");
  actor.movement.entry_tail = 0;
  actor.movement.mode = sim::MovementMode::kHeldPose;
  EXPECT_EQ(m.hud().tool_text, "Rope released \u00b7 Fire to re-attach");
  actor.movement.mode = sim::MovementMode::kMobilityPose;
  // The remaining count is printed from this field, and a nonzero `repeat` on the weapon decides
  // whether it is printed at all. With `repeat` at 0 the swing help returns although the 3 is
  // still there.
  actor.movement.body_mid[1] = 3;
  // A mutable reference into this match's own weapon table, so the edits to `repeat` reach the
  // next HUD record.
  weapons::ConfiguredWeapon& rope = m.engine().configuration.weapons[m.row_of(kHudRopeCode)];
  rope.rope.repeat = 2;
  EXPECT_EQ(m.hud().tool_text,
            "Rope attached \u00b7 3 shots remaining \u00b7 up/down reel \u00b7 Jump releases");
  rope.rope.repeat = 0;
  EXPECT_EQ(m.hud().tool_text,
            "Rope attached \u00b7 left/right swing \u00b7 up/down reel \u00b7 Jump releases");
  // The rope is no mobility tool: its fuse text follows the ordinary rules.
  m.controls().shooting.bounce = 2;
  EXPECT_EQ(m.hud().fuse_text, "\u2014");
}

TEST(TurnHud, MeleeAndTheHolyGrenadeOnAToolReadTheirOwnTexts) {
  HudMatch m;
  m.select(kFirePunchCode);
  const weapons::ConfiguredWeapon& punch = m.engine().configuration.weapons[m.row_of(kFirePunchCode)];
  EXPECT_EQ(m.hud().tool_text,
            fmt::format("Fire Punch \u00b7 {} actions remaining", std::max(punch.melee_actions, 0)));
  // As with the firearm, overuse stops at 0: 50 used actions leave "0 actions remaining".
  m.controls().melee.actions_used = 50;
  EXPECT_EQ(m.hud().tool_text, "Fire Punch \u00b7 0 actions remaining");
  // Without a turn no tumbet holds a weapon.
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.hud().tool_text, "Select a weapon");
  // Must come before the next `select`, which reads the slot of the tumbet in turn.
  m.engine().turn.owner_present = 1;

  m.select(kHolyGrenadeCode);
  // The parachute counts as a tool to hang on as well, not just the mobility pose.
  m.engine().actors.edit(m.slot()).movement.mode = sim::MovementMode::kParachute;
  EXPECT_EQ(m.hud().tool_text, "Attached \u00b7 Fire to throw");
}

TEST(TurnHud, AWeaponWithADelayIsListedButNotUsable) {
  HudMatch m;
  const std::size_t team = m.engine().turn.owner_team - 1u;
  // Delays are kept per weapon code.
  m.engine().inventory.delay[kGrenadeCode][team] = 2;
  const TurnHud hud = m.hud();
  std::vector<std::uint8_t> codes;
  for (const HudPaletteEntry& entry : hud.weapon_palette) codes.push_back(entry.code);
  // The order matters as well as the contents: the codes defined in this file come out ascending,
  // 9, 13, 18, 19, 21, 29, 34.
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{kBazookaCode, kGrenadeCode, kShotgunCode, kFirePunchCode,
                                              kMineCode, kSheepCode, kAirStrikeCode, kGirderWeaponCode,
                                              kHudRopeCode, kTeleportWeaponCode, kHolyGrenadeCode}));
  for (const HudPaletteEntry& entry : hud.weapon_palette) {
    EXPECT_EQ(entry.name, hud_weapon_name(entry.code));
    EXPECT_EQ(entry.usable, entry.code != kGrenadeCode) << int{entry.code};
  }
  EXPECT_EQ(hud.weapon_palette[0].name, "Bazooka");
  EXPECT_EQ(hud.weapon_palette[0].ammunition, 3);
  // In the retreat nothing can be picked.
  m.engine().turn.phase = sim::TurnPhase::Retreat;
  // The loop binds to a member of the temporary record, which keeps the whole record alive until
  // the loop ends. Reaching the palette through a function that returns a reference would not
  // extend it that way.
  for (const HudPaletteEntry& entry : m.hud().weapon_palette) EXPECT_FALSE(entry.usable);
}

TEST(TurnHud, AStrikeUnderARoofIsNotUsable) {
  HudMatch m;
  m.engine().terrain.roof = true;
  // A nonzero value lets the strike be used under a roof, so the expectation is read from the
  // weapon table. The Bazooka is checked beside it to show that the roof does not block other
  // weapons.
  const bool allowed = m.engine().configuration.weapons[m.row_of(kAirStrikeCode)].strike.descriptor4c != 0;
  for (const HudPaletteEntry& entry : m.hud().weapon_palette) {
    if (entry.code == kAirStrikeCode) {
      EXPECT_EQ(entry.usable, allowed);
    }
    if (entry.code == kBazookaCode) {
      EXPECT_TRUE(entry.usable);
    }
  }
}

TEST(TurnHud, AComputerTeamIsMarkedAndCannotPick) {
  HudMatch m;
  // The configuration holds its computer settings through a pointer to const, so they are filled
  // in first and then put in place as a whole.
  auto cpu = std::make_shared<configuration::CpuSettings>();
  cpu->teams[m.engine().turn.owner_team - 1u].is_computer = 1;
  m.engine().configuration.cpu = std::shared_ptr<const configuration::CpuSettings>(cpu);
  const TurnHud hud = m.hud();
  EXPECT_EQ(hud.headline, m.team_name() + "'s turn \u00b7 Computer-controlled");
  ASSERT_FALSE(hud.weapon_palette.empty());
  for (const HudPaletteEntry& entry : hud.weapon_palette) EXPECT_FALSE(entry.usable);
}

// The team in turn holds it through its retreat and the shots it leaves resolving; the local
// runtime plays every player team's turn on this desktop, and a computer team's turn is nobody's
// here: the desktop is told whose it is.
TEST(TurnHud, TheTurnHolderIsTheTeamInTurnUntilTheMatchIsComplete) {
  HudMatch m;
  const TurnHud hud = m.hud();
  ASSERT_TRUE(hud.turn_holder.has_value());
  // The id is the team's app id, not its number. `local` is true because this runtime plays the
  // team itself, and for the same reason there is no waiting text.
  EXPECT_EQ(*hud.turn_holder, (HudTurnHolder{.team_name = m.team_name(),
                                             .team = 0x7000u + m.engine().turn.owner_team - 1,
                                             .computer = false,
                                             .local = true,
                                             .player = std::nullopt}));
  EXPECT_EQ(waiting_turn_text(&hud), std::nullopt);
  struct Case {
    sim::TurnPhase phase;
    bool owner;
    bool held;
  };
  // Resolving shots still belongs to the team that fired, so TurnOver keeps its holder; a finished
  // match drops it even with the owner flag set.
  const Case cases[] = {
      {sim::TurnPhase::NoTurn, true, true},     {sim::TurnPhase::Active, true, true},
      {sim::TurnPhase::Retreat, true, true},    {sim::TurnPhase::TurnOver, true, true},
      {sim::TurnPhase::MatchOver, true, false}, {sim::TurnPhase::Active, false, false},
  };
  for (const Case& c : cases) {
    m.engine().turn.phase = c.phase;
    m.engine().turn.owner_present = c.owner ? 1 : 0;
    EXPECT_EQ(m.hud().turn_holder.has_value(), c.held) << static_cast<int>(c.phase) << "/" << c.owner;
  }
  // The last case left the owner flag cleared, and without a holder the dereferences below would
  // have nothing to read.
  m.engine().turn.phase = sim::TurnPhase::Active;
  m.engine().turn.owner_present = 1;
  auto cpu = std::make_shared<configuration::CpuSettings>();
  cpu->teams[m.engine().turn.owner_team - 1u].is_computer = 1;
  m.engine().configuration.cpu = std::shared_ptr<const configuration::CpuSettings>(cpu);
  const TurnHud computer = m.hud();
  EXPECT_TRUE(computer.turn_holder->computer);
  EXPECT_FALSE(computer.turn_holder->local);
  EXPECT_EQ(waiting_turn_text(&computer), m.team_name() + "'s turn (computer-controlled).");
}

// A desktop that does not play the turn is told whose it is: the team with "'s turn", then the
// player or the computer that plays it. One that plays it, or a record without a team in turn, is
// told nothing.
TEST(TurnHud, TheWaitingTextNamesTheTeamAndWhoPlaysIt) {
  struct Case {
    std::optional<HudTurnHolder> holder;
    std::optional<std::string> text;
  };
  // The possessive is added mechanically, so a name ending in s still gets "'s". Without a player
  // number or a computer the sentence ends right after "turn", and a local holder gives no text
  // even when it has a player number.
  const Case cases[] = {
      {HudTurnHolder{"Blue Moons", 7, false, false, 2}, "Blue Moons's turn (Player 2)."},
      {HudTurnHolder{"Red Bots", 8, true, false, std::nullopt}, "Red Bots's turn (computer-controlled)."},
      {HudTurnHolder{"Greens", 9, false, false, std::nullopt}, "Greens's turn."},
      {HudTurnHolder{"Blue Moons", 7, false, true, 1}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    TurnHud hud;
    hud.turn_holder = c.holder;
    EXPECT_EQ(waiting_turn_text(&hud), c.text);
  }
  EXPECT_EQ(waiting_turn_text(nullptr), std::nullopt);
  // The text itself does not depend on who plays the turn from where.
  EXPECT_EQ(turn_holder_text(HudTurnHolder{"Blue Moons", 7, false, true, 1}),
            "Blue Moons's turn (Player 1).");
}

TEST(TurnHud, TheRuntimeSnapshotIsTheRecordAndShowsAPause) {
  HudMatch m;
  const std::shared_ptr<const TurnHud> snapshot = m.runtime->hud_snapshot();
  ASSERT_NE(snapshot, nullptr);
  // Compares the complete record, so a field filled in by only one of the two paths would fail
  // here.
  EXPECT_EQ(*snapshot, m.hud());
  m.runtime->set_input_active(false);
  EXPECT_TRUE(m.runtime->hud_snapshot()->paused);
  // Input is made active again first, so the second pause can come only from the request. Each
  // check takes a new snapshot, since the one already held is const and keeps its old values.
  m.runtime->set_input_active(true);
  m.state().pacing.requested_pause = true;
  EXPECT_TRUE(m.runtime->hud_snapshot()->paused);
}

TEST(TurnHudDeathTest, APresentTumbetWithoutBoundHealthIsABrokenInvariant) {
  HudMatch m;
  // The precondition for building a HUD record: a tumbet present in a slot must have its health
  // bound.
  m.engine().actors.edit(0).health.bound = 0;
  // The statement runs in a child process, so its abort does not end the test program. The text is
  // a pattern matched against what the child writes to standard error, so rewording that message
  // breaks this test.
  EXPECT_DEATH(static_cast<void>(m.hud()), "match actors have bound health");
}

}  // namespace
}  // namespace zk::runtime
