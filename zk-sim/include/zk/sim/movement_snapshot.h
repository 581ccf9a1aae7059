// The byte form of an actor slot's movement state, which the match's state projection digests so that
// replays and network peers can show that they agree: the actor snapshot "ZKPC" with the movement
// block "ZKPM" inside it, and the movement record at the heart of both. All values are little-endian
// 32-bit words; the writers read the slot and never change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "zk/base/bytes.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/errors.h"

namespace zk::sim {

inline constexpr std::size_t kMovementRecordBytes = 552;  // 138 words
inline constexpr std::size_t kMovementBlockBytes = 2248;
inline constexpr std::uint32_t kMovementBlockVersion = 3;
inline constexpr std::uint32_t kActorSnapshotVersion = 5;
// The snapshot of a slot without bound health, and the most a slot with bound health can take
// (its health record and both health receipts).
inline constexpr std::size_t kActorSnapshotBytes = 4424;
inline constexpr std::size_t kBoundActorSnapshotBytes = 4508;

// The words that follow the slot's mobility controls; the snapshot copies them unchanged.
inline constexpr std::size_t kSlotClosingWords = 7;

// The buffer that a snapshot of this slot needs: the health record and its receipts may follow only
// when the health is bound, so a bound slot always needs room for the largest form.
[[nodiscard]] std::size_t actor_snapshot_capacity(const MatchActorSlot& slot) noexcept;

// Writes the record's 138 words (the body sub-record first, then words 0 to 11, the playing provider,
// the queue in ring order and its two cursors) into the front of `out`. Result: 552.
[[nodiscard]] std::expected<std::size_t, EncodingError> write_movement_record(const MovementRecord& record,
                                                                              base::MutableBytes out);

// Writes the "ZKPM" block of the slot into the front of `out`. Result: 2,248.
[[nodiscard]] std::expected<std::size_t, EncodingError> write_movement_block(const MatchActorSlot& slot,
                                                                             base::MutableBytes out);

// Writes the "ZKPC" snapshot of the slot into the front of `out` and returns its length: 4,424 bytes
// without bound health, 4,460 to 4,508 with it. The buffer must hold actor_snapshot_capacity(slot)
// bytes, which is checked before anything is written.
[[nodiscard]] std::expected<std::size_t, EncodingError> write_actor_snapshot(const MatchActorSlot& slot,
                                                                             base::MutableBytes out);

}  // namespace zk::sim
