// Prepared movement: moving a tumbet's movement record into a target mode. The idle target runs the
// return to idle (transient words reset, category back to 9, the put-away animation of the sprite
// that was playing, idle committed); every other target goes through the movement entry. Also
// the small journal operations the movement code shares.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/sim/movement.h"
#include "zk/sim/random.h"

namespace zk::sim {

// The put-away sprite queued when idle is entered while `playing` plays, if any.
[[nodiscard]] std::optional<std::uint32_t> put_away_sprite(std::uint32_t playing) noexcept;

// Moves the record into `target`; the record and the prepared slot's requests change only on
// success.
[[nodiscard]] std::expected<void, PreparedServiceError> advance_prepared_movement(MovementContext& context,
                                                                                  MovementRecord& record,
                                                                                  MovementMode target);

// Sets the mode and journals kinds 7 and 8; returns the slot's first receipt word.
[[nodiscard]] std::expected<std::uint32_t, PreparedServiceError> commit_movement_mode(MovementRecord& record,
                                                                                      MovementMode mode,
                                                                                      MatchActorSlot& slot);

[[nodiscard]] std::expected<void, PreparedServiceError> journal_provider_sprite(MatchActorSlot& slot,
                                                                                std::uint32_t sprite);
[[nodiscard]] std::expected<void, PreparedServiceError> journal_queue_reset(MatchActorSlot& slot);
[[nodiscard]] std::expected<void, PreparedServiceError> journal_category_new(MatchActorSlot& slot,
                                                                             const MovementRecord& record);
[[nodiscard]] std::expected<void, PreparedServiceError> journal_category_old(MatchActorSlot& slot,
                                                                             const MovementRecord& record);
// Returns the position of the voice request.
[[nodiscard]] std::expected<std::uint64_t, PreparedServiceError> journal_voice(MatchActorSlot& slot,
                                                                               std::uint32_t team,
                                                                               std::uint32_t sound,
                                                                               std::uint8_t flag);
// Returns the slot's second receipt word.
[[nodiscard]] std::expected<std::uint32_t, PreparedServiceError> journal_idle_commit(
    MatchActorSlot& slot, const MovementRecord& record);

// The engine's tool idle provider entry.
struct IdleProviderChoice {
  bool present = false;
  ProviderEntry entry{};  // sprite, rate, loop and divisor
};

// The idle return of a tool: as the idle target of advance_prepared_movement with the caller's
// context byte and, where it names the put-away sprite, the caller's provider entry.
[[nodiscard]] std::expected<void, PreparedServiceError> return_tool_to_idle(MovementRecord& record,
                                                                            std::uint32_t context_byte,
                                                                            const IdleProviderChoice& choice,
                                                                            MovementContext& context);

// Entering the get-up or fall modes after a landing: through advance_prepared_movement, or for
// 116 through the movement entry with a drawn pose when the landing flag is set.
[[nodiscard]] std::expected<void, PreparedServiceError> enter_get_up(MovementRecord& record,
                                                                     MovementContext& context,
                                                                     MovementMode target,
                                                                     EngineRandom* random);

}  // namespace zk::sim
