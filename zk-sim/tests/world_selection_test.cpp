// World object selection: eligibility, weighted picks, the forced-object record and the world-object
// state of a new match with its initial mines.
#include "zk/sim/world_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "zk/sim/roster.h"

namespace zk::sim {
namespace {

// The position in this array is the weapon's selection class, 0 for 35 and 7 for 48. The eligible
// and forced lists are expected in the same order, so the entries must not be rearranged.
constexpr std::array<std::uint8_t, 8> kEligible{35, 36, 39, 40, 43, 44, 47, 48};

TEST(WeaponSelectionClass, EligibleWeaponsHaveTheirClassesInModeZero) {
  for (std::size_t i = 0; i < kEligible.size(); ++i) {
    EXPECT_EQ(weapon_selection_class(kEligible[i], 0, 0), i) << int{kEligible[i]};
  }
}

TEST(WeaponSelectionClass, ANonZeroModeNeedsTheWeaponsFlag) {
  EXPECT_EQ(weapon_selection_class(39, 1, 0), kNeverEligible);
  // A flag of 7 or -1 counts as set; the test is against zero. The class is still the position in
  // the array, 2 for weapon 39.
  EXPECT_EQ(weapon_selection_class(39, 1, 7), 2);
  EXPECT_EQ(weapon_selection_class(48, 2, -1), 7);
}

TEST(WeaponSelectionClass, OtherNumbersAreNeverEligibleAndAllBitsMeanNoWeapon) {
  // These are the gaps between the eligible pairs, the neighbours 34 and 49, and some numbers
  // further out. 254 lies next to the no-weapon number and is still an ordinary one.
  for (const std::uint8_t w : std::array<std::uint8_t, 11>{0, 1, 34, 37, 38, 41, 42, 45, 46, 49, 254}) {
    EXPECT_EQ(weapon_selection_class(w, 0, 1), kNeverEligible) << int{w};
  }
  EXPECT_EQ(weapon_selection_class(kNoWeapon, 0, 1), kNoWeaponClass);
  EXPECT_EQ(weapon_selection_class(kNoWeapon, 1, 0), kNoWeaponClass);
}

TEST(ListEligibleWeapons, ModeZeroHoldsNothingAndTheEightWeapons) {
  const WeightedList list = list_eligible_weapons(WeaponOptionTable{}, 0);
  ASSERT_EQ(list.count, 9u);
  // The fields are present, weapon and weight. This first entry stands for no object and weighs as
  // much as each single weapon, so it gets one ninth of the total.
  EXPECT_EQ(list.entries[0], (WeightedEntry{0, 0, 1}));
  for (std::size_t i = 0; i < kEligible.size(); ++i) {
    EXPECT_EQ(list.entries[i + 1], (WeightedEntry{1, kEligible[i], 1}));
  }
}

TEST(ListEligibleWeapons, ANonZeroModeKeepsOnlyFlaggedWeapons) {
  EXPECT_EQ(list_eligible_weapons(WeaponOptionTable{}, 1).count, 1u);

  const WeaponOptionTables defaults = build_weapon_option_tables({});
  const WeightedList list = list_eligible_weapons(defaults.third, 1);
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(list.entries[1].weapon, 35);
  EXPECT_EQ(list.entries[2].weapon, 43);
}

TEST(ListStockedWeapons, ListsAvailableWeaponsWithAPositiveWeight) {
  TeamWeaponState stock{};
  // Weapons are numbered from 1, so weapon w is stored at w - 1. In each record a negative first
  // value means not available, the second is the count and the third marks the weapon as
  // unlimited.
  stock[2 - 1] = {0, 3, false};
  stock[5 - 1] = {-1, 9, false};  // not available
  stock[7 - 1] = {0, 0, false};   // none left
  stock[9 - 1] = {1, -2, true};   // unlimited
  stock[48 - 1] = {0, 1, false};

  const WeightedList counted = list_stocked_weapons(stock, true);
  ASSERT_EQ(counted.count, 3u);
  EXPECT_EQ(counted.entries[0], (WeightedEntry{1, 2, 3}));
  // The count of -2 is ignored here because the unlimited flag is honoured. In the second list
  // below it is not positive, so weapon 9 drops out.
  EXPECT_EQ(counted.entries[1], (WeightedEntry{1, 9, kUnlimitedWeight}));
  EXPECT_EQ(counted.entries[2], (WeightedEntry{1, 48, 1}));

  // Without unlimited flags the unlimited weapon weighs its count, here nothing.
  const WeightedList plain = list_stocked_weapons(stock, false);
  ASSERT_EQ(plain.count, 2u);
  EXPECT_EQ(plain.entries[1].weapon, 48);
}

WeightedList list_of(std::initializer_list<WeightedEntry> entries) {
  WeightedList list;
  for (const WeightedEntry& e : entries) list.push(e);
  return list;
}

TEST(PickWeighted, ThreeEqualWeightsSplitTheSelectorRangeInThirds) {
  // An entry is chosen when the selector lies below its running sum times 65,536 divided by the
  // total, rounded down. With a total of 3 the limits are 21,845 and 43,690, so 21,844 is the last
  // selector for nothing and 43,690 the first for weapon 36.
  const WeightedList list = list_of({{0, 0, 1}, {1, 35, 1}, {1, 36, 1}});
  struct Case {
    std::uint16_t selector;
    std::uint8_t present;
    std::uint8_t weapon;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{21844, 0, 0}, Case{21845, 1, 35}, Case{43689, 1, 35},
                        Case{43690, 1, 36}, Case{65535, 1, 36}}) {
    const PickOutcome pick = pick_weighted(list, c.selector);
    ASSERT_EQ(pick.kind, PickOutcome::Kind::Chosen) << c.selector;
    EXPECT_EQ(pick.present, c.present) << c.selector;
    EXPECT_EQ(pick.weapon, c.weapon) << c.selector;
  }
}

TEST(PickWeighted, EntriesAreChosenInProportionToTheirWeights) {
  const WeightedList list = list_of({{1, 1, 1}, {1, 2, 2}, {1, 3, 1}});
  std::array<std::uint32_t, 4> chosen{};
  // The counter is wider than the selector because a 16-bit one would wrap and never leave the
  // loop. With weights 1, 2 and 1 the limits are 16,384 and 49,152, which leaves 32,768 selectors
  // for the middle entry.
  for (std::uint32_t s = 0; s <= 0xFFFF; ++s) {
    const PickOutcome pick = pick_weighted(list, static_cast<std::uint16_t>(s));
    ASSERT_EQ(pick.kind, PickOutcome::Kind::Chosen);
    ++chosen[pick.weapon];
  }
  EXPECT_EQ(chosen[1], 16384u);
  EXPECT_EQ(chosen[2], 32768u);
  EXPECT_EQ(chosen[3], 16384u);
}

TEST(PickWeighted, AnEmptyListGivesNothing) {
  // An empty list has an outcome of its own, whereas a list whose entries add up to zero aborts,
  // as the death test below shows.
  EXPECT_EQ(pick_weighted(WeightedList{}, 0), PickOutcome::nothing());
  EXPECT_EQ(PickOutcome::nothing().debug_string(), "Nothing");
}

TEST(PickWeighted, ARunningSumPast32767Overflows) {
  const WeightedList list = list_of({{1, 1, 20000}, {1, 2, 20000}});
  // The first threshold, 32,768, is reached before the running sum leaves its range.
  EXPECT_EQ(pick_weighted(list, 0).kind, PickOutcome::Kind::Chosen);
  // This selector lies past the first limit, so the search adds the second weight and the running
  // sum becomes 40,000. Whether such a list overflows therefore depends on the selector.
  const PickOutcome pick = pick_weighted(list, 40000);
  EXPECT_EQ(pick, PickOutcome::overflow(PickOutcome::OverflowAt::Cumulative, 40000));
  EXPECT_EQ(pick.debug_string(), "CumulativeOverflow(40000)");
}

TEST(PickWeighted, ATotalOutsideSigned32BitsOverflowsWithThePartialSum) {
  // 5 plus 2,147,483,647 does not fit in signed 32 bits. The total is checked before any entry is
  // chosen, so even selector 0 fails, and the outcome carries the 5 summed before the entry that
  // did not fit.
  const WeightedList list = list_of({{1, 1, 5}, {1, 2, std::numeric_limits<std::int32_t>::max()}});
  const PickOutcome pick = pick_weighted(list, 0);
  EXPECT_EQ(pick, PickOutcome::overflow(PickOutcome::OverflowAt::Total, 5));
  EXPECT_EQ(pick.debug_string(), "TotalOverflow(5)");
}

TEST(PickWeightedDeathTest, AZeroTotalIsABrokenInvariant) {
  const WeightedList list = list_of({{1, 1, 0}});
  // The call runs in a child process that has to die with this text on its error stream. Callers
  // must not pass entries that add up to zero.
  EXPECT_DEATH((void)pick_weighted(list, 0), "positive total weight");
}

std::vector<std::uint32_t> deck_values(const MineDeck& deck) {
  return {deck.available.begin(), deck.available.begin() + deck.available_len};
}

TEST(ForcedObjectRecord, TheChanceDeckFollowsThePercentage) {
  const WeaponOptionTables tables = build_weapon_option_tables({});
  struct Case {
    std::uint32_t percentage;
    std::vector<std::uint32_t> deck;
  };
  // Up to 100 percent the deck has ten cards with the ones at the end, and 25 percent gives three
  // ones. Above that it grows, all ones, to 15 cards at 150, and 151 gives an empty deck.
  const std::vector<Case> cases{
      {25, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},     {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {100, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},    {120, std::vector<std::uint32_t>(12, 1)},
      {150, std::vector<std::uint32_t>(15, 1)}, {151, {}},
  };
  for (const Case& c : cases) {
    const ForcedObjectRecord record = build_forced_object_record(tables, 0, 0, c.percentage);
    EXPECT_EQ(deck_values(record.chance_deck), c.deck) << c.percentage;
    EXPECT_EQ(record.chance_deck.dealt_len, 0) << c.percentage;
  }
}

TEST(ForcedObjectRecord, HoldsNothingAndTheSelectableWeaponsWithTheFirstDelay) {
  const WeaponOptionTables tables = build_weapon_option_tables({});
  // The delay uses the low 16 bits of this word, so the 0xABC1 above them has no effect. The
  // remainder 29 then becomes -30.
  const ForcedObjectRecord record = build_forced_object_record(tables, 0, 0xABC12345u, 50);
  ASSERT_EQ(record.forced_weapons.available_len, 9);
  EXPECT_EQ(record.forced_weapons.available[0], (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
  for (std::size_t i = 0; i < kEligible.size(); ++i) {
    EXPECT_EQ(record.forced_weapons.available[i + 1],
              (std::pair<std::uint8_t, std::uint8_t>{1, kEligible[i]}));
  }
  // 0x2345 = 9,029; 9,029 mod 9,000 = 29.
  EXPECT_EQ(record.first_delay, -30);
  EXPECT_EQ(record.cleared, 0u);
  EXPECT_EQ(record.deck_pair, (std::array<std::uint32_t, 2>{0, 1}));
  EXPECT_EQ(record.deck_word, 6);
  EXPECT_EQ(record.weapons_word, 2);
  EXPECT_EQ(record.final_word, 1);

  // With a non-zero mode only the flagged weapons (35 and 43 by default) are forced.
  const ForcedObjectRecord flagged = build_forced_object_record(tables, 1, 0, 50);
  ASSERT_EQ(flagged.forced_weapons.available_len, 3);
  EXPECT_EQ(flagged.forced_weapons.available[2].second, 43);
}

TEST(WeaponOptionTables, ValuesComeFromTheKeyTableWithTheirDefaults) {
  const WeaponOptionTables defaults = build_weapon_option_tables({});
  for (std::size_t w = 0; w < kWeaponOptionEntries; ++w) {
    EXPECT_EQ(defaults.first[w], 0) << w;
    EXPECT_EQ(defaults.second[w], w == 43 ? 5 : 1) << w;
    EXPECT_EQ(defaults.third[w], w == 35 || w == 43 ? 1 : 0) << w;
  }

  // The weapon number sits in the second-lowest byte of a key: 0x0702 is weapon 7 and 0x004C2B00
  // is weapon 43, or 0x2B. The lowest byte tells table 1 from table 2.
  const std::array<CrateOptionValue, 5> options{{
      {0x00000702u, 11},  // table 1, weapon 7
      {0x00000703u, 4},   // table 2, weapon 7
      {0x00000703u, 99},  // a later duplicate is not read
      {0x004C2B00u, 0},   // table 3, weapon 43
      {0x004C0100u, 3},   // table 3, weapon 1
  }};
  const WeaponOptionTables t = build_weapon_option_tables(options);
  EXPECT_EQ(t.first[7], 11);
  EXPECT_EQ(t.second[7], 4);
  // An option of 0 replaces the default of 1, so zero is a real setting and does not mean unset.
  EXPECT_EQ(t.third[43], 0);
  EXPECT_EQ(t.third[1], 3);
  EXPECT_EQ(first_option_key(7), 0x0702u);
  EXPECT_EQ(third_option_key(43), 0x004C2B00u);
}

// A placement that records the mines and can refuse the n-th.
class RecordingPlacement final : public WorldObjectPlacement {
 public:
  std::expected<void, base::TextError> place_world_object(const MinePlacement& mine) override {
    // The value is compared with the mines already recorded: 1 lets the first mine in and refuses
    // the second, which is not recorded.
    if (refuse_at.has_value() && mines.size() == *refuse_at) {
      return std::unexpected(base::TextError("World appearance order is exhausted."));
    }
    mines.push_back(mine);
    return {};
  }
  std::vector<MinePlacement> mines;
  std::optional<std::size_t> refuse_at;
};

SpawnPointPool pool_of(std::initializer_list<std::uint32_t> points) {
  auto pool = check_spawn_points(std::vector<std::uint32_t>(points));
  EXPECT_TRUE(pool.has_value());
  return *pool;
}

TEST(PrepareWorldObjects, RefusesSettingsThatAreUnavailableOrCarryAnError) {
  // One point and one requested mine are enough to show at the end that each refusal comes before
  // any draw or placement.
  SpawnPointPool pool = pool_of({spawn_point(100, 200)});
  EngineRandomSet random = EngineRandomSet::seeded(5);
  RecordingPlacement placement;

  CrateSettings unavailable;
  unavailable.available = false;
  auto r = prepare_world_objects(unavailable, 0, pool, random, 1, placement);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The crate settings are unavailable.");

  CrateSettings broken;
  broken.error = "The crate scheme is damaged.";
  r = prepare_world_objects(broken, 0, pool, random, 1, placement);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The crate scheme is damaged.");

  r = prepare_world_objects_checked(nullptr, 0, pool, random, 1, placement);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The world-object option projection is unavailable.");
  EXPECT_TRUE(placement.mines.empty());
  EXPECT_EQ(random, EngineRandomSet::seeded(5));
}

TEST(PrepareWorldObjects, FiveMinesOnThreePointsPlaceThreeAndDrawOnceMore) {
  const SpawnPointPool start = pool_of({spawn_point(100, 200), spawn_point(300, 150), spawn_point(700, 90)});
  SpawnPointPool pool = start;
  EngineRandomSet random = EngineRandomSet::seeded(1234);
  RecordingPlacement placement;
  CrateSettings settings;
  // The top byte of the word is the chance percentage; 25 leads to the deck with three ones
  // checked below.
  settings.word = 25u << 24;
  settings.team_records[1] = std::array<std::uint8_t, kTeamCrateBytes>{};
  settings.team_records[1]->at(4) = 9;

  // Five mines, three-second fuse, duds.
  const std::uint32_t mine_settings = 5u | (3u << 8) | (1u << 16);
  const auto setup = prepare_world_objects(settings, 0, pool, random, mine_settings, placement);
  ASSERT_TRUE(setup.has_value()) << setup.error().message();

  // The expected points come from the same draws.
  SpawnPointPool expected_pool = start;
  // A copy of the setup generator from the same seed, drawn in step with the code under test.
  // Comparing it with random.setup at the end fixes the number of draws at four; one more or fewer
  // would shift everything drawn later.
  EngineRandom word = EngineRandomSet::seeded(1234).setup;
  std::vector<MinePlacement> expected;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t point = draw_spawn_point(expected_pool, static_cast<std::uint16_t>(word.draw() >> 8));
    // A point packs x in its high half and y in its low half. Moving each up by 16 bits gives
    // whole pixels in 16.16 fixed point.
    expected.push_back({static_cast<std::int32_t>((point >> 16) << 16),
                        static_cast<std::int32_t>((point & 0xFFFFu) << 16), 3000, true});
  }
  (void)word.draw();  // the fourth mine's draw finds the pool empty
  EXPECT_EQ(placement.mines, expected);
  EXPECT_EQ(setup->mines_placed, 3u);
  EXPECT_EQ(pool.count, 0u);
  EXPECT_EQ(random.setup, word);
  EXPECT_EQ(random.play, EngineRandomSet::seeded(1234).play);

  EXPECT_EQ(deck_values(setup->forced.chance_deck),
            (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(setup->team_records[0].present, 0);
  EXPECT_EQ(setup->team_records[1].present, 1);
  EXPECT_EQ(setup->team_records[1].bytes[4], 9);
  EXPECT_EQ(setup->tables, build_weapon_option_tables({}));
}

TEST(PrepareWorldObjects, ARandomFuseTakesASecondDrawBelowThreeSeconds) {
  SpawnPointPool pool = pool_of({spawn_point(10, 20), spawn_point(30, 40)});
  EngineRandomSet random = EngineRandomSet::seeded(77);
  RecordingPlacement placement;
  // The fuse byte 0x80 asks for a random fuse, not for 128 seconds. Two points serve two mines, so
  // no extra draw from an empty pool follows and the total is again four.
  const auto setup = prepare_world_objects(CrateSettings{}, 0, pool, random, 2u | (0x80u << 8), placement);
  ASSERT_TRUE(setup.has_value());

  EngineRandom word = EngineRandomSet::seeded(77).setup;
  ASSERT_EQ(placement.mines.size(), 2u);
  for (const MinePlacement& mine : placement.mines) {
    (void)word.draw();
    // The draw before this one picked the mine's point. The remainder gives a fuse of 0 to 2,999
    // ms, and swapping the two draws would change both results.
    EXPECT_EQ(mine.fuse_ms, word.draw() % 3000);
    EXPECT_FALSE(mine.dud);
  }
  EXPECT_EQ(random.setup, word);
}

TEST(PrepareWorldObjects, APlacementErrorEndsThePreparationAndKeepsThePoolAndWord) {
  const SpawnPointPool start = pool_of({spawn_point(10, 20), spawn_point(30, 40)});
  SpawnPointPool pool = start;
  EngineRandomSet random = EngineRandomSet::seeded(9);
  RecordingPlacement placement;
  placement.refuse_at = 1;
  const auto setup = prepare_world_objects(CrateSettings{}, 0, pool, random, 2, placement);
  ASSERT_FALSE(setup.has_value());
  EXPECT_EQ(setup.error().message(), "World appearance order is exhausted.");
  // Points had been drawn for two mines by the time of the refusal, yet the caller's pool and
  // random set show no trace of it. The first mine, by contrast, has already been handed to the
  // placement.
  EXPECT_EQ(pool, start);
  EXPECT_EQ(random, EngineRandomSet::seeded(9));
}

}  // namespace
}  // namespace zk::sim
