// The explosion of a constructed weapon projectile (a deferred constructor's child, a strike
// payload, a cluster fragment): it draws the blast power from the projectile's profile, raises the
// fire part of the explosion, blasts the tumbets and graves and then the other bodies, lights a flame
// when the weapon asks for one and releases the weapon's cluster fragments.
//
// The blast on the tumbets and graves and the fire children are reached through two closures
// (HomingClosures), which the homing constructors build over the engine's borrowed records
// (explosion_roots.h). Every failure ends the explosion with its text; the work done before it (the
// journal entries, the blast on the tumbets) stays, and the caller that must undo it works on copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/trig.h"

namespace zk::sim {
struct EngineRandomSet;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct FireChildRequest;

// The ways out of an explosion into the engine's shared records: the blast on the tumbets and
// graves (apply_blast over the engine's control state, turn and graves and its journal), and one
// request to the fire children.
class HomingClosures {
 public:
  virtual ~HomingClosures() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> blast(const BlastNotice& notice) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> fire_children(
      const FireChildRequest& request) = 0;
};

// Where one fragment leaves the explosion, as the simulation core launches it, and whether it goes
// off at once where it is launched (its record's detonate byte).
struct FragmentLaunch {
  sim::FixedPair position{};
  sim::FixedPair velocity{};
  std::uint8_t detonate = 0;
  friend bool operator==(const FragmentLaunch&, const FragmentLaunch&) = default;
};

// The simulation core's fragment launch: the position and velocity of fragment `ordinal` (1..count)
// of the notice, thrown from `position` after an impact at `impact` velocity, drawing from the
// engine's random words (which it advances in place); none for an ordinal beyond the count.
class FragmentLauncher {
 public:
  virtual ~FragmentLauncher() = default;
  [[nodiscard]] virtual std::optional<FragmentLaunch> fragment_launch(
      const FragmentNotice& notice, std::uint32_t ordinal, std::uint32_t count, sim::FixedPair position,
      sim::FixedPair impact, sim::EngineRandomSet& random) = 0;
};

// The match's fragment launch: the simulation core's child scatter, with the notice's words as its
// speed and variation percents and its angle and spread in degrees, thrown from the explosion with
// the impact velocity as the parent's. A fragment never goes off where it is launched.
class ScatterFragmentLauncher final : public FragmentLauncher {
 public:
  [[nodiscard]] std::optional<FragmentLaunch> fragment_launch(const FragmentNotice& notice,
                                                              std::uint32_t ordinal, std::uint32_t count,
                                                              sim::FixedPair position, sim::FixedPair impact,
                                                              sim::EngineRandomSet& random) override;
};

// One live projectile kept in the retained list: its identity (the creation order) and its index.
struct RetainedProjectile {
  std::uint64_t identity = 0;
  std::size_t index = 0;
  friend bool operator==(const RetainedProjectile&, const RetainedProjectile&) = default;
};

// The sprite, count and code of the world-object effect a Ming Vase shows when its own projectile
// (not a fragment) goes off.
inline constexpr std::uint8_t kVaseWeaponCode = 38;
inline constexpr std::uint32_t kVaseEffectSprite = 32;
inline constexpr std::uint32_t kVaseEffectCount = 5;
inline constexpr std::uint32_t kVaseEffectCode = 21;

// The source kind of an explosion's fire part.
inline constexpr std::int32_t kHomingFireSourceKind = 1;

inline constexpr std::string_view kBlastCompositionText =
    "This blast requires an unavailable terrain composition profile.";
inline constexpr std::string_view kMortarRegistryFullText =
    "The Mortar child registry is full; the match tick was not committed.";

// What an explosion works on. The constructor world builds the fragments (its table is the
// explosion's table) with the configuration byte `launch_power`; `retained` is the list that a
// flame-lighting explosion brings up to date.
struct HomingExplosionContext {
  ConstructorWorld* constructor = nullptr;
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  HomingClosures* closures = nullptr;
  ProjectileBlastReceivers receivers{};
  FragmentLauncher* fragments = nullptr;
  std::vector<RetainedProjectile>* retained = nullptr;
  std::uint8_t launch_power = 0;
};

// The power of a blast: the base power less a random share of `variation` percent of it, drawing
// the low byte of one EngineRandom step (`random.play`). Refused with kBlastCompositionText when it
// comes to 256 or more.
[[nodiscard]] std::expected<std::int32_t, base::TextError> draw_blast_power(const ProjectileSection& section,
                                                                            sim::EngineRandomSet& random);

// Explodes the record (a copy of table record `index`, which is still in the table and left out of
// the blast on the bodies). The record stays in the table; the caller retires it.
[[nodiscard]] std::expected<void, base::TextError> explode_homing_child(HomingExplosionContext& context,
                                                                        const ProjectileRecord& child,
                                                                        std::size_t index);

// Appends the (identity, index) pairs of the live records not yet in the list, in identity order.
void retain_live_projectiles(const ProjectileTable& table, std::vector<RetainedProjectile>& list);

// Releases the fragments of the child section from `position` after an impact at `impact`, each
// built by construct_strike_footprints as a child of `weapon` owned as `owner` is; a fragment that
// is to go off at once is exploded at once and its record retired.
[[nodiscard]] std::expected<void, base::TextError> cluster_fragments(
    HomingExplosionContext& context, const ChildSection& child, std::uint64_t weapon,
    const ProjectileRecord& owner, sim::FixedPair position, sim::FixedPair impact);

// Retires an exploded record: releases its task slot {index, order} (refused with the task-slot text
// for an index above 63,763) and marks the record vacant.
[[nodiscard]] std::expected<void, base::TextError> retire_exploded_record(RequestJournal& journal,
                                                                          ProjectileTable& table,
                                                                          std::size_t index);

}  // namespace zk::engine
