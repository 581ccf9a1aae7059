// The controls' side of the mobility tools: the switch of a tumbet into a tool's mode with the mode's
// sprites, the launch of a tool with its retreat time, and the per-tick lifecycle of the principal
// tumbet while it uses a tool. The lifecycle opens a selected Parachute by itself when the turn's
// tumbet falls fast, ties a tumbet that walked off an edge with the Bungee selected to its cord,
// springs the cord and takes the held keys on it, sends a Teleport off once its departure pose has
// played, runs the Teleport clock (the tumbet moves to its target on the tick the clock reaches
// half way and returns to idle when it runs out) and ends a tool's state when the tumbet left the
// tool's modes.
//
// Names of the slot's cells: the turn-control flag is set while the slot holds the turn (the turn
// record's owner), pending action word 3 is the context's `activation_word`, pending-motion word 1 the
// vertical speed; a weapon is armed while one is selected and the team holds it. The Bungee's
// cord is the slot's rope constraint (its length is tool word 3), its rest length and spring
// velocity are the MobilityRecord's `rest` and `spring`.
//
// The operations run inside the tools' MobilityContext, for its borrowed slot. Each failure is a
// sentence; an operation that fails leaves the slots, the journal, the inventory and the turn as
// they were.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/base/text_error.h"
#include "zk/engine/actor_access.h"
#include "zk/mobility_tools/mobility_tools.h"

namespace zk::controls {

inline constexpr std::string_view kTeleportWithoutTarget =
    "The admitted Teleport actor has no retained world destination.";

// The sprites of the tool modes.
inline constexpr std::uint32_t kTeleportingSprite = 318;
inline constexpr std::uint32_t kHeldPoseSprite = 23;
inline constexpr std::uint32_t kBungeeSprite = 21;
inline constexpr std::uint32_t kParachuteOpenSprite = 118;
inline constexpr std::uint32_t kParachuteSprite = 119;

// The Teleport clock: its step per tick, the value at which the tumbet moves and the flight word it
// moves with.
inline constexpr std::uint32_t kTeleportClockStep = 458;
inline constexpr std::uint32_t kTeleportMoveClock = 32768;
inline constexpr std::uint32_t kTeleportClockEnd = 65535;
inline constexpr std::uint32_t kTeleportFlightWord = 8676864;

// A turn tumbet falling at this vertical speed or faster (8 pixels a tick) opens a selected
// Parachute by itself.
inline constexpr std::int32_t kParachuteFallSpeed = 524288;

// The Bungee: the drop below an edge is measured in probes of 6 pixels down to 420 pixels; the tumbet
// is moved back with the flight word 262,144; the cord rests at 7/8 of the drop less 50 pixels; the
// point 12 pixels below the tumbet must be free for the cord to hold.
inline constexpr std::int32_t kBungeeProbeStep = 6 << 16;
inline constexpr std::int32_t kBungeeDropLimit = 420 << 16;
inline constexpr std::uint32_t kBungeeReturnFlightWord = 262144;
inline constexpr std::int32_t kBungeeRestSlack = 50 << 16;
inline constexpr std::int32_t kBungeeHangProbe = 12 << 16;
// The cord's spring: the pose phase base, the pull divisor, the velocity bound, the bounce off a
// refused length (-3/5), the damping per tick (65208 / 65536) and a held key's push.
inline constexpr std::int32_t kBungeePoseBase = 33280;
inline constexpr std::int32_t kBungeeSpringDivisor = 300;
inline constexpr std::int32_t kBungeeSpringLimit = 262144;
inline constexpr std::int32_t kBungeeSpringDamping = 65208;
inline constexpr std::int32_t kBungeeHeldPush = 3276;

// The controls' steps the tools call, over the tools' context.
class ControlsMobility final : public mobility_tools::MobilityControls {
 public:
  explicit ControlsMobility(mobility_tools::MobilityContext& context) noexcept : context_(&context) {}
  [[nodiscard]] std::expected<void, base::TextError> apply_mobility_control(std::uint64_t slot,
                                                                            sim::MovementMode mode) override;
  [[nodiscard]] std::expected<void, base::TextError> launch_mobility_use(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> check_control_actor_slot(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> lifecycle_actor_slot(std::uint64_t slot,
                                                                          std::int32_t retreat_ms) override;

 private:
  mobility_tools::MobilityContext* context_;
};

// Launches the tool of the borrowed slot: the slot's use count grows by one, the launch record
// (mobility_tools::target_launch_record) is committed under the tool's weapon, the turn's retreat
// time is raised to the tool's (extend_retreat_bound), the unit of ammunition is marked and the
// slot's launched mark set; then the installed tool is detached, the use count cleared, the unit
// taken and the slot's requests flushed. The tools reach it as MobilityControls::launch_mobility_use.
[[nodiscard]] std::expected<void, base::TextError> launch_mobility_tool(
    mobility_tools::MobilityContext& context, std::uint64_t slot);

// Raises the turn's retreat time to `retreat_ms` (a negative value clears it; a living turn tumbet
// keeps at least the turn's retreat seconds) and marks the weapon of the turn as used once the slot
// counted a mobility use.
[[nodiscard]] std::expected<void, base::TextError> extend_retreat_bound(
    mobility_tools::MobilityContext& context, std::uint64_t slot, std::int32_t retreat_ms);

// What the clock reports for one tick.
struct TeleportClockStep {
  bool move_tick = false;
  bool moved = false;
  bool position_changed = false;
  bool ended = false;
  friend bool operator==(const TeleportClockStep&, const TeleportClockStep&) = default;
};

// The terrain the lifecycle moves a tumbet on, with the terrain words of the slots.
struct LifecycleTerrain {
  engine::ActorTerrain terrain{};
  engine::SlotTerrainWordTable* words = nullptr;
  // The terrain's height in whole pixels: the Bungee's drop is measured down to it.
  std::int32_t height = 0;
};

[[nodiscard]] std::expected<TeleportClockStep, base::TextError> step_teleport_clock(
    mobility_tools::MobilityContext& context, const LifecycleTerrain& terrain, std::uint64_t slot,
    std::int32_t target_x, std::int32_t target_y);

// Whether the slot's lifecycle has anything to do this tick: a pending or running Teleport, a tumbet
// in the Bungee or Parachute mode or with the mobility state word still set, a turn tumbet falling
// fast with the Parachute armed, or one standing with the Bungee armed or falling from where it
// stood.
[[nodiscard]] bool mobility_lifecycle_due(const mobility_tools::MobilityContext& context, std::uint64_t slot);

// What mobility_lifecycle_due needs no bound context for: false when the slot's lifecycle has nothing
// to do this tick for certain, because the slot holds no tumbet or its tumbet has no mobility control,
// is not in the installed tool mode, did not stand with the Bungee and is not the turn's tumbet (only
// the turn's tumbet opens a Parachute or stands with a Bungee). When it is true, mobility_lifecycle_due
// decides. It lets a caller skip binding the context for the many tumbets that use no tool.
[[nodiscard]] bool mobility_lifecycle_may_be_due(const engine::ActorTable& actors,
                                                 const engine::EngineInventory& inventory,
                                                 std::span<const mobility_tools::MobilityRecord> mobility,
                                                 const sim::TurnRecord& turn, std::uint64_t slot) noexcept;

// One tick of the lifecycle of the borrowed slot; true when the tool went on.
[[nodiscard]] std::expected<bool, base::TextError> step_mobility_lifecycle(
    mobility_tools::MobilityContext& context, const LifecycleTerrain& terrain, std::uint64_t slot);

}  // namespace zk::controls
