// Automatic crate collection: a tumbet that touches a crate opens it without a command. Every tick
// the actor step calls collect_actor_crates for each actor slot; while the actor's collect flag is
// raised, the live bodies of the projectile table are visited in ascending (`order`, table
// position) and the first crate within reach is opened: a health crate heals (passed over at full
// health), a weapon crate adds ammunition, a utility crate sets bit 0 of its team's utility word,
// or the crate turns out to be booby-trapped and is armed for its own step. At most one crate is
// opened per call. The animal step calls collect_crates_at directly for an animal's owner.
//
// Crates are records whose world kind (`world.present`) is 2; the crate's contents and amount are
// the words of its world part. Failures of collect_crates_at come back as "Automatic crate
// collection failed: " with the failure's debug form (`Host("...")` or `UndefinedEmptyBoobyBag`).
// A failure leaves what was changed before it (health, ammunition, the team word, a queued
// notice, the random words) in place; the tick's working copy drops it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/random.h"

namespace zk::sim {
struct EngineRandomSet;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct EngineInventory;
struct RequestJournal;
class SlotTable;

// ---------------------------------------------------------------------------------------------
// Numbers and texts.

inline constexpr std::int32_t kCrateHealthLimit = 9999;
// The reach of a collector: |dx| below 32.0, |dy| at most just under 32.0 (16.16).
inline constexpr std::int32_t kCrateReachX = 32 << 16;
inline constexpr std::int32_t kCrateReachY = 0x1FFFFF;
inline constexpr std::uint32_t kCrateCategory = 14;
inline constexpr std::size_t kCrateNoticeLimit = 8192;
inline constexpr std::int32_t kArmedCrateState = 103;
inline constexpr std::uint32_t kCrateCollectedEntry = 9;
inline constexpr std::uint32_t kCrateRemovedEntry = 1007;
// Records from this index on have no task slot in the registry.
inline constexpr std::size_t kCrateTaskSlotLimit = 63764;

inline constexpr std::string_view kCrateCollectionFailedPrefix = "Automatic crate collection failed: ";
inline constexpr std::string_view kUndefinedBoobyBagName = "UndefinedEmptyBoobyBag";
inline constexpr std::string_view kCrateNotRegisteredText =
    "The collected crate appearance is no longer registered.";
inline constexpr std::string_view kCrateRemovedSlotText = "The removed task slot is outside its registry.";
inline constexpr std::string_view kCrateCollectorRosterText =
    "The crate collector has no admitted roster identity.";
inline constexpr std::string_view kCollectorHealthText = "The collector has no health binding.";
inline constexpr std::string_view kSentinelTeamText = "The sentinel has no admitted team.";
inline constexpr std::string_view kBoobyReceiverText = "The booby event has no retained crate receiver.";
inline constexpr std::string_view kCrateNoticeIdentityText =
    "The committed crate notice identity is invalid.";

// The contact category of a body by its world kind: -1 and 1 give 20, 0 gives 13, 2 (crate) 14, 3
// (oil drum) 23; any other kind has none.
[[nodiscard]] std::optional<std::uint32_t> crate_body_category(std::int32_t world_kind) noexcept;

// ---------------------------------------------------------------------------------------------
// Records.

// The booby-trap bag: a non-zero draw arms the crate. One entry per percent of the configured
// chance.
using BoobyTrapBag = sim::ShuffleBag<std::uint8_t, 100>;

// The crate creature bag: the side (0 right, any other value left) an anonymous object jumps to
// when it leaves a destroyed crate. It starts with both sides in it and is drawn from for the whole
// match, so that the two sides take turns in a random order.
using CrateCreatureBag = sim::ShuffleBag<std::uint8_t, 2, sim::SelectorBits::Middle>;
inline constexpr CrateCreatureBag kNewCrateCreatureBag{{0, 1}, {}, 2, 0};

// The crate state record of the engine: the booby-trap bag with its defined byte, per actor the
// collect flag (raised after an actor step in which the tumbet moved, see raise_collect_flags) and
// the collected-crate counter, and the crate creature bag.
struct CrateCollectionState {
  BoobyTrapBag booby_bag{};
  std::uint8_t booby_bag_defined = 0;
  std::array<std::uint8_t, 48> collect_flag{};
  std::array<std::uint32_t, 48> collected{};
  CrateCreatureBag creature_bag = kNewCrateCreatureBag;
  friend bool operator==(const CrateCollectionState&, const CrateCollectionState&) = default;
};

// One crate notice: kind 0 health (the amount), 1 weapon (the weapon number and the amount), 2
// utility; and the identity of the list that owns it.
struct CrateNotice {
  std::uint8_t kind = 0;
  std::uint32_t weapon = 0;
  std::int32_t amount = 0;
  std::uint64_t owner = 0;
  friend bool operator==(const CrateNotice&, const CrateNotice&) = default;
};

struct CrateNoticeList {
  std::uint64_t owner = 0;
  std::vector<CrateNotice> notices{};
  friend bool operator==(const CrateNoticeList&, const CrateNoticeList&) = default;
};

// What the collection works on. `team_present` are the configuration's six team-present bytes,
// `utility_words` the per-team utility words (entry t - 1 for team t), `crate_count` the projectile
// table's crate count, `health_amount` the configured health of a health crate.
struct CrateContext {
  ActorTable* actors = nullptr;
  EngineInventory* inventory = nullptr;
  RequestJournal* journal = nullptr;
  sim::EngineRandomSet* random = nullptr;
  ProjectileTable* projectiles = nullptr;
  std::uint32_t* crate_count = nullptr;
  std::array<std::uint32_t, 6>* utility_words = nullptr;
  CrateNoticeList* notices = nullptr;
  CrateCollectionState* state = nullptr;
  std::array<std::uint8_t, 6> team_present{};
  std::uint8_t health_amount = 0;
};

struct CrateOutcome {
  enum class Kind : std::uint8_t { kNothing = 0, kCollected = 1, kBoobyTrapped = 2 };
  Kind kind = Kind::kNothing;
  std::size_t index = 0;
  std::uint64_t order = 0;
  friend bool operator==(const CrateOutcome&, const CrateOutcome&) = default;
};

// A collector: team 1..6, member 1..8.
struct CrateCollector {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  friend bool operator==(const CrateCollector&, const CrateCollector&) = default;
};

// The iteration over live bodies in ascending (`order`, table position).
struct BodyIteration {
  std::optional<std::pair<std::uint64_t, std::size_t>> last{};
  std::optional<std::size_t> skip{};  // the table position of the skip entry
};
struct IteratedBody {
  std::size_t index = 0;
  std::uint64_t order = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::optional<std::uint32_t> category{};
  bool skip = false;
  friend bool operator==(const IteratedBody&, const IteratedBody&) = default;
};

// ---------------------------------------------------------------------------------------------
// Operations.

// Raises the collect flag of every occupied slot that `moved` marks (the actor step's motion of the
// tick), unless the tumbet's health record holds damage: a hurt tumbet is the one whose flag the
// collection clears, so it does not gain the flag by being thrown about. A tumbet at rest keeps the
// flag it has until the collection clears it. Nothing else is changed.
void raise_collect_flags(CrateCollectionState& state, const SlotTable& slots,
                         const std::array<std::uint8_t, 48>& moved) noexcept;

// The actor step's call for one slot: a slot above 47 or vacant gives the text of the slot error.
[[nodiscard]] std::expected<void, base::TextError> collect_actor_crates(CrateContext& context,
                                                                        std::uint64_t slot);

// Opens the first crate in reach of (x, y) for the collector; `skip` is a table position passed
// over (the animal's own record).
[[nodiscard]] std::expected<CrateOutcome, base::TextError> collect_crates_at(CrateContext& context,
                                                                             CrateCollector collector,
                                                                             std::int32_t x, std::int32_t y,
                                                                             std::int32_t health_amount,
                                                                             std::optional<std::size_t> skip);

// Whether a call of collect_crates_at at (x, y) with `skip` has a crate to look at: a live crate of
// `projectiles` within reach. When there is none, the call finds nothing and changes nothing.
[[nodiscard]] bool crate_in_reach(const ProjectileTable& projectiles, std::int32_t x, std::int32_t y,
                                  std::optional<std::size_t> skip) noexcept;

[[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_crate_collector(
    const ActorTable& actors, std::span<const std::uint8_t, 6> team_present, CrateCollector collector);
[[nodiscard]] std::optional<IteratedBody> next_body_by_identity(const ProjectileTable& projectiles,
                                                                BodyIteration& iteration);
[[nodiscard]] std::expected<std::int32_t, base::TextError> collector_health(const CrateContext& context,
                                                                            CrateCollector collector);
[[nodiscard]] std::expected<void, base::TextError> set_collector_health(CrateContext& context,
                                                                        CrateCollector collector,
                                                                        std::int32_t value);
[[nodiscard]] std::expected<std::uint32_t, base::TextError> team_utility_word(const CrateContext& context,
                                                                              std::uint32_t team);
[[nodiscard]] std::expected<void, base::TextError> set_team_utility_word(CrateContext& context,
                                                                         std::uint32_t team,
                                                                         std::uint32_t value);
[[nodiscard]] std::expected<void, base::TextError> arm_booby_trap(CrateContext& context, std::size_t index,
                                                                  std::uint64_t order);
[[nodiscard]] std::expected<void, base::TextError> push_crate_notice(CrateContext& context,
                                                                     std::uint64_t owner,
                                                                     const CrateNotice& notice);
[[nodiscard]] std::expected<void, base::TextError> journal_crate_collect(CrateContext& context,
                                                                         CrateCollector collector);
[[nodiscard]] std::expected<CrateOutcome, base::TextError> remove_collected_crate(CrateContext& context,
                                                                                  CrateCollector collector,
                                                                                  std::size_t index,
                                                                                  std::uint64_t order);

}  // namespace zk::engine
