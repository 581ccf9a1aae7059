// The girder placement check.
#include "zk/terrain_tools/girder_placement.h"

#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/target_cursor.h"
#include "zk/sim/actor_slot.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::terrain_tools {

using base::TextError;

// An empty result means the girder may not go there; an error means the question could not be
// answered. The cheap tests come first and the clearance test last.
std::expected<std::optional<engine::GirderPlacement>, TextError> check_girder_placement(
    const GirderPlacementWorld& world, std::uint64_t slot) {
  ZK_CHECK(world.placements != nullptr && world.clearance.inputs.slots != nullptr,
           "girder placement check holds its placements and actors");
  if (slot >= sim::kActorSlots) return std::unexpected(engine::session_text(engine::actor_slot_error()));
  const GirderPlacementState state = world.placements->girder_placement_state(slot);
  // Tested before the cell and the bank, so a slot without a placement gets an empty result even
  // when the match has no bank.
  if (!state.admitted) return std::nullopt;
  if (state.cell >= kGirderCells) return std::unexpected(TextError(engine::kGirderSourceImageUnavailable));
  if (world.bank == nullptr) return std::unexpected(TextError(kGirderBankUnavailable));
  const GirderCell& cell = world.bank->cells[state.cell];
  if (cell.width == 0 || cell.height == 0) {
    return std::unexpected(TextError(engine::kGirderSourceDimensionsInvalid));
  }

  const std::int64_t width = cell.width;
  const std::int64_t height = cell.height;
  // The shift drops the cursor's fraction and the halving rounds down: a cursor at 500.75 with a
  // width of 101 gives 500 - 50 = 450.
  const std::int64_t left = (state.cursor_x >> 16) - width / 2;
  const std::int64_t top = (state.cursor_y >> 16) - height / 2;
  // Touching the edge is allowed: a girder 100 wide fits at left 1820 but not at 1821.
  if (left < 0 || top < 0 || left + width > kGirderLandscapeWidth || top + height > kGirderLandscapeHeight) {
    return std::nullopt;
  }

  const sim::MatchActorSlot& actor = (*world.clearance.inputs.slots)[slot];
  if (!actor.occupied()) return std::nullopt;
  // The reach is the horizontal plus the vertical distance, measured to the girder's top-left
  // corner and not its centre. A corner at (450, 300) and an actor at (600, 350) give 150 + 50 =
  // 200. A distance equal to the limit passes.
  const std::int64_t distance =
      std::llabs(left - (actor.movement.x >> 16)) + std::llabs(top - (actor.movement.y >> 16));
  if (distance > world.girder_restrict_word) return std::nullopt;

  // The clearance test takes the corner in 16.16. The bounds test above keeps both products within
  // 32 bits, at most 1920 x 65536.
  const engine::GirderPlacementRequest request{
      state.cell,
      sim::FixedPair{static_cast<std::int32_t>(left * 65536), static_cast<std::int32_t>(top * 65536)}};
  const bool blocked = ZK_TRY(engine::girder_tool_placement_check(world.clearance, request));
  if (blocked) return std::nullopt;
  // Unlike the request, the placement holds whole pixels.
  return engine::GirderPlacement{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), cell.width,
                                 cell.height, static_cast<std::int32_t>(state.cell)};
}

std::expected<std::optional<engine::GirderPlacement>, TextError>
MatchGirderPlacementCheck::check_girder_placement(std::uint64_t slot) {
  // The qualified name is needed because the member of the same name hides the free function here.
  return terrain_tools::check_girder_placement(world_, slot);
}

engine::CursorGirderImages cursor_girder_images(const GirderBank* bank,
                                                const engine::GirderBank* engine_bank) {
  engine::CursorGirderImages images;
  if (bank == nullptr) return images;
  images.bank = engine_bank;
  for (std::size_t i = 0; i < kGirderCells; ++i) {
    images.sizes[i] = engine::GirderImageSize{bank->cells[i].width, bank->cells[i].height};
  }
  return images;
}

}  // namespace zk::terrain_tools
