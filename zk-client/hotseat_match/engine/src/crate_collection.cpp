/*
 * Lets an actor pick up a crate within reach and applies what it holds: health, ammunition or a
 * bit in the team's utility word. A move raises a flag for the actor's slot, collect_actor_crates
 * acts on that flag, and collect_crates_at walks the crates in reach, oldest first, until one is
 * collected, springs a trap or fails. A collected crate goes through a fixed order of steps:
 * contents, notice, journal entry, removal from the body table. The shared state is reached
 * through CrateContext, whose pointers are checked on entry to both of those functions.
 */
#include "zk/engine/crate_collection.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"

namespace zk::engine {

namespace {

using base::TextError;

constexpr std::uint32_t cc_teams = 6;
constexpr std::uint32_t cc_members = 8;
constexpr std::int32_t cc_crate_kind = static_cast<std::int32_t>(WorldKind::kCrate);

TextError cc_slot_text() {
  return session_text(actor_slot_error());
}

// A failure inside collect_crates_at: a host text, or the booby-trap bag without a value.
struct cc_failure {
  std::optional<std::string> host{};  // none: UndefinedEmptyBoobyBag
};

// The failure's debug form after the collection's prefix.
TextError cc_wrap(const cc_failure& failure) {
  std::string text(kCrateCollectionFailedPrefix);
  if (!failure.host) {
    text += kUndefinedBoobyBagName;
    return TextError(std::move(text));
  }
  text += "Host(\"";
  // Quotes and backslashes get a leading backslash, so the message a"b comes out as Host("a\"b");
  // other characters pass through unchanged.
  for (const char ch : *failure.host) {
    if (ch == '"' || ch == '\\') text += '\\';
    text += ch;
  }
  text += "\")";
  return TextError(std::move(text));
}

// Carries a value through and turns a TextError into a cc_failure with its message. cc_collect
// returns cc_failure, so it needs this around each helper call before ZK_TRY can pass the error
// on.
template <typename T>
std::expected<T, cc_failure> cc_host(std::expected<T, TextError> result) {
  if (!result) return std::unexpected(cc_failure{std::move(result).error().message()});
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

bool cc_live(const ProjectileRecord& r) {
  return !r.vacant() && r.removed() == 0;
}

// The record at `index` is still the live body of that creation order.
bool cc_same_live(const ProjectileTable& table, std::size_t index, std::uint64_t order) {
  return index < table.size() && cc_live(table[index]) && table[index].order == order;
}

// The smaller steps, such as set_team_utility_word and push_crate_notice, do not repeat this check
// and rely on being given a filled context.
void cc_check(const CrateContext& c) {
  ZK_CHECK(c.actors != nullptr && c.actors->slots != nullptr && c.inventory != nullptr &&
               c.journal != nullptr && c.random != nullptr && c.projectiles != nullptr &&
               c.crate_count != nullptr && c.utility_words != nullptr && c.notices != nullptr &&
               c.state != nullptr,
           "crate context holds its records");
}

// Team and member count from 1, slots from 0: team 2, member 3 gives 1 * 8 + 2 = slot 10. Both
// must be at least 1, or the unsigned subtraction wraps, so resolve_crate_collector checks the
// ranges first. collect_actor_crates does the inverse calculation.
std::uint64_t cc_slot_of(CrateCollector collector) {
  return std::uint64_t{collector.team - 1} * cc_members + (collector.member - 1);
}

std::expected<std::uint64_t, TextError> cc_resolve(const CrateContext& c, CrateCollector collector) {
  return resolve_crate_collector(*c.actors, std::span<const std::uint8_t, 6>(c.team_present), collector);
}

// The weapon crate's ammunition: the count of weapon slot `weapon` for the team, through the
// weapon-slot table; an unlimited count stays, a slot without an entry changes nothing.
void cc_add_ammunition(EngineInventory& inventory, std::uint32_t team, std::uint32_t weapon,
                       std::int32_t amount) {
  if (weapon >= kInventoryWeapons) return;
  const InventoryWeapon& entry = inventory.weapons[weapon];
  if (entry.present == 0 || entry.weapon_index >= kInventoryWeapons) return;
  std::int32_t& count = inventory.ammo[entry.weapon_index][team - 1];
  if (count < 0) return;
  // Summed in 64 bits so that the addition cannot overflow before the clamp: 2147483640 plus 20 is
  // stored as 2147483647. The lower bound of 0 matters too, since a negative count means unlimited
  // and a negative amount must not produce one.
  const std::int64_t sum = std::int64_t{count} + amount;
  count =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

// Whether the body at table position `index` is a candidate of a call at (x, y): a live crate within
// reach that is not the skip entry.
bool cc_candidate(const ProjectileRecord& r, std::size_t index, std::int32_t x, std::int32_t y,
                  std::optional<std::size_t> skip) {
  // An unknown world kind has no category, which compares unequal to kCrateCategory and so is
  // rejected. An empty skip equals no index and therefore excludes nothing.
  if (!cc_live(r) || crate_body_category(r.world.present) != kCrateCategory || skip == index) return false;
  // The differences are taken in 64 bits because two 32-bit coordinates can lie further apart than
  // 32 bits can hold. The bounds differ by axis: a crate exactly kCrateReachX away is out of
  // reach, one exactly kCrateReachY away is still in.
  const std::int64_t dx = std::int64_t{r.body.x} - x;
  const std::int64_t dy = std::int64_t{y} - r.body.y;
  return dx > -kCrateReachX && dx < kCrateReachX && dy >= -kCrateReachY && dy <= kCrateReachY;
}

// The candidates of one call in ascending (`order`, table position). Bodies that do not qualify are
// passed over without any effect, so visiting only these is the same as visiting every live body in
// that order. A live body is never vacant, so the scan reads only the records the table says may be
// occupied.
std::vector<std::pair<std::uint64_t, std::size_t>> cc_candidates(const ProjectileTable& table, std::int32_t x,
                                                                 std::int32_t y,
                                                                 std::optional<std::size_t> skip) {
  std::vector<std::pair<std::uint64_t, std::size_t>> found;
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    if (cc_candidate(table[i], i, x, y, skip)) found.emplace_back(table[i].order, i);
  }
  std::ranges::sort(found);
  return found;
}

// Handles at most one crate per call. A crate is passed over only if its kind is not cc_crate_kind
// or if it holds health and the collector is already at the limit; otherwise the loop ends with an
// outcome or a failure. Steps done before a failure are not rolled back here.
std::expected<CrateOutcome, cc_failure> cc_collect(CrateContext& c, CrateCollector collector, std::int32_t x,
                                                   std::int32_t y, std::int32_t health_amount,
                                                   std::optional<std::size_t> skip) {
  ProjectileTable& table = *c.projectiles;
  for (const auto& [order, index] : cc_candidates(table, x, y, skip)) {
    if (!cc_same_live(table, index, order))
      return std::unexpected(cc_failure{std::string(kCrateNotRegisteredText)});
    const ProjectileRecord& crate = table[index];
    if (crate.world.present != cc_crate_kind) continue;
    const std::int32_t contents = crate.world.contents;
    CrateNotice notice;
    if (contents == 0) {
      const std::int32_t health = ZK_TRY(cc_host(collector_health(c, collector)));
      // Leaves the crate in the world for later and lets the walk go on to the next candidate,
      // without touching the random generator.
      if (health == kCrateHealthLimit) continue;
      const std::int64_t healed =
          std::min<std::int64_t>(std::int64_t{health} + health_amount, kCrateHealthLimit);
      ZK_TRY(cc_host(set_collector_health(c, collector, static_cast<std::int32_t>(healed))));
      notice.kind = 0;
      // The notice reports the full health_amount, even when the limit cut the actual gain short.
      notice.amount = health_amount;
    } else {
      // Drawn before the bag is checked, so the generator advances once for each crate reached
      // here that does not hold health, whatever follows. Moving or skipping the draw would shift
      // the later results of the same generator.
      const std::uint32_t draw = c.random->play.draw();
      if (c.state->booby_bag_defined == 0) return std::unexpected(cc_failure{});
      const std::optional<std::uint8_t> trap = c.state->booby_bag.try_draw(draw & 0xFFFFu);
      if (!trap) return std::unexpected(cc_failure{});
      if (*trap != 0) {
        ZK_TRY(cc_host(arm_booby_trap(c, index, order)));
        // A trapped crate stays in the table and gives nothing: no notice, no journal entry, no
        // change to the crate count.
        return CrateOutcome{CrateOutcome::Kind::kBoobyTrapped, index, order};
      }
      // The sign of contents selects the case: 0 is health, negative sets bit 0 of the team's
      // utility word, and positive is the weapon slot to supply. Setting the bit again has no
      // further effect.
      if (contents < 0) {
        const std::uint32_t word = ZK_TRY(cc_host(team_utility_word(c, collector.team)));
        ZK_TRY(cc_host(set_team_utility_word(c, collector.team, word | 1u)));
        notice.kind = 2;
      } else {
        const std::int32_t amount = crate.world.amount;
        cc_add_ammunition(*c.inventory, collector.team, static_cast<std::uint32_t>(contents), amount);
        notice.kind = 1;
        notice.weapon = static_cast<std::uint32_t>(contents);
        notice.amount = amount;
      }
    }
    ZK_TRY(cc_host(push_crate_notice(c, c.notices->owner, notice)));
    ZK_TRY(cc_host(journal_crate_collect(c, collector)));
    return cc_host(remove_collected_crate(c, collector, index, order));
  }
  return CrateOutcome{};
}

}  // namespace

// Kind 2 is the one that yields kCrateCategory, so cc_candidate depends on this mapping to
// recognise crates.
std::optional<std::uint32_t> crate_body_category(std::int32_t world_kind) noexcept {
  switch (world_kind) {
    case -1:
    case 1:
      return 20;
    case 0:
      return 13;
    case 2:
      return kCrateCategory;
    case 3:
      return 23;
    default:
      return std::nullopt;
  }
}

// Only raises flags; collect_actor_crates is where they are cleared. An actor with recorded damage
// gets no new flag, but one it already has is left alone.
void raise_collect_flags(CrateCollectionState& state, const SlotTable& slots,
                         const std::array<std::uint8_t, 48>& moved) noexcept {
  for (std::size_t n = 0; n < moved.size(); ++n) {
    if (moved[n] == 0 || !slots[n].occupied()) continue;
    const sim::MatchActorSlot& actor = slots[n];
    const bool hurt = actor.health.bound == 1 && actor.health.record.damage_total != 0;
    if (!hurt) state.collect_flag[n] = 1;
  }
}

// A flagged actor gets its attempt before the flag is reconsidered, so one that has just gone idle
// can still collect once. If the attempt fails, the error returns early and the flag stays as it
// was.
std::expected<void, TextError> collect_actor_crates(CrateContext& c, std::uint64_t slot) {
  cc_check(c);
  if (!slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(cc_slot_text());
  const CrateCollector collector{static_cast<std::uint32_t>(slot / cc_members + 1),
                                 static_cast<std::uint32_t>(slot % cc_members + 1)};
  if (c.state->collect_flag[slot] != 0) {
    const sim::MatchActorSlot& actor = (*c.actors->slots)[slot];
    const CrateOutcome outcome = ZK_TRY(
        collect_crates_at(c, collector, actor.movement.x, actor.movement.y, c.health_amount, std::nullopt));
    // An armed trap or an empty search also returns successfully, so the kind decides whether the
    // slot's tally grows.
    if (outcome.kind == CrateOutcome::Kind::kCollected) c.state->collected[slot] += 1;
  }
  const sim::MatchActorSlot& actor = (*c.actors->slots)[slot];
  const bool idle_and_free =
      actor.movement.mode == sim::MovementMode::kIdle && c.inventory->slot_words[slot].controlled == 0;
  const bool health_marked = actor.health.bound == 1 && actor.health.record.damage_total != 0;
  // An actor that is neither idle and uncontrolled nor damaged keeps its flag, and so tries again
  // on the next call.
  if (idle_and_free || health_marked) c.state->collect_flag[slot] = 0;
  return {};
}

// Uses the same test as the collection but looks at neither contents nor health, so true does not
// promise a pickup: a health crate counts even for an actor at the limit.
bool crate_in_reach(const ProjectileTable& projectiles, std::int32_t x, std::int32_t y,
                    std::optional<std::size_t> skip) noexcept {
  for (std::size_t i = projectiles.next_occupied(0); i < projectiles.size();
       i = projectiles.next_occupied(i + 1)) {
    if (cc_candidate(projectiles[i], i, x, y, skip)) return true;
  }
  return false;
}

std::expected<CrateOutcome, TextError> collect_crates_at(CrateContext& c, CrateCollector collector,
                                                         std::int32_t x, std::int32_t y,
                                                         std::int32_t health_amount,
                                                         std::optional<std::size_t> skip) {
  cc_check(c);
  auto result = cc_collect(c, collector, x, y, health_amount, skip);
  if (!result) return std::unexpected(cc_wrap(result.error()));
  return *result;
}

std::expected<std::uint64_t, TextError> resolve_crate_collector(const ActorTable& actors,
                                                                std::span<const std::uint8_t, 6> team_present,
                                                                CrateCollector collector) {
  // The range tests must stay ahead of the team_present lookup, which indexes with team - 1.
  if (collector.team < 1 || collector.team > cc_teams || collector.member < 1 ||
      collector.member > cc_members || team_present[collector.team - 1] == 0) {
    return std::unexpected(TextError(kCrateCollectorRosterText));
  }
  const std::uint64_t slot = cc_slot_of(collector);
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(cc_slot_text());
  return slot;
}

// Each call rescans the table for the smallest (order, position) above the last one returned, so
// bodies may come and go between calls. With keys (5,2), (5,7) and (9,0) and last at (5,2), the
// next is (5,7). At the end, last stays put, so a body added later with a higher key is still
// found.
std::optional<IteratedBody> next_body_by_identity(const ProjectileTable& projectiles,
                                                  BodyIteration& iteration) {
  std::optional<std::pair<std::uint64_t, std::size_t>> best;
  // Only bodies that are not vacant are live: the records the table knows to be vacant are skipped.
  for (std::size_t i = projectiles.next_occupied(0); i < projectiles.size();
       i = projectiles.next_occupied(i + 1)) {
    const ProjectileRecord& r = projectiles[i];
    if (!cc_live(r)) continue;
    const std::pair key{r.order, i};
    if (iteration.last && key <= *iteration.last) continue;
    if (!best || key < *best) best = key;
  }
  if (!best) return std::nullopt;
  iteration.last = best;
  const ProjectileRecord& r = projectiles[best->second];
  return IteratedBody{best->second,
                      r.order,
                      r.body.x,
                      r.body.y,
                      crate_body_category(r.world.present),
                      iteration.skip == best->second};
}

std::expected<std::int32_t, TextError> collector_health(const CrateContext& c, CrateCollector collector) {
  const std::uint64_t slot = ZK_TRY(cc_resolve(c, collector));
  const sim::MatchActorSlot& actor = (*c.actors->slots)[slot];
  if (actor.health.bound != 1) return std::unexpected(TextError(kCollectorHealthText));
  return actor.health.record.health;
}

std::expected<void, TextError> set_collector_health(CrateContext& c, CrateCollector collector,
                                                    std::int32_t value) {
  const std::uint64_t slot = ZK_TRY(cc_resolve(c, collector));
  // Checked before edit is called, so a failing call never asks for a writable slot.
  if ((*c.actors->slots)[slot].health.bound != 1) return std::unexpected(TextError(kCollectorHealthText));
  sim::MatchActorSlot& actor = c.actors->slots->edit(slot);
  actor.health.bound = 1;
  actor.health.record.health = std::min(value, kCrateHealthLimit);
  return {};
}

std::expected<std::uint32_t, TextError> team_utility_word(const CrateContext& c, std::uint32_t team) {
  if (team < 1 || team > cc_teams) return std::unexpected(TextError(kSentinelTeamText));
  return (*c.utility_words)[team - 1];
}

std::expected<void, TextError> set_team_utility_word(CrateContext& c, std::uint32_t team,
                                                     std::uint32_t value) {
  if (team < 1 || team > cc_teams) return std::unexpected(TextError(kSentinelTeamText));
  (*c.utility_words)[team - 1] = value;
  return {};
}

std::expected<void, TextError> arm_booby_trap(CrateContext& c, std::size_t index, std::uint64_t order) {
  ProjectileTable& table = *c.projectiles;
  if (!cc_same_live(table, index, order)) return std::unexpected(TextError(kCrateNotRegisteredText));
  ProjectileRecord& crate = table[index];
  if (crate.world.present != cc_crate_kind) return std::unexpected(TextError(kBoobyReceiverText));
  crate.air_damping() = 0x10000;
  crate.crate_state = kArmedCrateState;
  crate.crate_swing = 0;
  return {};
}

std::expected<void, TextError> push_crate_notice(CrateContext& c, std::uint64_t owner,
                                                 const CrateNotice& notice) {
  if (owner != c.notices->owner) return std::unexpected(TextError(kCrateNoticeIdentityText));
  // A full list drops the notice but reports success, so the pickup itself still goes through.
  if (c.notices->notices.size() >= kCrateNoticeLimit) return {};
  CrateNotice kept = notice;
  kept.owner = owner;
  c.notices->notices.push_back(kept);
  return {};
}

std::expected<void, TextError> journal_crate_collect(CrateContext& c, CrateCollector collector) {
  const std::uint64_t slot = ZK_TRY(cc_resolve(c, collector));
  // The flush comes first; if it fails, no collect entry is appended.
  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  const JournalIndexEntry entry{slot, kCrateCollectedEntry, {collector.team, 7, 1}};
  return append_journal_entry(*c.journal, entry, kDetachedRequestBudgetText);
}

// Appends its own journal entry before looking at the table, so in a pickup the removed entry
// follows the collected one. The order guards against retiring a different body that has taken
// over the position.
std::expected<CrateOutcome, TextError> remove_collected_crate(CrateContext& c, CrateCollector collector,
                                                              std::size_t index, std::uint64_t order) {
  const std::uint64_t slot = ZK_TRY(cc_resolve(c, collector));
  ZK_TRY(append_journal_entry(*c.journal, JournalIndexEntry{slot, kCrateRemovedEntry, {0, 0, 0}},
                              kDetachedRequestBudgetText));
  ProjectileTable& table = *c.projectiles;
  if (!cc_same_live(table, index, order)) return std::unexpected(TextError(kCrateNotRegisteredText));
  // Must precede the cast below, which narrows the index to 16 bits.
  if (index >= kCrateTaskSlotLimit) return std::unexpected(TextError(kCrateRemovedSlotText));
  // The crate leaves the world: its identity is retired from the registry, not only ranked first.
  ZK_TRY(release_physical_identity(*c.journal,
                                   PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order)));
  // Read before the record is overwritten, since the loop below needs it to close the gap: with
  // ranks 0, 1, 2, 3 and rank 1 removed, 2 and 3 become 1 and 2.
  const std::int32_t rank = table[index].physical_rank;
  table[index] = vacant_projectile_record();
  // The records are looked at through the const table, so that the tick's undo copies only those
  // whose rank moves.
  const ProjectileTable& records = table;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (cc_live(records[i]) && records[i].physical_rank > rank) table[i].physical_rank -= 1;
  }
  if (*c.crate_count > 0) *c.crate_count -= 1;
  return CrateOutcome{CrateOutcome::Kind::kCollected, index, order};
}

}  // namespace zk::engine
