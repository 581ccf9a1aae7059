/*
 * Rules for a match are resolved from the applied options and weapons files, and on the results of
 * a finished round the inventories kept from it feed in as well. The resolver is tested with a
 * fake carry-over that counts its calls, which shows when carrying happens at all. The real
 * carry-over is then tested alone, with stock values that show which team's inventory reached
 * which slot. Refusals are compared by their exact text.
 */
#include "zk/shell/setup_rules.h"

#include <gtest/gtest.h>

#include "fake_team_pool.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::shell {
namespace {

using testing::FakeTeamPoolService;

// The carry-over: every carried inventory holds `stock` in its first slot.
class FakeCarryOver final : public InventoryCarryOver {
 public:
  [[nodiscard]] std::expected<TeamInventories, std::string> carry_over_inventories(
      const TeamInventories& current, std::span<const SetupTeamEntry>, const formats::TeamPool&,
      const PoolSlots&, const app::RetainedRound&) const override {
    ++calls;
    if (refusal) return std::unexpected(*refusal);
    TeamInventories carried = current;
    for (formats::WeaponInventory& inventory : carried) inventory[0] = stock;
    return carried;
  }
  mutable int calls = 0;
  std::uint8_t stock = 7;
  std::optional<std::string> refusal;
};

struct RulesSetup {
  RulesSetup() {
    EXPECT_TRUE(open_home_destination(state, kHomePlay));
    EXPECT_TRUE(open_local_hotseat_setup(state));
  }
  void apply_files() {
    EXPECT_TRUE(apply_options_file_to_setup(state, testkit::write_default_option_scheme()));
    EXPECT_TRUE(apply_weapons_file_to_setup(state, weapons));
  }
  // Plays the setup's match and retains its round with inventories, as the results would.
  void finish_round() {
    const auto started = start_setup_match(state, {.token = 1, .seed = 0, .start_flag = 0});
    // A fatal assertion inside this void helper returns only from the helper, so the calling test
    // carries on after it.
    ASSERT_TRUE(started);
    app::AppState model = state.app->state();
    app::RetainedRound round;
    round.setup = started->setup;
    round.session_id = started->id;
    round.inventory = std::vector<app::InventoryEntry>{};
    model.series->rounds.push_back(round);
    // The model's screen and the shell's page are held separately, so both have to move to the
    // results for the two to agree.
    model.screen = AppScreen::results(started->id);
    state.app = AppModelHandle(new_app_model(std::move(model)));
    state.page = ShellPage::Results;
  }
  // Expected values come from the format functions run on the same files, so the tests pin which
  // inputs the resolver passes on rather than particular numbers. The options file must be applied
  // first, because it is dereferenced here.
  [[nodiscard]] formats::SetupRuleEffects expected_effects(const TeamInventories& team_inventories,
                                                           bool unlimited) const {
    const auto view = formats::check_option_scheme_ranges(*state.options_file);
    return formats::apply_setup_rule_effects(*view, team_inventories,
                                             formats::weapon_scheme_inventory(weapons, unlimited));
  }

  ShellState state;
  FakeTeamPoolService teams;
  FakeCarryOver carry;
  std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
};

TEST(SetupRules, NothingWithoutAWeaponsFile) {
  RulesSetup s;
  ASSERT_TRUE(apply_options_file_to_setup(s.state, testkit::write_default_option_scheme()));
  const auto rules = resolve_setup_rules(s.state, false, s.teams, s.carry);
  // The result has two levels: the outer one reports that nothing failed, and the inner one is
  // empty because there are no rules to give yet.
  ASSERT_TRUE(rules);
  EXPECT_FALSE(*rules);
  RulesSetup bare;
  EXPECT_FALSE(*resolve_setup_rules(bare.state, false, bare.teams, bare.carry));
}

TEST(SetupRules, RulesFromTheAppliedFiles) {
  for (const bool unlimited : {false, true}) {
    RulesSetup s;
    s.apply_files();
    const auto rules = resolve_setup_rules(s.state, unlimited, s.teams, s.carry);
    ASSERT_TRUE(rules);
    ASSERT_TRUE(*rules);
    EXPECT_EQ((*rules)->options_identity, 1u);
    EXPECT_EQ((*rules)->weapons_identity, 2u);
    EXPECT_EQ((*rules)->unlimited, unlimited);
    const formats::SetupRuleEffects expected = s.expected_effects({}, unlimited);
    EXPECT_EQ((*rules)->effects.health, expected.health);
    EXPECT_EQ((*rules)->effects.inventory, expected.inventory);
    EXPECT_EQ(s.carry.calls, 0);
  }
}

TEST(SetupRules, ACompletedRoundOfTheSameSeriesCarriesItsInventories) {
  RulesSetup s;
  ASSERT_TRUE(apply_team_pool_to_setup(s.state, s.teams,
                                       *formats::retain_team_pool(testkit::write_numbered_team_pool(2)),
                                       {0, 1, -1, -1, -1, -1}));
  s.apply_files();
  s.finish_round();
  const auto rules = resolve_setup_rules(s.state, false, s.teams, s.carry);
  ASSERT_TRUE(rules) << rules.error();
  ASSERT_TRUE(*rules);
  EXPECT_EQ(s.carry.calls, 1);
  // Zero stock with 7 in the first entry of every inventory is what the fake should return, so
  // equal effects show that its result was used.
  TeamInventories carried{};
  for (formats::WeaponInventory& inventory : carried) inventory[0] = s.carry.stock;
  EXPECT_EQ((*rules)->effects.inventory, s.expected_effects(carried, false).inventory);

  s.carry.refusal = "The completed inventory does not match the selected teams.";
  EXPECT_EQ(resolve_setup_rules(s.state, false, s.teams, s.carry).error(),
            "The completed inventory does not match the selected teams.");

  // The fake's refusal is still set, so getting other messages here shows that the slot and pool
  // checks come before it. One selected slot stands against the two teams of the finished round.
  ShellState fewer = s.state;
  fewer.pool_slots = {0, -1, -1, -1, -1, -1};
  EXPECT_EQ(resolve_setup_rules(fewer, false, s.teams, s.carry).error(), kRetainedSlotsMismatch);
  ShellState no_pool = s.state;
  no_pool.team_pool.reset();
  EXPECT_EQ(resolve_setup_rules(no_pool, false, s.teams, s.carry).error(), kRetainedPoolUnavailable);
}

TEST(SetupRules, OnSetupNothingIsCarried) {
  RulesSetup s;
  s.apply_files();
  s.finish_round();
  // The helper leaves the shell on Results; after stepping back to Setup the rules still resolve
  // from the files, but the carry-over is not asked.
  ASSERT_TRUE(shell_back(s.state));
  EXPECT_EQ(s.state.page, ShellPage::Setup);
  ASSERT_TRUE(*resolve_setup_rules(s.state, false, s.teams, s.carry));
  EXPECT_EQ(s.carry.calls, 0);
}

// The series' own carry-over over a pool of two teams selected into slots 0 and 3.
struct CarrySetup {
  CarrySetup() {
    // 9 marks untouched stock, distinct from the 2 and 5 of the round's entries, so a result byte
    // tells where it came from.
    for (std::size_t k = 0; k < current.size(); ++k) current[k].fill(9);
    round.inventory = std::vector<app::InventoryEntry>{entry(11, 2), entry(22, 5)};
  }
  static app::InventoryEntry entry(std::uint64_t team, std::uint8_t stock) {
    app::InventoryEntry e;
    e.team_id = app::TeamId{team};
    e.stock.fill(stock);
    return e;
  }
  [[nodiscard]] std::expected<TeamInventories, std::string> carry() const {
    return SeriesInventoryCarryOver{}.carry_over_inventories(current, teams, pool, slots, round);
  }

  formats::TeamPool pool = *formats::retain_team_pool(testkit::write_numbered_team_pool(2));
  // Pool team 0 sits in slot 0 and pool team 1 in slot 3. The setup teams are listed in slot order
  // without the gaps, so team 11 maps to slot 0 and team 22 to slot 3.
  PoolSlots slots{0, -1, -1, 1, -1, -1};
  std::vector<SetupTeamEntry> teams{{std::nullopt, app::TeamId{11}}, {std::nullopt, app::TeamId{22}}};
  TeamInventories current{};
  app::RetainedRound round;
};

TEST(SeriesInventoryCarryOver, EachTeamTakesItsRetainedStockIntoItsPhysicalSlot) {
  const CarrySetup s;
  const auto carried = s.carry();
  ASSERT_TRUE(carried) << carried.error();
  for (std::size_t slot = 0; slot < carried->size(); ++slot) {
    const std::uint8_t expected = slot == 0 ? 2 : slot == 3 ? 5 : 9;
    for (const std::uint8_t stock : (*carried)[slot]) ASSERT_EQ(stock, expected) << "slot " << slot;
  }
  // A round that kept no inventory leaves the stock as it is.
  CarrySetup none;
  none.round.inventory.reset();
  EXPECT_EQ(none.carry(), none.current);
}

TEST(SeriesInventoryCarryOver, AnInventoryThatDoesNotFitTheSlotsIsRefused) {
  const std::string mismatch = "The completed inventory does not match the retained physical team slots.";
  struct Case {
    const char* what;
    std::vector<app::InventoryEntry> inventory;
  };
  // The first two cases have the right number of entries, so a count alone would pass them: 33 is
  // not a setup team, and 11 twice leaves 22 without stock.
  const std::vector<Case> cases{
      {"a team of another setup", {CarrySetup::entry(11, 2), CarrySetup::entry(33, 5)}},
      {"one team twice", {CarrySetup::entry(11, 2), CarrySetup::entry(11, 5)}},
      {"three entries for two teams",
       {CarrySetup::entry(11, 2), CarrySetup::entry(22, 5), CarrySetup::entry(33, 1)}},
      {"one entry for two teams", {CarrySetup::entry(11, 2)}},
  };
  for (const Case& c : cases) {
    CarrySetup s;
    s.round.inventory = c.inventory;
    EXPECT_EQ(s.carry().error(), mismatch) << c.what;
  }
  // The selection's own refusal comes first.
  CarrySetup twice;
  // Both slots name pool team 0, so its name is repeated; the inventory still fits, which leaves
  // the selection as the cause.
  twice.slots = {0, 0, -1, -1, -1, -1};
  EXPECT_EQ(twice.carry().error(), "Selected team names must be distinct (original byte comparison)");
  CarrySetup fewer;
  fewer.slots = {0, -1, -1, -1, -1, -1};
  EXPECT_EQ(fewer.carry().error(), kRetainedSlotsMismatch);
}

}  // namespace
}  // namespace zk::shell
