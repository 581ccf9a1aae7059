// Contact queries over the registry. Validation runs in a fixed order (body count, slot count with
// the slot references list by list, unique identities) so that the first failure is always the
// same one.
#include "zk/sim/contact_registry.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::sim {

// Each cause reads only the fields that belong to it. For HolderComparison the text copied by
// shape_failure takes precedence; without one, the message comes from the holder error that
// holder_failure stored.
std::string contact_error_text(const ContactRegistryError& e) {
  using C = ContactRegistryError::Cause;
  switch (e.cause) {
    case C::TooManyBodies:
      return fmt::format("Contact registry has {} bodies; limit is {}", e.bodies, e.limit);
    case C::TooManySlots:
      return fmt::format("Contact registry exceeds {} bucket slots", e.limit);
    case C::ExclusionFlagCount:
      return fmt::format("Contact registry has {} bodies but {} initial exclusion flags", e.bodies, e.flags);
    case C::MissingBody:
      return fmt::format("Contact category {}, slot {} references missing body {}", e.category, e.slot,
                         e.body);
    case C::DuplicateIdentity:
      return fmt::format("Contact body identity {} is duplicated", e.identity);
    case C::BaselineNotPrepared:
      return "A nonzero contact query requires a prepared current baseline";
    case C::HolderComparison:
      return fmt::format("Contact holder comparison failed: {}",
                         e.comparison_text ? *e.comparison_text : e.holder.message());
    case C::UnsupportedCategories:
      return fmt::format("Contact scene query mask {:#x} is unsupported", e.mask);
    case C::UnsupportedKind:
      return fmt::format("Contact scene query kind {} is unsupported", e.kind);
  }
  return {};
}

// Returns null when nothing was stored for exactly this raw position. Otherwise the pointer refers
// to the stored vector itself, so a later store at the same position changes what it shows.
const std::vector<std::uint8_t>* BaselineCache::find(std::int32_t x, std::int32_t y) const {
  auto it = entries_.find({x, y});
  return it == entries_.end() ? nullptr : &it->second;
}

// The key is the position alone. Nothing in it reflects the bodies, shapes, masks or category
// lists the flags were computed from, so a cache may only be reused while those stay the same.
void BaselineCache::store(std::int32_t x, std::int32_t y, std::vector<std::uint8_t> flags) {
  entries_[{x, y}] = std::move(flags);
}

namespace {

using Error = ContactRegistryError;

// The running total is checked before a list's slots are read, so a bad reference in list 0 is
// reported ahead of an excess that only list 1 causes. Empty slots count towards the limit but
// name no body, and are otherwise skipped.
std::optional<Error> validate_slots(const ContactCategoryLists& categories, std::size_t body_count) {
  std::size_t total = 0;
  for (std::size_t k = 0; k < kContactCategories; ++k) {
    total += categories[k].size();
    if (total > kContactSlotLimit) {
      Error e;
      e.cause = Error::Cause::TooManySlots;
      e.limit = kContactSlotLimit;
      return e;
    }
    for (std::size_t s = 0; s < categories[k].size(); ++s) {
      const ContactSlot& slot = categories[k][s];
      if (slot && *slot >= body_count) {
        Error e;
        e.cause = Error::Cause::MissingBody;
        e.category = static_cast<std::uint8_t>(k);
        e.slot = s;
        e.body = *slot;
        return e;
      }
    }
  }
  return std::nullopt;
}

// The body count must be checked first: the tables below and the exclusion arrays of the callers
// are sized by kContactBodyLimit and indexed by values that this limit bounds.
std::optional<Error> validate_registry(const ContactRegistry& r) {
  if (r.bodies.size() > kContactBodyLimit) {
    Error e;
    e.cause = Error::Cause::TooManyBodies;
    e.bodies = r.bodies.size();
    e.limit = kContactBodyLimit;
    return e;
  }
  if (auto e = validate_slots(r.categories, r.bodies.size())) return e;

  const std::size_t n = r.bodies.size();
  // Up to 16 bodies the pairwise scan costs at most 16 * 15 / 2 = 120 comparisons, so it runs
  // directly.
  bool scan = n <= 16;
  if (!scan) {
    // Above 16 bodies the pairwise scan runs only when some identity repeats; an open-addressed set
    // of the identities finds out in one pass.
    std::array<std::uint32_t, 2 * kContactBodyLimit> table{};
    // A separate used flag lets identity 0 be stored like any other. The table has twice as many
    // cells as there can be bodies, so it is at most half full and the probing loop always meets a
    // free cell or the same identity.
    std::array<bool, 2 * kContactBodyLimit> used{};
    for (std::size_t i = 0; i < n && !scan; ++i) {
      const std::uint32_t id = r.bodies[i].identity;
      // Every mixing step can be reversed, so different identities still differ afterwards and can
      // only share a cell once the value is cut down to the table size. Neighbouring identities
      // are spread out instead of forming long runs.
      std::uint32_t mixed = id ^ (id >> 16);
      mixed *= 0x85ebca6bu;
      mixed ^= mixed >> 13;
      mixed *= 0xc2b2ae35u;
      mixed ^= mixed >> 16;
      // Masking stands in for a remainder here, which holds only while 2 * kContactBodyLimit is a
      // power of two.
      std::size_t h = mixed & (2 * kContactBodyLimit - 1);
      while (used[h] && table[h] != id) h = (h + 1) & (2 * kContactBodyLimit - 1);
      if (used[h]) {
        scan = true;
      } else {
        used[h] = true;
        table[h] = id;
      }
    }
  }
  // The set only tells that some identity repeats. The error comes from this scan for large and
  // small registries alike: it names the first body that matches an earlier one, so identities 5,
  // 7, 7, 5 report 7.
  if (scan) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (r.bodies[i].identity == r.bodies[j].identity) {
          Error e;
          e.cause = Error::Cause::DuplicateIdentity;
          e.identity = r.bodies[i].identity;
          return e;
        }
      }
    }
  }
  return std::nullopt;
}

Error shape_failure(const ContactShape& shape) {
  Error e;
  e.cause = Error::Cause::HolderComparison;
  e.comparison_text = shape.unavailable;
  return e;
}

Error holder_failure(const HolderOverlapError& h) {
  Error e;
  e.cause = Error::Cause::HolderComparison;
  e.holder = h;
  return e;
}

// Whether the registry's query mask at the whole-pixel position of (px, py) touches body i.
bool touches(const ContactRegistry& r, std::size_t i, std::int32_t px, std::int32_t py) {
  const ContactBody& body = r.bodies[i];
  const ContactShape& shape = r.shapes[i];
  const BitPlane& plane = shape.footprint.plane;
  const BodyMask& mask = r.query_mask;
  // ox and oy give the query pixel in the body's plane coordinates. With the query at pixel 20,
  // the body at pixel 12 and offset_x 3, ox is 5. The sums are formed in 64 bits so that a large
  // offset cannot overflow.
  const std::int64_t ox =
      static_cast<std::int64_t>(px >> 16) - (static_cast<std::int64_t>(body.x >> 16) + shape.offset_x);
  const std::int64_t oy =
      static_cast<std::int64_t>(py >> 16) - (static_cast<std::int64_t>(body.y >> 16) + shape.offset_y);
  // Bodies whose shape lies wholly beside the mask are rejected before any pixel is compared.
  const std::int64_t mx = ox - mask.hotspot_x, my = oy - mask.hotspot_y;
  // The clip box is half-open. A mask 8 wide with its hotspot at 4 and ox = 5 covers columns 1 to
  // 8, so it is rejected when clip_x1 is 1 or less, or clip_x0 is 9 or more. The overlap call
  // below gets ox and oy with the hotspot not yet subtracted.
  if (mx >= plane.clip_x1 || mx + mask.width <= plane.clip_x0 || my >= plane.clip_y1 ||
      my + mask.height <= plane.clip_y0) {
    return false;
  }
  return mask_overlaps_plane(plane, mask, static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy));
}

// The baseline pass; flags are cleared for every visited slot, then set where the mask touches.
std::optional<Error> baseline_pass(const ContactRegistry& r, std::int32_t bx, std::int32_t by,
                                   std::array<bool, kContactBodyLimit>& excluded) {
  excluded.fill(false);
  for (std::size_t k = 0; k < kContactCategories; ++k) {
    // Bit k of the mask selects list k, so a mask of 5 visits lists 0 and 2.
    if (((r.category_mask >> k) & 1u) == 0) continue;
    for (const ContactSlot& slot : r.categories[k]) {
      if (!slot) continue;
      const std::size_t i = *slot;
      excluded[i] = false;
      const ContactBody& body = r.bodies[i];
      // This test comes before the shape test, so the querying body itself and inactive bodies may
      // lack a placed shape without failing the pass.
      if (body.identity == r.self_identity || !body.active) continue;
      if (i >= r.shapes.size() || !r.shapes[i].placed) {
        return i < r.shapes.size() ? shape_failure(r.shapes[i])
                                   : shape_failure(ContactShape::missing("no shape"));
      }
      if (touches(r, i, bx, by)) excluded[i] = true;
    }
  }
  return std::nullopt;
}

}  // namespace

// Works in two passes: bodies touched at (bx, by) are marked as excluded, then the first unmarked
// body touched at (qx, qy) makes the answer true. A body that is already overlapped at the
// baseline therefore does not block the query, however deep the overlap.
std::expected<bool, base::TextError> find_body_contacts(const ContactRegistry& r, std::int32_t bx,
                                                        std::int32_t by, std::int32_t qx, std::int32_t qy,
                                                        BaselineCache* cache) {
  std::array<bool, kContactBodyLimit> excluded{};
  const std::vector<std::uint8_t>* cached = nullptr;
  // A zero category mask bypasses the cache, so the registry is still validated and can report an
  // error before the answer false. A cache hit skips both validation and the baseline pass.
  if (cache != nullptr && r.category_mask != 0) cached = cache->find(bx, by);
  if (cached != nullptr) {
    ZK_CHECK(cached->size() <= kContactBodyLimit, "cached exclusion flags fit the registry");
    for (std::size_t i = 0; i < cached->size(); ++i) excluded[i] = (*cached)[i] != 0;
  } else {
    if (auto e = validate_registry(r)) return std::unexpected(base::TextError(contact_error_text(*e)));
    if (r.category_mask == 0) return false;
    if (auto e = baseline_pass(r, bx, by, excluded))
      return std::unexpected(base::TextError(contact_error_text(*e)));
    // Only a completed baseline pass is stored; a failure returns earlier and is worked out again
    // on the next call.
    if (cache != nullptr) {
      std::vector<std::uint8_t> flags(r.bodies.size());
      for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = excluded[i] ? 1 : 0;
      cache->store(bx, by, std::move(flags));
    }
  }

  for (std::size_t k = 0; k < kContactCategories; ++k) {
    if (((r.category_mask >> k) & 1u) == 0) continue;
    for (const ContactSlot& slot : r.categories[k]) {
      if (!slot) continue;
      const std::size_t i = *slot;
      // After a cache hit validate_registry has not run, so the slot index is checked here before
      // it is used.
      ZK_CHECK(i < r.bodies.size(), "contact slot names a registered body");
      const ContactBody& body = r.bodies[i];
      if (body.identity == r.self_identity || !body.active || excluded[i]) continue;
      // Reached only with cached flags, because a fresh baseline pass visits the same bodies and
      // would already have failed on this shape.
      if (i >= r.shapes.size() || !r.shapes[i].placed) {
        const Error e = i < r.shapes.size() ? shape_failure(r.shapes[i])
                                            : shape_failure(ContactShape::missing("no shape"));
        return std::unexpected(base::TextError(contact_error_text(e)));
      }
      if (touches(r, i, qx, qy)) return true;
    }
  }
  return false;
}

// Runs the validation and the baseline pass once, so that first_walker_contact can be called
// repeatedly with the result. categories is a pointer into r, which must outlive the returned
// baseline.
std::expected<ContactBaseline, ContactRegistryError> prepare_contact_baseline(const ContactRegistry& r,
                                                                              std::int32_t bx,
                                                                              std::int32_t by) {
  if (auto e = validate_registry(r)) return std::unexpected(*e);
  ContactBaseline b;
  b.bodies = r.bodies;
  b.categories = &r.categories;
  b.x = bx;
  b.y = by;
  b.self_identity = r.self_identity;
  b.category_mask = r.category_mask;
  // With a zero category mask the result is valid but unprepared, and first_walker_contact then
  // refuses any nonzero category query on it.
  b.prepared = r.category_mask != 0;
  if (b.prepared) {
    if (auto e = baseline_pass(r, bx, by, b.excluded)) return std::unexpected(*e);
  }
  return b;
}

// Each phase owns a block of 128 bytes, so phase 3 starts at byte 384; the valid_len check keeps
// the view inside its block. The view points into data and holds no bytes of its own, so it must
// not outlive them.
FootprintView WalkerPhaseMasks::copy(std::uint32_t phase) const {
  ZK_CHECK(phase < 32, "walker phase copy exists");
  const PlaneLayout& g = geometry[phase];
  ZK_CHECK(g.valid_len <= 128, "walker phase copy fits its block");
  FootprintView v;
  v.plane = BitPlane{data.data() + 128 * phase,
                     g.valid_len,
                     g.clip_x0,
                     g.clip_y0,
                     g.clip_x1,
                     g.clip_y1,
                     g.stride,
                     g.valid_len};
  v.width = g.width;
  v.height = g.height;
  v.reserved = g.reserved;
  return v;
}

// Returns the body index of the first contact in list and slot order, or an empty optional when
// there is none. categories may include lists the baseline did not visit; bodies found only there
// carry no exclusion and count as contacts even if they overlapped at the baseline.
std::expected<std::optional<std::size_t>, ContactRegistryError> first_walker_contact(
    const ContactBaseline& b, std::int32_t x, std::int32_t y, std::uint32_t categories,
    std::span<const FootprintView> holders, const WalkerPhaseMasks& phases) {
  if (categories == 0) return std::optional<std::size_t>{};
  if (!b.prepared || b.categories == nullptr) {
    Error e;
    e.cause = Error::Cause::BaselineNotPrepared;
    return std::unexpected(e);
  }
  for (std::size_t k = 0; k < kContactCategories; ++k) {
    if (((categories >> k) & 1u) == 0) continue;
    for (const ContactSlot& slot : (*b.categories)[k]) {
      if (!slot) continue;
      const std::size_t i = *slot;
      ZK_CHECK(i < b.bodies.size() && i < holders.size(), "walker contact slot names a held body");
      const ContactBody& body = b.bodies[i];
      if (body.identity == b.self_identity || !body.active || b.excluded[i]) continue;
      // The horizontal distance is split into a multiple of 32 and a phase from 0 to 31 that picks
      // the shifted copy. A walker at pixel 50 and a body at 9 give h = 37, so phase 5 at column
      // 32. Negative distances work too: h = -3 gives phase 29 at column -32.
      const std::int32_t h = (x >> 16) - (body.x >> 16) - 4;
      const auto phase = static_cast<std::uint32_t>(h) & 31u;
      const std::int32_t column = h & ~31;
      const std::int32_t row = (y >> 16) - 9 - (body.y >> 16);
      if (ZK_TRY_WITH(holder_overlap(holders[i], phases.copy(phase), column, row), holder_failure)) {
        return std::optional<std::size_t>{i};
      }
    }
  }
  return std::optional<std::size_t>{};
}

namespace {

// Where the walker's footprint at (px, py) lies on the holder: the shifted copy and the holder pixel
// of the copy's origin.
struct WalkerPlacement {
  FootprintView copy;
  std::int32_t column = 0;
  std::int32_t row = 0;
};

// Uses the same split as first_walker_contact but subtracts no body position, so scene pixels are
// holder pixels. Pixel (100, 20) gives h = 96, so phase 0, column 96 and row 11.
WalkerPlacement walker_placement(const SceneContactRegistry& s, std::int32_t px, std::int32_t py) {
  const std::int32_t h = (px >> 16) - 4;
  return WalkerPlacement{s.phases.copy(static_cast<std::uint32_t>(h) & 31u), h & ~31, (py >> 16) - 9};
}

// Whether the footprint at q covers a set holder pixel that the footprint at b leaves clear. The caller
// has found that q overlaps the holder, which validated both planes and bounded the overlap's work; the
// test visits only the rows and columns of q's copy that hold bytes and lie on the holder.
bool covers_new_holder_pixels(const FootprintView& holder, const WalkerPlacement& b,
                              const WalkerPlacement& q) {
  const BitPlane& mask = q.copy.plane;
  std::int64_t rows = q.copy.height;
  // The last row may be partly filled, so the division rounds up: 10 valid bytes at a stride of 4
  // make 3 rows. A stride of 0 cannot be divided by and leaves the height as the bound.
  if (mask.stride != 0) {
    rows = std::min<std::int64_t>(
        rows, static_cast<std::int64_t>((mask.valid_len + mask.stride - 1) / mask.stride));
  }
  const std::int64_t columns =
      std::min<std::int64_t>(q.copy.width, static_cast<std::int64_t>(mask.valid_len) * 8);
  // Clips the copy to the holder. With row = -3 the loop starts at r = 3, and with column 300 on a
  // holder 320 wide it ends after 20 columns. Widening before the negation keeps it from
  // overflowing.
  const std::int64_t r0 = std::max<std::int64_t>(0, -std::int64_t{q.row});
  const std::int64_t r1 = std::min<std::int64_t>(rows, std::int64_t{holder.height} - q.row);
  const std::int64_t c0 = std::max<std::int64_t>(0, -std::int64_t{q.column});
  const std::int64_t c1 = std::min<std::int64_t>(columns, std::int64_t{holder.width} - q.column);
  for (std::int64_t r = r0; r < r1; ++r) {
    for (std::int64_t c = c0; c < c1; ++c) {
      if (!plane_bit_at(mask, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) continue;
      const std::int64_t x = q.column + c;
      const std::int64_t y = q.row + r;
      if (!plane_bit_at(holder.plane, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) continue;
      // The two copies may have different phases and columns, so they are compared through the
      // holder pixel. With q at column 64, c = 2 is holder pixel 66, which is column 34 of a copy
      // placed at 32. A pixel outside b's copy counts as not covered before.
      const std::int64_t bc = x - b.column;
      const std::int64_t br = y - b.row;
      const bool covered_before =
          bc >= 0 && br >= 0 && bc < b.copy.width && br < b.copy.height &&
          plane_bit_at(b.copy.plane, static_cast<std::int32_t>(bc), static_cast<std::int32_t>(br));
      if (!covered_before) return true;
    }
  }
  return false;
}

}  // namespace

std::expected<bool, ContactRegistryError> collect_scene_contacts(SceneContactRegistry& s, std::int32_t bx,
                                                                 std::int32_t by, std::uint32_t mask,
                                                                 std::uint32_t kind, std::int32_t qx,
                                                                 std::int32_t qy) {
  // An empty mask is answered before the kind and the slots are looked at, so it cannot fail.
  if (mask == 0) return false;
  if (mask != kSceneContactMask) {
    Error e;
    e.cause = Error::Cause::UnsupportedCategories;
    e.mask = mask;
    return std::unexpected(e);
  }
  if (kind != 1) {
    Error e;
    e.cause = Error::Cause::UnsupportedKind;
    e.kind = kind;
    return std::unexpected(e);
  }
  // The scene has a single holder, so a filled slot may only name index 0.
  if (auto e = validate_slots(s.categories, 1)) return std::unexpected(*e);

  const auto walker_hits = [&s](std::int32_t px, std::int32_t py) {
    const WalkerPlacement at = walker_placement(s, px, py);
    return holder_overlap(s.holder, at.copy, at.column, at.row);
  };
  const auto& stored = s.baseline;
  bool flag = false;
  // The stored flag is reused only for the identical raw position, so even a move within one pixel
  // recomputes it. The holder and the phase copies are not compared, so whoever changes them must
  // clear valid.
  if (stored.valid && stored.x == bx && stored.y == by && stored.mask == kSceneContactMask &&
      stored.kind == 1) {
    flag = stored.flag;
  } else {
    flag = ZK_TRY_WITH(walker_hits(bx, by), holder_failure);
    // Stored only once the overlap test has succeeded, and kept even if the query below misses or
    // fails.
    s.baseline = SceneContactRegistry::StoredBaseline{true, bx, by, kSceneContactMask, 1, flag};
  }
  if (!ZK_TRY_WITH(walker_hits(qx, qy), holder_failure)) return false;
  // A walker that already overlaps the terrain (placed into the ground) would otherwise pass through
  // all of it: it meets the ground its footprint newly covers, so that it cannot fall through solid
  // ground but may still leave the pixels it stands in.
  if (flag)
    return covers_new_holder_pixels(s.holder, walker_placement(s, bx, by), walker_placement(s, qx, qy));
  // The baseline was clear of the holder, so any overlap at the query position is a new contact.
  return true;
}

}  // namespace zk::sim
