// The two records a replay header digests. The configuration record holds the rules of the match:
// the configuration fields, the seed provenance and the engine's configuration words. The resources
// record holds what the match read from the game data: the identities of its landscape and sprite
// sources, the decoder word, the generated-terrain resources, the mask sets, the girder sources, the
// body masks and every sprite resource with its timing. Both are written in named mode; only their
// bytes are hashed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/replay/snapshot_writer.h"

namespace zk::engine {
struct MatchEngine;
struct MatchResourceFields;
struct ResourceMask;
}  // namespace zk::engine

namespace zk::replay {

// Appends the configuration record of the engine's match.
void project_configuration_buffer(SnapshotWriter& writer, const engine::MatchEngine& engine);
// The same record as it would read had the match's seed come from `seed_provenance` (0 typed in the
// setup, 2 drawn for the match) instead of where it came from.
void project_configuration_buffer(SnapshotWriter& writer, const engine::MatchEngine& engine,
                                  std::uint8_t seed_provenance);

// Appends the resources record. A sprite whose timing the match sprite loader could not read ends
// it with the loader's text; the writer then holds a partial record that must not be used.
[[nodiscard]] std::expected<void, std::string> project_resource_buffer(
    SnapshotWriter& writer, const engine::MatchResourceFields& resources);

// Appends the nine fields of one mask under `name`: width, height, stride, the clip's left, top,
// right and bottom, the length of the rows and the rows. Rows that do not span the mask's footprint
// are a broken invariant.
void project_bitmap_fields(SnapshotWriter& writer, std::string_view name, const engine::ResourceMask& mask);

// The resource fields of the engine's match; an engine made without match resources (a test match
// built without game data) has the empty record.
[[nodiscard]] const engine::MatchResourceFields& match_resource_fields(const engine::MatchEngine& engine);

}  // namespace zk::replay
