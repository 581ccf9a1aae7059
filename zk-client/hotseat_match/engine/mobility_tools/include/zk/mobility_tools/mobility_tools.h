// The mobility tools in the normal world: the Bungee (weapon 30), the Parachute (31) and the Teleport
// (32). A Fire of a tool whose tumbet stands or flies goes to handle_mobility_command, which opens
// the Parachute in the air or sends the tumbet on its way to the Teleport's chosen target; the
// Teleport leaves later through launch_teleport, which the controls' lifecycle calls once the
// departure pose has played. The installed tool of a tumbet is read as a MobilityToolState and
// removed by detach_installed_tool.
//
// Every operation works for the one slot its MobilityContext borrows, and either succeeds or fails
// with a sentence. A failure leaves no trace: the slots, the journal, the inventory, the turn and the
// chosen target are taken back to what they were when the operation started. A command whose
// preconditions are not met is not handled and changes nothing.
//
// Names of the engine cells: the mobility record's state word (`actor.mobility.phase`) is
// ActorControls::mobility_control, its other words are the context's MobilityRecord; the weapon-use
// record is the actor's ExitRecord (weapon in use `exit_word`, use counts `exit_count` and
// `exit_limit`, availability `exit_flag`, the use flag pair `closing_count` and `closing_limit`);
// `controls.target` is the actor's StrikeAim; the rope lock word is InventorySlotWords::rope_active.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/movement_mode.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::sim {
class MatchSpriteTable;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::terrain_source {
class TerrainSource;
}

namespace zk::engine {
struct ActorTable;
struct EngineInventory;
struct MobilityToolContext;
struct ModeContext;
struct RequestJournal;
struct StrikeAim;
}  // namespace zk::engine

namespace zk::mobility_tools {

inline constexpr std::string_view kForeignMobilitySlot =
    "The mobility context does not borrow this physical actor slot.";
inline constexpr std::string_view kTeleportDescriptorRequired =
    "This command adapter requires the Teleport descriptor.";
inline constexpr std::string_view kMobilityDescriptorUnavailable =
    "The selected mobility descriptor is unavailable.";
inline constexpr std::string_view kMobilityDescriptorDisagrees =
    "The mobility profile and selected physical descriptor disagree.";
inline constexpr std::string_view kTeleportTargetMissing =
    "Choose a world destination before using Teleport.";
inline constexpr std::string_view kTeleportTargetOutside =
    "The Teleport target is outside the prepared world.";
inline constexpr std::string_view kLaunchReceiptDisagrees =
    "The mobility launch receipt has a different selected descriptor.";

// The weapons with a mobility producer (29: none).
inline constexpr std::int32_t kNoMobility = 29;
inline constexpr std::int32_t kBungee = 30;
inline constexpr std::int32_t kParachute = 31;
inline constexpr std::int32_t kTeleport = 32;

// The sprites of the Teleport's preparation and departure, and its effect sounds.
inline constexpr std::uint32_t kTeleportPrepareSprite = 309;
inline constexpr std::uint32_t kTeleportDepartSprite = 312;
inline constexpr std::uint32_t kTeleportLaunchSound = 35;
inline constexpr std::uint32_t kTeleportPrepareSound = 36;
inline constexpr std::uint32_t kToolSoundChannel = 3;

// The journal codes of a weapon use starting and ending.
inline constexpr std::uint32_t kMobilityUseStarts = 1060;
inline constexpr std::uint32_t kMobilityUseEnds = 1061;

// The record with which a tool leaves its tumbet: the identity (team and member, 1-based), the
// position and velocity (16.16), the chosen target when there is one, a reserved word, the bounce
// (60 high, 30 low) and the fuse in milliseconds ((fuse + 1) * 1000, 0 from a fuse of 5 on).
struct LaunchRecord {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint8_t target_present = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::uint32_t reserved = 0;
  std::int32_t bounce = 0;
  std::int32_t fuse_ms = 0;
  friend bool operator==(const LaunchRecord&, const LaunchRecord&) = default;
};

// One launch of a mobility tool in this command: the descriptor index and its launch record.
struct LaunchReceipt {
  std::uint64_t descriptor = 0;
  LaunchRecord launch{};
  friend bool operator==(const LaunchReceipt&, const LaunchReceipt&) = default;
};

// The record of an actor's mobility tool beside its slot: the launch delay countdown, the Teleport
// clock, the Bungee's rest length and spring velocity (16.16) and the mobility launches counted in
// this use. Its state word is ActorControls::mobility_control, which the controls already read.
// `stood` is 1 while the turn's tumbet stood with the Bungee armed when the lifecycle last looked:
// a fall that starts from there is a walk off an edge, which ties the tumbet to the cord.
struct MobilityRecord {
  std::uint32_t before = 0;
  std::uint32_t clock = 0;
  std::int32_t rest = 0;
  std::int32_t spring = 0;
  std::int32_t uses = 0;
  std::uint32_t stood = 0;
  friend bool operator==(const MobilityRecord&, const MobilityRecord&) = default;
};

// The steps of the controls that the tools call; the controls' lifecycle implements them for the
// slot the context borrows.
class MobilityControls {
 public:
  virtual ~MobilityControls() = default;
  // Drives the tumbet into `mode` with the mode's sprites and sets the mobility state word.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_mobility_control(
      std::uint64_t slot, sim::MovementMode mode) = 0;
  // Counts the use, journals the launch with a record of zero velocity, grants the retreat time,
  // marks the tumbet launched and ends the use.
  [[nodiscard]] virtual std::expected<void, base::TextError> launch_mobility_use(std::uint64_t slot) = 0;
  // Whether the controls may act on the slot.
  [[nodiscard]] virtual std::expected<void, base::TextError> check_control_actor_slot(std::uint64_t slot) = 0;
  // Raises the turn's retreat time to `retreat_ms` and marks the turn's weapon as used.
  [[nodiscard]] virtual std::expected<void, base::TextError> lifecycle_actor_slot(
      std::uint64_t slot, std::int32_t retreat_ms) = 0;
};

// What one mobility command borrows. `descriptor` is the mobility descriptor the context was built
// for (that of the actor's selected weapon).
struct MobilityContext {
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  std::span<MobilityRecord> mobility{};  // one record per actor slot
  sim::TurnRecord* turn = nullptr;
  bool* weapon_used = nullptr;  // the turn's weapon-used flag
  std::span<const weapons::ConfiguredWeapon> weapons{};
  const terrain_source::TerrainSource* terrain = nullptr;
  sim::MatchSpriteTable* sprites = nullptr;
  engine::MobilityToolContext* mode_switch = nullptr;
  engine::ModeContext* modes = nullptr;    // the idle return of a tumbet whose tool is done
  std::span<engine::StrikeAim> targets{};  // `controls.target` of every actor
  MobilityControls* controls = nullptr;
  std::vector<LaunchReceipt>* receipts = nullptr;
  weapons::MobilityGroup descriptor{};
  std::uint64_t slot = 0;  // the borrowed slot
};

// A mobility operation's undo: the slots and the journal under their marks, and copies of the
// inventory, the turn, the weapon-used flag, the slot's chosen target and the receipt count. Unless
// committed, the destructor takes everything back.
class MobilityTransaction {
 public:
  MobilityTransaction(MobilityContext& context, std::uint64_t slot);
  MobilityTransaction(const MobilityTransaction&) = delete;
  MobilityTransaction& operator=(const MobilityTransaction&) = delete;
  ~MobilityTransaction();
  void commit();

 private:
  struct Saved;
  MobilityContext* context_;
  std::unique_ptr<Saved> saved_;
};

// The state of the tool a tumbet holds. Kind, subkind and mode come from the weapon slot table
// (the mode is the descriptor's `mobility.parameter6c` when it has a mobility producer).
struct MobilityToolState {
  std::uint32_t weapon_in_use = 0;
  std::uint32_t availability = 0;
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::int32_t mode = 0;
  std::int32_t uses = 0;
  std::uint32_t rope_word = 0;
  std::int32_t charge = 0;
  std::int32_t use_flag = 0;
  std::int32_t settled_use_flag = 0;
  friend bool operator==(const MobilityToolState&, const MobilityToolState&) = default;
};

// The mobility descriptor of the tool that a mode stands for: 111 and 105 (in a pending Teleport) the
// Teleport, 121 the Bungee, 122 the Parachute, each with the words of the first descriptor of that
// weapon (id 29 when the match has none); any other mode the actor's own descriptor's.
[[nodiscard]] weapons::MobilityGroup mobility_record_for_mode(
    const engine::EngineInventory& inventory, std::span<const weapons::ConfiguredWeapon> weapons,
    std::uint64_t slot, sim::MovementMode mode);

[[nodiscard]] std::expected<MobilityToolState, base::TextError> mobility_tool_state(
    const MobilityContext& context, std::uint64_t slot);
// Writes back the rope word, the mobility use count, the charge and the use flag pair.
[[nodiscard]] std::expected<void, base::TextError> store_mobility_tool_state(MobilityContext& context,
                                                                             std::uint64_t slot,
                                                                             const MobilityToolState& state);

// Removes the tumbet's installed tool: the use counts and the weapon in use are cleared and the end
// of the use (1061 with the weapon that was in use, 0 for none) is journaled.
[[nodiscard]] std::expected<void, base::TextError> detach_installed_tool(engine::ActorTable& actors,
                                                                         engine::RequestJournal& journal,
                                                                         engine::EngineInventory& inventory,
                                                                         std::span<MobilityRecord> mobility,
                                                                         std::uint64_t slot);

// The weapon in use, the availability word and whether the rope lock is set.
struct MobilityUseWords {
  std::uint32_t weapon_in_use = 0;
  std::uint32_t availability = 0;
  bool rope_locked = false;
  friend bool operator==(const MobilityUseWords&, const MobilityUseWords&) = default;
};
[[nodiscard]] std::expected<MobilityUseWords, base::TextError> mobility_use_words(
    const MobilityContext& context, std::uint64_t slot);

// The parameters a tool launched from `slot` leaves with: the tumbet's identity (team and member) and
// position, a zero velocity, its chosen target in `targets` (none while it has none, or when the span
// ends before the slot), a zero word, the bounce (60 for the high setting, 30 for the low one) and
// the fuse in milliseconds ((fuse + 1) x 1000, 0 for a fuse of 5 or more). A slot beyond the table
// or a vacant one fails with the text of "match actor slot".
[[nodiscard]] std::expected<LaunchRecord, base::TextError> launch_parameters(
    const engine::ActorTable& actors, const engine::EngineInventory& inventory,
    std::span<const engine::StrikeAim> targets, std::uint64_t slot);

// The launch parameters of a slot over the context's actors, inventory and chosen targets.
[[nodiscard]] std::expected<LaunchRecord, base::TextError> target_launch_record(
    const MobilityContext& context, std::uint64_t slot);

// A Fire of a mobility tool: true when the command was handled.
[[nodiscard]] std::expected<bool, base::TextError> handle_mobility_command(MobilityContext& context,
                                                                           std::uint64_t slot);
[[nodiscard]] std::expected<bool, base::TextError> teleport_to_target(MobilityContext& context,
                                                                      std::uint64_t slot,
                                                                      const weapons::MobilityGroup& command);
// Journals a tool's launch (1060) and keeps its receipt; the actor's weapon must be `expected_weapon`.
[[nodiscard]] std::expected<void, base::TextError> commit_mobility_launch(MobilityContext& context,
                                                                          std::uint64_t slot,
                                                                          std::int32_t expected_weapon,
                                                                          const LaunchRecord& launch);
// The Teleport's departure: the launch is committed, the retreat time granted, and the tumbet
// switched into the teleporting mode 111.
[[nodiscard]] std::expected<void, base::TextError> launch_teleport(MobilityContext& context,
                                                                   std::uint64_t slot,
                                                                   std::int32_t retreat_ms,
                                                                   const LaunchRecord& launch);

}  // namespace zk::mobility_tools
