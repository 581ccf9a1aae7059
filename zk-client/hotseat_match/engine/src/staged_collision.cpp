// The probes of the staged collision context and the pending velocity list.
#include "zk/engine/staged_collision.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/launched_body.h"

namespace zk::engine {

namespace {

std::int32_t sc_saturate(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The plane pixel that a footprint's first pixel covers when the footprint is placed at (x, y).
std::int64_t sc_origin(std::int32_t position, std::int32_t offset) noexcept {
  return static_cast<std::int64_t>(position >> 16) + offset;
}

// Whether the moving footprint placed at (x, y) covers a set pixel of the other footprint placed at
// (ox, oy).
bool sc_footprints_overlap(const HolderFootprint& mover, std::int32_t x, std::int32_t y,
                           const HolderFootprint& other, std::int32_t ox, std::int32_t oy) noexcept {
  const std::int64_t dx64 = sc_origin(x, mover.offset_x) - sc_origin(ox, other.offset_x);
  const std::int64_t dy64 = sc_origin(y, mover.offset_y) - sc_origin(oy, other.offset_y);
  // Most bodies are far apart: reject on the two rectangles before the pixel test.
  if (dx64 >= other.footprint.width || dx64 + mover.footprint.width <= 0 || dy64 >= other.footprint.height ||
      dy64 + mover.footprint.height <= 0)
    return false;
  const std::int32_t dx = sc_saturate(dx64);
  const std::int32_t dy = sc_saturate(dy64);
  return sim::mask_overlaps_plane(other.footprint.plane, sim::BodyMask::of(mover.footprint), dx, dy);
}

// The rectangle test of sc_footprints_overlap for one placement of the moving footprint against
// many placements of one other footprint, with what the placements share worked out once: false
// means the rectangles are apart and sc_footprints_overlap is false as well.
class ScPlacedMover {
 public:
  ScPlacedMover(const HolderFootprint& mover, std::int32_t x, std::int32_t y,
                const HolderFootprint& other) noexcept
      : x_(sc_origin(x, mover.offset_x) - other.offset_x),
        y_(sc_origin(y, mover.offset_y) - other.offset_y),
        mover_width_(mover.footprint.width),
        mover_height_(mover.footprint.height),
        other_width_(other.footprint.width),
        other_height_(other.footprint.height) {}

  [[nodiscard]] bool may_overlap(std::int32_t ox, std::int32_t oy) const noexcept {
    const std::int64_t dx = x_ - (ox >> 16);
    if (dx >= other_width_ || dx + mover_width_ <= 0) return false;
    const std::int64_t dy = y_ - (oy >> 16);
    return dy < other_height_ && dy + mover_height_ > 0;
  }

  // The rectangle test of staged_rows_within: whether some placement of the moving footprint within
  // `reach` whole pixels of this one (in both directions) may overlap the other footprint at (ox, oy).
  [[nodiscard]] bool within(std::int32_t ox, std::int32_t oy, std::int32_t reach) const noexcept {
    const std::int64_t dx = x_ - (ox >> 16);
    const std::int64_t dy = y_ - (oy >> 16);
    return !(dx - reach >= other_width_ || dx + reach + mover_width_ <= 0 || dy - reach >= other_height_ ||
             dy + reach + mover_height_ <= 0);
  }

 private:
  std::int64_t x_;
  std::int64_t y_;
  std::int64_t mover_width_;
  std::int64_t mover_height_;
  std::int64_t other_width_;
  std::int64_t other_height_;
};

// W bytes as one little-endian word.
template <std::size_t W>
std::uint64_t sc_load_le(const std::uint8_t* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, W);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The rows of a footprint lying wholly inside the plane, W bytes of each footprint row against eight
// bytes of each plane row.
template <std::size_t W>
bool sc_scan_rows(const std::uint8_t* mask_row, std::uint64_t mask_stride, std::uint64_t keep,
                  const std::uint8_t* plane_row, std::uint64_t plane_stride, unsigned plane_shift,
                  std::int32_t rows) noexcept {
  for (std::int32_t r = 0; r < rows; ++r, mask_row += mask_stride, plane_row += plane_stride) {
    const std::uint64_t mbits = sc_load_le<W>(mask_row) & keep;
    if (((sc_load_le<8>(plane_row) >> plane_shift) & mbits) != 0) return true;
  }
  return false;
}

// The probes test the terrain at every position a body passes, and nearly always the footprint lies
// wholly inside the terrain, its clip and its stored rows. There the footprint's rows are read
// straight against the terrain's rows; a footprint at or over an edge, or one whose rows cannot be
// read as words, goes to mask_overlaps_plane. Both give the same answer wherever the quick one runs.
// What depends on the footprint and the terrain alone is worked out once in the plan.
StagedTerrainPlan sc_terrain_plan(const sim::BitPlane& plane, const sim::FootprintView& footprint) noexcept {
  constexpr std::int32_t kRunPixels = 56;
  StagedTerrainPlan plan;
  const std::int32_t width = footprint.width;
  const std::int32_t height = footprint.height;
  const sim::BitPlane& m = footprint.plane;
  if (width <= 0 || height <= 0 || width > kRunPixels) return plan;
  if (m.clip_x0 > 0 || m.clip_y0 > 0 || m.clip_x1 < width || m.clip_y1 < height) return plan;
  const auto mask_bytes = static_cast<unsigned>((width + 7) / 8);
  const unsigned mask_read = mask_bytes <= 1 ? 1 : mask_bytes <= 2 ? 2 : mask_bytes <= 4 ? 4 : 8;
  const std::uint64_t mask_limit = std::min(m.valid_len, m.data_len);
  const std::uint64_t plane_limit = std::min(plane.valid_len, plane.data_len);
  const auto last_row = static_cast<std::uint64_t>(height - 1);
  std::uint64_t mask_last = 0;
  const bool mask_fits = !__builtin_mul_overflow(last_row, m.stride, &mask_last) && mask_limit >= mask_read &&
                         mask_last <= mask_limit - mask_read;
  if (!mask_fits || plane_limit < 8) return plan;
  plan.keep = (std::uint64_t{1} << width) - 1u;
  plan.plane_last = plane_limit - 8;
  plan.first_x = std::max<std::int64_t>(0, plane.clip_x0);
  plan.first_y = std::max<std::int64_t>(0, plane.clip_y0);
  plan.last_x = std::int64_t{plane.clip_x1} - width;
  plan.last_y = std::int64_t{plane.clip_y1} - height;
  plan.mask_read = static_cast<std::uint8_t>(mask_read);
  return plan;
}

std::optional<bool> sc_terrain_overlap_inside(const StagedTerrainPlan& plan, const sim::BitPlane& plane,
                                              const sim::FootprintView& footprint, std::int64_t ox,
                                              std::int64_t oy) noexcept {
  if (plan.mask_read == 0 || ox < plan.first_x || oy < plan.first_y || ox > plan.last_x || oy > plan.last_y)
    return std::nullopt;
  const std::int32_t height = footprint.height;
  const sim::BitPlane& m = footprint.plane;
  const auto last_row = static_cast<std::uint64_t>(height - 1);
  const auto first_col = static_cast<std::uint64_t>(ox);
  const auto first_row = static_cast<std::uint64_t>(oy);
  std::uint64_t plane_last = 0;
  const bool fits = !__builtin_mul_overflow(first_row + last_row, plane.stride, &plane_last) &&
                    !__builtin_add_overflow(plane_last, first_col / 8, &plane_last) &&
                    plane_last <= plan.plane_last;
  if (!fits) return std::nullopt;
  const std::uint8_t* plane_row = plane.data + first_row * plane.stride + first_col / 8;
  const auto shift = static_cast<unsigned>(first_col & 7u);
  switch (plan.mask_read) {
    case 1:
      return sc_scan_rows<1>(m.data, m.stride, plan.keep, plane_row, plane.stride, shift, height);
    case 2:
      return sc_scan_rows<2>(m.data, m.stride, plan.keep, plane_row, plane.stride, shift, height);
    case 4:
      return sc_scan_rows<4>(m.data, m.stride, plan.keep, plane_row, plane.stride, shift, height);
    default:
      return sc_scan_rows<8>(m.data, m.stride, plan.keep, plane_row, plane.stride, shift, height);
  }
}

bool sc_terrain_overlap(const StagedCollisionContext& context, const StagedTerrainPlan& plan, std::int32_t x,
                        std::int32_t y) noexcept {
  const HolderFootprint& mover = context.body_footprint;
  const std::int64_t ox = sc_origin(x, mover.offset_x);
  const std::int64_t oy = sc_origin(y, mover.offset_y);
  if (const auto inside = sc_terrain_overlap_inside(plan, context.terrain, mover.footprint, ox, oy))
    return *inside;
  return sim::mask_overlaps_plane(context.terrain, sim::BodyMask::of(mover.footprint), sc_saturate(ox),
                                  sc_saturate(oy));
}

bool sc_in_mask(std::uint32_t mask, std::uint8_t category) noexcept {
  return category <= kContactCategoryLimit && ((mask >> category) & 1u) != 0;
}

// The footprints a probe needs, fetched once per probe: the actor footprint and the stamp
// footprints of the selectors met so far.
class ScFootprints {
 public:
  explicit ScFootprints(const StagedCollisionContext& context) : context_(context) {}

  std::expected<const HolderFootprint*, StagedCollisionError> actor() {
    if (context_.footprints == nullptr) return missing(StagedCollisionError::Cause::MissingFootprints);
    const HolderFootprint* f = context_.footprints->actor_footprint();
    if (f == nullptr) return missing(StagedCollisionError::Cause::MissingActorFootprint);
    return f;
  }

  std::expected<const HolderFootprint*, StagedCollisionError> stamp(std::uint32_t selector) {
    // Selectors are small (3..6); a larger one is fetched again at every use. The cache is made on
    // the first stamp a probe needs: most probes meet no other body and never need it.
    const bool cached = selector < kCachedSelectors;
    if (cached && !stamps_) stamps_.emplace();
    if (cached && (*stamps_)[selector]) return &*(*stamps_)[selector];
    if (context_.footprints == nullptr) return missing(StagedCollisionError::Cause::MissingFootprints);
    auto selected = context_.footprints->select_projectile_footprint(selector);
    if (!selected) {
      StagedCollisionError e;
      e.cause = StagedCollisionError::Cause::StampFootprint;
      e.selector = selector;
      e.detail = selected.error().message();
      return std::unexpected(std::move(e));
    }
    std::optional<HolderFootprint>& slot = cached ? (*stamps_)[selector] : uncached_;
    slot = *selected;
    return &*slot;
  }

 private:
  static std::unexpected<StagedCollisionError> missing(StagedCollisionError::Cause cause) {
    StagedCollisionError e;
    e.cause = cause;
    return std::unexpected(std::move(e));
  }

  static constexpr std::size_t kCachedSelectors = 8;
  const StagedCollisionContext& context_;
  std::optional<std::array<std::optional<HolderFootprint>, kCachedSelectors>> stamps_{};
  std::optional<HolderFootprint> uncached_{};
};

}  // namespace

std::string StagedCollisionError::message() const {
  switch (cause) {
    case Cause::MissingFootprints:
      return "The staged collision context has no collision footprints.";
    case Cause::MissingActorFootprint:
      return "The staged collision context has no actor footprint.";
    case Cause::StampFootprint:
      return fmt::format("The staged collision context could not select footprint {}: {}", selector, detail);
  }
  return "The staged collision context failed.";
}

std::uint64_t staged_active_rows(const StagedCollisionContext& context) noexcept {
  // Most rows are empty: the active ones are gathered without a branch per row.
  std::uint64_t active = 0;
#pragma GCC unroll 48
  for (std::size_t r = 0; r < kStagedActorRows; ++r) {
    active |= std::uint64_t{context.actor_rows[r].state == kActorRowActive} << r;
  }
  return active;
}

namespace {

std::uint64_t sc_active_rows(const StagedCollisionContext& context) noexcept {
  return context.active_rows ? *context.active_rows : staged_active_rows(context);
}

}  // namespace

std::uint64_t staged_row_candidates(const StagedCollisionContext& context, std::uint32_t mask) noexcept {
  // Most rows of a match are empty, and the same rows are empty at every probe: only the active
  // ones are looked at.
  std::uint64_t candidates = 0;
  for (std::uint64_t left = sc_active_rows(context); left != 0; left &= left - 1) {
    const auto r = static_cast<std::size_t>(std::countr_zero(left));
    const bool candidate =
        context.initial_overlaps[r] == 0 && sc_in_mask(mask, context.actor_rows[r].category);
    candidates |= std::uint64_t{candidate} << r;
  }
  return candidates;
}

std::uint64_t staged_rows_within(const StagedCollisionContext& context, std::uint64_t rows, std::int32_t x,
                                 std::int32_t y, std::int32_t reach) noexcept {
  if (rows == 0 || reach < 0 || context.footprints == nullptr) return rows;
  const HolderFootprint* actor = context.footprints->actor_footprint();
  if (actor == nullptr) return rows;
  // The rectangle test of sc_footprints_overlap over every placement of the square: a row is left
  // out when even the nearest placement's rectangle is clear of the row's.
  const HolderFootprint& mover = context.body_footprint;
  const std::int64_t mover_x = sc_origin(x, mover.offset_x);
  const std::int64_t mover_y = sc_origin(y, mover.offset_y);
  std::uint64_t near = 0;
  for (std::uint64_t left = rows; left != 0; left &= left - 1) {
    const auto r = static_cast<std::size_t>(std::countr_zero(left));
    const StagedActorRow& row = context.actor_rows[r];
    const std::int64_t dx = mover_x - sc_origin(row.x, actor->offset_x);
    const std::int64_t dy = mover_y - sc_origin(row.y, actor->offset_y);
    const bool apart = dx - reach >= actor->footprint.width || dx + reach + mover.footprint.width <= 0 ||
                       dy - reach >= actor->footprint.height || dy + reach + mover.footprint.height <= 0;
    if (!apart) near |= std::uint64_t{1} << r;
  }
  return near;
}

std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y) {
  return staged_collision_overlap(context, body, x, y, std::nullopt);
}

StagedTerrainPlan staged_terrain_plan(const StagedCollisionContext& context) noexcept {
  return sc_terrain_plan(context.terrain, context.body_footprint.footprint);
}

std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y,
    std::optional<std::uint64_t> row_candidates) {
  return staged_collision_overlap(context, body, x, y, row_candidates, staged_terrain_plan(context));
}

std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y,
    std::optional<std::uint64_t> row_candidates, const StagedTerrainPlan& terrain) {
  const auto mask = static_cast<std::uint32_t>(body.mask);
  ScFootprints footprints(context);
  // The contact found so far, kept as plain values (not an optional) so that it stays in registers
  // until it is returned.
  bool hit = false;
  StagedContact found{};

  // Actor rows and the terrain: the rows of the lowest category win, the first row in row order among
  // them, and the terrain counts after the rows of its own category. One pass over the candidate rows
  // gives the same answer as the search category by category.
  // The actor footprint is fetched once there is a row to test: at the first candidate, which no
  // contact found before it can pass over.
  std::uint64_t candidates = row_candidates ? *row_candidates : staged_row_candidates(context, mask);
  if (candidates != 0) {
    const auto actor = footprints.actor();
    if (!actor) return std::unexpected(actor.error());
    const HolderFootprint& actor_footprint = **actor;
    const ScPlacedMover placed(context.body_footprint, x, y, actor_footprint);
    for (; candidates != 0; candidates &= candidates - 1) {
      const auto r = static_cast<std::size_t>(std::countr_zero(candidates));
      const StagedActorRow& row = context.actor_rows[r];
      if (hit && row.category >= found.category) continue;
      if (placed.may_overlap(row.x, row.y) &&
          sc_footprints_overlap(context.body_footprint, x, y, actor_footprint, row.x, row.y)) {
        hit = true;
        found = StagedContact{r, row.vx, row.vy, row.category};
      }
    }
  }
  if ((!hit || found.category > kTerrainContactCategory) && sc_in_mask(mask, kTerrainContactCategory) &&
      sc_terrain_overlap(context, terrain, x, y)) {
    hit = true;
    found = StagedContact{kTerrainContactEntity, 0, 0, kTerrainContactCategory};
  }

  // The other bodies: a lower category, or the same with a lower entity id, wins.
  for (const StagedBodyEntry& entry : context.bodies) {
    if (entry.active == 0 || entry.initially_overlapping != 0 || !sc_in_mask(mask, entry.category)) continue;
    if (entry.index >= kProjectileTableCapacity) continue;
    const std::uint64_t entity = projectile_entity_id(entry.index);
    if (hit &&
        (entry.category > found.category || (entry.category == found.category && entity >= found.partner)))
      continue;
    const auto stamp = footprints.stamp(entry.footprint_selector);
    if (!stamp) return std::unexpected(stamp.error());
    if (sc_footprints_overlap(context.body_footprint, x, y, **stamp, entry.x, entry.y)) {
      hit = true;
      found = StagedContact{entity, entry.vx, entry.vy, entry.category};
    }
  }
  if (!hit) return std::optional<StagedContact>{};
  return std::optional<StagedContact>{found};
}

std::expected<std::uint64_t, StagedCollisionError> mark_initial_overlaps_with_rows(
    StagedCollisionContext& context, const sim::PhysicalBody& body) {
  const auto marked = mark_initial_overlaps_near(context, body, -1);
  if (!marked) return std::unexpected(marked.error());
  return marked->candidates;
}

std::expected<StagedRowMarks, StagedCollisionError> mark_initial_overlaps_near(
    StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t reach) {
  const auto mask = static_cast<std::uint32_t>(body.mask);
  ScFootprints footprints(context);
  std::array<std::uint8_t, kStagedActorRows> rows{};
  std::uint64_t candidates = 0;
  std::uint64_t near = 0;
  std::uint64_t active = sc_active_rows(context);
  if (active != 0) {
    const auto actor = footprints.actor();
    if (!actor) return std::unexpected(actor.error());
    const HolderFootprint& actor_footprint = **actor;
    const ScPlacedMover placed(context.body_footprint, body.x, body.y, actor_footprint);
    for (; active != 0; active &= active - 1) {
      const auto r = static_cast<std::size_t>(std::countr_zero(active));
      const StagedActorRow& row = context.actor_rows[r];
      const bool overlapping =
          placed.may_overlap(row.x, row.y) &&
          sc_footprints_overlap(context.body_footprint, body.x, body.y, actor_footprint, row.x, row.y);
      rows[r] = overlapping ? 1 : 0;
      // The rows left for the probes: those of staged_row_candidates once the flags are written,
      // and those of them that staged_rows_within keeps.
      if (!overlapping && sc_in_mask(mask, row.category)) {
        candidates |= std::uint64_t{1} << r;
        if (reach < 0 || placed.within(row.x, row.y, reach)) near |= std::uint64_t{1} << r;
      }
    }
  }
  // Every stamp footprint is fetched before any flag is written, so that a refusal changes nothing.
  for (const StagedBodyEntry& entry : context.bodies) {
    if (entry.active == 0) continue;
    if (auto stamp = footprints.stamp(entry.footprint_selector); !stamp)
      return std::unexpected(stamp.error());
  }
  for (StagedBodyEntry& entry : context.bodies) {
    entry.initially_overlapping = 0;
    if (entry.active == 0) continue;
    const auto stamp = footprints.stamp(entry.footprint_selector);
    ZK_CHECK(stamp.has_value(), "a stamp footprint selected once is selected again");
    if (sc_footprints_overlap(context.body_footprint, body.x, body.y, **stamp, entry.x, entry.y))
      entry.initially_overlapping = 1;
  }
  context.initial_overlaps = rows;
  return StagedRowMarks{candidates, near};
}

std::expected<void, StagedCollisionError> mark_initial_overlaps(StagedCollisionContext& context,
                                                                const sim::PhysicalBody& body) {
  const auto marked = mark_initial_overlaps_with_rows(context, body);
  if (!marked) return std::unexpected(marked.error());
  return {};
}

bool PendingVelocityList::push(const PendingVelocity& entry) noexcept {
  if (full()) return false;
  items[count] = entry;
  ++count;
  return true;
}

std::span<const PendingVelocity> PendingVelocityList::entries() const noexcept {
  ZK_CHECK(count <= kPendingVelocityLimit, "pending velocity list holds at most 96 entries");
  return {items.data(), count};
}

}  // namespace zk::engine
