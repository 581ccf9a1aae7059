/*
 * Builds the 1-bit collision footprints, grows them, and turns them into the views and entries
 * that contact tests read. Footprints are cut from an image or grown from another footprint, and
 * both routes take their storage from new_mask_plane. Everything handed to the engine passes
 * through owned_footprint_view, which checks the buffer length and borrows the rows without
 * copying them, so the owning footprints must outlive the results. Projectiles and world bodies
 * reach their footprint through a selector, and task_footprint_class picks that selector for a
 * world body. Refusals travel back as text errors, while a buffer of the wrong length is treated
 * as a broken invariant.
 */
#include "zk/masks/footprints.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/projectile_record.h"
#include "zk/formats/img.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain/bit_plane.h"

namespace zk::masks {

namespace {

// Shared by the three refusals of the image itself in extract_mask_footprint: too large,
// unparsable, and followed by trailing bytes.
constexpr std::string_view kImgPrefix = "invalid or unsupported IMG record: ";

void check_buffer(const OwnedFootprint& footprint) {
  ZK_CHECK(footprint.rows.size() == footprint.valid_length,
           "owned footprint buffer length differs from its valid length");
}

// A footprint with an empty side never exceeds the limit, and one of exactly the limit still
// passes. Widening to 64 bits before multiplying keeps a large product from wrapping round to a
// small one.
[[nodiscard]] bool exceeds_pixel_limit(std::uint32_t width, std::uint32_t height) noexcept {
  return width != 0 && height != 0 && std::uint64_t{width} * height > kFootprintPixelLimit;
}

// One source for the limit's wording: checked_collision_footprints puts its own prefix before it,
// footprint_overlaps_task returns it bare.
[[nodiscard]] std::string stamp_limit_text() {
  return sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}.message();
}

// Whole pixels of a 16.16 value, rounded toward minus infinity.
[[nodiscard]] constexpr std::int32_t whole_pixels(std::int32_t fixed) noexcept { return fixed >> 16; }

}  // namespace

bool OwnedFootprint::pixel(std::int32_t x, std::int32_t y) const noexcept {
  // This test must come before the index arithmetic: with a clip that starts at 0 it rejects
  // negative coordinates, which the unsigned casts below would turn into huge offsets.
  if (x < clip_x0 || x >= clip_x1 || y < clip_y0 || y >= clip_y1) return false;
  // With a stride of 4, pixel (10, 2) is byte 2 * 4 + 10 / 8 = 9, bit 10 & 7 = 2. The lowest bit
  // of a byte is its leftmost pixel.
  const std::uint64_t at = static_cast<std::uint64_t>(y) * stride + static_cast<std::uint64_t>(x) / 8;
  return at < rows.size() && ((rows[at] >> (x & 7)) & 1) != 0;
}

void OwnedFootprint::set_pixel(std::int32_t x, std::int32_t y) noexcept {
  if (x < clip_x0 || x >= clip_x1 || y < clip_y0 || y >= clip_y1) return;
  const std::uint64_t at = static_cast<std::uint64_t>(y) * stride + static_cast<std::uint64_t>(x) / 8;
  // Bits are only ever added, so setting a pixel twice is harmless and neighbouring pixels in the
  // same byte keep their value.
  if (at < rows.size()) rows[at] = static_cast<std::uint8_t>(rows[at] | (1u << (x & 7)));
}

std::expected<OwnedFootprint, base::TextError> new_mask_plane(std::uint16_t width, std::uint16_t height) {
  // The layout decides both the stride and the buffer length, and refuses the size before any
  // storage is allocated.
  const auto layout = terrain::monochrome_plane_layout(width, height);
  if (!layout) return std::unexpected(base::TextError(layout.error().message()));
  OwnedFootprint footprint;
  footprint.rows.assign(layout->valid_len, 0);
  footprint.clip_x1 = width;
  footprint.clip_y1 = height;
  footprint.stride = layout->stride;
  footprint.valid_length = layout->valid_len;
  // A 9 x 16 footprint packs to 16 << 16 | 9 = 0x100009. width() and height() read this word, not
  // the clip, so the two must be set together.
  footprint.size = std::uint32_t{height} << 16 | width;
  return footprint;
}

// The view points into the footprint's own rows. Reassigning or resizing that vector, or
// destroying the footprint, leaves the view dangling.
sim::FootprintView owned_footprint_view(const OwnedFootprint& footprint) {
  check_buffer(footprint);
  sim::FootprintView view;
  view.plane.data = footprint.rows.data();
  view.plane.data_len = footprint.rows.size();
  view.plane.clip_x0 = footprint.clip_x0;
  view.plane.clip_y0 = footprint.clip_y0;
  view.plane.clip_x1 = footprint.clip_x1;
  view.plane.clip_y1 = footprint.clip_y1;
  view.plane.stride = footprint.stride;
  view.plane.valid_len = footprint.valid_length;
  view.width = footprint.width();
  view.height = footprint.height();
  return view;
}

engine::HolderFootprint holder_footprint(const OwnedFootprint& footprint) {
  return engine::HolderFootprint{owned_footprint_view(footprint), footprint.offset_x, footprint.offset_y};
}

std::expected<OwnedFootprint, base::TextError> extract_mask_footprint(base::Bytes image, MaskRectangle rectangle,
                                                                      MaskHotspot hotspot) {
  // The size is tested before parsing, so an oversized buffer is refused without being read.
  if (image.size() > formats::kMaxImgRecordBytes) {
    const auto too_large = formats::ImgError::of(formats::ImgError::Kind::RecordTooLarge, image.size());
    return std::unexpected(base::TextError(fmt::format("{}{}", kImgPrefix, too_large.debug_string())));
  }
  const auto parsed = formats::parse_img_record(image);
  if (!parsed) return std::unexpected(base::TextError(fmt::format("{}{}", kImgPrefix, parsed.error().debug_string())));
  // The record must fill the buffer exactly; bytes left after it are a refusal even though the
  // record itself parsed.
  if (!parsed->trailing.empty()) {
    const auto trailing = formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, parsed->trailing.size());
    return std::unexpected(base::TextError(fmt::format("{}{}", kImgPrefix, trailing.debug_string())));
  }
  const formats::ImgRecord& record = parsed->record;
  // Once this passes, the rectangle lies inside the image and its sides are not negative, so the
  // narrowing casts below keep their values. A rectangle with equal edges gets through here and is
  // refused by new_mask_plane as an empty side.
  if (!record.eight_bits || record.width < rectangle.x1 || record.height < rectangle.y1 ||
      rectangle.x1 < rectangle.x0 || rectangle.y1 < rectangle.y0) {
    return std::unexpected(base::TextError(kMasksImageUnsupported));
  }
  auto footprint = new_mask_plane(static_cast<std::uint16_t>(rectangle.x1 - rectangle.x0),
                                  static_cast<std::uint16_t>(rectangle.y1 - rectangle.y0));
  if (!footprint) return std::unexpected(std::move(footprint.error()));
  for (std::int32_t i = 0; i < rectangle.y1 - rectangle.y0; ++i) {
    for (std::int32_t j = 0; j < rectangle.x1 - rectangle.x0; ++j) {
      const auto value = formats::img_pixel_at(record, static_cast<std::size_t>(rectangle.x0 + j),
                                               static_cast<std::size_t>(rectangle.y0 + i));
      // A pixel that cannot be read counts as clear, like index 0.
      if (value && *value != 0) footprint->set_pixel(j, i);
    }
  }
  // For the tumbet rectangle this gives 13 - 17 = -4 and 10 - 19 = -9: the footprint starts 4
  // pixels left of the body's position and 9 above it.
  footprint->offset_x = rectangle.x0 - hotspot.x;
  footprint->offset_y = rectangle.y0 - hotspot.y;
  return footprint;
}

std::expected<OwnedFootprint, base::TextError> dilate_holder_footprint(const OwnedFootprint& source) {
  check_buffer(source);
  // 65,525 + 10 = 65,535 is the largest side 16 bits can hold, so these two tests must precede the
  // casts that build the grown plane.
  if (source.width() > kMaxDilatableSide) return std::unexpected(base::TextError(kHolderWidthOverflow));
  if (source.height() > kMaxDilatableSide) {
    return std::unexpected(base::TextError(kHolderHeightOverflow));
  }
  auto grown = new_mask_plane(static_cast<std::uint16_t>(source.width() + 2 * kHolderGrowth),
                              static_cast<std::uint16_t>(source.height() + 2 * kHolderGrowth));
  if (!grown) return std::unexpected(std::move(grown.error()));
  // Every set pixel (j, i) sets the square (j .. j + span, i .. i + span). The square is the row's
  // span stood on the span of rows, so each source row is widened first, each covered column once,
  // and the widened row set on the span of rows below it.
  constexpr std::int32_t kSpan = 2 * kHolderGrowth;
  // A source without columns skips the work, leaving the grown plane blank; it also keeps a
  // negative width out of the reserve size.
  if (source.clip_x1 > source.clip_x0) {
    std::vector<std::int32_t> covered;
    covered.reserve(static_cast<std::size_t>(source.clip_x1 - source.clip_x0) + kSpan);
    for (std::int32_t i = source.clip_y0; i < source.clip_y1; ++i) {
      covered.clear();
      std::int32_t next = source.clip_x0;
      for (std::int32_t j = source.clip_x0; j < source.clip_x1; ++j) {
        if (!source.pixel(j, i)) continue;
        // Starting at next avoids listing a column twice. Set pixels 0 and 3 give 0 to 10, then 11
        // to 13, because next is 11 by then. The list stays sorted and within the reserved width +
        // 10.
        for (std::int32_t x = std::max(next, j); x <= j + kSpan; ++x) covered.push_back(x);
        next = j + kSpan + 1;
      }
      for (std::int32_t dy = 0; dy <= kSpan; ++dy) {
        for (const std::int32_t x : covered) grown->set_pixel(x, i + dy);
      }
    }
  }
  // Source column j becomes the span j to j + 10 of the grown plane. Moving the origin 5 pixels
  // left and up centres that span on the original pixel, so the footprint keeps its place in the
  // world.
  grown->offset_x = source.offset_x - kHolderGrowth;
  grown->offset_y = source.offset_y - kHolderGrowth;
  return grown;
}

// The result points into `footprints` and is valid only as long as that object and the chosen
// optional stay in place. Selectors 4, 5 and 6 can fail in a match prepared without those
// footprints, while 3 cannot.
std::expected<const OwnedFootprint*, base::TextError> select_projectile_footprint(const MatchFootprints& footprints,
                                                                                  std::uint32_t selector) {
  switch (selector) {
    case 3:
      return &footprints.projectile;
    case 5:
      if (!footprints.selector5) return std::unexpected(base::TextError(kSelector5Unavailable));
      return &*footprints.selector5;
    case 4:
    case 6:
      if (!footprints.world_objects) {
        return std::unexpected(base::TextError(kWorldObjectFootprintUnavailable));
      }
      return &(*footprints.world_objects)[selector == 4 ? 0 : 1];
    default:
      return std::unexpected(
          base::TextError(fmt::format("The projectile footprint selector {} is unsupported.", selector)));
  }
}

// The actor and grave views are taken once here and the selector footprints at each call.
// `footprints` must therefore outlive this object, and its tumbet and projectile rows must not be
// replaced afterwards.
MatchHolderFootprints::MatchHolderFootprints(const MatchFootprints& footprints)
    : footprints_(&footprints),
      actor_(holder_footprint(footprints.tumbet)),
      grave_(holder_footprint(footprints.projectile)) {}

const engine::HolderFootprint* MatchHolderFootprints::actor_footprint() const { return &actor_; }
const engine::HolderFootprint* MatchHolderFootprints::grave_footprint() const { return &grave_; }

std::expected<engine::HolderFootprint, base::TextError> MatchHolderFootprints::select_projectile_footprint(
    std::uint32_t selector) const {
  // The qualifier is needed: inside the class the plain name finds this member function, which
  // hides the free one.
  const auto selected = masks::select_projectile_footprint(*footprints_, selector);
  if (!selected) return std::unexpected(selected.error());
  return holder_footprint(**selected);
}

engine::StagedActorRow actor_collision_row(const sim::MatchActorSlot& slot) noexcept {
  engine::StagedActorRow row;
  if (!slot.occupied()) return row;  // state 2, nothing else
  const sim::MovementRecord& m = slot.movement;
  row.x = m.x;
  row.y = m.y;
  row.vx = m.vx;
  row.vy = m.vy;
  row.mode = static_cast<std::uint32_t>(m.mode);
  // The slot's two body words beside its velocity: the spin radius stands as the tumbet's weight in
  // momentum exchanges, the percentage scale as its restitution.
  row.weight = m.spin_radius;
  row.restitution = m.percent_scale;
  row.category = static_cast<std::uint8_t>(m.category);
  row.state = m.body_active != 0 ? engine::kActorRowActive : std::uint8_t{0};
  return row;
}

std::expected<CheckedCollisionFootprints, base::TextError> checked_collision_footprints(
    const MatchFootprints& footprints, const sim::ActorSlotArray& slots, const sim::BitPlane& terrain) {
  // Both buffers are checked before any row is filled, so a broken footprint stops the call even
  // when the size limit would have refused it.
  check_buffer(footprints.tumbet);
  check_buffer(footprints.projectile);
  CheckedCollisionFootprints checked;
  for (std::size_t i = 0; i < slots.size(); ++i) checked.rows[i] = actor_collision_row(slots[i]);
  if (exceeds_pixel_limit(footprints.projectile.width(), footprints.projectile.height())) {
    return std::unexpected(base::TextError(fmt::format("{}{}", kCheckedFootprintsUnavailable, stamp_limit_text())));
  }
  checked.terrain = terrain;
  checked.tumbet = owned_footprint_view(footprints.tumbet);
  checked.projectile = owned_footprint_view(footprints.projectile);
  checked.projectile_width = footprints.projectile.width();
  checked.projectile_height = footprints.projectile.height();
  // Negating the offsets gives the hotspot's position inside the footprint: offsets of -3 and -2
  // become the point (3, 2). The tumbet's offsets below keep their sign, so the two pairs must not
  // be used alike.
  checked.projectile_origin_x = -footprints.projectile.offset_x;
  checked.projectile_origin_y = -footprints.projectile.offset_y;
  checked.tumbet_offset_x = footprints.tumbet.offset_x;
  checked.tumbet_offset_y = footprints.tumbet.offset_y;
  return checked;
}

TaskFootprintClass task_footprint_class(const engine::ProjectileRecord& record) noexcept {
  switch (record.world.present) {
    case 0:
      return {3, 13, true};
    case 1:
      return {3, 20, true};
    case 2:
      return {4, 14, true};
    case 3:
      return {6, 23, true};
    default:
      // A weapon body is entered like a mine, and only while it carries a mine part.
      return {3, 13, record.mine.present != engine::kAbsentPartTag};
  }
}

std::expected<std::vector<TaskCollisionEntry>, base::TextError> projectile_collision_entries(
    const engine::ProjectileTable& table, const MatchFootprints& footprints) {
  std::vector<TaskCollisionEntry> entries;
  // Most records of a match's table are vacant: the scan visits only the ones that may be occupied.
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    const engine::ProjectileRecord& record = table[i];
    const TaskFootprintClass kind = task_footprint_class(record);
    // Skipped bodies leave gaps, so an entry's place in the result is not its table index; `index`
    // keeps the latter.
    if (!kind.has_entry) continue;
    const auto selected = select_projectile_footprint(footprints, kind.selector);
    // Entries collected so far are dropped with the error; the caller gets either the full list or
    // none.
    if (!selected) return std::unexpected(selected.error());
    const OwnedFootprint& footprint = **selected;
    TaskCollisionEntry entry;
    entry.index = i;
    entry.footprint = owned_footprint_view(footprint);
    entry.x = record.body.x;
    entry.y = record.body.y;
    entry.vx = record.body.vx;
    entry.vy = record.body.vy;
    entry.offset_x = footprint.offset_x;
    entry.offset_y = footprint.offset_y;
    // The body's spin and percentage factor words, which the world objects fill.
    entry.spin_word = record.body.angular_velocity;
    entry.percentage_word = record.body.angular_phase;
    // Active: the contact flag set and the second flag clear.
    entry.active = record.body.enabled == 1 ? static_cast<std::uint8_t>(record.body.detonating == 0) : 0;
    entry.weapon_task = record.world.present == static_cast<std::int32_t>(engine::WorldKind::kNone) ? 1 : 0;
    entry.category = kind.category;
    entries.push_back(entry);
  }
  return entries;
}

std::expected<bool, base::TextError> footprint_overlaps_task(const MatchFootprints& footprints,
                                                             std::uint32_t selector, std::int32_t x,
                                                             std::int32_t y,
                                                             const engine::ProjectileRecord& target) {
  const auto a = select_projectile_footprint(footprints, selector);
  if (!a) return std::unexpected(a.error());
  // Only the selector is used here, not has_entry: a weapon body without a mine part is still
  // tested, with footprint 3, although it has no collision entry.
  const auto b = select_projectile_footprint(footprints, task_footprint_class(target).selector);
  if (!b) return std::unexpected(b.error());
  const OwnedFootprint& moving = **a;
  const OwnedFootprint& standing = **b;
  // The limit applies to the moving footprint, which is used as the placed mask; the standing one
  // serves as the plane.
  if (exceeds_pixel_limit(moving.width(), moving.height())) {
    return std::unexpected(base::TextError(stamp_limit_text()));
  }
  // Each position is rounded down before the subtraction, since footprints sit on whole pixels.
  // Positions 10.1 and 9.9 are 1 pixel apart this way, whereas rounding their difference would
  // give 0.
  const std::int32_t origin_x = whole_pixels(target.body.x) + standing.offset_x;
  const std::int32_t origin_y = whole_pixels(target.body.y) + standing.offset_y;
  const sim::FootprintView plane = owned_footprint_view(standing);
  sim::BodyMask mask = sim::BodyMask::of(owned_footprint_view(moving));
  mask.hotspot_x = -moving.offset_x;
  mask.hotspot_y = -moving.offset_y;
  // The position is made relative to the target footprint's top-left corner. With both offsets -3,
  // a footprint at 100 and a target at 102 give an origin of 99 and a position of 1; less the
  // hotspot of 3, the mask starts at column -2 of the target's plane.
  return sim::mask_overlaps_plane(plane.plane, mask, whole_pixels(x) - origin_x, whole_pixels(y) - origin_y);
}

}  // namespace zk::masks
