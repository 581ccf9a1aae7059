// The tumbet footprint against the computer player's picture of the match: whether a tumbet placed
// at a position would touch the terrain or one of the obstacle bodies of that world.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"

namespace zk::masks {
struct MatchFootprints;
}  // namespace zk::masks

namespace zk::ai {

class AiWorld;

// Places the match's tumbet footprint at (x, y) (16.16; its whole pixels plus the footprint's
// offsets give its top-left corner) and answers whether a set pixel of it meets a solid pixel of the
// world. The world's terrain snapshot is built on first use and answers in one mask test when it
// holds every obstacle; otherwise each set pixel of the footprint is asked of the world, whose
// failure is returned. `footprints` are the match's footprints the world was formed with. A
// footprint whose buffer differs from its valid length is a broken invariant.
[[nodiscard]] std::expected<bool, base::TextError> footprint_hits_ai_terrain(
    AiWorld& world, const masks::MatchFootprints& footprints, std::int32_t x, std::int32_t y);

}  // namespace zk::ai
