// World object selection: eligibility, weighted picks, the forced-object record and the
// world-object state of a new match.
#include "zk/sim/world_selection.h"

#include <fmt/format.h>

#include <limits>

#include "zk/base/crash.h"
#include "zk/sim/roster.h"

namespace zk::sim {
// The helpers have a namespace of their own so that they cannot meet another file's helpers when
// sources are compiled together.
namespace world_selection_detail {

struct EligibleWeapon {
  std::uint8_t weapon;
  std::uint8_t selection_class;
};

// Eight weapons are open to selection, and their classes run 0 to 7 in table order. A weapon that
// is not listed has no class, whatever the mode or options say.
constexpr std::array<EligibleWeapon, 8> kEligibleWeapons{{
    {35, 0},
    {36, 1},
    {39, 2},
    {40, 3},
    {43, 4},
    {44, 5},
    {47, 6},
    {48, 7},
}};

std::optional<std::uint8_t> eligible_class(std::uint8_t weapon) noexcept {
  for (const EligibleWeapon& e : kEligibleWeapons) {
    if (e.weapon == weapon) return e.selection_class;
  }
  return std::nullopt;
}

// Linear search in which the first match wins, so a repeated key after it is ignored. A key
// present with value 0 returns 0, not the missing value.
std::int32_t option_value(std::span<const CrateOptionValue> options, std::uint32_t key,
                          std::int32_t missing) noexcept {
  for (const CrateOptionValue& o : options) {
    if (o.key == key) return o.value;
  }
  return missing;
}

// Mine settings: byte 0 count, byte 1 fuse (bit 7 random, bits 0..6 seconds), byte 2 dud.
constexpr std::uint32_t kRandomFuseBit = 0x80;
constexpr std::uint32_t kFuseSecondsMask = 0x7F;

}  // namespace world_selection_detail

void WeightedList::push(WeightedEntry entry) {
  // The check runs before the write, so a full list stops here instead of storing past the end of
  // the array.
  ZK_CHECK(count < entries.size(), "weighted list has room");
  entries[count] = entry;
  ++count;
}

std::string PickOutcome::debug_string() const {
  switch (kind) {
    case Kind::Chosen:
      return fmt::format("Chosen {{ present: {}, weapon: {} }}", present, weapon);
    case Kind::Nothing:
      return "Nothing";
    case Kind::Overflow:
      return fmt::format("{}Overflow({})", overflow_at == OverflowAt::Total ? "Total" : "Cumulative",
                         reached);
  }
  return "Nothing";
}

// In mode 0 a listed weapon is eligible whatever its flag; in other modes it also needs a nonzero
// flag. Weapon 36 with flag 0 gives class 1 in mode 0 and kNeverEligible in mode 1.
std::uint8_t weapon_selection_class(std::uint8_t weapon, std::uint32_t mode, std::int32_t flag) noexcept {
  if (weapon == kNoWeapon) return kNoWeaponClass;
  const std::optional<std::uint8_t> c = world_selection_detail::eligible_class(weapon);
  if (c.has_value() && (mode == 0 || flag != 0)) return *c;
  return kNeverEligible;
}

WeightedList list_eligible_weapons(const WeaponOptionTable& third, std::uint32_t mode) noexcept {
  WeightedList list;
  // The empty outcome weighs as much as one weapon: with two eligible weapons, a pick gives
  // nothing one time in three.
  list.push({0, 0, 1});
  for (std::uint8_t w = 1; w <= kHighestWeapon; ++w) {
    if (weapon_selection_class(w, mode, third[w]) != kNeverEligible) list.push({1, w, 1});
  }
  return list;
}

WeightedList list_stocked_weapons(const TeamWeaponState& stock, bool unlimited_counts) noexcept {
  WeightedList list;
  for (std::uint8_t w = 1; w <= kHighestWeapon; ++w) {
    // Stock is indexed from zero while weapon numbers start at 1, so weapon 1 sits in slot 0.
    const WeaponStock& s = stock[w - 1u];
    if (s.availability < 0) continue;
    const std::int32_t weight = unlimited_counts && s.unlimited ? kUnlimitedWeight : s.count;
    // Leaving out zero and negative weights keeps the total positive for pick_weighted; a team
    // with no stock yields an empty list, which that function reports as Nothing.
    if (weight > 0) list.push({1, w, weight});
  }
  return list;
}

// Scales each running sum to 0..65,536 and takes the first entry whose threshold exceeds the
// selector. Weights 1, 1, 1 give thresholds 21,845, 43,690 and 65,536, so selector 43,690 picks
// the third. The last threshold is 65,536, above any 16-bit selector, so a list of positive
// weights whose sums stay in range always yields an entry.
PickOutcome pick_weighted(const WeightedList& list, std::uint16_t selector) {
  const std::span<const WeightedEntry> entries = list.used();
  if (entries.empty()) return PickOutcome::nothing();

  std::int32_t total = 0;
  for (const WeightedEntry& e : entries) {
    std::int32_t next = 0;
    if (__builtin_add_overflow(total, e.weight, &next)) {
      return PickOutcome::overflow(PickOutcome::OverflowAt::Total, total);
    }
    total = next;
  }
  // The total is the divisor below, so it must not be zero.
  ZK_CHECK(total != 0, "weighted list has a positive total weight");

  std::int32_t c = 0;
  for (const WeightedEntry& e : entries) {
    std::int32_t next = 0;
    if (__builtin_add_overflow(c, e.weight, &next)) {
      return PickOutcome::overflow(PickOutcome::OverflowAt::Cumulative, std::int64_t{c} + e.weight);
    }
    c = next;
    // The range is tested entry by entry, so a large total fails only if the walk gets that far.
    // With weights 30,000 and 10,000 the first threshold is 49,152: a lower selector picks the
    // first entry, any other returns an overflow at 40,000.
    if (c < std::numeric_limits<std::int16_t>::min() || c > std::numeric_limits<std::int16_t>::max()) {
      return PickOutcome::overflow(PickOutcome::OverflowAt::Cumulative, c);
    }
    // c lies in the signed 16-bit range, so c * 65,536 fits in 32 bits.
    const std::int32_t threshold = (c * 65536) / total;
    if (threshold > std::int32_t{selector}) return PickOutcome::chosen(e);
  }
  return PickOutcome::nothing();
}

ForcedObjectRecord build_forced_object_record(const WeaponOptionTables& tables, std::uint32_t mode,
                                              std::uint32_t play_value, std::uint32_t percentage) noexcept {
  ForcedObjectRecord record;

  ForcedWeaponBag& bag = record.forced_weapons;
  // Slot 0 is the pair for no weapon, so the bag is never empty and the weapons start at slot 1.
  bag.available[0] = {0, 0};
  std::size_t pairs = 1;
  for (std::uint8_t w = 1; w <= kHighestWeapon && pairs < kForcedWeaponPairs; ++w) {
    if (weapon_selection_class(w, mode, tables.third[w]) != kNeverEligible) {
      bag.available[pairs] = {1, w};
      ++pairs;
    }
  }
  bag.available_len = static_cast<std::uint8_t>(pairs);
  bag.dealt_len = 0;

  if (percentage <= kHighestCratePercentage) {
    // Tenths are rounded up, so any nonzero percentage puts at least one 1 in the deck: 25 gives f
    // = 3, seven zeros followed by three ones.
    const std::uint32_t f = (percentage + 9) / 10;
    MineDeck& deck = record.chance_deck;
    std::size_t n = 0;
    // The subtraction below is unsigned and would wrap for f above 10.
    if (f <= 10) {
      for (std::uint32_t i = 0; i < 10 - f; ++i) deck.available[n++] = 0;
    }
    for (std::uint32_t i = 0; i < f; ++i) deck.available[n++] = 1;
    deck.available_len = static_cast<std::uint8_t>(n);
    deck.dealt_len = 0;
  }

  // The result lies in -kFirstDelaySpan..-1 and is never zero; a play value whose low 16 bits are
  // 0 gives -1.
  record.first_delay = -static_cast<std::int32_t>(1 + (play_value & 0xFFFFu) % kFirstDelaySpan);
  return record;
}

WeaponOptionTables build_weapon_option_tables(std::span<const CrateOptionValue> options) noexcept {
  WeaponOptionTables t;
  for (std::uint8_t w = 0; w <= kHighestWeapon; ++w) {
    t.first[w] = world_selection_detail::option_value(options, first_option_key(w), 0);
    // The defaults matter when an option is absent: in modes other than 0, the third table's
    // defaults leave only 35 and 43 with a nonzero flag.
    t.second[w] = world_selection_detail::option_value(options, second_option_key(w), w == 43 ? 5 : 1);
    t.third[w] =
        world_selection_detail::option_value(options, third_option_key(w), w == 35 || w == 43 ? 1 : 0);
  }
  return t;
}

std::expected<WorldObjectSetup, base::TextError> prepare_world_objects(
    const CrateSettings& settings, std::uint32_t mode, SpawnPointPool& pool, EngineRandomSet& random,
    std::uint32_t mine_settings, WorldObjectPlacement& placement) {
  if (!settings.available) return std::unexpected(base::TextError(kCrateSettingsUnavailableText));
  if (settings.error.has_value()) return std::unexpected(base::TextError(*settings.error));

  WorldObjectSetup setup;
  setup.tables = build_weapon_option_tables(settings.options);
  // The tables must be built first, as the record reads the third one for eligibility. The play
  // state is read without drawing from it, and the top byte of the settings word is the
  // percentage.
  setup.forced = build_forced_object_record(setup.tables, mode, random.play.state, settings.word >> 24);
  for (std::size_t t = 0; t < kCrateTeams; ++t) {
    if (settings.team_records[t].has_value()) setup.team_records[t] = {1, *settings.team_records[t]};
  }

  // The mines draw on copies of the pool and the `setup` word, written back only on success.
  SpawnPointPool working_pool = pool;
  EngineRandom setup_word = random.setup;
  const std::uint32_t mines = mine_settings & 0xFFu;
  const std::uint32_t fuse = (mine_settings >> 8) & 0xFFu;
  const bool dud = ((mine_settings >> 16) & 0xFFu) != 0;
  for (std::uint32_t i = 0; i < mines; ++i) {
    // This draw comes before the empty-pool test, so running out of points still uses one value.
    // Moving it would change the setup sequence that later draws see.
    const std::uint32_t d = setup_word.draw();
    if (working_pool.count == 0) break;
    const std::uint32_t point = draw_spawn_point(working_pool, static_cast<std::uint16_t>(d >> 8));
    MinePlacement mine;
    // A point packs whole x in its high half and whole y in its low half; both become 16.16.
    // 0x00640032 gives x = 100.0 and y = 50.0.
    mine.x = static_cast<std::int32_t>((point >> 16) << 16);
    mine.y = static_cast<std::int32_t>((point & 0xFFFFu) << 16);
    // A random fuse takes a second draw for each mine and ignores the seconds bits. Fuse byte 0x05
    // gives 5,000 ms without a draw.
    mine.fuse_ms = (fuse & world_selection_detail::kRandomFuseBit) != 0
                       ? setup_word.draw() % kRandomFuseSpanMs
                       : (fuse & world_selection_detail::kFuseSecondsMask) * 1000;
    mine.dud = dud;
    if (auto placed = placement.place_world_object(mine); !placed) return std::unexpected(placed.error());
    ++setup.mines_placed;
  }
  // An exhausted pool also ends here as a success, so mines_placed can be lower than the count
  // asked for.
  pool = working_pool;
  random.setup = setup_word;
  return setup;
}

std::expected<WorldObjectSetup, base::TextError> prepare_world_objects_checked(
    const CrateSettings* settings, std::uint32_t mode, SpawnPointPool& pool, EngineRandomSet& random,
    std::uint32_t mine_settings, WorldObjectPlacement& placement) {
  // A null pointer becomes an error before anything is dereferenced, leaving the pool and random
  // words untouched.
  if (settings == nullptr) return std::unexpected(base::TextError(kOptionProjectionUnavailableText));
  return prepare_world_objects(*settings, mode, pool, random, mine_settings, placement);
}

}  // namespace zk::sim
