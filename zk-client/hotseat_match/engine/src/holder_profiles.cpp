/*
 * Answers two questions: whether a new girder would overlap anything on the map, and whether a
 * projectile moved to a new point touches something it was not touching before. For girders,
 * terrain bytes are copied into a private bit plane, footprints of actors, standing objects and
 * graves are OR-ed into it, and the girder image is tested against the sum. The two girder entry
 * points share that path and differ in which terrain bytes they start from. The contact sweep
 * builds no combined plane; it tests the projectile's mask against each actor, the terrain and the
 * world objects in turn. Failures travel back as text errors.
 */
#include "zk/engine/holder_profiles.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/terrain_changes.h"
#include "zk/formats/img.h"
#include "zk/formats/palette_registry.h"
#include "zk/sim/errors.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {
namespace {

using base::TextError;

constexpr std::uint32_t kDefaultObjectSelector = 3;
constexpr std::uint32_t kKindTwoSelector = 4;
constexpr std::uint32_t kOilDrumSelector = 6;
constexpr std::int32_t kStrikeObjectKind = -1;
constexpr std::uint8_t kStrikeVariantTwo = 2;
// Actor entries whose state has a bit other than this one set already stand where they are.
constexpr std::uint8_t kActorStateIgnoredBit = 0x2;
constexpr std::uint8_t kActorStateActive = 1;

TextError holder_storage_text(std::uint64_t expected, std::uint64_t actual) {
  return TextError(
      sim::MonochromeStorageError{sim::MonochromeStorageError::Cause::WrongStorageLength, expected, actual}
          .message());
}

// The right shift drops the 16 fraction bits and rounds towards minus infinity: 0x00058000 (5.5)
// gives 5, while -1 gives -1 and not 0.
std::int32_t holder_pixel_of(std::int32_t v) noexcept {
  return v >> 16;
}

// Pixels outside the clip rectangle or the stored bytes are dropped silently, so callers may stamp
// shapes that hang over the map edge. Bits run from the least significant upwards: with a stride
// of 4, pixel (10, 2) lies in byte 2 * 4 + 10 / 8 = 9, bit 2, so 0x04 is set there.
void set_profile_pixel(HolderProfile& profile, std::int64_t x, std::int64_t y) noexcept {
  const sim::PlaneLayout& l = profile.layout;
  if (x < 0 || y < 0 || x < l.clip_x0 || x >= l.clip_x1 || y < l.clip_y0 || y >= l.clip_y1) return;
  const std::uint64_t offset = static_cast<std::uint64_t>(y) * l.stride + static_cast<std::uint64_t>(x) / 8;
  // The clip rectangle alone does not bound the write: the offset also has to lie inside the
  // vector and inside the length the layout declares.
  if (offset >= profile.bytes.size() || offset >= l.valid_len) return;
  profile.bytes[offset] |= static_cast<std::uint8_t>(1u << (x % 8));
}

std::uint32_t holder_selector(const HolderWorldObject& o) {
  if (o.kind == 2) return kKindTwoSelector;
  if (o.kind == 3) return kOilDrumSelector;
  return kDefaultObjectSelector;
}

// The selector of an object's footprint; a strike-held object needs its descriptor's strike choice.
std::expected<std::uint32_t, TextError> standing_object_selector(const HolderWorldObject& o) {
  if (o.kind != kStrikeObjectKind) return holder_selector(o);
  // A held strike object has no fallback: without a descriptor and a strike choice the whole
  // profile fails, since leaving the object out would report its ground as free.
  if (o.strike_held) {
    if (!o.has_descriptor || !o.strike_footprint_choice)
      return std::unexpected(TextError(kStrikeHolderUnavailable));
    return *o.strike_footprint_choice;
  }
  // A strike object that is not held uses the descriptor's ordinary choice, or selector 3 when it
  // has no descriptor.
  return o.has_descriptor ? o.footprint_choice : kDefaultObjectSelector;
}

// True means the girder overlaps a set pixel, so it reports an obstacle and not a permission. The
// order of the tests decides which error is reported when several apply: length, then bank, then
// image.
std::expected<bool, TextError> check_girder(const HolderProfile& profile,
                                            const terrain_source::TerrainSource& terrain,
                                            const GirderBank* bank, const GirderPlacementRequest& request) {
  const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(terrain);
  if (profile.bytes.size() != view.plane.valid_len)
    return std::unexpected(holder_storage_text(view.plane.valid_len, profile.bytes.size()));
  if (bank == nullptr) return std::unexpected(TextError(kGirderBankUnavailable));
  if (request.image >= kGirderImages) return std::unexpected(TextError(kGirderImageUnavailable));
  return bank->girder_overlaps_plane(request.image, profile.plane(), request.position);
}

}  // namespace

// The returned view borrows the byte vector. It must not outlive the profile, nor be used after
// the vector has been resized.
sim::BitPlane HolderProfile::plane() const noexcept {
  return sim::BitPlane{bytes.data(),   bytes.size(),   layout.clip_x0, layout.clip_y0,
                       layout.clip_x1, layout.clip_y1, layout.stride,  layout.valid_len};
}

// The category decides just whether the footprint is stamped; it leaves no trace in the plane,
// which holds one bit per pixel. Terrain is refused because its pixels are already the base of the
// profile.
void stamp_footprint(HolderProfile& profile, std::uint32_t category, bool enabled, sim::FixedPair position,
                     const HolderFootprint* footprint) {
  if (!enabled || category > kHolderCategoryLimit || category == kTerrainCategory) return;
  // Tested after the early return, so a null footprint is accepted for a disabled or ignored
  // holder but stops the program for one that would be stamped.
  ZK_CHECK(
      footprint != nullptr && footprint->footprint.plane.valid_len <= footprint->footprint.plane.data_len,
      "checked owned footprint");
  const sim::FootprintView& f = footprint->footprint;
  if (f.width == 0 || f.height == 0) return;
  // The sum is taken in 64 bits so that a position near the end of the range plus the offset
  // cannot overflow; out-of-range results are dropped pixel by pixel later.
  const std::int64_t ox = std::int64_t{holder_pixel_of(position.x)} + footprint->offset_x;
  const std::int64_t oy = std::int64_t{holder_pixel_of(position.y)} + footprint->offset_y;
  // The loop covers the overlap of the plane's clip rectangle and the footprint's own size: a clip
  // of 2 to 40 on a width of 32 visits columns 2 to 31.
  const std::int32_t c0 = std::max(f.plane.clip_x0, 0);
  const std::int32_t r0 = std::max(f.plane.clip_y0, 0);
  const std::int32_t c1 = std::min<std::int32_t>(f.plane.clip_x1, f.width);
  const std::int32_t r1 = std::min<std::int32_t>(f.plane.clip_y1, f.height);
  for (std::int32_t r = r0; r < r1; ++r) {
    for (std::int32_t c = c0; c < c1; ++c) {
      if (sim::plane_bit_at(f.plane, c, r)) set_profile_pixel(profile, ox + c, oy + r);
    }
  }
}

// The variant matters for strike objects alone: variant 2 shares category 20 with kind 1, and
// other variants share 13 with kind 0.
std::uint32_t world_object_holder_category(std::int32_t kind, std::uint8_t variant) noexcept {
  switch (kind) {
    case 0:
      return 13;
    case 1:
      return 20;
    case 2:
      return 14;
    case kStrikeObjectKind:
      return variant == kStrikeVariantTwo ? 20 : 13;
    default:
      return 23;
  }
}

// The terrain, slots and footprints pointers in the inputs must not be null. Stamping only sets
// bits, so the order of the three loops cannot change the finished plane, just which error is met
// first.
std::expected<HolderProfile, TextError> stamp_holder_profiles(std::span<const std::uint8_t> terrain_bytes,
                                                              const HolderProfileInputs& in) {
  const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(*in.terrain);
  // The bytes may come from a changed copy while the layout comes from the terrain source, so
  // their lengths have to agree before the two are paired.
  if (terrain_bytes.size() != view.plane.valid_len)
    return std::unexpected(holder_storage_text(view.plane.valid_len, terrain_bytes.size()));
  HolderProfile profile;
  profile.bytes.assign(terrain_bytes.begin(), terrain_bytes.end());
  profile.layout = in.terrain->layout();

  for (const sim::MatchActorSlot& slot : *in.slots) {
    if (!slot.occupied()) continue;
    stamp_footprint(profile, slot.movement.category, slot.movement.body_active != 0,
                    sim::FixedPair{slot.movement.x, slot.movement.y}, in.footprints->actor_footprint());
  }
  for (const HolderWorldObject& o : in.world_objects) {
    if (!o.occupied || !o.standing_holder) continue;
    // One object without a usable selector or footprint fails the whole call; no partly stamped
    // profile is returned.
    const std::uint32_t selector = ZK_TRY(standing_object_selector(o));
    const HolderFootprint footprint = ZK_TRY(in.footprints->select_projectile_footprint(selector));
    stamp_footprint(profile, world_object_holder_category(o.kind, o.variant), true, o.position, &footprint);
  }
  // Graves beyond the fixed entry count are ignored, even when the span is longer.
  for (std::size_t i = 0; i < in.graves.size() && i < kGraveEntries; ++i) {
    const GraveEntry& g = in.graves[i];
    if (!g.occupied || g.removed) continue;
    stamp_footprint(profile, kGraveCategory, g.flag != 0, g.position, in.footprints->grave_footprint());
  }
  return profile;
}

std::expected<bool, TextError> girder_tool_placement_check(const GirderToolContext& c,
                                                           const GirderPlacementRequest& request) {
  // The changed bytes stay in a local because the next step receives just a span over them.
  const ChangedTerrainBytes bytes =
      ZK_TRY(terrain_layout_after_changes(*c.changes, *c.inputs.terrain, c.stamper));
  const HolderProfile profile = ZK_TRY(stamp_holder_profiles(bytes.bytes(), c.inputs));
  return check_girder(profile, *c.inputs.terrain, c.bank, request);
}

// Uses the terrain source's plane as it stands, without consulting pending changes, so its answer
// can differ from the tool check while changes are waiting.
std::expected<bool, TextError> cursor_girder_placement_check(const CursorGirderContext& c,
                                                             const GirderPlacementRequest& request) {
  const HolderProfile profile = ZK_TRY(stamp_holder_profiles(c.inputs.terrain->plane(), c.inputs));
  return check_girder(profile, *c.inputs.terrain, c.bank, request);
}

// The projectile goes from its stored position to (qx, qy), and the first new contact ends the
// search with true. Only these two points are tested, not the path between them, so callers have
// to choose the step. Actors and world objects already touched at the start are left out, which
// lets a projectile leave a body it begins inside; terrain gets no such exception.
std::expected<bool, TextError> sweep_world_object_contacts(SweepContext& c, std::int32_t qx,
                                                           std::int32_t qy) {
  const SweepProjectile& p = c.projectile;
  if (p.footprint == nullptr) return std::unexpected(TextError(kWorldObjectFootprintUnavailable));
  const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(*c.terrain);
  const CollisionFootprints footprints = ZK_TRY(c.services->checked_collision_footprints());
  const sim::FootprintView& own = p.footprint->footprint;
  // Widened before multiplying so that a large width and height cannot wrap below the limit.
  if (own.width != 0 && own.height != 0 &&
      std::uint64_t{own.width} * std::uint64_t{own.height} > sim::kMaxFootprintPixels)
    return std::unexpected(
        TextError(sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}.message()));
  // The mask is anchored by the negated footprint offset: an offset of -8 becomes an anchor of 8.
  const sim::BodyMask mask{own, own.width, own.height, -p.footprint->offset_x, -p.footprint->offset_y};

  const std::int32_t px = holder_pixel_of(p.position.x);
  const std::int32_t py = holder_pixel_of(p.position.y);
  const std::int32_t cx = holder_pixel_of(qx);
  const std::int32_t cy = holder_pixel_of(qy);
  const sim::BitPlane& actor_plane = footprints.actor.footprint.plane;
  const auto actor_origin = [&](const CollisionActorEntry& e) {
    return std::pair<std::int64_t, std::int64_t>{
        std::int64_t{holder_pixel_of(e.position.x)} + footprints.actor.offset_x,
        std::int64_t{holder_pixel_of(e.position.y)} + footprints.actor.offset_y};
  };
  // The projectile's pixel is made relative to the actor footprint's corner: an actor at pixel 100
  // with offset -8 has its corner at 92, so a projectile at 95 is tested at 3.
  const auto touches_actor = [&](const CollisionActorEntry& e, std::int32_t x, std::int32_t y) {
    const auto [ax, ay] = actor_origin(e);
    return sim::mask_overlaps_plane(actor_plane, mask, static_cast<std::int32_t>(x - ax),
                                    static_cast<std::int32_t>(y - ay));
  };

  // Must be complete before the category loop starts, because that loop relies on it to tell new
  // contacts from old ones.
  std::array<bool, sim::kActorSlots> excluded{};
  for (std::size_t i = 0; i < footprints.actors.size(); ++i) {
    const CollisionActorEntry& e = footprints.actors[i];
    excluded[i] = (e.state & ~kActorStateIgnoredBit) != 0 && touches_actor(e, px, py);
  }
  // Categories are walked upwards, with terrain taking its turn after the actors of its own
  // number. The answer is a plain bool, so the order shows in one place: an actor hit in an
  // earlier category returns before a wrong staged length can be reported. The limit has to stay
  // below 32 for the shift to be defined.
  for (std::uint32_t k = 0; k <= kHolderCategoryLimit; ++k) {
    if ((p.category_mask & (1u << k)) == 0) continue;
    for (std::size_t i = 0; i < footprints.actors.size(); ++i) {
      const CollisionActorEntry& e = footprints.actors[i];
      if (e.state != kActorStateActive || e.category != k || excluded[i]) continue;
      if (touches_actor(e, cx, cy)) return true;
    }
    if (k == kTerrainCategory) {
      sim::BitPlane terrain = view.plane;
      if (c.staged) {
        if (c.staged->size() != view.plane.valid_len)
          return std::unexpected(holder_storage_text(view.plane.valid_len, c.staged->size()));
        // Only the data pointer and length are swapped; clip and stride still come from the
        // source, hence the exact length test above.
        terrain.data = c.staged->data();
        terrain.data_len = c.staged->size();
      }
      if (sim::mask_overlaps_plane(terrain, mask, cx, cy)) return true;
    }
  }

  const std::vector<WorldObjectContactEntry> entries =
      c.services->world_object_contact_entries(p.index, kWorldObjectSweepSelector);
  // The first pass asks about the start position, the second about the destination. An error in
  // either pass ends the sweep, even if a later entry would have been a hit.
  std::vector<bool> noted(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].active)
      noted[i] = ZK_TRY(c.services->stamp_footprint_for(kWorldObjectSweepSelector, p.position, entries[i]));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WorldObjectContactEntry& e = entries[i];
    // The limit is tested before the shift so that an out-of-range category never becomes the
    // shift amount.
    if (!e.active || noted[i] || e.category > kHolderCategoryLimit ||
        (p.category_mask & (1u << e.category)) == 0)
      continue;
    if (ZK_TRY(c.services->stamp_footprint_for(kWorldObjectSweepSelector, sim::FixedPair{qx, qy}, e)))
      return true;
  }
  return false;
}

TextError palette_range_text(const formats::PaletteRangeError& error) {
  return TextError(error.message());
}

TextError img_record_text(const formats::ImgError& error) {
  // The reader's message already reads "invalid or unsupported IMG record: " with the debugging form.
  return TextError(error.message());
}

TextError monochrome_storage_text(const sim::MonochromeStorageError& error) {
  return TextError(error.message());
}

TextError constraint_error_text(const sim::ConstraintError& error) {
  return TextError(error.message());
}

// A value outside the enumeration yields an empty view. Leaving out a default label lets compilers
// that check enum switches point out a missing case.
std::string_view staging_fault_name(StagingFault fault) noexcept {
  switch (fault) {
    case StagingFault::DifferentPlanes:
      return "DifferentPlanes";
    case StagingFault::IndexedStride:
      return "IndexedStride";
    case StagingFault::IndexedLength:
      return "IndexedLength";
  }
  return {};
}

}  // namespace zk::engine
