// Movement modes and providers: switching an actor slot into a movement mode with its sprite
// animations queued and its requests journalled, appending providers, looking movement resources
// up and advancing the playing provider by one tick. Every operation works on a copy of the slot
// and writes it back only when the whole operation succeeded.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

// Request kinds that movement appends to a slot.
enum RequestKind : std::uint32_t {
  kRequestSnapshot = 1,
  kRequestQueueReset = 2,
  kRequestProviderSprite = 3,
  kRequestCategoryOld = 4,
  kRequestCategoryNew = 5,
  kRequestEntryValue = 6,
  kRequestMode = 7,
  kRequestHolding = 8,
  kRequestVoice = 9,
  kRequestIdleCommit = 10,
  kRequestWaterSound = 11,
  kRequestEffectSound = 12,
  kRequestTriple = 20,
  kRequestFallParticle = 23,
  kRequestFallParticleMotion = 24,
  kRequestSlotValue = 25,
  kRequestDamage = 1059,
};

inline constexpr std::int32_t kProviderTickStep = (0.02_fx).raw();  // one tick of 20 ms, in seconds
inline constexpr std::size_t kProviderItemLimit = 2;

// The optional entry context of a mode switch.
struct ProviderContext {
  std::optional<std::uint32_t> value{};
  std::int32_t percentage = 0;  // the parachute's horizontal force
};

// The contact category a mode switch gives: 12, 10 or 9.
[[nodiscard]] std::uint32_t mode_contact_category(MovementMode mode) noexcept;

// Whether a mode switch admits the mode (ordinary codes, or the context codes with a context).
// Any 32-bit code may be asked about; codes outside the table are refused.
[[nodiscard]] bool mode_admitted(MovementMode mode, bool with_context) noexcept;

[[nodiscard]] std::expected<void, PreparedMovementError> start_movement_provider(
    MatchActorSlot& slot, MovementMode mode, bool reset_queue, std::span<const ProviderEntry> items,
    const std::optional<ProviderContext>& context = std::nullopt);

[[nodiscard]] std::expected<void, PreparedMovementError> append_provider_metadata(MatchActorSlot& slot,
                                                                                  const ProviderEntry& entry);

[[nodiscard]] std::expected<void, PreparedMovementError> append_provider_items(
    MatchActorSlot& slot, bool reset_queue, std::span<const ProviderEntry> items);

// The sprite's entry in the slot's movement metadata table, at phase 0.
[[nodiscard]] std::expected<ProviderEntry, PreparedServiceError> lookup_movement_resource(
    const MatchActorSlot& slot, std::uint32_t sprite);

// The plain queue push without journalling: false when the queue is full (nothing stored).
[[nodiscard]] std::expected<bool, ProviderError> push_provider_entry(ProviderQueue& queue,
                                                                     const ProviderEntry& entry);

// Advances the playing provider by `step` (16.16 seconds), moving on to queued entries.
[[nodiscard]] std::expected<void, ProviderError> advance_provider_phase(ProviderQueue& queue,
                                                                        std::int32_t step);

[[nodiscard]] std::expected<void, PreparedServiceError> append_prepared_sound(MatchActorSlot& slot,
                                                                              std::uint32_t sound);

struct MovementContext;

// The movement entry into the entered modes. Its failures come back already mapped onto the
// prepared service errors (refused entry, entry tail, provider queue, request capacity, metadata).
// It writes the context's prepared slot only by appending requests: the steps that call it take
// back what a failure leaves by restoring the entries from the count they saved on.
class MovementEntry {
 public:
  virtual ~MovementEntry() = default;
  [[nodiscard]] virtual std::expected<std::uint32_t, PreparedServiceError> enter_movement_mode(
      MovementRecord& record, MovementMode target, std::uint32_t context_byte, bool voice_drawn,
      std::uint32_t voice_sound, MovementContext& context) = 0;
};

// The movement entry of the game (movement_entry.h), which every context and contact world uses
// unless a test puts its own entry in its place.
[[nodiscard]] MovementEntry* standard_movement_entry() noexcept;

// What the movement operations receive besides the record: the prepared slot (whose requests are
// appended while the record is worked on in a copy), the mover's collision view, the provider that
// played when the context was made, and the movement entry.
struct MovementContext {
  MatchActorSlot* slot = nullptr;
  MoverCollisionView view{};
  std::uint32_t captured_sprite = 0;
  std::int32_t captured_phase = 0;
  MovementEntry* entry = standard_movement_entry();

  void capture(const MovementRecord& record) noexcept {
    captured_sprite = record.provider.current.sprite;
    captured_phase = record.provider.current.phase;
  }
};

// Journals kind 3 and queues the sprite from the slot's movement metadata at phase 0; a full queue
// drops the sprite and still succeeds.
[[nodiscard]] std::expected<void, PreparedServiceError> queue_provider_sprite(MovementContext& context,
                                                                              MovementRecord& record,
                                                                              std::uint32_t sprite);

}  // namespace zk::sim
