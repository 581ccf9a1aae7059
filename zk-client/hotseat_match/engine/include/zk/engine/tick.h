// The engine tick: one 20 ms step of a match. The runtime calls advance_match_tick once per tick with
// the engine, the commands it accepted for the tick and the carry byte the previous tick returned.
//
// A tick is all or nothing. It checks its commands before it touches anything, then works on the
// tick world (working copies of every engine part it may change, tick_world.h), a copy of the actor
// table and a journal over a copy of the common registry; only when every phase has succeeded are
// they moved into the engine. A failing tick returns its text and leaves the engine as it was, so
// the next tick sees exactly what the failed one saw (pending cheat words and a pending sudden death
// request included).
//
// Phases in order: command checks; working actor table and sudden-death inputs; root HUD copy and
// the pending cheat words; fall limits and current-tumbet marks; the journal; the tick world; the
// computer player; the combined command list; the world obstacles; the actor step; homing and
// deferred constructors, one step of the common children (the sparks, debris and bubbles that fire
// and blasts leave), then turn settlement; statistics; the scene task tree; the changed terrain; the
// commit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/match_command.h"
#include "zk/engine/obstacle_table.h"
#include "zk/engine/session_error.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::sim {
struct MoverCollisionView;
}

namespace zk::engine {

struct MatchEngine;
struct CpuPlayerRecord;
class ActorStepServices;
class GirderStamper;
class DeathSceneServices;
struct RopeVisitWorld;
struct ActorStepWeapon;

inline constexpr std::string_view kCommandQueueFull = "The match command queue is full.";
inline constexpr std::string_view kCpuTargetOrigin = "CPU target input origin";
inline constexpr std::string_view kComputerTeamCommand =
    "A computer-controlled team does not accept human gameplay commands.";
inline constexpr std::string_view kUnavailableTumbet = "The match command targets an unavailable tumbet.";
inline constexpr std::string_view kCombinedQueueFull = "The combined human/CPU command queue is full.";
inline constexpr std::string_view kZeroGravity = "constructor198 cannot terminate with zero registry force";
inline constexpr std::string_view kMinimumGravity =
    "constructor198 forceMIN alternates velocityMIN/0 and cannot reach its signed threshold";

// The weapon id whose configured entries do not bring the fall limits into play.
inline constexpr std::uint8_t kFallLimitExemptWeapon = 29;
inline constexpr std::size_t kCpuCommandLimit = 3;

// The movement context of one tick: the terrain's layout view and an empty list, handed unchanged to
// turn settlement.
struct TickMovementContext {
  terrain_source::TerrainLayoutView layout{};
  std::vector<std::uint64_t> list{};
};

// Whether an actor's world target and strike direction are chosen, and the direction chosen (-1
// from the right, +1 from the left, 0 none).
struct AimChoices {
  bool target = false;
  bool direction = false;
  std::int32_t direction_value = 0;
  friend bool operator==(const AimChoices&, const AimChoices&) = default;
};

// The services of the subsystems around the tick that it calls in its phases. The match assembly
// provides them; tests use doubles. Every failure is the service's own text, which fails the tick.
class TickServices {
 public:
  virtual ~TickServices() = default;

  // A deep copy of the computer player's record, for the tick's working copy of `cpu`.
  [[nodiscard]] virtual std::shared_ptr<CpuPlayerRecord> copy_cpu_record(const CpuPlayerRecord& record) = 0;

  // The computer-player step: at most three commands for this tick (none when no computer team is
  // playing). It sees the working actor table and the tick world.
  [[nodiscard]] virtual std::expected<std::vector<MatchCommand>, base::TextError> step_computer_player(
      TickWorld& world, const SlotTable& actors, const sim::ActorTableTrailer& trailer) = 0;

  // The obstacles of the world objects that the actors collide with.
  [[nodiscard]] virtual std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      const TickWorld& world) = 0;

  // The girder bank that rebuilds girder stamps (null when the match has none), the weapon table the
  // actor step reads, and the services of the actor step's sub-steps over this tick world.
  [[nodiscard]] virtual const GirderStamper* girder_stamper() = 0;
  [[nodiscard]] virtual std::span<const ActorStepWeapon> actor_step_weapons() = 0;
  [[nodiscard]] virtual ActorStepServices& actor_step_services(TickWorld& world) = 0;
  // The death scenes' services and the movement view they tick actors in (the terrain and the
  // tumbet footprint). With both present the tick hands the actor step the death scenes' context
  // over its own records; without them the actor step's services answer the scene steps
  // themselves (the doubles of tests that step no actor).
  [[nodiscard]] virtual DeathSceneServices* death_scene_services(TickWorld& world) {
    static_cast<void>(world);
    return nullptr;
  }
  [[nodiscard]] virtual const sim::MoverCollisionView* movement_view() { return nullptr; }
  // The rope visits' world of the actor step: the rope host's head services, its rope step and the
  // mode context they switch actors with. The tick fills in the records it borrows for the step
  // (journal, terrain, inventory, and the mode context's journal and inventory). Without one, a rope
  // visit refuses.
  [[nodiscard]] virtual RopeVisitWorld* rope_visit_world(TickWorld& world) {
    static_cast<void>(world);
    return nullptr;
  }
  // What the controls beside the engine hold of an actor's aim: whether a world target and a strike
  // direction are chosen (nothing when the services keep no such records).
  [[nodiscard]] virtual std::optional<AimChoices> aim_choices(std::uint64_t slot) const {
    static_cast<void>(slot);
    return std::nullopt;
  }

  // The controls' part of a presentation base visit, outside the tick: every tumbet's shown draw
  // pair approaches its target, and a tumbet that has rested long enough takes new targets and raises
  // its idle request into a working journal of the visit. All or nothing on `engine`. Answers the
  // number of detached requests raised; services that keep no controls change nothing.
  [[nodiscard]] virtual std::expected<std::size_t, base::TextError> step_presentation_controls(
      MatchEngine& engine, bool enable, bool short_request) {
    static_cast<void>(engine);
    static_cast<void>(enable);
    static_cast<void>(short_request);
    return std::size_t{0};
  }

  // Homing and deferred constructors, after the actor step.
  [[nodiscard]] virtual std::expected<void, base::TextError> step_homing_constructors(
      SlotTable& actors, sim::ActorTableTrailer& trailer, TickWorld& world) = 0;

  // Turn settlement, the last phase that changes the match.
  [[nodiscard]] virtual std::expected<void, base::TextError> settle_turn(
      SlotTable& actors, sim::ActorTableTrailer& trailer, TickWorld& world,
      const TickMovementContext& context) = 0;
};

// Advances the match by one tick; see the file comment. On failure the engine is unchanged.
[[nodiscard]] std::expected<TickOutput, base::TextError> advance_match_tick(
    MatchEngine& engine, std::span<const MatchCommand> commands, std::uint8_t carry, TickServices& services);

// The checks the commands pass before the tick starts: at most 32, no kind 3, none for a computer
// team, none for a slot of 48 or more or a vacant slot.
[[nodiscard]] std::expected<void, base::TextError> validate_tick_commands(
    const MatchEngine& engine, std::span<const MatchCommand> commands);

// The fall height limit for gravity `g` (16.16 per tick squared), with the tick's texts for a
// gravity of 0 or below.
[[nodiscard]] std::expected<std::int32_t, base::TextError> tick_fall_limit(std::int32_t gravity);

// The display text of an engine step's error.
[[nodiscard]] std::string movement_error_to_string(const MovementSessionError& error);

// Flushes every actor slot's requests into the journal, then appends an entity effect of kind 17 for
// world object n (entity 48 + n below 512, else 97 + n); a failure of either is its display text.
[[nodiscard]] std::expected<void, base::TextError> append_world_object_effect(
    RequestJournal& journal, ActorTable& actors, std::uint64_t object, std::uint64_t handle,
    std::uint64_t value, const std::array<std::uint8_t, 20>& payload);

}  // namespace zk::engine
