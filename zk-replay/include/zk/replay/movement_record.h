// The movement record ("ZKMS", version 2): the 48 actor slots and the movement header encoded into
// one binary record, which the projection then walks field by field. The record is built from a
// sanitised private copy; the engine is never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/snapshot_writer.h"

namespace zk::engine {
struct MatchEngine;
}

namespace zk::replay {

inline constexpr std::string_view kMovementMagic = "ZKMS";
inline constexpr std::uint32_t kMovementVersion = 2;
inline constexpr std::size_t kMovementHeaderBytes = 72;
inline constexpr std::size_t kVacantSlotEntryBytes = 4;
inline constexpr std::size_t kSlotEntryBytes = 4'428;        // without a health record
inline constexpr std::size_t kHealthSlotEntryBytes = 4'512;  // with one

inline constexpr std::string_view kFieldMapSchema =
    "Prepared projection schema requires a replay field-map review.";
inline constexpr std::string_view kFieldMapTruncated = "Prepared projection field map is truncated.";
inline constexpr std::string_view kFieldMapTrailing =
    "Prepared projection field map has incompatible trailing fields.";

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_movement_record(
    const engine::MatchEngine& engine);

// Writes the record's fields into the projection after checking its schema words and bounds; reads
// nothing outside `record`.
[[nodiscard]] std::expected<void, std::string> walk_movement_record(SnapshotWriter& writer,
                                                                    std::span<const std::uint8_t> record);

}  // namespace zk::replay
