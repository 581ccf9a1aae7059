// The tick command dispatch: once per tick, after the projectile step, the actor step hands the
// tick's whole command list (the computer-controlled teams' commands first) to
// dispatch_tick_commands, which walks it in order. For each command it checks the slot, decides
// whether the command comes from the turn owner, records the bookkeeping an input of the turn owner
// causes, and offers the command to a fixed sequence of consumers: tumbet selection, the
// controller-input record, skip and surrender, the owner's animals, placed explosives, the ninja
// rope, installed mobility tools, weapon commands, computer targets and finally the general control
// step. The first consumer that takes a command ends its processing.
//
// A Fire is offered to the weapon commands only when their Fire route (weapon_fire_route) takes
// it. Every other Fire passes them by and reaches the control step, which starts it: the charge of
// a launched weapon, the volley of a firearm, a melee strike on the ground, the throw of the Dudiv
// Adered while none of its bomblets is out, and the throw of the Holy Grenade by an actor on its
// feet (its placed profile serves the throw from the rope only).
//
// The dispatch keeps no state of its own. It works on the records of a CommandWorld, which the
// actor step's services fill from the tick world; the consumers that belong to other layers (the
// controls, the rope and tool hosts, the weapon commands, animals and placed explosives) are reached
// through TickCommandConsumers. Every failure ends the whole tick with a MovementSessionError; the
// effects of the commands before the failing one stay (the engine tick drops the tick then).
//
// Names of the engine cells used here: `turn.active` / `turn.team` / `turn.tumbet` /
// `turn.previous_tumbet` / `turn.attacked` are the turn record's owner_present / owner_team /
// owner_member / current_member / turn_start_flag; `turn.controller_blocked` and the selection
// pauses are TurnControlWords::selection; `weapon_acted` is the settlement's weapon-fired flag;
// `failure_detail` is the tick's last failure text; the other dispatch cells are the turn cycle's
// records (turn_start.h, TurnCycleRecords).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::configuration {
struct ConfigTeam;
}
namespace zk::sim {
struct EngineRandomSet;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::engine {

struct MatchCommand;
struct ActorTable;
struct EngineInventory;
struct RequestJournal;
struct TurnControlWords;
struct TurnCycleRecords;
struct RootHud;
struct TurnAnnouncement;
struct CaptionContext;
class SelectedFuseSettings;
class TickCommandConsumers;
struct StrikeAim;
struct ProjectileRecord;
class ProjectileTable;
struct ActorStepInventory;

// The tags of a MatchCommand (its first byte). Tag 9 is handled exactly as tag 8.
enum class CommandTag : std::uint8_t {
  Control = 0,            // control code (u32 at byte 4), 1023 ..= 1041
  SelectWeapon = 1,       // descriptor index (u64 at byte 8)
  WorldTarget = 2,        // x, y (i32 at bytes 4 and 8)
  CpuTarget = 3,          // five words (u32 at bytes 4, 8, 12, 16, 20)
  StrikeDirection = 4,    // direction (i32 at byte 4)
  GirderOrientation = 5,  // variant (u32 at byte 4)
  SelectNextWeapon = 6,
  SelectNextTumbet = 7,
  Aim = 8,       // up flag (byte 1), down flag (byte 2)
  AimAlias = 9,  // as Aim
  CycleFuse = 10,
  SetFuse = 11,    // byte 1
  SetCount = 12,   // byte 1
  SetBounce = 13,  // byte 1
  Fire = 14,
  FireRelease = 15,
  CancelCharge = 16,
  SkipTurn = 17,
  Surrender = 18,
};

// Payload readers of a command (little-endian, counted from the command's first byte).
[[nodiscard]] std::uint32_t command_u32(const MatchCommand& command, std::size_t byte) noexcept;
[[nodiscard]] std::uint64_t command_u64(const MatchCommand& command, std::size_t byte) noexcept;

// The labels of the dispatch's own failures.
inline constexpr std::string_view kWeaponSelectionLabel = "current match weapon selection";
inline constexpr std::string_view kInputPrefixRankLabel = "actor input prefix rank";
inline constexpr std::string_view kCommandCollisionLabel = "command current collision";
inline constexpr std::string_view kCpuTargetOriginLabel = "CPU target input origin";
inline constexpr std::string_view kCpuFourthWordLabel = "unrecovered CPU411 fourth word";
inline constexpr std::string_view kPlacedAttachedInputLabel = "placed attached input";
inline constexpr std::string_view kPlacedAttachedTerrainLabel = "placed attached current terrain";
inline constexpr std::string_view kRopeNormalInputLabel = "rope normal input";
inline constexpr std::string_view kRopeSelectedAimLabel = "rope selected aim provider";

// Index entry codes of the dispatch.
inline constexpr std::uint32_t kControllerInputEntry = 1058;
// The HUD hold a controller input of the turn owner starts (ticks).
inline constexpr std::uint32_t kControllerInputHudHold = 50;
// The display word of a caption entry the dispatch pushes.
inline constexpr std::uint32_t kDispatchCaptionWord = 23;

// The engine records the dispatch and its own consumers (tumbet selection, skip and surrender)
// change, and what they read of the configuration and resources. The actor step's services fill
// it from the tick world for one dispatch.
struct CommandWorld {
  ActorTable* actors = nullptr;            // the tick's working actor table
  sim::EngineRandomSet* random = nullptr;  // the random words that follow it
  EngineInventory* inventory = nullptr;    // the control state
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  RequestJournal* journal = nullptr;
  TurnCycleRecords* records = nullptr;
  std::optional<std::string>* failure_detail = nullptr;
  bool* weapon_acted = nullptr;
  std::uint8_t manual_selection_locked = 0;  // manual_selection.locked
  std::uint8_t selection_mode = 0;           // the environment controller's selection mode; 2 manual
  // The root HUD's caption ring and the turn activation captions of this tick.
  RootHud* hud = nullptr;
  std::vector<TurnAnnouncement>* announcements = nullptr;
  const CaptionContext* captions = nullptr;
  const SelectedFuseSettings* fuses = nullptr;
  // The resources' optional caption override text.
  std::optional<std::string_view> caption_override{};
  // The controls' strike target and direction of every actor (`controls.target`,
  // `strike.direction`); a slot beyond the span has none.
  std::span<StrikeAim> strike_aims{};
  // The actor step's per-actor records, whose aim record the controls keep at the aim they apply
  // (null where the controls run outside the actor step, as at the turn start).
  ActorStepInventory* actor_inventory = nullptr;
  // The projectile table (read only): whether the actor's team has remote bomblets in flight.
  const ProjectileTable* projectiles = nullptr;
  // The camera regions of this tick.
  CameraRegionRecord* camera = nullptr;
  const CameraTeamTable* camera_teams = nullptr;
  CameraBounds camera_bounds{};
  // The configuration: the team records, the members per team and the team count, the weapon
  // descriptor list.
  std::span<const configuration::ConfigTeam> teams{};
  std::array<std::uint8_t, 6> members{};
  std::uint64_t team_count = 0;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  // The match clock (milliseconds) that the selection stamps.
  std::uint32_t match_clock = 0;
  // The length of the staged terrain copy, when one is held, and of the current terrain.
  std::optional<std::uint64_t> staged_terrain_length{};
  std::uint64_t terrain_length = 0;
  // What the inventory actions need beyond the records above (the weapon table, the sprites, the
  // staged terrain and recovery view, the reply writers, the current time); the dispatch fills in
  // the records, the slot and the changed flag for each call.
  InventoryContext inventory_base{};
};

// A caption the control step reports: its kind (2 = none) and its 24-byte record.
struct ControlCaption {
  std::uint32_t kind = 2;
  std::array<std::uint32_t, 6> record{};
  friend bool operator==(const ControlCaption&, const ControlCaption&) = default;
};

// The consumers of the dispatch that belong to other layers. The match assembly implements them
// over the tick world; tests use doubles. Each receives the CommandWorld of the dispatch, whose
// records it must not borrow again.
class TickCommandConsumers {
 public:
  virtual ~TickCommandConsumers() = default;

  // The controls. `weapon_menu_capability` and `next_menu_weapon` together: the `id` of the next
  // available weapon of team `team_index`'s menu after the selected one (`selected_id`, when
  // `selected`), nothing when the menu offers none, or the capability's failure.
  [[nodiscard]] virtual std::expected<std::optional<std::uint32_t>, MovementSessionError> next_menu_weapon(
      CommandWorld& world, std::uint64_t team_index, bool selected, std::uint32_t selected_id) = 0;
  // Whether the command is a controller input of the turn owner (a yes sets the control state's
  // input mark).
  [[nodiscard]] virtual bool controller_input_counts(CommandWorld& world, std::uint64_t slot,
                                                     const MatchCommand& command) = 0;
  // The general control step of a command.
  [[nodiscard]] virtual std::expected<ControlCaption, MovementSessionError> apply_control_input(
      CommandWorld& world, const MatchCommand& command, std::uint64_t slot, bool from_cpu) = 0;
  // Brings the slot's weapon selection state up to date (the turn start's activation does the same).
  [[nodiscard]] virtual std::expected<void, MovementSessionError> weapon_selection_state(
      CommandWorld& world, std::uint64_t slot) = 0;

  // The owner's animals (animal_input.h, over the engine's animal list): whether any live animal
  // of the owner's team took the command.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> animal_owner_input(
      CommandWorld& world, const MatchCommand& command, std::uint64_t slot) = 0;
  // Deploys the placed explosive the actor holds on the rope.
  [[nodiscard]] virtual std::expected<void, base::TextError> deploy_placed_explosive(CommandWorld& world,
                                                                                     std::uint64_t slot) = 0;
  // The ninja rope's input step: whether the rope took the command.
  struct RopeInput {
    sim::MovementMode mode = sim::MovementMode::kIdle;  // the consumer reads the pose from the slot
    std::uint32_t weapon_id = 0;
    std::uint32_t rope_word = 0;
    bool phase_one = false;
    std::uint64_t weapon_index = 0;
  };
  [[nodiscard]] virtual std::expected<bool, base::TextError> step_rope_input(CommandWorld& world,
                                                                             const MatchCommand& command,
                                                                             std::uint64_t slot,
                                                                             const RopeInput& input) = 0;
  // The input step of the slot's installed mobility tool (mobility_input.h, over the assembly's
  // mobility context bound to the slot): whether the tool took the command.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> mobility_tool_input(
      CommandWorld& world, const MatchCommand& command, std::uint64_t slot,
      const sim::MatchActorSlot& slot_copy) = 0;
  // The weapon commands: whether the command was a weapon command (handled).
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> apply_weapon_command(
      CommandWorld& world, const MatchCommand& command, const sim::MatchActorSlot& slot_copy,
      std::uint64_t slot, bool may_act) = 0;
  // Renews the held terrain copy after a change of the landscape.
  [[nodiscard]] virtual std::expected<void, base::TextError> refresh_terrain_copy(CommandWorld& world) = 0;
  // Binds the rope's movement sprites for mode 103 with the firearm counter word and the weapon id.
  [[nodiscard]] virtual std::expected<void, base::TextError> bind_rope_movement_sprites(
      CommandWorld& world, std::uint64_t slot, std::uint32_t weapon_id) = 0;
};

// Whether the slot holds a living tumbet: occupied, health-bound, health at least 1.
[[nodiscard]] bool command_actor_alive(const sim::MatchActorSlot& slot) noexcept;

// Applies the tick's commands in order; see the file comment. An empty list returns at once.
[[nodiscard]] std::expected<void, MovementSessionError> dispatch_tick_commands(
    CommandWorld& world, std::span<const MatchCommand> commands, std::uint64_t cpu_command_count,
    TickCommandConsumers& consumers);

// Checks the slot a rope constraint binds: 48 or more gives "The constraint binding has no rope
// physical slot."; a vacant slot the display text of "match actor slot".
inline constexpr std::string_view kNoRopeSlotText = "The constraint binding has no rope physical slot.";
[[nodiscard]] std::expected<void, base::TextError> require_rope_slot(const ActorTable& actors,
                                                                     std::uint64_t slot);

// The result-to-text adapters: the same Ok payload, or the error's display text.
[[nodiscard]] std::expected<std::uint64_t, base::TextError> movement_result_to_text(
    const std::expected<std::uint64_t, MovementSessionError>& result);
[[nodiscard]] std::expected<void, base::TextError> movement_result_to_text(
    const std::expected<void, MovementSessionError>& result);

}  // namespace zk::engine
