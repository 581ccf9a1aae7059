// The Blow Torch's and the Pneumatic Drill's work in a running match, and the melee hits it deals.
//
// A digging tool's use goes: Fire (the tumbet in mode 105) -> one tick of wind-up -> the tool
// started (the Torch in mode 113 with its working pose 115, the Drill in mode 110 with pose 147)
// -> every tick the simulation's tool step cuts its stamps into the terrain change log, strikes
// what stands in its box and moves the Torch's tumbet along the tunnel -> the tumbet idle again
// when the tool's time runs out (or the Torch comes out of the terrain), and the unit of
// ammunition taken.
//
// The strikes of the tools are handed to the melee contact transaction, whose hits land on the
// tumbets (as actor contacts against the terrain with its changes) and on the projectile table's
// records (through the world objects' contact receiver).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/base/text_error.h"
#include "zk/engine/melee_strike.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
struct ActorContactContext;
struct EngineInventory;
struct MeleeWorld;
struct TerrainToolState;
class MineContactReceiver;
}  // namespace zk::engine

namespace zk::factory {

// The hit routines of the match's entities for a melee contact. A tumbet's hit is applied between
// two request flushes through the actor contact of `contact` (whose tables must be the melee
// world's); a projectile record's through `mines`. Any other entity, or a vacant record, is refused
// with the contact's own sentence.
class MatchMeleeHits final : public engine::MeleeHitReceiver {
 public:
  MatchMeleeHits(engine::ActorContactContext& contact, engine::MineContactReceiver* mines) noexcept
      : contact_(contact), mines_(mines) {}

  [[nodiscard]] std::expected<void, base::TextError> apply_melee_hit(engine::MeleeWorld& world,
                                                                     std::uint64_t entity,
                                                                     const engine::MeleeHit& hit) override;

 private:
  engine::ActorContactContext& contact_;
  engine::MineContactReceiver* mines_;
};

// The aiming kind of the exit descriptor the actor in `slot` uses now, which the end of a torch
// tunnel turns back to: its selected weapon's terrain tool (0 the Blow Torch, 1 the Drill, 2 the
// Girder). None when the actor's weapon has no terrain tool or lies beyond the weapons, and without
// the inventory.
[[nodiscard]] std::optional<std::uint32_t> selected_exit_aiming_kind(
    std::span<const weapons::ConfiguredWeapon> weapons, const engine::EngineInventory* inventory,
    std::uint64_t slot) noexcept;

// What the digging tools work on besides the melee world (whose exit context lends the actor's
// terrain with its holders and the slots' terrain words): the hit routines and the number of teams.
// A tool started from the hang (`from_hang`) first lets its tumbet go of the rope or cord, which
// then falls with the match's `fall_damage` setting.
struct DiggingToolRecords {
  engine::MeleeWorld* melee = nullptr;
  engine::MeleeHitReceiver* hits = nullptr;
  std::uint32_t team_count = 0;
  bool from_hang = false;
  std::uint8_t fall_damage = 0;
};

// Starts the tool of the slot's tumbet at the end of its wind-up, or at once from the hang: the
// requests flushed, the tumbet let go of its hold, the turn's retreat time raised, the tool's mode
// and working pose entered, its requests pushed, its timers set from the weapon and the unit of
// ammunition marked pending. A failure takes back the actors, the journal, the change log and the
// turn.
[[nodiscard]] std::expected<void, base::TextError> start_digging_tool(const DiggingToolRecords& records,
                                                                      std::uint64_t slot,
                                                                      const weapons::ConfiguredWeapon& weapon,
                                                                      engine::TerrainToolState& state);

// One tick of a started tool: true when its use ended this tick (the tumbet is idle again).
[[nodiscard]] std::expected<bool, base::TextError> advance_digging_tool(
    const DiggingToolRecords& records, std::uint64_t slot, const weapons::ConfiguredWeapon& weapon,
    engine::TerrainToolState& state);

}  // namespace zk::factory
