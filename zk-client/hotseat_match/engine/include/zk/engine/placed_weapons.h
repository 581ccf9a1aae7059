// Placed weapons: Dynamite, the Mine and the Ming Vase used by a standing actor, dropped from the
// ninja rope, and the Holy Grenade thrown from the rope.
//
// A standing actor uses a placed weapon in three timed phases that its movement mode shows: aiming
// (mode 105), lighting or arming (106) and letting go (107); then it gets ready for a further use
// (103) or returns to idle (101) and is detached from its weapon. The weapon command starts a use
// (run_placed_actor); the principals' step advances it once per tick (placed_actor_step). The
// explosive itself is the actor's explosion root (emit_placed_explosive_root), emitted through the
// deployment operations below, which the simulation core's deployment routine calls back.
//
// An actor on the rope (modes 120 to 122) fires through deploy_placed_explosive: the drop kinds run
// the ordinary deployment, the Holy Grenade is thrown with the actor's swing velocity.
//
// Every operation reads and writes the actor's records in the engine inventory (the aim record,
// the exit record, the firearm loop byte) and its slot, and answers a display text on failure;
// counters changed before a failure stay changed (the caller's transaction takes them back).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/trig.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::sim {
struct ProviderEntry;
}  // namespace zk::sim

namespace zk::engine {

struct ActorTable;
struct EngineInventory;
struct ModeContext;
struct RequestJournal;
struct StrikeAim;

// ---------------------------------------------------------------------------------------------
// Kinds, numbers, sprites and texts.

// `deployment_kind` (the placed group's `id`; its `body_kind` only tells a fixed explosive, 1, from
// the mine, 2): 0 Dynamite, 1 Mine, 2 Holy Grenade (thrown from the rope only), 3 Ming Vase.
inline constexpr std::uint8_t kPlacedDynamite = 0;
inline constexpr std::uint8_t kPlacedMine = 1;
inline constexpr std::uint8_t kPlacedHolyGrenade = 2;
inline constexpr std::uint8_t kPlacedMingVase = 3;

// `placed_kind` (the placed group's `fixed_tag`) 1 makes a use's charge a percentage.
inline constexpr std::int32_t kPlacedPercentCharge = 1;
// The charge of a Mine use, whatever its placed kind says.
inline constexpr std::int32_t kPlacedMineCharge = 3276;
inline constexpr std::uint32_t kPlacedLightingSprite = 135;
inline constexpr std::int32_t kPlacedLightingPhase = 32768;  // one half, 16.16
inline constexpr std::int32_t kPlacedLightingTicks = 5;
// What arm_placed_deployment writes into words 2 and 6 of the exit record.
inline constexpr std::uint32_t kPlacedArmedWord2 = 2;
inline constexpr std::uint32_t kPlacedArmedWord6 = 500;
// Below this swing length (16.16) a grenade thrown from the rope falls straight down.
inline constexpr std::int32_t kRopeThrowMinimumLength = 15720;
inline constexpr std::int32_t kRopeThrowScale = 24;

inline constexpr std::string_view kNoPlacedProfile = "The selected actor has no checked placed profile.";
inline constexpr std::string_view kPlacedDeploymentUnavailable = "The selected deployment is unavailable.";
inline constexpr std::string_view kPlacedProfileMismatch =
    "The deployment profile does not match the actual selected weapon.";
inline constexpr std::string_view kPlacedAdapterKind =
    "This actor adapter requires Dynamite or a deployable Mine.";
inline constexpr std::string_view kPlacedPacketUnavailable = "The class2 deployment packet is unavailable.";
inline constexpr std::string_view kPlacedDropWithoutProfile =
    "The actual drop has no checked placed profile.";
inline constexpr std::string_view kRopeThrowWithoutVector =
    "a nonzero signed charge requires a nonzero vector";

// The weapon number of a deployment kind: 17, 18, 34, 38 (any other kind: 38, as the Ming Vase).
[[nodiscard]] std::uint32_t placed_weapon_number(std::uint8_t deployment_kind) noexcept;
// The sprite of the aiming (mode 105) and letting-go (mode 107) phases: 217, 229, none, 223.
[[nodiscard]] std::optional<std::uint32_t> placed_phase_sprite(std::uint8_t deployment_kind) noexcept;

// ---------------------------------------------------------------------------------------------
// The deployment records.

// What the simulation core's deployment reads of the actor (placed_deployment_packet).
struct PlacedDeploymentPacket {
  sim::FixedPair position{};  // 16.16
  std::int32_t facing = 1;
  std::uint32_t team_identity = 0;
  std::uint32_t member_identity = 0;
  sim::FixedPair target{};  // the strike target point when the actor has one, else 0
  std::int32_t count = 0;   // placed_count when placed_kind is 1, else 0, or the caller's value
  std::uint8_t fuse = 0;
  std::uint8_t bounce = 0;
  std::uint8_t deployment_kind = 0;
  friend bool operator==(const PlacedDeploymentPacket&, const PlacedDeploymentPacket&) = default;
};

// The deployment state of the actor (placed_deployment_state): the use's words, the mode class (1
// for the throw kind, else 2) and its mirror (2 for the throw kind, else 0), word 1 of the exit
// record, word 3 of the rope record, the charge and the counters.
struct PlacedDeploymentState {
  std::uint32_t exit_word = 0;
  std::uint32_t exit_flag = 0;
  std::uint32_t mode_class = 0;
  std::uint32_t mode_mirror = 0;
  std::uint32_t exit_word1 = 0;
  std::uint32_t rope_word3 = 0;
  std::int32_t charge = 0;
  std::int32_t exit_count = 0;
  std::int32_t closing_count = 0;
  std::int32_t closing_limit = 0;
  friend bool operator==(const PlacedDeploymentState&, const PlacedDeploymentState&) = default;
};

// The rope attachment of a deployment kind: the drop kinds deploy, the Holy Grenade is thrown.
enum class RopeAttachment : std::uint8_t { kDeploy = 0, kThrow = 1 };

// The deployment state of an actor on the rope (attached_deployment_state).
struct AttachedDeploymentState {
  std::uint32_t exit_word = 0;
  std::uint32_t exit_flag = 0;
  RopeAttachment attachment = RopeAttachment::kDeploy;
  std::int32_t exit_count = 0;
  std::uint32_t rope_word3 = 0;
  std::int32_t charge = 0;
  std::int32_t closing_count = 0;
  std::int32_t closing_limit = 0;
  friend bool operator==(const AttachedDeploymentState&, const AttachedDeploymentState&) = default;
};

struct PlacedContext;

// The simulation core's deployment routine and placement (not part of this engine): it computes
// where and how a placed explosive is released from the actor and calls back the deployment
// operations below (placed_deployment_state, placed_deployment_packet_for,
// emit_placed_deployment_root, arm_placed_deployment).
class PlacedDeployment {
 public:
  virtual ~PlacedDeployment() = default;
  // Launches the placed explosive of the kind from the actor in the slot with the count word.
  [[nodiscard]] virtual std::expected<void, base::TextError> deploy_placed_weapon(
      PlacedContext& context, std::uint64_t slot, std::int32_t count_word, std::uint8_t deployment_kind) = 0;
  // The launch record of a class-2 deployment of the packet, or none.
  [[nodiscard]] virtual std::optional<PlacedRootParameters> placed_deployment_placement(
      const PlacedDeploymentPacket& packet) = 0;
};

// The production deployment. A placed explosive is set down where the actor stands: the placement
// is the actor's position with no velocity, its strike target, bounce 60 for a high bounce setting
// else 30, and the fuse setting's seconds (none for the sixth setting). A deployment drops one
// explosive of an armed drop (mode class 2): it counts the use (one explosive, one closing), emits
// the root through emit_placed_deployment_root, arms the exit record with the count word and no
// hold, and detaches the actor from its weapon.
class ActorPlacedDeployment final : public PlacedDeployment {
 public:
  [[nodiscard]] std::expected<void, base::TextError> deploy_placed_weapon(
      PlacedContext& context, std::uint64_t slot, std::int32_t count_word,
      std::uint8_t deployment_kind) override;
  [[nodiscard]] std::optional<PlacedRootParameters> placed_deployment_placement(
      const PlacedDeploymentPacket& packet) override;
};

// What the placed operations work on, for one actor slot. `placed_counts` holds the `placed_count`
// of every descriptor (the weapon profile has no field for it; a descriptor beyond the span counts
// 0). `aims` is the controls' strike target record of every actor (a slot beyond it has none).
struct PlacedContext {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::span<const std::int32_t> placed_counts{};
  EngineInventory* inventory = nullptr;
  ActorTable* actors = nullptr;
  RequestJournal* journal = nullptr;
  ModeContext* modes = nullptr;  // the provider switch, the match sprites and the detach
  std::span<const StrikeAim> aims{};
  ExplosionRootEmitter* roots = nullptr;
  PlacedDeployment* deployment = nullptr;
  std::uint64_t slot = 0;
};

// ---------------------------------------------------------------------------------------------
// The use of a standing actor.

// Starts a use (the weapon command): true when one was started; the Holy Grenade starts nothing.
// In the airborne modes 117, 118, 119 and 123 it runs check_placed_deployment (flag 0) instead and
// answers true when that succeeds.
[[nodiscard]] std::expected<bool, base::TextError> run_placed_actor(PlacedContext& context,
                                                                    std::uint64_t slot);

// The per-tick stage of the principals' step.
struct PlacedStep {
  bool acted = false;
  bool needs_suffix = false;
  friend bool operator==(const PlacedStep&, const PlacedStep&) = default;
};
[[nodiscard]] std::expected<PlacedStep, base::TextError> placed_actor_step(PlacedContext& context,
                                                                           std::uint64_t slot);

// The three phase entries: aiming (105), lighting (106), letting go (107).
[[nodiscard]] std::expected<void, base::TextError> enter_placed_aim(PlacedContext& context,
                                                                    std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> enter_placed_lighting(PlacedContext& context,
                                                                         std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> enter_placed_release(PlacedContext& context,
                                                                        std::uint64_t slot);

// start_actor_provider for the slot with the context's mode context.
[[nodiscard]] std::expected<void, base::TextError> switch_placed_mode(
    PlacedContext& context, std::uint64_t slot, sim::MovementMode mode, bool flag,
    std::span<const sim::ProviderEntry> items);

// Clears the use of an actor that vanished, charging its pending ammunition first.
void reset_placed_use(EngineInventory& inventory, std::uint64_t slot);

// Checks the selected weapon's placed profile and hands the deployment to the simulation core;
// flag 1 is deploy_installed_placed_actor (from an installed mobility tool).
[[nodiscard]] std::expected<void, base::TextError> check_placed_deployment(PlacedContext& context, bool flag);
[[nodiscard]] std::expected<void, base::TextError> deploy_installed_placed_actor(PlacedContext& context);

// The packet of the context's actor, and the emission of its root at the packet's placement.
[[nodiscard]] std::expected<PlacedDeploymentPacket, base::TextError> placed_deployment_packet(
    const PlacedContext& context);
[[nodiscard]] std::expected<void, base::TextError> emit_placed_root(PlacedContext& context,
                                                                    const PlacedDeploymentPacket& packet);

// The callbacks of the simulation core's deployment. A slot above 47 is a broken invariant; a
// vacant slot gives the slot error's text.
[[nodiscard]] std::expected<PlacedDeploymentState, base::TextError> placed_deployment_state(
    const PlacedContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<PlacedDeploymentPacket, base::TextError> placed_deployment_packet_for(
    const PlacedContext& context, std::uint64_t slot, std::int32_t value);
[[nodiscard]] std::expected<void, base::TextError> emit_placed_deployment_root(
    PlacedContext& context, std::uint64_t slot, const PlacedRootParameters& root);
[[nodiscard]] std::expected<void, base::TextError> arm_placed_deployment(PlacedContext& context,
                                                                         std::uint64_t slot,
                                                                         std::uint32_t value,
                                                                         std::uint32_t hold);

// ---------------------------------------------------------------------------------------------
// From the rope.

// The tick command dispatch's Fire on the rope: false outside modes 120 to 122, else true (also
// when nothing could be used).
[[nodiscard]] std::expected<bool, base::TextError> deploy_placed_explosive(PlacedContext& context,
                                                                           std::uint64_t slot);
[[nodiscard]] std::expected<AttachedDeploymentState, base::TextError> attached_deployment_state(
    const PlacedContext& context);
// Throws the Holy Grenade with the swing velocity and detaches the actor from the rope weapon.
[[nodiscard]] std::expected<void, base::TextError> throw_from_rope(PlacedContext& context);
// Emits the grenade's root at (x, y) with the direction (16.16 unit vector) scaled by the charge.
[[nodiscard]] std::expected<void, base::TextError> launch_from_rope(PlacedContext& context, std::int32_t x,
                                                                    std::int32_t y, std::int32_t direction_x,
                                                                    std::int32_t direction_y);

}  // namespace zk::engine
