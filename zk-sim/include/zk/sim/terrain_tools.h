// The terrain tools at work in the world. Two tools cut through the terrain over several ticks: an
// aimed tool that the tumbet carries forward along its aim, cutting a tunnel and pushing aside what
// it touches, and a digging tool that works at the tumbet's feet, throwing out sparks and digging
// below it. This file holds the per-tick step of both tools, the bounded list of terrain stamps a
// tick queues, the per-slot tool records, and the checked per-slot accessors of the terrain-tool
// world. The engine's journal, melee host, mode switch, placement and terrain probe are reached
// through TerrainToolHost; the simulation keeps no state of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/melee_strike.h"
#include "zk/sim/movement_mode.h"

namespace zk::sim {

struct EngineRandom;

// The most terrain stamps one tick may queue.
inline constexpr std::size_t kTerrainStampLimit = 127'816;
// The stamp classes: 0 the digging tool's spark, 1 to 3 the aimed tool facing left (cutting up,
// level, down), 4 to 6 the same facing right.
inline constexpr std::uint32_t kTerrainStampClasses = 7;

inline constexpr std::string_view kTerrainStampBudget =
    "The accepted tick exceeds its bounded terrain stamp budget.";
inline constexpr std::string_view kTerrainToolIdentity =
    "A terrain-tool principal requires a physical actor identity.";
// The display text of the slot error (a vacant slot).
inline constexpr std::string_view kTerrainToolVacantSlot = "movement session: invalid match actor slot";

// The pose sprite of a tumbet whose aimed tool is at work; any other pose means the tool is idle.
inline constexpr std::uint32_t kSpriteAimedToolInUse = 115;
// The kind of the actor effect that a starting tool journals.
inline constexpr std::uint32_t kTerrainToolEffectKind = 22;

// One queued terrain change: tag 2 + class x 256, the tick's sequence word, and the point in whole
// pixels (x in the low 32 bits, y in the high 32 bits).
struct TerrainStamp {
  std::uint64_t tag = 0;
  std::uint64_t sequence = 0;
  std::uint64_t point = 0;

  [[nodiscard]] std::uint32_t stamp_class() const noexcept {
    return static_cast<std::uint32_t>((tag - 2) >> 8);
  }
  [[nodiscard]] std::int32_t x() const noexcept { return static_cast<std::int32_t>(point & 0xFFFF'FFFFu); }
  [[nodiscard]] std::int32_t y() const noexcept { return static_cast<std::int32_t>(point >> 32); }
  friend bool operator==(const TerrainStamp&, const TerrainStamp&) = default;
};

// The terrain stamps queued in the current tick, at most kTerrainStampLimit.
class TerrainStampList {
 public:
  explicit TerrainStampList(std::uint64_t sequence = 0) noexcept : sequence_(sequence) {}

  // The tick's sequence word that every stamp appended from now on carries.
  void set_sequence(std::uint64_t sequence) noexcept { sequence_ = sequence; }
  [[nodiscard]] std::uint64_t sequence() const noexcept { return sequence_; }

  // Appends a stamp of the class (0..6; another class is a broken invariant) at the pixel (x, y);
  // a full list is refused with kTerrainStampBudget and nothing is appended.
  [[nodiscard]] std::expected<void, base::TextError> push(std::uint32_t stamp_class, std::int32_t x,
                                                          std::int32_t y);

  [[nodiscard]] std::span<const TerrainStamp> stamps() const noexcept { return stamps_; }
  [[nodiscard]] std::size_t size() const noexcept { return stamps_.size(); }
  [[nodiscard]] bool full() const noexcept { return stamps_.size() >= kTerrainStampLimit; }
  // Drops the stamps from position `length` on: how a failed step takes its own stamps back.
  void truncate(std::size_t length) noexcept;
  void clear() noexcept { stamps_.clear(); }

  friend bool operator==(const TerrainStampList&, const TerrainStampList&) = default;

 private:
  std::vector<TerrainStamp> stamps_{};
  std::uint64_t sequence_ = 0;
};

enum class TerrainToolKind : std::uint32_t { kAimed = 0, kDigging = 1 };

// What the weapon gives the tool: its kind (any value other than the two kinds means no tool) and
// the strike words (strength, power and direction in degrees).
struct TerrainToolParams {
  std::uint32_t kind = 0;
  MeleeParams strike{};
  friend bool operator==(const TerrainToolParams&, const TerrainToolParams&) = default;
};

// The timers the caller keeps for one use of a tool.
struct TerrainToolTimers {
  std::int32_t countdown = 0;    // milliseconds
  std::int32_t phase = 0;        // 16.16, grows by 3,932 per tick of the aimed tool
  std::int32_t phase_whole = 0;  // the last whole part of `phase` seen
  std::int32_t base_x = 0;       // 16.16: the actor's x when `phase` last crossed a whole unit
  friend bool operator==(const TerrainToolTimers&, const TerrainToolTimers&) = default;
};

// The terrain-tool record of one actor slot.
struct TerrainToolSlotRecord {
  std::array<std::uint32_t, 4> start{};  // the start record of the current use
  std::uint8_t active = 0;
  std::uint32_t tool_word = 0;
  std::array<std::uint32_t, 4> control{};  // the slot's control record; word 0 is the aim
  friend bool operator==(const TerrainToolSlotRecord&, const TerrainToolSlotRecord&) = default;
};
using TerrainToolSlotRecords = std::array<TerrainToolSlotRecord, kActorSlots>;

// What the tools read of an actor.
struct ToolActorState {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t facing = 0;
  std::uint32_t aim = 0;   // the control record's aim word
  std::uint32_t pose = 0;  // the sprite that plays now
  std::uint32_t placement_word = 0;
  friend bool operator==(const ToolActorState&, const ToolActorState&) = default;
};

// The engine services a terrain tool uses. Every failure is a display text; an operation that fails
// changes nothing. Changes that earlier successful calls of the same step made stay in the engine's
// working copies, which the tick discards with the rest of a failed step.
class TerrainToolHost {
 public:
  virtual ~TerrainToolHost() = default;

  // The engine's actor slots, for reading, and one slot for change.
  [[nodiscard]] virtual const ActorSlotArray& actor_slots() const = 0;
  [[nodiscard]] virtual MatchActorSlot& edit_actor_slot(std::uint64_t slot) = 0;

  // The slot's placement word: what the engine's placement reads to size the actor it places.
  [[nodiscard]] virtual std::uint32_t placement_word(std::uint64_t slot) const = 0;
  virtual void set_placement_word(std::uint64_t slot, std::uint32_t value) = 0;

  // Commits every slot's pending requests into the request journal.
  [[nodiscard]] virtual std::expected<void, base::TextError> flush_actor_requests() = 0;
  // Appends an actor effect of the kind with five effect words for the slot and its team word.
  [[nodiscard]] virtual std::expected<void, base::TextError> push_fire_effect(
      std::uint64_t slot, std::uint32_t team, const std::array<std::uint32_t, 5>& effect,
      std::uint32_t kind) = 0;
  // Applies a strike box of the slot's actor; the number of bodies struck.
  [[nodiscard]] virtual std::expected<std::uint32_t, base::TextError> apply_melee_strike(
      std::uint64_t slot, const MeleeStrikeRecord& strike) = 0;
  // Switches the slot's actor into the movement mode through the engine's mode switch.
  [[nodiscard]] virtual std::expected<void, base::TextError> require_terrain_tool_principal(
      std::uint64_t slot, MovementMode mode) = 0;
  // Places the actor at (x, y) (16.16) where it touches no new body; true when placed.
  [[nodiscard]] virtual std::expected<bool, base::TextError> place_actor(std::uint64_t slot, std::int32_t x,
                                                                         std::int32_t y) = 0;
  // Digs at the point (16.16) below the actor on the tick's changed terrain; the result byte.
  [[nodiscard]] virtual std::expected<std::uint8_t, base::TextError> dig_terrain(std::uint64_t slot,
                                                                                 std::int32_t x,
                                                                                 std::int32_t y) = 0;
};

// The terrain-tool part of the engine's step context.
struct TerrainToolWorld {
  TerrainToolHost* host = nullptr;
  EngineRandom* random = nullptr;  // the gameplay word (EngineRandomSet::play)
  TerrainToolSlotRecords* tools = nullptr;
  TerrainStampList* stamps = nullptr;
};

enum class TerrainToolStep : std::uint8_t {
  kContinues,
  // The use ended this tick and the tumbet is back to idle.
  kFinished,
};

// One tick of the tool of `params` for the actor in the slot. A failure leaves the timers, the
// slot's tool record, the stamp list, the random word and the slot words written here as they were.
[[nodiscard]] std::expected<TerrainToolStep, base::TextError> advance_terrain_tool(
    TerrainToolWorld& world, std::uint64_t slot, const TerrainToolParams& params, TerrainToolTimers& timers);

// The per-slot accessors. Each refuses a slot number above 47 with kTerrainToolIdentity and a vacant
// slot with kTerrainToolVacantSlot before it does anything.

// Flushes the slot requests, journals the start effect (kind 22: start words 0, the value 3, then
// words 1, 2 and 3) and then stores the start record, marks the tool active and takes its tool word
// from the record's third word. A failure leaves the tool record as it was.
[[nodiscard]] std::expected<void, base::TextError> start_terrain_tool(
    TerrainToolWorld& world, std::uint64_t slot, const std::array<std::uint32_t, 4>& start);
[[nodiscard]] std::expected<void, base::TextError> set_tool_word(TerrainToolWorld& world, std::uint64_t slot,
                                                                 std::uint32_t value);
[[nodiscard]] std::expected<void, base::TextError> check_tool_slot(const TerrainToolWorld& world,
                                                                   std::uint64_t slot);
[[nodiscard]] std::expected<bool, base::TextError> place_tool_actor(TerrainToolWorld& world,
                                                                    std::uint64_t slot, std::int32_t x,
                                                                    std::int32_t y);
[[nodiscard]] std::expected<void, base::TextError> set_placement_word(TerrainToolWorld& world,
                                                                      std::uint64_t slot,
                                                                      std::uint32_t value);
// The pose phase is the phase of the sprite that plays now; a sprite with a non-zero rate drives its
// own phase (its lock word is set) and keeps it.
[[nodiscard]] std::expected<void, base::TextError> set_pose_phase(TerrainToolWorld& world, std::uint64_t slot,
                                                                  std::int32_t value);
[[nodiscard]] std::expected<ToolActorState, base::TextError> read_tool_actor(const TerrainToolWorld& world,
                                                                             std::uint64_t slot);
// Appends a stamp to the world's list (the list's refusal when full).
[[nodiscard]] std::expected<void, base::TextError> push_terrain_stamp(TerrainToolWorld& world,
                                                                      std::uint32_t stamp_class,
                                                                      std::int32_t x, std::int32_t y);

}  // namespace zk::sim
