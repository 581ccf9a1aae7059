// The inventory domain, the function-key and next-weapon steps, the effective selection and the
// direction prompt.
#include "zk/controls/weapon_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/engine/actor_modes.h"

namespace zk::controls {
namespace {

using Kind = PendingSelectionCommand::Kind;

// Codes 1 to 4 share the first menu column and 5 sits in the second, so the expected values below
// depend on these numbers as well as on the names.
constexpr std::uint8_t kBazooka = 1;
constexpr std::uint8_t kHomingMissile = 2;
constexpr std::uint8_t kMortar = 3;
constexpr std::uint8_t kHomingPigeon = 4;
constexpr std::uint8_t kGrenade = 5;
constexpr std::uint8_t kAirStrike = 21;
constexpr std::uint8_t kShotgun = 9;

// Team 2 (index 1) plays tumbet 3: actor slot 10.
constexpr std::size_t kTeam = 1;
// The slot has to be the one the turn in source() resolves to, because select() writes the
// selection here and the code under test must find it again.
constexpr std::size_t kSlot = 10;

// Shared fixture: one inventory, one weapon table and a turn over both. A weapon has two
// identities here, its code and its row in the table. Stock and the current selection go by row,
// while delays go by code, and mixing the two up reads another weapon's data.
struct Menu {
  // make_unique value-initialises the inventory, and the tests count on that: a weapon they do not
  // stock has ammunition 0 and delay 0.
  Menu() : inventory(std::make_unique<engine::EngineInventory>()) {
    // Rows out of code order on purpose: the menu orders by code.
    table = {{kGrenade, false},    {kHomingPigeon, false}, {kBazooka, false}, {kMortar, false},
             {kGirderCode, false}, {kAirStrike, true},     {kShotgun, false}, {kHomingMissile, false}};
  }
  // Translates the code to its row before writing, since ammo is indexed [row][team]. A code that
  // is not in the table changes nothing and reports nothing, unlike row().
  void stock(std::uint8_t code, std::int32_t ammunition) {
    for (std::size_t row = 0; row < table.size(); ++row) {
      if (table[row].code == code) inventory->ammo[row][kTeam] = ammunition;
    }
  }
  // Searches the table for the code. The Grenade is at row 0 and the Bazooka at row 2, so a result
  // of 0 is a real row and not a sign of absence.
  [[nodiscard]] std::uint32_t row(std::uint8_t code) const {
    for (std::size_t r = 0; r < table.size(); ++r) {
      if (table[r].code == code) return static_cast<std::uint32_t>(r);
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so the 0 returned afterwards (the
    // Grenade's row) cannot turn into a silent pass.
    ADD_FAILURE() << "no row of " << int{code};
    return 0;
  }
  // Both fields are needed: row 0 is a valid weapon, so a selection of the Grenade can be told
  // from no selection only by the presence flag.
  void select(std::uint8_t code) {
    inventory->actor_controls[kSlot].selection_present = 1;
    inventory->actor_controls[kSlot].selected_weapon = row(code);
  }
  // The turn counts teams from 1 while ammo and delay count from 0, hence kTeam + 1. The inventory
  // goes in as a pointer, so stock changed after this call is still seen. A table that has grown
  // must be assigned to the source again.
  [[nodiscard]] WeaponMenuSource source() const {
    return WeaponMenuSource{WeaponMenuTurn{true, kTeam + 1, 3, 1}, inventory.get(), table};
  }
  // Falls back to an empty domain when the build is refused, so the caller's later checks fail
  // normally instead of reading a value that is not there.
  [[nodiscard]] InventoryDomain domain() const {
    auto built = build_inventory_domain(*inventory, table, kTeam);
    EXPECT_TRUE(built.has_value());
    return built.value_or(InventoryDomain{});
  }

  // Held on the heap, so the raw pointer given out by source() stays valid for as long as the
  // fixture lives.
  std::unique_ptr<engine::EngineInventory> inventory;
  // The position in this vector is the row number, so reordering the entries changes what the
  // stored selections and stock refer to.
  std::vector<MenuWeaponRow> table;
};

// The row a step or selection gives; a refusal fails the test.
std::optional<std::uint32_t> row_of(
    const std::expected<std::optional<std::uint32_t>, base::TextError>& result) {
  // GoogleTest evaluates the streamed message only when the check fails, so error() is not touched
  // on a result that holds a value.
  EXPECT_TRUE(result.has_value()) << result.error().message();
  // A refusal comes back as an empty row. That could equal an expected empty row, but the check
  // above has already failed the test by then.
  return result.value_or(std::nullopt);
}

// ---- the domain -------------------------------------------------------------------------------

TEST(BuildInventoryDomain, ATeamWithOnlyGrenadesHasOneItemInTheSecondColumn) {
  Menu menu;
  menu.stock(kGrenade, 3);
  // If the build read the wrong team's ammunition, a Bazooka would appear in the first column and
  // break the item count below.
  menu.inventory->ammo[menu.row(kBazooka)][kTeam + 1] = 5;  // another team's stock
  const InventoryDomain domain = menu.domain();
  // Columns without weapons are still counted as filled, so callers can index the whole range
  // without testing which ones exist.
  EXPECT_EQ(domain.filled, kMenuColumns);
  for (std::size_t f = 0; f < kMenuColumns; ++f) {
    EXPECT_EQ(domain.columns[f].number, static_cast<std::int32_t>(f + 1));
    // Code 5 is the first code after the four of column 1, so it lands at index 1 and the other
    // columns must be empty.
    const std::size_t items = f == 1 ? 1 : 0;
    for (std::size_t i = 0; i < kColumnItems; ++i) {
      // Checking the unused places too makes sure that no item is left marked as present behind
      // the last real one.
      EXPECT_EQ(domain.columns[f].items[i].present, i < items ? 1 : 0) << f << " " << i;
    }
  }
  // The fields are presence, ammunition, delay and code, so this reads as present, 3 left, no
  // delay, Grenade.
  EXPECT_EQ(domain.columns[1].items[0], (InventoryItem{1, 3, 0, kGrenade}));
}

TEST(BuildInventoryDomain, FillsColumnsInCodeOrderWithDelayedWeaponsPresentButNotOffered) {
  Menu menu;
  menu.stock(kHomingPigeon, 1);
  menu.stock(kBazooka, -1);  // unlimited
  // The Mortar has no ammunition at all here; the delay alone is enough to get it listed.
  menu.inventory->delay[kMortar][kTeam] = 2;
  // This index proves that delays go by code: code 2 is the Homing Missile, but row 2 is the
  // Bazooka. Reading by row would give the Bazooka the delay of 1, and the first two items below
  // would not match.
  menu.inventory->delay[kHomingMissile][kTeam] = 1;
  menu.stock(kHomingMissile, 0);
  const InventoryDomain domain = menu.domain();
  const auto& items = domain.columns[0].items;
  // The ammunition of -1 is carried into the item unchanged, so code that reads the domain must
  // treat a negative count as stock and not as empty.
  EXPECT_EQ(items[0], (InventoryItem{1, -1, 0, kBazooka}));
  EXPECT_EQ(items[1], (InventoryItem{1, 0, 1, kHomingMissile}));
  EXPECT_EQ(items[2], (InventoryItem{1, 0, 2, kMortar}));
  // The Pigeon is at row 1 in the table but comes out fourth, because places within a column
  // follow the code.
  EXPECT_EQ(items[3], (InventoryItem{1, 1, 0, kHomingPigeon}));
  EXPECT_TRUE(domain_offers(domain, kBazooka));
  EXPECT_FALSE(domain_offers(domain, kHomingMissile));
  EXPECT_FALSE(domain_offers(domain, kMortar));
  EXPECT_TRUE(domain_offers(domain, kHomingPigeon));
  // A weapon with neither stock nor delay is missing from the domain, and asking for it answers
  // false instead of failing.
  EXPECT_FALSE(domain_offers(domain, kGrenade));
}

TEST(BuildInventoryDomain, RefusesABadTeamAnOversizedTableAndADuplicatedCode) {
  Menu menu;
  // Index 6 is the first one refused; it matches the one-based team 7 used in the ColumnStep test.
  const auto team = build_inventory_domain(*menu.inventory, menu.table, 6);
  ASSERT_FALSE(team.has_value());
  EXPECT_EQ(team.error(), engine::MovementSessionError::invalid(kMenuDomainText));
  // The menu's message wraps the text of the underlying error, so changing either text changes
  // what callers see.
  EXPECT_EQ(weapon_menu_unavailable(team.error()),
            "Weapon menu is unavailable: Bounds(\"weapon menu inventory domain\")");

  std::vector<MenuWeaponRow> large(kMenuWeaponRows + 1);
  // The codes must differ from one another, otherwise the duplicate check could refuse the table
  // and hide the size check.
  for (std::size_t n = 0; n < large.size(); ++n) large[n].code = static_cast<std::uint8_t>(n);
  const auto oversized = build_inventory_domain(*menu.inventory, large, 0);
  ASSERT_FALSE(oversized.has_value());
  EXPECT_EQ(oversized.error(), engine::MovementSessionError::invalid(kMenuDomainText));
  // Dropping one row leaves exactly kMenuWeaponRows, which is accepted: the limit is inclusive.
  large.pop_back();
  EXPECT_TRUE(build_inventory_domain(*menu.inventory, large, 0).has_value());

  // A repeated code would leave open which row holds the weapon's stock. It is refused with a text
  // of its own, so the two causes can be told apart.
  menu.table.push_back({kGrenade, false});
  const auto duplicated = build_inventory_domain(*menu.inventory, menu.table, kTeam);
  ASSERT_FALSE(duplicated.has_value());
  EXPECT_EQ(duplicated.error(), engine::MovementSessionError::invalid(kMenuCapabilityText));
}

TEST(DomainNextOffered, StepsInMenuOrderAndWraps) {
  Menu menu;
  // An empty result here is the normal answer for a team with nothing to use, and it also ends the
  // search, which would otherwise have nowhere to stop.
  EXPECT_EQ(domain_next_offered(menu.domain(), std::nullopt), std::nullopt);  // nothing offered
  menu.stock(kBazooka, 1);
  menu.stock(kGrenade, 1);
  menu.stock(kAirStrike, 1);
  menu.stock(kMortar, 1);
  // The Mortar is in stock but delayed, so stepping must pass over it: from code 1 the next
  // offered code is 5, not 3.
  menu.inventory->delay[kMortar][kTeam] = 1;
  const InventoryDomain domain = menu.domain();
  EXPECT_EQ(domain_next_offered(domain, std::nullopt), kBazooka);
  EXPECT_EQ(domain_next_offered(domain, kBazooka), kGrenade);
  EXPECT_EQ(domain_next_offered(domain, kGrenade), kAirStrike);
  EXPECT_EQ(domain_next_offered(domain, kAirStrike), kBazooka);  // wraps to the lowest column
  // Starting from a weapon that is not offered restarts at the lowest code; it does not go on to
  // the next higher one, which would be the Grenade.
  EXPECT_EQ(domain_next_offered(domain, kMortar), kBazooka);     // not offered: the first
}

// ---- function keys ----------------------------------------------------------------------------

TEST(ColumnStep, PressingF1RepeatedlyCyclesThroughItsOfferedWeapons) {
  Menu menu;
  menu.stock(kBazooka, 2);
  menu.stock(kHomingMissile, 1);
  menu.stock(kHomingPigeon, -1);
  menu.stock(kGrenade, 1);
  const WeaponMenuSource source = menu.source();
  // Empty at first, like a tumbet that has chosen nothing, so the first press must give the
  // column's first weapon.
  std::optional<std::uint32_t> selected;
  std::vector<std::uint8_t> seen;
  for (int press = 0; press < 4; ++press) {
    const auto step = column_step(source, 1, selected);
    ASSERT_TRUE(step.has_value());
    // The outer check covers a refusal and this one an empty column. Both must stop the test,
    // because the row is dereferenced next.
    ASSERT_TRUE(step->has_value());
    // The step keeps no state of its own; the cycle advances because the caller passes the last
    // row back in.
    selected = *step;
    seen.push_back(menu.table[*selected].code);
  }
  // The rows behind these codes are 2, 7, 1 and 2 again, so the cycle follows codes and would look
  // different if it followed table order.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{kBazooka, kHomingMissile, kHomingPigeon, kBazooka}));
  // A selection in another column starts the column from its first weapon.
  EXPECT_EQ(row_of(column_step(source, 1, menu.row(kGrenade))),
            std::optional<std::uint32_t>(menu.row(kBazooka)));
  // An empty column gives nothing.
  EXPECT_EQ(row_of(column_step(source, 12, selected)), std::optional<std::uint32_t>{});
}

// Column stepping reports a missing turn as an error, whereas effective_selection answers it with
// an empty selection.
TEST(ColumnStep, NeedsAnActiveTurnAndABuildableDomain) {
  Menu menu;
  WeaponMenuSource source = menu.source();
  source.turn.active = false;
  const auto inactive = column_step(source, 1, std::nullopt);
  ASSERT_FALSE(inactive.has_value());
  EXPECT_EQ(inactive.error().message(), kNoWeaponOwnerText);

  source.turn.active = true;
  // Team 7 becomes index 6, which the domain build refuses; the step passes that refusal on in the
  // menu's wording.
  source.turn.team = 7;
  const auto unavailable = column_step(source, 1, std::nullopt);
  ASSERT_FALSE(unavailable.has_value());
  EXPECT_EQ(unavailable.error().message(),
            "Weapon menu is unavailable: Bounds(\"weapon menu inventory domain\")");
}

// ---- the effective selection ------------------------------------------------------------------

TEST(EffectiveSelection, StartsFromTheTumbetsSelectionAndAppliesThePendingCommands) {
  Menu menu;
  menu.stock(kBazooka, 1);
  menu.stock(kHomingMissile, 1);
  menu.stock(kGrenade, 1);
  menu.stock(kGirderCode, 1);
  menu.stock(kMortar, 1);
  // Stocked and delayed at once, so the pending Mortar command below can be dropped for no other
  // reason than its delay.
  menu.inventory->delay[kMortar][kTeam] = 1;
  const WeaponMenuSource source = menu.source();

  EXPECT_EQ(row_of(effective_selection(source, {}, false, 0)), std::optional<std::uint32_t>{});
  menu.select(kGrenade);
  EXPECT_EQ(row_of(effective_selection(source, {}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kGrenade)));

  // A selection still pending is already the effective one; a delayed weapon is not taken.
  const PendingSelectionCommand pick{Kind::kWeaponSelection, kGirderCode, 0, 1};
  // The last number is the order of receipt, which the bounded calls further down compare against.
  // The third is the key value.
  const PendingSelectionCommand delayed{Kind::kWeaponSelection, kMortar, 0, 2};
  // The refused Mortar leaves the earlier Girder pick in place; the selection does not fall back
  // to the stored Grenade.
  EXPECT_EQ(row_of(effective_selection(source, std::vector{pick, delayed}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kGirderCode)));

  // F1 (value 5) then the next-weapon step.
  const PendingSelectionCommand f1{Kind::kFunctionKey, 0, 5, 3};
  const PendingSelectionCommand next{Kind::kStepWeapon, 0, 0, 4};
  // The stored Grenade belongs to another column, so F1 begins at the first weapon of its own, the
  // Bazooka.
  EXPECT_EQ(row_of(effective_selection(source, std::vector{f1}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kBazooka)));
  // Commands build on one another: F1 moves from the Grenade to the Bazooka, and the step then
  // goes from there to the Homing Missile.
  EXPECT_EQ(row_of(effective_selection(source, std::vector{f1, next}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kHomingMissile)));
  EXPECT_EQ(row_of(effective_selection(source, std::vector{pick, next}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kBazooka)));  // wraps

  // With the bound only the commands received before it count.
  EXPECT_EQ(row_of(effective_selection(source, std::vector{pick, f1}, true, 3)),
            std::optional<std::uint32_t>(menu.row(kGirderCode)));
  // The bound is exclusive: the pick was received as number 1, so a bound of 1 leaves it out and
  // the stored Grenade remains.
  EXPECT_EQ(row_of(effective_selection(source, std::vector{pick, f1}, true, 1)),
            std::optional<std::uint32_t>(menu.row(kGrenade)));

  // A function key of an empty column keeps the selection; values outside F1 to F12 are not keys.
  const PendingSelectionCommand f12{Kind::kFunctionKey, 0, 16, 5};
  // F1 is 5, so F12 is 5 + 11 = 16 and 17 is the first value past the range. It is ignored without
  // an error.
  const PendingSelectionCommand not_a_key{Kind::kFunctionKey, 0, 17, 6};
  EXPECT_EQ(row_of(effective_selection(source, std::vector{f12, not_a_key}, false, 0)),
            std::optional<std::uint32_t>(menu.row(kGrenade)));
}

// The missing turn is tested with the Grenade stored, so the empty answer comes from the turn and
// not from a lack of selection.
TEST(EffectiveSelection, WithoutATurnNothingIsSelectedAndARefusedDomainIsReturned) {
  Menu menu;
  menu.select(kGrenade);
  WeaponMenuSource source = menu.source();
  source.turn.active = false;
  EXPECT_EQ(row_of(effective_selection(source, {}, false, 0)), std::optional<std::uint32_t>{});

  source = menu.source();
  menu.table.push_back({kGrenade, false});
  // The push above may have moved the vector's storage, and the source was made before it, so the
  // table has to be assigned again.
  source.table = menu.table;
  const auto refused = effective_selection(source, {}, false, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "Weapon menu is unavailable: Bounds(\"weapon menu physical capability\")");
}

// ---- the direction prompt ---------------------------------------------------------------------

TEST(DirectionPromptDue, ShowsForTheGirderAndHorizontalStrikesUntilAnswered) {
  // One row per condition. Each starts from a state in which the weapon is stocked and selected,
  // and alters one thing, so a failure points at that condition.
  struct Case {
    const char* name;
    std::uint8_t weapon;
    // A plain function pointer is enough because the lambdas capture nothing; what they alter
    // comes in through the three references.
    void (*change)(Menu&, WeaponMenuSource&, DirectionPromptInputs&);
    bool due;
  };
  const Case cases[] = {
      {"girder, nothing remembered", kGirderCode, [](Menu&, WeaponMenuSource&, DirectionPromptInputs&) {},
       true},
      {"horizontal strike", kAirStrike, [](Menu&, WeaponMenuSource&, DirectionPromptInputs&) {}, true},
      {"other weapon", kGrenade, [](Menu&, WeaponMenuSource&, DirectionPromptInputs&) {}, false},
      {"not running", kGirderCode,
       [](Menu&, WeaponMenuSource&, DirectionPromptInputs& i) { i.match_running = false; }, false},
      {"retreat phase", kGirderCode,
       [](Menu&, WeaponMenuSource& s, DirectionPromptInputs&) { s.turn.phase = 2; }, false},
      {"no turn", kGirderCode,
       [](Menu&, WeaponMenuSource& s, DirectionPromptInputs&) { s.turn.active = false; }, false},
      {"firing", kGirderCode,
       [](Menu& m, WeaponMenuSource&, DirectionPromptInputs&) {
         // Written after the source was made, yet still visible to the check, since the source
         // points at this same inventory.
         m.inventory->actor_controls[kSlot].shooting.phase = 1;
       },
       false},
      {"tool counting", kGirderCode,
       [](Menu& m, WeaponMenuSource&, DirectionPromptInputs&) {
         m.inventory->actor_controls[kSlot].terrain_tool.remaining = 3;
       },
       false},
      {"no stock", kGirderCode,
       [](Menu& m, WeaponMenuSource&, DirectionPromptInputs&) { m.stock(kGirderCode, 0); }, false},
      {"nothing selected", kGirderCode,
       [](Menu& m, WeaponMenuSource&, DirectionPromptInputs&) {
         m.inventory->actor_controls[kSlot].selection_present = 0;
       },
       false},
      {"answered by this owner", kGirderCode,
       [](Menu&, WeaponMenuSource&, DirectionPromptInputs& i) {
         // The memory holds the owner as team and tumbet together with the weapon. {2, 3} matches
         // the turn from source(), so the question counts as answered.
         i.memory = {std::pair<std::uint8_t, std::uint8_t>{2, 3}, kGirderCode};
       },
       false},
      {"answered, then reselected", kGirderCode,
       [](Menu&, WeaponMenuSource&, DirectionPromptInputs& i) {
         i.memory = {std::pair<std::uint8_t, std::uint8_t>{2, 3}, kGirderCode};
         // A fresh selection overrides a matching memory, so choosing the same weapon again asks
         // for the direction again.
         i.weapon_selected = true;
       },
       true},
      {"another owner", kGirderCode,
       [](Menu&, WeaponMenuSource&, DirectionPromptInputs& i) {
         // Same team but tumbet 4: both halves of the owner have to match before the prompt is
         // held back.
         i.memory = {std::pair<std::uint8_t, std::uint8_t>{2, 4}, kGirderCode};
       },
       true},
      {"another weapon", kGirderCode,
       [](Menu&, WeaponMenuSource&, DirectionPromptInputs& i) {
         i.memory = {std::pair<std::uint8_t, std::uint8_t>{2, 3}, kAirStrike};
       },
       true},
  };
  for (const Case& c : cases) {
    Menu menu;
    menu.stock(c.weapon, 1);
    menu.select(c.weapon);
    WeaponMenuSource source = menu.source();
    DirectionPromptInputs inputs{true, false, {}};
    // Must come after the stocking, selecting and source setup, or those steps would overwrite
    // what the case changes.
    c.change(menu, source, inputs);
    EXPECT_EQ(direction_prompt_due(source, {}, inputs), c.due) << c.name;
  }
}

TEST(DirectionPromptDue, ReadsThePendingSelection) {
  Menu menu;
  menu.stock(kGrenade, 1);
  menu.stock(kGirderCode, 1);
  menu.select(kGrenade);
  const DirectionPromptInputs inputs{true, false, {}};
  EXPECT_FALSE(direction_prompt_due(menu.source(), {}, inputs));
  // Not yet applied to the tumbet, whose stored selection is still the Grenade; the prompt must
  // nevertheless react to it at once.
  const PendingSelectionCommand pick{Kind::kWeaponSelection, kGirderCode, 0, 1};
  EXPECT_TRUE(direction_prompt_due(menu.source(), std::vector{pick}, inputs));
}

}  // namespace
}  // namespace zk::controls
