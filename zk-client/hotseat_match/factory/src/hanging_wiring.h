// The uses of the selected weapon by a tumbet that hangs from the rope or from a Bungee or Parachute,
// as the match carries them out: a thrown or launched weapon (kind 1 with the thrown mode) leaves the
// tumbet along its swing, or falls straight down when the swing is too slow to aim with.
//
// The rope host's fire branch reaches the throw through MatchRopeUses (rope_services.h), the
// mobility tool input through MatchMobilityHost (mobility_host.h); both hand it to
// MatchHangingUses, which the command dispatch builds over its own borrows for each call. The
// thrown object is the explosion root of the tumbet's selected weapon, emitted by the placed
// explosives' root emitter (placed_wiring.h) over the tick world's records, so it flies exactly as
// the same weapon launched from the ground. A homing weapon steers toward the tumbet's chosen
// target.
//
// A strike (kind 3) is called in at once from the hang, without the radio call of the ground: its
// carrier is launched at the tumbet's chosen target and direction through the engine's strike host,
// and flies and drops as one called from the ground. The payloads of a strike without a carrier (the
// MB Bomb, the Donkey) all fall at its launch, built by the engine's strike payload constructors over
// the placed explosives' emission records (placed_wiring.h). A strike Fire from the hang before a
// target and a direction are chosen does nothing and spends nothing, as on the ground; so does one
// of a weapon without a strike profile. The other uses from the hang keep the refusal of their row in
// hanging_uses.h.
//
// A weapon of kind 2 that is not a placed explosive (the Sheep and the other animals) is let go from
// the rope at the tumbet with a push toward the side it faces (the engine's rope drop, ninja_rope.h);
// its root is emitted the way a throw's is, so the animal runs as one released on the ground. From a
// Bungee or a Parachute it is let go the same way, and the tool's use ends with it.
//
// The Nuclear Bomb fired from the hang goes off where the tumbet hangs, through the attached tool
// host (attached_tools.h): the water starts to rise at once by the configured amount, the bomb's
// sound plays, and the use is journaled and charged on the tick of the Fire. The bomb's pose is not
// played: it would take the tumbet off its hold in the middle of the hold's use. A Girder fired from
// the hang is placed at once at the chosen target, when it fits there, by the terrain tools' girder
// firing (its stamps, its sound and the turn's retreat time); the tumbet hangs on. The Teleport fired
// from the hang leaves for the tumbet's chosen target through the attached Teleport producer and the
// controls' Teleport lifecycle, as one fired from the ground. The Pneumatic Drill fired from the hang
// starts at once, without the ground's wind-up: the tumbet lets go of its rope or cord and works the
// Drill in its working mode, and the digging tools' per-tick step (terrain_tool_work.h) carries the
// work on and ends it as on the ground.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/trig.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::sim {
struct EngineRandomSet;
struct MoverCollisionView;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain_source {
class TerrainSource;
}
namespace zk::engine {
struct ActorTable;
struct CameraRegionRecord;
struct EngineInventory;
struct RequestJournal;
struct StrikeAim;
struct TickWorld;
}  // namespace zk::engine
namespace zk::rope_host {
struct RopeContext;
}
namespace zk::mobility_tools {
struct MobilityContext;
struct MobilityRecord;
}  // namespace zk::mobility_tools
namespace zk::sim {
class MatchSpriteTable;
}
namespace zk::engine {
struct TickEnvironment;
}

namespace zk::factory {

class MatchPlacedRoots;
struct TerrainToolCommandRecords;

// Below this swing length (16.16) a thrown object falls straight down from the hang.
inline constexpr std::int32_t kHangingThrowMinimumLength = 15720;
// The swing's length is kept as the launch power in 24ths.
inline constexpr std::int32_t kHangingThrowScale = 24;
// A launched weapon (subkind 3 or 7) leaves this many direction units ahead of the tumbet.
inline constexpr std::int32_t kHangingThrowLead = 14;

// What the uses from the hang are carried out with (all borrowed for the call). `roots` emits the
// root of the tumbet's selected weapon; `projectiles` is the table it emits into, searched for the
// new body of a homing weapon, and the one a strike's carrier is registered in; `aims` is
// `controls.target` of every actor. The turn, the random words, the terrain with the tumbet's
// recovery view, the camera regions (for the strike activity box; none: a box of this call) and the
// tick world (whose projectile sequence a carrier takes its order from) are a strike's.
struct HangingUseRecords {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::span<const engine::StrikeAim> aims{};
  engine::ExplosionRootEmitter* roots = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  sim::TurnRecord* turn = nullptr;
  sim::EngineRandomSet* random = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const sim::MoverCollisionView* recovery_view = nullptr;
  engine::CameraRegionRecord* camera = nullptr;
  engine::TickWorld* tick = nullptr;
  // An attached tool's: every actor's mobility record and `controls.target` (which its mobility
  // context borrows), the match sprites, the environment whose water the Nuclear Bomb raises with the
  // water line it rises from (whole pixels), the configuration's rise and retreat time of the bomb,
  // and the turn's weapon-used flag.
  std::span<mobility_tools::MobilityRecord> mobility{};
  std::span<engine::StrikeAim> targets{};
  sim::MatchSpriteTable* sprites = nullptr;
  engine::TickEnvironment* environment = nullptr;
  std::int32_t water_level = 0;
  std::int32_t nuclear_rise = 0;
  std::int32_t nuclear_retreat_ms = 0;
  bool* weapon_used = nullptr;
  // The constructors of the payloads of a strike without a carrier, over the dispatch's borrows.
  MatchPlacedRoots* payload_roots = nullptr;
  // The terrain tools' command records a Girder from the hang is placed with, and the number of
  // teams of the match.
  const TerrainToolCommandRecords* tools = nullptr;
  std::uint32_t team_count = 0;
};

// Whether the slot's strike may be called in: a target and a direction are chosen.
[[nodiscard]] bool hanging_strike_target_chosen(std::span<const engine::StrikeAim> aims,
                                                std::uint64_t slot) noexcept;

// Whether the slot's Teleport has its destination chosen.
[[nodiscard]] bool hanging_teleport_target_chosen(std::span<const engine::StrikeAim> aims,
                                                  std::uint64_t slot) noexcept;

// The launch of a throw from the hang, before its root is emitted.
struct HangingThrow {
  sim::FixedPair start{};      // 16.16
  sim::FixedPair direction{};  // a 16.16 unit vector, y pointing down
  std::int32_t charge = 0;     // the swing's length / 24
};

// The throw of a tumbet whose velocity is `vx`, `vy` at `x`, `y`: the swing's direction when the
// swing is at least kHangingThrowMinimumLength long, else straight down; a launched weapon
// (`subkind` 3 or 7) starts 14 direction units ahead.
[[nodiscard]] HangingThrow hanging_throw(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                                         std::int32_t subkind) noexcept;

// The explosion root's launch of a throw: the direction scaled by the charge (each component
// (component × charge >> 16) × 24), the chosen target, the bounce (60 for a high bounce setting, else
// 30) and the fuse ((setting + 1) seconds below the sixth setting, else none).
[[nodiscard]] engine::PlacedRootParameters hanging_throw_root(const HangingThrow& thrown,
                                                              const engine::EngineInventory& inventory,
                                                              std::span<const engine::StrikeAim> aims,
                                                              std::uint64_t slot) noexcept;

struct MobilityRecords;

class MatchHangingUses {
 public:
  explicit MatchHangingUses(const HangingUseRecords& records) noexcept : records_(records) {}

  // The rope host's attached throw: a kind-1 weapon of the thrown mode leaves the tumbet on the rope,
  // the use is counted and closed at once (end_rope_use), and the tumbet hangs on. Anything else is
  // left alone.
  [[nodiscard]] std::expected<void, base::TextError> throw_from_rope(rope_host::RopeContext& context,
                                                                     std::uint64_t slot);
  // The same from a Bungee or Parachute: the launch is journaled with its receipt, the weapon's
  // retreat time granted, and the tool's use ended once the object is away.
  [[nodiscard]] std::expected<void, base::TextError> throw_from_mobility(
      mobility_tools::MobilityContext& context, std::uint64_t slot);
  // The rope host's drop of a kind-2 weapon (an animal) from the rope: the weapon is let go at the
  // tumbet with a push toward the side it faces, its root emitted as a throw's is, and the rope's end
  // of the use closes it; the tumbet hangs on.
  [[nodiscard]] std::expected<void, base::TextError> drop_from_rope(rope_host::RopeContext& context,
                                                                    std::uint64_t slot);
  // The same drop from a Bungee or Parachute (the tool input's placed actor): the launch is journaled
  // with its receipt, the weapon's retreat time granted, and the tool's use ended once the animal is
  // away. Anything but a kind-2 weapon in use is left alone.
  [[nodiscard]] std::expected<void, base::TextError> drop_from_mobility(
      mobility_tools::MobilityContext& context, std::uint64_t slot);
  // The rope host's strike from the rope, after it counted the use. Without a chosen target and
  // direction nothing is launched and the weapon in use is given back, so that the rope's end of the
  // use closes it without a shot.
  [[nodiscard]] std::expected<void, base::TextError> strike_from_rope(rope_host::RopeContext& context,
                                                                      std::uint64_t slot);
  // The rope host's attached tool (the Nuclear Bomb, the Girder, the Pneumatic Drill): the attached
  // tool host runs the tool for the tumbet on the rope, with the weapon-use count raised.
  [[nodiscard]] std::expected<void, base::TextError> tool_from_rope(rope_host::RopeContext& context,
                                                                    std::uint64_t slot);
  // The rope host's attached Teleport: the tumbet leaves the rope for its chosen target. Before a
  // target is chosen nothing happens and the weapon in use is given back, as for a strike.
  [[nodiscard]] std::expected<void, base::TextError> teleport_from_rope(rope_host::RopeContext& context,
                                                                        std::uint64_t slot);
  // The attached tools from a Bungee or Parachute (the tool input's shared tool control), with the
  // mobility use count raised: the Nuclear Bomb, the Girder and the Pneumatic Drill through the
  // attached tool host, the Teleport through the attached Teleport producer.
  [[nodiscard]] std::expected<void, base::TextError> tool_from_mobility(
      mobility_tools::MobilityContext& context, std::uint64_t slot);
  // The strike from a Bungee or Parachute (the tool input's admit_strike_target). The tool input
  // reaches it only with a target chosen (MatchMobilityHost::installed_tool_record).
  [[nodiscard]] std::expected<void, base::TextError> strike_from_mobility(
      mobility_tools::MobilityContext& context, std::uint64_t slot);

 private:
  // Launches the slot's strike at its chosen target from the rope or from a tool; false when no
  // target is chosen.
  [[nodiscard]] std::expected<bool, base::TextError> launch_strike(
      engine::ActorTable& actors, engine::RequestJournal& journal, engine::EngineInventory& inventory,
      std::uint64_t slot, std::span<const std::int32_t> mobility_uses, bool rope);
  // The mobility context of a tumbet on the rope, over the rope context's records.
  [[nodiscard]] MobilityRecords rope_mobility_records(const rope_host::RopeContext& context) const;
  // Runs the attached tool host over `context` with the match's environment lent.
  [[nodiscard]] std::expected<void, base::TextError> run_tool(mobility_tools::MobilityContext& context,
                                                              std::uint64_t slot, bool from_mobility);
  // Emits the root of the slot's selected weapon and points a homing body at the chosen target.
  [[nodiscard]] std::expected<void, base::TextError> emit_throw(engine::ActorTable& actors,
                                                                std::uint64_t slot,
                                                                const engine::PlacedRootParameters& root,
                                                                std::string_view refusal);

  HangingUseRecords records_;
};

}  // namespace zk::factory
