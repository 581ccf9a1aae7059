/*
 * Exercises the supply preview on a desk that starts out complete: two selected teams, a valid
 * scheme, rules, and a last round that fits the setup. The table-driven tests build a new desk for
 * each case, change it and ask for the preview, so a different outcome comes from that change and
 * nothing leaks into the next case. The outcomes kept apart are a preview, a successful answer
 * without one, and a refusal with its sentence. The matching of the last round and the building of
 * a single row are also called directly.
 */
#include "zk/stockpiling/supply_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::stockpiling {
namespace {

using Slots = std::array<std::int32_t, team_library::kSelectionSlots>;

constexpr app::TeamId kRed{11};
constexpr app::TeamId kBlue{12};

// The names become pool records in the order given, and the slots refer to them by that position.
formats::TeamPool pool_of(std::initializer_list<const char*> names) {
  std::vector<testkit::TeamRecordContent> teams;
  for (const char* name : names) {
    testkit::TeamRecordContent team;
    team.name = name;
    team.speech_bank = "English";
    teams.push_back(team);
  }
  auto pool = formats::retain_team_pool(testkit::write_team_pool(teams));
  EXPECT_TRUE(pool);
  return std::move(*pool);
}

// Rules whose slot s holds the stock 10 × (s + 1) in every weapon slot.
formats::SetupRuleEffects rules_of() {
  formats::SetupRuleEffects rules;
  // Slot 0 holds 10 and slot 3 holds 40, so a row that took its stock from the wrong slot shows at
  // once.
  for (std::size_t slot = 0; slot < rules.inventory.size(); ++slot)
    rules.inventory[slot].fill(static_cast<std::uint8_t>(10 * (slot + 1)));
  return rules;
}

// The tests keep 2 and 3, which no slot of rules_of holds, so carried and setup stock cannot be
// mistaken for each other.
app::InventoryEntry kept(app::TeamId team, std::uint8_t stock) {
  app::InventoryEntry entry{.team_id = team, .stock = {}};
  entry.stock.fill(stock);
  return entry;
}

// A two-team setup from pool records 1 and 0 in slots 0 and 3, on the results page of a round played
// with it that kept an inventory.
struct Desk {
  // The setup must be filled in first: the session and the round take copies of it, and the last
  // round matches only while its copy equals the draft.
  Desk() {
    app.setup.teams = {{.origin_ref = 7, .team_id = kRed}, {.origin_ref = std::nullopt, .team_id = kBlue}};
    app.setup.options = 1;
    app.setup.weapons = 2;
    app.session = app::MatchSession{
        .setup = app.setup, .resolved_seed = 9, .start_flag = 0, .id = app::SessionId{5}, .token = 1};
    app.series = app::start_round_series(*app.session);
    app::RetainedRound round;
    round.setup = app.setup;
    round.session_id = app::SessionId{5};
    round.inventory = std::vector<app::InventoryEntry>{kept(kRed, 2), kept(kBlue, 3)};
    app.series->rounds.push_back(round);
    app.screen = app::AppScreen::results(app::SessionId{5});
    // The defaults come first, as they overwrite the whole array.
    words = testkit::default_option_words();
    words[kStockpileControlWord] = 1;
    words[kCrateChanceWord] = 50;
    words[kSecretWeaponsWord] = 0;
  }
  std::expected<std::optional<SupplyPreview>, std::string> preview() {
    // The image is rebuilt on every call, so a test may change the words up to that point. It is
    // kept in a member because the setup only borrows it.
    option_image = testkit::write_option_scheme(words);
    SupplySetup setup{.app = &app,
                      .option_scheme = with_scheme ? std::optional<base::Bytes>(option_image) : std::nullopt,
                      .rules = rules,
                      .team_pool = with_pool ? &pool : nullptr,
                      .slots = slots,
                      .page = page};
    return stockpile_supply_preview(setup);
  }

  // The member shares its name with the namespace. Inside the class app:: still means the
  // namespace, because a lookup before :: ignores variables.
  app::AppState app;
  testkit::OptionWords words{};
  std::vector<std::uint8_t> option_image;
  bool with_scheme = true;
  bool with_pool = true;
  std::expected<std::optional<formats::SetupRuleEffects>, std::string> rules = rules_of();
  formats::TeamPool pool = pool_of({"Blue", "Red", "Green"});
  // Slot 0 takes record 1, Red, and slot 3 takes record 0, Blue. -1 leaves a slot empty, and Green
  // is never selected by default.
  Slots slots{1, -1, -1, 0, -1, -1};
  SupplyPage page = SupplyPage::Results;
};

TEST(SupplyPreview, RowsCarryWhatTheLastRoundKept) {
  Desk desk;
  const auto preview = desk.preview();
  ASSERT_TRUE(preview) << preview.error();
  ASSERT_TRUE(*preview);
  const SupplyPreview& p = **preview;
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(p.rows[0].name, "Red");
  EXPECT_EQ(p.rows[0].slot, 0);
  EXPECT_EQ(p.rows[0].carried, kept(kRed, 2).stock);
  EXPECT_EQ(p.rows[0].setup_stock, rules_of().inventory[0]);
  EXPECT_EQ(p.rows[1].name, "Blue");
  // Row and slot numbers part here: the second row belongs to slot 3.
  EXPECT_EQ(p.rows[1].slot, 3);
  EXPECT_EQ(p.rows[1].carried, kept(kBlue, 3).stock);
  EXPECT_EQ(p.rows[1].setup_stock, rules_of().inventory[3]);
  EXPECT_TRUE(p.stockpiling);
  EXPECT_TRUE(p.next_round_possible);
  EXPECT_EQ(p.crate_chance, 50);
  EXPECT_FALSE(p.secret_weapons);
  // The desk leaves this word at its default, so the value must come through from the scheme.
  EXPECT_EQ(p.intelligent_crates,
            static_cast<std::uint8_t>(testkit::default_option_words()[kIntelligentCratesWord]));
}

TEST(SupplyPreview, NothingToShowIsNoMessage) {
  struct Case {
    const char* what;
    void (*change)(Desk&);
  };
  const Case cases[] = {
      {"no option scheme", [](Desk& d) { d.with_scheme = false; }},
      {"no rules", [](Desk& d) { d.rules = std::nullopt; }},
      {"no team pool", [](Desk& d) { d.with_pool = false; }},
      {"no selected team",
       [](Desk& d) {
         // Both lists are emptied. With the slots alone cleared, none selected against two setup
         // teams would be refused as a mismatch.
         d.slots = {-1, -1, -1, -1, -1, -1};
         d.app.setup.teams.clear();
       }},
      // The absent scheme is looked at before the rules' refusal.
      {"no option scheme and refused rules",
       [](Desk& d) {
         d.with_scheme = false;
         d.rules = std::unexpected(std::string("refused"));
       }},
  };
  for (const Case& c : cases) {
    Desk desk;
    c.change(desk);
    const auto preview = desk.preview();
    // Having nothing to show counts as success: the outer result holds a value and the optional
    // inside it is empty.
    ASSERT_TRUE(preview) << c.what << ": " << preview.error();
    EXPECT_EQ(*preview, std::nullopt) << c.what;
  }
}

TEST(SupplyPreview, RefusalsAreTheirSentences) {
  struct Case {
    const char* what;
    void (*change)(Desk&);
    const char* message;
  };
  // In the selection case record 1 sits in slots 0 and 3, so Red meets its own name.
  const Case cases[] = {
      {"three selected for two", [](Desk& d) { d.slots = {1, 2, -1, 0, -1, -1}; },
       "The supply preview does not match the selected team slots."},
      {"the rules' sentence",
       [](Desk& d) { d.rules = std::unexpected(std::string("The rules were refused.")); },
       "The rules were refused."},
      {"the selection's sentence", [](Desk& d) { d.slots = {1, -1, -1, 1, -1, -1}; },
       "Selected team names must be distinct (original byte comparison)"},
      {"a missing inventory team",
       [](Desk& d) {
         // The inventory plays no part in matching the round, so the round is still accepted. The
         // search for Blue, id 12, then finds only 11 and 99.
         d.app.series->rounds.back().inventory =
             std::vector<app::InventoryEntry>{kept(kRed, 2), kept(app::TeamId{99}, 3)};
       },
       "The completed supplies are missing a selected team."},
  };
  for (const Case& c : cases) {
    Desk desk;
    c.change(desk);
    const auto preview = desk.preview();
    ASSERT_FALSE(preview) << c.what;
    EXPECT_EQ(preview.error(), c.message) << c.what;
  }
  Desk out_of_range;
  // One past 100 percent. The value still fits in a byte, so only the range check can stop it.
  out_of_range.words[kCrateChanceWord] = 101;
  const auto refused = out_of_range.preview();
  ASSERT_FALSE(refused);
  // The expected sentence comes from the check itself, so the test shows that it is passed on
  // unchanged without fixing its wording.
  EXPECT_EQ(refused.error(),
            formats::check_option_scheme_ranges(testkit::write_option_scheme(out_of_range.words))
                .error()
                .message());
}

TEST(SupplyPreview, NextRoundOnlyWhileTheSeriesGoesOn) {
  struct Case {
    const char* what;
    SupplyPage page;
    bool decided;
    bool next_round_possible;
  };
  // Under the first-to-two rule a second win decides the series.
  const Case cases[] = {
      {"results of a running series", SupplyPage::Results, false, true},
      {"results of a decided series", SupplyPage::Results, true, false},
      {"the match page of a decided series", SupplyPage::Match, true, true},
      {"another page of a decided series", SupplyPage::Other, true, true},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.page = c.page;
    desk.app.series->rule = app::SeriesRule::FirstToTwo;
    // One win leaves the series open under this rule and two decide it. Only the results page lets
    // that count.
    desk.app.series->tallies[0].wins = c.decided ? 2 : 1;
    const auto preview = desk.preview();
    ASSERT_TRUE(preview && *preview) << c.what;
    EXPECT_EQ((*preview)->next_round_possible, c.next_round_possible) << c.what;
  }
  Desk no_series;
  // A preview is still made without a series, but there is no next round and nothing to carry.
  no_series.app.series.reset();
  const auto preview = no_series.preview();
  ASSERT_TRUE(preview && *preview);
  EXPECT_FALSE((*preview)->next_round_possible);
  EXPECT_FALSE((*preview)->rows[0].carried);
}

TEST(SupplyPreview, OnlyTheRoundOfThisSetupIsCarried) {
  struct Case {
    const char* what;
    void (*change)(Desk&);
  };
  // Each case breaks one condition of the match and leaves the rest as the desk set them.
  const Case cases[] = {
      {"another weapon scheme", [](Desk& d) { d.app.series->rounds.back().setup.weapons = 3; }},
      {"another option scheme", [](Desk& d) { d.app.series->rounds.back().setup.options.reset(); }},
      {"another terrain", [](Desk& d) { d.app.series->rounds.back().setup.terrain = 4; }},
      {"another origin", [](Desk& d) { d.app.series->rounds.back().setup.teams[0].origin_ref = 8; }},
      {"the setup page", [](Desk& d) { d.page = SupplyPage::Other; }},
      {"a round of another session", [](Desk& d) { d.app.series->current_session = app::SessionId{6}; }},
      {"no inventory kept", [](Desk& d) { d.app.series->rounds.back().inventory.reset(); }},
      {"no round retained", [](Desk& d) { d.app.series->rounds.clear(); }},
  };
  for (const Case& c : cases) {
    Desk desk;
    c.change(desk);
    EXPECT_EQ(matching_last_round(desk.app, *desk.app.series, desk.page), nullptr) << c.what;
    const auto preview = desk.preview();
    // A round that does not match is no refusal: the rows are still built, just without a carried
    // stock.
    ASSERT_TRUE(preview && *preview) << c.what;
    for (const SupplyRow& row : (*preview)->rows) EXPECT_FALSE(row.carried) << c.what;
  }
  Desk same;
  same.page = SupplyPage::Match;
  // Addresses are compared, so the result must be the series' own round and not a copy.
  EXPECT_EQ(matching_last_round(same.app, *same.app.series, same.page), &same.app.series->rounds.back());
}

TEST(SupplyPreview, ARecordWithoutANameTerminator) {
  testkit::TeamRecordContent open;
  // Long enough to fill the name's whole window, leaving no room for a terminator.
  open.name = std::string(66, 'n');
  // The bytes of a single record are accepted as a pool of one team.
  auto pool = formats::retain_team_pool(testkit::write_team_record(open));
  ASSERT_TRUE(pool);
  const team_library::SelectedPoolTeam selected{
      .record = *formats::team_pool_record(pool->bytes(), 0), .slot = 2, .pool_index = 0};
  const app::SetupTeamEntry team{.origin_ref = std::nullopt, .team_id = kRed};
  // Without a last round the inventory lookup is skipped, so the name is the first thing that can
  // be refused.
  const auto row = next_supply_row(selected, team, nullptr, rules_of().inventory);
  ASSERT_FALSE(row);
  EXPECT_EQ(row.error(), "Team TeamName has no NUL in its bounded byte window.");
}

}  // namespace
}  // namespace zk::stockpiling
