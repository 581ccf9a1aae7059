// The record of one creature that can act (MatchActorSlot), the movement record inside it with its
// provider queue, the pending requests and health receipts it collects between flushes, and the
// block of 48 slots (slot = team * 8 + member, both counted from 0).
#pragma once

#include <array>
#include <cstdint>

#include "zk/sim/fixed_point.h"
#include "zk/sim/movement_mode.h"

namespace zk::sim {

inline constexpr std::size_t kActorSlots = 48;
inline constexpr std::uint64_t kSlotRequestLimit = 64;
inline constexpr std::size_t kMovementMetadataLimit = 19;
inline constexpr std::size_t kProviderQueueSlots = 16;
inline constexpr std::uint32_t kVacantSlotMark = 2;

// One queued sprite animation. A sprite of 0 means no entry.
struct ProviderEntry {
  std::int32_t phase = 0;  // 16.16 fraction of the cycle
  std::uint32_t sprite = 0;
  std::int32_t rate = 0;
  std::uint32_t loop = 0;
  std::int32_t divisor = 0;
  friend bool operator==(const ProviderEntry&, const ProviderEntry&) = default;
};

// The ring of waiting providers and the one that plays now.
struct ProviderQueue {
  std::array<ProviderEntry, kProviderQueueSlots> queue{};
  ProviderEntry current{};
  std::uint32_t queue_write = 0;
  std::uint32_t queue_read = 0;
  friend bool operator==(const ProviderQueue&, const ProviderQueue&) = default;
};

// The body's default horizontal scale and spin radius. They are named constants rather than
// literals in the member initialisers, which clang 16 cannot evaluate there.
inline constexpr base::Fixed kDefaultHorizontalScale = 0.6_fx;
inline constexpr base::Fixed kDefaultSpinRadius = 16.0_fx;

// The movement state of an actor: 138 words.
struct MovementRecord {
  std::int32_t motion_scale = kFixedOne.raw();
  std::int32_t fall_block = 0;
  std::int32_t fast_jump_block = 0;
  std::int32_t fall_extra = 0;
  std::int32_t walk_left = 0;
  std::int32_t walk_step = 0;
  std::int32_t walk_cycle = 0;
  std::int32_t walk_anchor = 0;
  std::int32_t idle_extra = 0;     // largest |vx| of the current flight
  std::int32_t landing_speed = 0;  // largest |vy| of the current flight
  std::int32_t jump_kind = 0;
  std::int32_t backflip = 0;
  std::array<std::int32_t, 2> body_head{};  // velocity pair of the body last touched
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t category = 9;
  MovementMode mode = MovementMode::kIdle;
  std::int32_t speed_scale = kFixedOne.raw();
  std::uint32_t entry_word = 0;
  std::uint32_t entry_value = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t context_flag = 0;
  std::int32_t probe_ground = 0;
  std::int32_t landing_flag = 0;
  std::uint32_t entry_tail = 0;
  std::uint32_t holding = 0;
  std::int32_t vy = 0;
  std::int32_t vx = 0;
  std::int32_t angle = 0;
  std::int32_t angular_velocity = 0;
  std::int32_t wake = 0;
  std::array<std::int32_t, 2> body_mid{};
  std::int32_t horizontal_scale = kDefaultHorizontalScale.raw();
  std::int32_t vertical_scale = 0;
  std::int32_t tangent_scale = 0;
  std::int32_t response = 1;
  std::uint32_t body_word = 0;
  std::int32_t facing = 1;
  std::int32_t body_active = 1;
  std::int32_t body_held = 0;
  std::int32_t spin_radius = kDefaultSpinRadius.raw();
  std::int32_t percent_scale = 0;
  std::int32_t gravity_factor = kFixedOne.raw();
  std::uint32_t flags = 0xE46200;
  std::int32_t body_tail = 0;
  std::array<std::int32_t, 3> rest_words{};
  ProviderQueue provider{};
  friend bool operator==(const MovementRecord&, const MovementRecord&) = default;
};

struct ActorRequest {
  std::uint32_t present = 0;
  std::uint32_t kind = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t value = 0;
  friend bool operator==(const ActorRequest&, const ActorRequest&) = default;
};

struct HealthReceipt {
  std::uint32_t present = 0;
  std::uint32_t request_index = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t damage = 0;
  std::uint32_t flag = 0;
  std::uint32_t health_after = 0;
  friend bool operator==(const HealthReceipt&, const HealthReceipt&) = default;
};

struct TumbetHealth {
  std::int32_t health = 0;
  std::uint32_t damage_total = 0;
  std::uint32_t acknowledge_progress = 0;
  std::uint32_t acknowledged = 0;
  std::uint32_t effect_countdown = 0;
  std::uint32_t effect_accumulator = 0;
  std::int32_t effect_speed = 0;
  std::uint32_t damage_guard = 0;
  std::uint32_t fall_variant = 0;
  friend bool operator==(const TumbetHealth&, const TumbetHealth&) = default;
};

// Present only when `bound` is 1.
struct HealthBinding {
  std::uint32_t bound = 0;
  TumbetHealth record{};
  friend bool operator==(const HealthBinding&, const HealthBinding&) = default;
};

struct MovementResource {
  std::uint32_t sprite = 0;
  std::int32_t rate = 0;
  std::uint32_t loop = 0;
  std::int32_t divisor = 0;
  friend bool operator==(const MovementResource&, const MovementResource&) = default;
};

struct MovementMetadataTable {
  std::uint32_t count = 0;
  std::array<MovementResource, kMovementMetadataLimit> entries{};
  friend bool operator==(const MovementMetadataTable&, const MovementMetadataTable&) = default;
};

struct MobilityControls {
  std::int32_t up_hold = 0;
  std::int32_t down_hold = 0;
  std::uint32_t up = 0;
  std::uint32_t down = 0;
  std::uint32_t right = 0;
  friend bool operator==(const MobilityControls&, const MobilityControls&) = default;
};

struct ContextWords {
  std::uint32_t rope_coefficient_present = 0;
  std::uint32_t rope_coefficient = 0;
  std::uint32_t context_present = 0;
  std::uint32_t context_value = 0;
  std::uint32_t second_context_present = 0;
  std::uint32_t second_context_value = 0;
  std::uint32_t activation_word = 0;
  std::uint32_t tool_pose_word = 0;
  std::uint32_t holding_flag = 0;
  // The actor's rope-contact count: raised by one each time its rope takes hold. The actor step
  // copies it into the engine's statistics every tick, which keeps it once the slot is vacated.
  std::uint32_t statistics_copy_word = 0;
  std::uint32_t context_tail_word = 0;
  friend bool operator==(const ContextWords&, const ContextWords&) = default;
};

// One actor slot. Vacancy is the value 2 in the `present` word of the first request.
struct MatchActorSlot {
  std::array<ActorRequest, kSlotRequestLimit> requests{};
  MovementMetadataTable metadata{};
  MovementRecord movement{};
  std::uint32_t cheat_word = 0;
  std::uint32_t jump_lock = 0;
  std::uint64_t request_count = 0;
  std::array<std::uint32_t, 2> receipt_words{};  // returned by the mode commit and the idle commit
  std::int32_t slope_word = 0;
  std::int32_t tilt_state = 0;
  std::uint32_t context_byte = 0;
  std::uint32_t jump_boost = 0;
  HealthBinding health{};
  std::array<HealthReceipt, 2> health_receipts{};
  std::array<std::uint8_t, 2048> motion_block{};
  std::array<std::uint32_t, 4> tool_words{};
  ContextWords context{};
  MobilityControls controls{};
  // The rope's words outside its segment block (the segments are `motion_block`, the anchor, length
  // and count the four `tool_words`): the rope angle, read and written as the slot's phase coupling
  // word, and the flag that marks the segment block as valid.
  std::int32_t phase_coupling = 0;
  std::uint32_t constraint_allocated = 0;

  [[nodiscard]] bool occupied() const noexcept { return requests[0].present != kVacantSlotMark; }
  [[nodiscard]] bool requests_full() const noexcept { return request_count >= kSlotRequestLimit; }
  // Appends one request; false (and no change) when 64 are pending.
  [[nodiscard]] bool append_request(std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                    std::uint32_t value) noexcept;
  friend bool operator==(const MatchActorSlot&, const MatchActorSlot&) = default;
};

// A vacant slot.
[[nodiscard]] MatchActorSlot vacant_actor_slot() noexcept;

// A new actor: empty requests and receipts, idle, category 9, bound health.
[[nodiscard]] MatchActorSlot new_actor_slot(std::uint32_t team, std::uint32_t member, std::int32_t health,
                                            std::int32_t x, std::int32_t y) noexcept;

// The 48 slots as one block, as the simulation's own steps address them. The engine owns its block
// inside a table that records every slot it hands out for change, so that a failed step can be
// taken back.
using ActorSlotArray = std::array<MatchActorSlot, kActorSlots>;

}  // namespace zk::sim
