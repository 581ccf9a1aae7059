// The small operations on one actor slot that the rope's synchronous visit and the rope and
// mobility steps use to read and change an actor's rope state. Each one checks the slot first (a
// number of 48 or more or a vacant slot gives the display text of "match actor slot", except where
// an operation says otherwise), then performs one read or one write. A failure changes nothing.
//
// Names of the engine cells: the `input_record` is SlotInputRecord (mobility_input.h);
// `motion_scale` and the velocities are the movement record's, `motion_frozen` its `body_held`;
// `rope_length` is the rope's length word (tool word 3) and the slot's `rope_active` word its
// `entry_tail`, `rope_pair` its `body_mid`, `pose_word` the context's `tool_pose_word`; `pose_phase`
// is the current provider's phase and `pose_lock` a current provider with a rate of its own;
// `controlled` and `rope_release` are InventorySlotWords; `exit_record` and `rope_swing` are
// ActorControls; the rope record is the inventory's 20-byte InventoryRopeRecord (word 1 is
// `rope_length_limit`). The slot words that have no other home are RopeSlotWords below.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/actor_access.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"

namespace zk::engine {

class SlotTable;
struct ActorTable;
struct EngineInventory;
struct SlotInputRecord;

// The rope words of an actor kept beside its slot: the hold mark of a tick with horizontal push,
// the exit marker and factor of a tick on the rope, and the rope head's word and count.
struct RopeSlotWords {
  std::uint32_t rope_push_hold = 0;
  std::uint32_t rope_exit_marker = 0;
  std::int32_t rope_exit_factor = 0;
  std::uint32_t rope_head_word = 0;
  std::int32_t rope_head_count = 0;
  friend bool operator==(const RopeSlotWords&, const RopeSlotWords&) = default;
};
using RopeSlotWordTable = std::array<RopeSlotWords, sim::kActorSlots>;

// The exit factor a tick on the rope sets (0x3AE1).
inline constexpr std::int32_t kRopeExitFactor = 15073;
// The sprite an actor leaves the rope with.
inline constexpr std::uint32_t kRopeLeaveSprite = 22;
inline constexpr std::string_view kRopeActorSlotUnavailable = "The rope actor slot is unavailable.";

// What the rope host (the world-object layer) does for these operations and the visit: the switch
// of an actor into a mode with its rope sprites or its idle entry (after a flush of its requests),
// and the match sprite lookup.
class RopeModeHost {
 public:
  virtual ~RopeModeHost() = default;
  // `set_rope_actor_mode`: the target mode, the flag, and the item count or items and count the
  // caller passes on unread.
  [[nodiscard]] virtual std::expected<void, base::TextError> set_rope_actor_mode(
      ActorTable& actors, std::uint64_t slot, sim::MovementMode mode, bool flag, std::uint32_t items,
      std::uint32_t count, const sim::ProviderEntry* sprite) = 0;
  [[nodiscard]] virtual std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
};

// The engine parts the operations borrow for one call.
struct RopeSlotContext {
  ActorTable* actors = nullptr;
  EngineInventory* inventory = nullptr;
  RopeSlotWordTable* words = nullptr;
  // The terrain placement of the rope's actor and the slot words it writes.
  SlotTerrainWordTable* terrain_words = nullptr;
  ActorTerrain terrain{};
  RopeModeHost* host = nullptr;
  // The slot of the turn's tumbet, which the controls drive from the start of its turn, and through
  // its retreat, even before a tumbet selection marks it `controlled`.
  std::optional<std::uint64_t> turn_actor{};
};

struct RopeExitState {
  std::uint32_t rope_release = 0;
  std::uint32_t exit_word = 0;
  std::int32_t pose_word = 0;
  friend bool operator==(const RopeExitState&, const RopeExitState&) = default;
};

struct RopeActorSnapshot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  sim::MovementMode mode = sim::MovementMode::kIdle;
  std::uint32_t controlled = 0;
  std::uint32_t rope_release = 0;
  friend bool operator==(const RopeActorSnapshot&, const RopeActorSnapshot&) = default;
};

struct RopeExitPose {
  std::uint32_t team_identity = 0;
  std::uint32_t member_identity = 0;
  std::int32_t exit_count = 0;
  std::int32_t exit_limit = 0;
  std::int32_t closing_count = 0;
  std::int32_t closing_limit = 0;
  std::uint32_t exit_word = 0;
  friend bool operator==(const RopeExitPose&, const RopeExitPose&) = default;
};

[[nodiscard]] std::expected<void, base::TextError> apply_rope_push(RopeSlotContext& context,
                                                                   std::uint64_t slot, std::int32_t push_x,
                                                                   std::int32_t push_y);
[[nodiscard]] std::expected<void, base::TextError> write_input_record(RopeSlotContext& context,
                                                                      std::uint64_t slot,
                                                                      const SlotInputRecord& record);
[[nodiscard]] std::expected<void, base::TextError> set_rope_push_hold(RopeSlotContext& context,
                                                                      std::uint64_t slot,
                                                                      std::uint32_t value);
// The constraint binding check first (require_rope_slot).
[[nodiscard]] std::expected<std::int32_t, base::TextError> rope_length_of(RopeSlotContext& context,
                                                                          std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> set_rope_length(RopeSlotContext& context,
                                                                   std::uint64_t slot, std::int32_t length);
// Whole pixels; 48 or more fails with "The rope actor slot is unavailable." (occupancy not tested).
[[nodiscard]] std::expected<std::int32_t, base::TextError> rope_length_limit_of(
    const EngineInventory& inventory, std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> mark_rope_exit(RopeSlotContext& context,
                                                                  std::uint64_t slot);
// The caller guarantees a slot below 48.
[[nodiscard]] std::expected<RopeExitState, base::TextError> read_rope_exit_state(RopeSlotContext& context,
                                                                                 std::uint64_t slot);
// Selector 0..5: the two words of `rope_pair`, `rope_active`, rope record words 0, 2 and 3.
[[nodiscard]] std::expected<std::int32_t, base::TextError> rope_state_word(RopeSlotContext& context,
                                                                           std::uint64_t slot,
                                                                           std::uint32_t selector);
// True when the actor was moved (apply_terrain_change_to_slot).
[[nodiscard]] std::expected<bool, base::TextError> place_rope_actor(RopeSlotContext& context,
                                                                    std::uint64_t slot, std::int32_t x,
                                                                    std::int32_t y);
[[nodiscard]] std::expected<void, base::TextError> set_rope_head_word(RopeSlotContext& context,
                                                                      std::uint64_t slot,
                                                                      std::uint32_t value);
[[nodiscard]] std::expected<void, base::TextError> add_rope_head_count(RopeSlotContext& context,
                                                                       std::uint64_t slot,
                                                                       std::int32_t delta);
[[nodiscard]] std::expected<RopeActorSnapshot, base::TextError> rope_actor_snapshot(RopeSlotContext& context,
                                                                                    std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> leave_rope_with_sprite(RopeSlotContext& context,
                                                                          std::uint64_t slot,
                                                                          sim::MovementMode mode);
// True when the actor was attached (project_onto_constraint toward (x, y)).
[[nodiscard]] std::expected<bool, base::TextError> project_rope_actor(RopeSlotContext& context,
                                                                      std::uint64_t slot, std::int32_t x,
                                                                      std::int32_t y);
[[nodiscard]] std::expected<RopeExitPose, base::TextError> rope_exit_pose(RopeSlotContext& context,
                                                                          std::uint64_t slot);

}  // namespace zk::engine
