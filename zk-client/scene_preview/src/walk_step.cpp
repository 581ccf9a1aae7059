// One walking step of the previewed tumbet. The step builds the contact registry of the scene's
// holders afresh (identities 1..n in their categories), marks the bodies that already touch the
// walker so that they never stop it, moves the walker along its walk cycle, settles it on the
// ground within eight pixels up or down, and keeps the new position only when it is free of the
// other bodies. The scene preview's own walker steps through the same function with the scene's
// terrain as its one holder in the terrain's category.
#include "zk/scene_preview/walk_step.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "zk/base/fixed.h"
#include "zk/scene_preview/scene_preview.h"

namespace zk::scene_preview {
namespace {

using namespace base::fixed_literals;
using walk_preview::WalkingPreviewError;
using WalkError = WalkingPreviewError::Kind;

constexpr std::int32_t kPixel = (1.0_fx).raw();
constexpr std::int32_t kReachPixels = 8;
constexpr std::uint32_t kCycleFrames = 15;
// 16,384 pixels either way, far beyond the largest landscape.
constexpr std::int32_t kPositionLimit = 0x40000000;

// The walker's offset from the start of its cycle at each frame of the cycle.
constexpr std::array<base::Fixed, kCycleFrames> kWalkDisplacement = {
    0.5_fx,  1.0_fx, 1.5_fx,  2.0_fx, 3.5_fx, 5.25_fx, 6.75_fx, 8.0_fx,
    8.25_fx, 8.5_fx, 8.75_fx, 9.0_fx, 9.0_fx, 9.0_fx,  9.0_fx};

WalkingPreviewError contact_error(WalkError kind, std::string detail) {
  WalkingPreviewError error = WalkingPreviewError::of(kind);
  error.detail = std::move(detail);
  return error;
}

std::string overlap_text(const sim::HolderOverlapError& overlap) {
  sim::ContactRegistryError error;
  error.cause = sim::ContactRegistryError::Cause::HolderComparison;
  error.holder = overlap;
  return sim::contact_error_text(error);
}

// Whether the walker at (x, y) touches a body the baseline does not exclude.
std::expected<bool, sim::ContactRegistryError> touches(const WalkContactQuery& query, std::int32_t x,
                                                       std::int32_t y) {
  auto first =
      sim::first_walker_contact(query.baseline, x, y, query.contact_mask, query.holders, query.banks);
  if (!first) return std::unexpected(first.error());
  return first->has_value();
}

struct Registry {
  sim::ContactRegistry registry;
  std::vector<sim::FootprintView> masks;
  sim::ContactBaseline baseline;
};

// Steps 2 to 4 of a walk: the checks of the control value and the holders, the registry and its
// baseline at the walker's position.
std::expected<void, WalkingPreviewError> prepare_registry(Registry& out,
                                                          const walk_preview::WalkerState& walker,
                                                          const sim::WalkerPhaseMasks& banks,
                                                          WalkControl control, std::uint32_t contact_mask,
                                                          std::span<const WalkContactHolder> holders) {
  if (control.resource != kFlatWalkResource)
    return std::unexpected(WalkingPreviewError::of(WalkError::UnsupportedResource));
  if (holders.size() > kMaxWalkHolders)
    return std::unexpected(
        WalkingPreviewError::of(WalkError::TooManyHolders, holders.size(), kMaxWalkHolders));
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (holders[i].category >= sim::kContactCategories) {
      WalkingPreviewError error = WalkingPreviewError::of(WalkError::UnsupportedCategory, i);
      error.category = holders[i].category;
      return std::unexpected(std::move(error));
    }
  }
  out.registry.bodies.reserve(holders.size());
  out.masks.reserve(holders.size());
  for (std::size_t i = 0; i < holders.size(); ++i) {
    const WalkContactHolder& holder = holders[i];
    // The registry places a mask by its top-left corner; the holder's position is its hotspot.
    out.registry.bodies.push_back(
        sim::ContactBody{static_cast<std::uint32_t>(i + 1), holder.x - holder.mask.hotspot_x * kPixel,
                         holder.y - holder.mask.hotspot_y * kPixel, holder.active != 0});
    out.registry.categories[holder.category].push_back(static_cast<std::uint32_t>(i));
    out.masks.push_back(holder.mask.footprint);
  }
  auto baseline = sim::prepare_contact_baseline(out.registry, walker.x, walker.y);
  if (!baseline)
    return std::unexpected(contact_error(WalkError::Contacts, sim::contact_error_text(baseline.error())));
  out.baseline = *baseline;
  out.baseline.category_mask = contact_mask;
  out.baseline.prepared = contact_mask != 0;
  if (contact_mask == 0) return {};
  for (std::size_t k = 0; k < sim::kContactCategories; ++k) {
    if (((contact_mask >> k) & 1u) == 0) continue;
    for (const sim::ContactSlot& slot : out.registry.categories[k]) {
      const std::size_t i = *slot;
      out.baseline.excluded[i] = false;
      const sim::ContactBody& body = out.registry.bodies[i];
      if (!body.active) continue;
      auto overlaps = footprint_overlaps_mask(banks, walker.x, walker.y, out.masks[i], body.x, body.y);
      if (!overlaps)
        return std::unexpected(contact_error(WalkError::FootprintContact, overlap_text(overlaps.error())));
      if (*overlaps) out.baseline.excluded[i] = true;
    }
  }
  return {};
}

}  // namespace

std::expected<bool, sim::HolderOverlapError> footprint_overlaps_mask(const sim::WalkerPhaseMasks& banks,
                                                                     std::int32_t x, std::int32_t y,
                                                                     const sim::FootprintView& mask,
                                                                     std::int32_t mask_x,
                                                                     std::int32_t mask_y) {
  // The footprint's reference point is column 4, row 9; bank s holds it shifted right by s pixels.
  const std::int32_t h = (x >> 16) - (mask_x >> 16) - 4;
  const std::int32_t row = (y >> 16) - 9 - (mask_y >> 16);
  return sim::holder_overlap(mask, banks.copy(static_cast<std::uint32_t>(h) & 31u), h & ~31, row);
}

std::expected<SettledWalker, sim::ContactRegistryError> settle_walker(const WalkContactQuery& query,
                                                                      std::int32_t x, std::int32_t y,
                                                                      std::int32_t dx) {
  const std::int32_t to = x + dx;
  auto blocked = touches(query, to, y);
  if (!blocked) return std::unexpected(blocked.error());
  if (*blocked) {
    for (std::int32_t k = 1; k <= kReachPixels; ++k) {
      auto still = touches(query, to, y - k * kPixel);
      if (!still) return std::unexpected(still.error());
      if (!*still) return SettledWalker{kStepOnGround, to, y - k * kPixel};
    }
    return SettledWalker{kStepBlocked, x, y};
  }
  for (std::int32_t k = 1; k <= kReachPixels; ++k) {
    auto ground = touches(query, to, y + k * kPixel);
    if (!ground) return std::unexpected(ground.error());
    if (*ground) return SettledWalker{kStepOnGround, to, y + (k - 1) * kPixel};
  }
  return SettledWalker{kStepLostGround, to, y};
}

std::expected<WalkStepResult, WalkingPreviewError> step_walker(walk_preview::WalkerState& walker,
                                                               walk_preview::AirborneHandOff& airborne,
                                                               const sim::WalkerPhaseMasks& banks,
                                                               WalkControl control,
                                                               std::uint32_t contact_mask,
                                                               std::span<const WalkContactHolder> holders) {
  airborne.mode = walk_preview::kNoAirborneHandOff;
  // A step moves at most nine pixels sideways and eight up or down; a walker that far from any
  // landscape could not take one without leaving its signed word.
  if (walker.x <= -kPositionLimit || walker.x >= kPositionLimit || walker.y <= -kPositionLimit ||
      walker.y >= kPositionLimit || walker.cycle_start_x <= -kPositionLimit ||
      walker.cycle_start_x >= kPositionLimit) {
    return std::unexpected(contact_error(WalkError::Step,
                                         "Walking position acceptance failed: Motion position "
                                         "overflows its signed word"));
  }
  Registry registry;
  if (auto prepared = prepare_registry(registry, walker, banks, control, contact_mask, holders); !prepared)
    return std::unexpected(std::move(prepared).error());

  const bool left = control.walk_left != 0;
  const bool right = control.walk_right != 0;
  if (left == right) {
    walker.mode = walk_preview::kWalkerIdleMode;
    return WalkStepResult{kStepIdle, 0, 0, 0, kPositionNotTested, 0};
  }
  const std::int32_t direction = right ? 1 : -1;
  walk_preview::WalkerState next = walker;
  if (next.mode != walk_preview::kWalkerWalkingMode || next.direction != direction) {
    next.direction = direction;
    next.cycle_start_x = next.x;
    next.cycle = 0;
    next.phase = 0;
  }
  const WalkContactQuery query{registry.baseline, contact_mask, registry.masks, banks};
  const std::uint32_t frame = ((next.phase & 0xFFFFu) * kCycleFrames) >> 16;
  const std::int32_t target = next.cycle_start_x + direction * kWalkDisplacement[frame].raw();
  const auto query_failed = [](const sim::ContactRegistryError& error) {
    return contact_error(WalkError::FootprintContact, sim::contact_error_text(error));
  };
  auto settled = settle_walker(query, next.x, next.y, target - next.x);
  if (!settled) return std::unexpected(query_failed(settled.error()));
  WalkStepResult result{settled->status, 1, 0, 0, 1, 1};
  if (settled->status == kStepLostGround) {
    settled = settle_walker(query, next.x, next.y, direction * kPixel);
    if (!settled) return std::unexpected(query_failed(settled.error()));
    result.outcome = 2;
    result.status = settled->status == kStepLostGround ? kStepLostGround : kStepOnGround;
  }
  result.advanced = result.status == kStepOnGround ? 1 : 0;
  next.mode = result.advanced != 0 ? walk_preview::kWalkerWalkingMode : walk_preview::kWalkerIdleMode;
  // The settled position stands only when it is free of the bodies the walker did not touch before.
  auto contact = touches(query, settled->x, settled->y);
  if (!contact) return std::unexpected(query_failed(contact.error()));
  if (*contact) {
    result.accepted = 0;
  } else {
    next.x = settled->x;
    next.y = settled->y;
  }
  if (result.status == kStepLostGround) {
    result.handed_off = 1;
    airborne =
        walk_preview::AirborneHandOff{walk_preview::kWalkerIdleMode,
                                      direction,
                                      next.x,
                                      next.y,
                                      next.phase,
                                      next.cycle,
                                      next.cycle_start_x,
                                      static_cast<std::uint32_t>(kStepLostGround),
                                      1,
                                      1,
                                      static_cast<std::uint16_t>(result.advanced | (result.accepted << 8)),
                                      result.outcome};
    return std::unexpected(WalkingPreviewError::of(WalkError::UnsupportedGround));
  }
  if (result.advanced != 0) {
    next.phase += kWalkPhaseStep;
    if ((next.phase >> 16) != next.cycle) {
      next.cycle = next.phase >> 16;
      next.cycle_start_x = next.x;
    }
  }
  walker = next;
  return result;
}

std::expected<WalkStepResult, WalkingPreviewError> step_walk_preview(
    walk_preview::WalkPreviewState& state, WalkControl control, std::uint32_t contact_mask,
    std::span<const WalkContactHolder> holders) {
  sim::WalkerPhaseMasks banks;
  std::memcpy(banks.data.data(), state.footprint_banks.data(), banks.data.size());
  banks.geometry = state.bank_views;
  return step_walker(state.walker, state.airborne, banks, control, contact_mask, holders);
}

std::expected<void, PreviewTerrainContactError> check_airborne_terrain_contact(
    const sim::WalkerPhaseMasks& banks, const sim::FootprintView& terrain, bool& touching,
    const AirborneContactWalker& walker) {
  if (walker.contact_mask != 0 && walker.contact_mask != kWalkerContactMask)
    return std::unexpected(
        PreviewTerrainContactError{PreviewTerrainContactError::Kind::ContactMask, walker.contact_mask, {}});
  if (walker.contact_mask == 0) return {};
  if (walker.footprint_identity != kWalkerFootprintIdentity) {
    return std::unexpected(PreviewTerrainContactError{
        PreviewTerrainContactError::Kind::FootprintIdentity, walker.footprint_identity, {}});
  }
  // The one body is the terrain in its category; the mask selects that category alone of its bits.
  touching = false;
  auto overlaps = footprint_overlaps_mask(banks, walker.x, walker.y, terrain, 0, 0);
  if (!overlaps) {
    PreviewTerrainContactError error{PreviewTerrainContactError::Kind::Registry, 0, {}};
    error.registry.cause = sim::ContactRegistryError::Cause::HolderComparison;
    error.registry.holder = overlaps.error();
    return std::unexpected(std::move(error));
  }
  touching = *overlaps;
  return {};
}

std::expected<void, terrain_source::PreviewWalkEnd> PreviewSceneServices::walk_preview_contacts(
    terrain_source::PreviewWalker& walker, const terrain_source::TerrainLayoutView& view,
    const terrain_source::PreviewWalkInput& input) const {
  walk_preview::WalkerState state{walker.mode,  walker.direction,    walker.x, walker.y, walker.phase,
                                  walker.cycle, walker.cycle_start_x};
  walk_preview::AirborneHandOff airborne;
  const WalkContactHolder terrain{
      0, 0, sim::BodyMask::of(terrain::FootprintView{view.plane, view.width, view.height, 0}),
      kTerrainContactCategory, 1};
  const WalkControl control{kFlatWalkResource, static_cast<std::uint8_t>(input.direction == -1 ? 1 : 0),
                            static_cast<std::uint8_t>(input.direction == 1 ? 1 : 0)};
  auto step =
      step_walker(state, airborne, walker.footprint, control, kWalkerContactMask, std::span(&terrain, 1));
  if (!step) {
    // A walk off the ground ends in the idle walking mode, which leaves the tumbet falling; any other
    // failure ends the walk where it stands.
    const bool lost_ground = step.error().kind == WalkError::UnsupportedGround;
    return std::unexpected(terrain_source::PreviewWalkEnd{
        lost_ground ? walk_preview::kWalkerIdleMode : terrain_source::kPreviewIdleMode,
        walk_preview::walking_preview_error_text(step.error()), lost_ground ? airborne.x : walker.x,
        lost_ground ? airborne.y : walker.y});
  }
  walker.mode = state.mode;
  walker.direction = state.direction;
  walker.x = state.x;
  walker.y = state.y;
  walker.phase = state.phase;
  walker.cycle = state.cycle;
  walker.cycle_start_x = state.cycle_start_x;
  return {};
}

}  // namespace zk::scene_preview
