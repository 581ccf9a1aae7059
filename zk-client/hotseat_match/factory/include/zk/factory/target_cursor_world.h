// What the engine's target cursor reads of a running match beside the engine: the controls' targeting
// state of every actor slot (the armed weapon's girder variant with the engine's selection), the
// holder constraints over the engine's own actors, world objects and graves, which the Teleport's
// search for a free row asks, the match's holder footprints and its girder images.
//
// The girder is checked against the terrain and the tumbets, as the girder tool places it and the
// command admission checks its target: the cursor never admits a girder the tool would refuse, nor
// refuses one the tool would place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zk/engine/target_cursor.h"

namespace zk::engine {
class HolderFootprints;
struct MatchEngine;
}  // namespace zk::engine

namespace zk::masks {
struct MatchFootprints;
}  // namespace zk::masks

namespace zk::controls {
struct ArmedWeapon;
}  // namespace zk::controls

namespace zk::factory {

class MatchTargetCursorWorld {
 public:
  // Everything named here must outlive the world: the engine it resolves targets in, the match's
  // footprints and holder footprints, the controls' armed weapons of the 48 slots and the girder
  // images (empty without a girder bank).
  MatchTargetCursorWorld(const engine::MatchEngine& engine, const masks::MatchFootprints& footprints,
                         const engine::HolderFootprints& holder_footprints,
                         std::span<const controls::ArmedWeapon> armed,
                         const engine::CursorGirderImages& girders);
  MatchTargetCursorWorld(const MatchTargetCursorWorld&) = delete;
  MatchTargetCursorWorld& operator=(const MatchTargetCursorWorld&) = delete;
  ~MatchTargetCursorWorld();

  [[nodiscard]] const engine::TargetCursorWorld& world() const noexcept { return world_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  engine::TargetCursorWorld world_{};
};

// The controls' targeting state of one slot: the engine's selected weapon, whether it takes a world
// target (the homing weapons, the Girder, the Teleport, the Magic Bullet and every strike) and the
// armed weapon's girder variant. A slot beyond the table, or a variant below 0, names no girder
// image the cursor could use.
[[nodiscard]] engine::SlotTargeting match_slot_targeting(const engine::MatchEngine& engine,
                                                         std::span<const controls::ArmedWeapon> armed,
                                                         std::uint64_t slot);

}  // namespace zk::factory
