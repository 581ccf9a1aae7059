// The replay of terrain stamp records, the girder overlap test and the queueing of girder stamps.
#include "zk/terrain_tools/terrain_stamps.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/masks/footprints.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/terrain_tools/girder_bank.h"

namespace zk::terrain_tools {
namespace {

using base::TextError;
using terrain::PlaneLayout;
using terrain_source::TerrainCheckpoint;
using terrain_source::TerrainSource;

static_assert(kToolFootprintCount == kToolStampFootprints,
              "the digging stamps cut the terrain-tool footprints");

// Bit 0 of a girder record's selector chooses the pass: clear sets pixels in the solid plane, set
// writes colour indices into the indexed plane.
constexpr std::uint8_t kColourPassBit = 1;
constexpr std::int32_t kThemeTextureSide = 256;
// The texture is 256 × 256 with one byte per pixel. cutting_planes compares the soil's size with
// this number, because replay_cutting indexes the texture with wrapped coordinates and makes no
// bounds check there.
constexpr std::size_t kThemeTextureBytes = 65'536;

// A one-bit plane in a layout, for reading and changing single pixels.
struct PlaneBits {
  // The plane borrows both its bytes and its layout, so the checkpoint and the source it came from
  // must outlive it. Copies share the same storage, and set and clear are const because they
  // change the viewed bytes, not the view.
  std::span<std::uint8_t> bytes;
  const PlaneLayout* layout = nullptr;

  // The sign tests come before the casts to unsigned, where a negative coordinate would turn into
  // a huge one. The last test compares the byte offset with the real storage, so a clip rectangle
  // larger than the buffer still cannot lead to a read past its end.
  [[nodiscard]] bool inside(std::int64_t x, std::int64_t y) const noexcept {
    return x >= 0 && y >= 0 && x >= layout->clip_x0 && x < layout->clip_x1 && y >= layout->clip_y0 &&
           y < layout->clip_y1 &&
           static_cast<std::uint64_t>(y) * layout->stride + static_cast<std::uint64_t>(x) / 8 < bytes.size();
  }
  // Does no range check: get, set and clear call inside first. With a stride of 4, pixel (10, 2)
  // lies in byte 2 * 4 + 10 / 8 = 9.
  [[nodiscard]] std::uint8_t& byte(std::int64_t x, std::int64_t y) const noexcept {
    return bytes[static_cast<std::uint64_t>(y) * layout->stride + static_cast<std::uint64_t>(x) / 8];
  }
  // The leftmost pixel of a byte is its lowest bit, so x = 10 gives 1 << 2 = 4.
  [[nodiscard]] std::uint8_t bit(std::int64_t x) const noexcept {
    return static_cast<std::uint8_t>(1u << (x & 7));
  }
  [[nodiscard]] bool get(std::int64_t x, std::int64_t y) const noexcept {
    return inside(x, y) && (byte(x, y) & bit(x)) != 0;
  }
  // Pixels outside the plane are dropped one by one, which lets a stamp hang over an edge and
  // still change the part that lies inside.
  void set(std::int64_t x, std::int64_t y) const noexcept {
    if (inside(x, y)) byte(x, y) = static_cast<std::uint8_t>(byte(x, y) | bit(x));
  }
  void clear(std::int64_t x, std::int64_t y) const noexcept {
    if (inside(x, y)) byte(x, y) = static_cast<std::uint8_t>(byte(x, y) & ~bit(x));
  }
};

// Strides are left out of the comparison on purpose of addressing: each PlaneBits uses the stride
// of its own layout, so two planes may pad their rows differently and still cover the same pixels.
bool same_extent(const PlaneLayout& a, const PlaneLayout& b) noexcept {
  return a.width == b.width && a.height == b.height && a.clip_x0 == b.clip_x0 && a.clip_y0 == b.clip_y0 &&
         a.clip_x1 == b.clip_x1 && a.clip_y1 == b.clip_y1;
}

TextError storage_text(std::uint64_t expected, std::uint64_t actual) {
  return TextError(terrain::MonochromeStorageError{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                                   expected, actual}
                       .message());
}

// The solid plane of the rebuilt terrain, checked against the source's layout.
std::expected<PlaneBits, TextError> solid_plane(TerrainCheckpoint& terrain, const TerrainSource& source) {
  if (terrain.plane.size() != source.row_extent()) {
    return std::unexpected(storage_text(source.row_extent(), terrain.plane.size()));
  }
  return PlaneBits{terrain.plane, &source.layout()};
}

// The indexed plane holds one byte per pixel without row padding. Width is widened before the
// multiplication so that the product is formed in 64 bits.
std::uint64_t indexed_length(const PlaneLayout& layout) noexcept {
  return std::uint64_t{layout.width} * layout.height;
}

// Both pointers are borrowed from the stamp sources. Null marks a footprint that could not be
// found, and cutting_footprint turns that into an error before anyone dereferences it.
struct CuttingFootprint {
  const masks::OwnedFootprint* mask = nullptr;
  const masks::OwnedFootprint* ring = nullptr;
};

// Mask and ring are looked up independently, so the caller can tell which of the two is absent. A
// missing table and an index at or past N both leave the pointer null.
template <std::size_t N>
CuttingFootprint pick(const std::array<masks::OwnedFootprint, N>* masks,
                      const std::array<masks::OwnedFootprint, N>* rings, std::uint8_t index) noexcept {
  CuttingFootprint f;
  if (masks != nullptr && index < N) f.mask = &(*masks)[index];
  if (rings != nullptr && index < N) f.ring = &(*rings)[index];
  return f;
}

// The selector picks the footprint inside the table of the record's kind. The default branch
// serves fire stamps: replay_terrain_stamps lets only the melee, digging and fire kinds through to
// here, so an unknown kind does not reach it.
std::expected<CuttingFootprint, TextError> cutting_footprint(const TerrainStampSources& s,
                                                             const TerrainStampRecord& r) {
  switch (static_cast<TerrainStampKind>(r.kind)) {
    case TerrainStampKind::Melee: {
      const CuttingFootprint f = pick(s.melee_masks, s.melee_rings, r.selector);
      if (f.mask == nullptr) return std::unexpected(TextError(kMeleeMasksUnavailable));
      if (f.ring == nullptr) return std::unexpected(TextError(kMeleeRingUnavailable));
      return f;
    }
    case TerrainStampKind::Digging: {
      const CuttingFootprint f = pick(s.tool_masks, s.tool_rings, r.selector);
      if (f.mask == nullptr || f.ring == nullptr)
        return std::unexpected(TextError(kDiggingFootprintUnavailable));
      return f;
    }
    default: {
      const CuttingFootprint f = pick(s.fire_masks, s.fire_rings, r.selector);
      if (f.mask == nullptr || f.ring == nullptr) return std::unexpected(TextError(kFireMaskUnavailable));
      return f;
    }
  }
}

// The planes a cutting stamp changes, all checked.
struct CuttingPlanes {
  PlaneBits solid;
  PlaneBits material;
  std::span<std::uint8_t> indexed;
  std::uint64_t indexed_stride = 0;
  std::span<const std::uint8_t> theme;
  std::uint8_t edge_colour = 0;
};

// Collects the planes only after every size and extent has been compared, so a refused stamp has
// changed no pixel. The spans stay tied to the staged copy and the checkpoint.
std::expected<CuttingPlanes, TextError> cutting_planes(TerrainCheckpoint& terrain,
                                                       const TerrainSource& source) {
  TerrainSource* staged = terrain.staged.get();
  // The null test has to come first, since the later conditions read through the staged pointer.
  if (staged == nullptr || staged->second_plane.empty() || staged->resources == nullptr ||
      staged->resources->soil.size() != kThemeTextureBytes) {
    return std::unexpected(TextError(kStampPlanesUnavailable));
  }
  const PlaneLayout& layout = source.layout();
  // All three planes must describe the same pixels, because replay_cutting uses one coordinate
  // pair for the solid, material and indexed planes alike.
  if (terrain.plane.size() != source.row_extent() || !same_extent(staged->layout(), layout) ||
      staged->plane().size() != staged->layout().valid_len ||
      staged->second_plane.size() != indexed_length(layout)) {
    return std::unexpected(TextError(kStampPlanesIncompatible));
  }
  CuttingPlanes planes;
  planes.solid = PlaneBits{terrain.plane, &layout};
  // Taking the material plane for change renews the staged copy's instance number; that copy is the
  // rebuild's own and no cache refers to it.
  planes.material = PlaneBits{staged->plane_for_change(), &staged->layout()};
  planes.indexed = staged->second_plane;
  planes.indexed_stride = layout.width;
  planes.theme = staged->resources->soil;
  planes.edge_colour = staged->flag;
  return planes;
}

// The C++ remainder takes the sign of its dividend, so one modulo is not enough for negative
// input. -1 gives -1, then 255, and stays 255; 300 gives 44, then 300, then 44 again.
std::int32_t texture_coordinate(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(((v % kThemeTextureSide) + kThemeTextureSide) % kThemeTextureSide);
}

// Visits the set pixels in terrain coordinates, row by row. The sums are 64-bit, so a record
// placed near the 32-bit limits does not overflow, but the results may be negative or beyond the
// plane: the visitor has to check them.
template <typename F>
void for_each_set_pixel(const masks::OwnedFootprint& footprint, std::int64_t x, std::int64_t y, F visit) {
  for (std::int32_t row = 0; row < footprint.height(); ++row) {
    for (std::int32_t column = 0; column < footprint.width(); ++column) {
      if (footprint.pixel(column, row)) visit(x + column + footprint.offset_x, y + row + footprint.offset_y);
    }
  }
}

// Works in two passes whose order matters. The mask pass removes solid pixels and recolours them,
// then the ring pass paints the edge colour on ring pixels that are still solid. With the passes
// swapped, the mask would wipe edge colours and the ring would colour pixels about to be cut.
// Footprint and planes are both resolved before the first pixel changes.
std::expected<void, TextError> replay_cutting(TerrainCheckpoint& terrain, const TerrainSource& source,
                                              const TerrainStampSources& sources,
                                              const TerrainStampRecord& r) {
  const CuttingFootprint footprint = ZK_TRY(cutting_footprint(sources, r));
  const CuttingPlanes p = ZK_TRY(cutting_planes(terrain, source));
  const auto indexed_at = [&p](std::int64_t tx, std::int64_t ty) -> std::uint8_t& {
    return p.indexed[static_cast<std::uint64_t>(ty) * p.indexed_stride + static_cast<std::uint64_t>(tx)];
  };
  for_each_set_pixel(*footprint.mask, r.x, r.y, [&](std::int64_t tx, std::int64_t ty) {
    // indexed_at has no bounds check of its own, so pixels outside must be left here.
    if (!p.solid.inside(tx, ty)) return;
    // A pixel with material behind it shows the theme texture, one that was only solid becomes 0,
    // and one that was neither keeps its index. Pixel (300, 10) reads texture column 44 of row 10,
    // which is byte 10 * 256 + 44 = 2604.
    if (p.material.get(tx, ty)) {
      indexed_at(tx, ty) = p.theme[static_cast<std::size_t>(texture_coordinate(ty)) * kThemeTextureSide +
                                   static_cast<std::size_t>(texture_coordinate(tx))];
    } else if (p.solid.get(tx, ty)) {
      indexed_at(tx, ty) = 0;
    }
    // Clearing comes last because the branch above still needs to know whether the pixel was
    // solid.
    p.solid.clear(tx, ty);
  });
  for_each_set_pixel(*footprint.ring, r.x, r.y, [&](std::int64_t tx, std::int64_t ty) {
    // get returns false outside the plane, so it also serves as the bounds check for the indexed
    // write.
    if (p.solid.get(tx, ty)) indexed_at(tx, ty) = p.edge_colour;
  });
  return {};
}

// Resolves a cell for replay. The index is checked before the array access, and the length check
// ensures that every row and column the pixel loop asks for has an index behind it.
std::expected<const GirderCell*, TextError> bound_cell(const GirderBank* bank, std::uint32_t cell) {
  if (bank == nullptr) return std::unexpected(TextError(kGirderBankUnavailable));
  if (cell >= kGirderCells) return std::unexpected(TextError(kGirderImageUnavailable));
  const GirderCell& c = bank->cells[cell];
  if (!c.bound) return std::unexpected(TextError(kGirderPaletteUnbound));
  if (c.indices.size() != std::size_t{c.width} * c.height)
    return std::unexpected(TextError(kGirderIndicesIncompatible));
  return &c;
}

// Index 0 is transparent and is skipped, so it neither becomes solid nor overwrites a colour. With
// x = -3, column 5 lands on 2, while columns 0 to 2 give negative coordinates that the visitor
// must drop.
template <typename F>
void for_each_girder_pixel(const GirderCell& cell, std::int64_t x, std::int64_t y, F visit) {
  for (std::uint32_t row = 0; row < cell.height; ++row) {
    for (std::uint32_t column = 0; column < cell.width; ++column) {
      const std::uint8_t index = cell.index_at(column, row);
      if (index != 0) visit(x + column, y + row, index);
    }
  }
}

// One record replays one pass; a full girder takes two records that differ in the colour bit. The
// solid pass needs no staged copy, and the colour pass does not look at the solid plane, so
// neither depends on the other's result.
std::expected<void, TextError> replay_girder(TerrainCheckpoint& terrain, const TerrainSource& source,
                                             const TerrainStampSources& sources,
                                             const TerrainStampRecord& r) {
  const GirderCell* cell = ZK_TRY(bound_cell(sources.girders, r.cell));
  if ((r.selector & kColourPassBit) == 0) {
    const PlaneBits solid = ZK_TRY(solid_plane(terrain, source));
    for_each_girder_pixel(*cell, r.x, r.y,
                          [&solid](std::int64_t tx, std::int64_t ty, std::uint8_t) { solid.set(tx, ty); });
    return {};
  }
  TerrainSource* staged = terrain.staged.get();
  // A terrain that keeps no colour planes beside its collision plane (no staged copy at all) is drawn
  // from the landscape's own image: the solid pass is all of the girder it can hold.
  if (staged == nullptr) return {};
  // A staged copy without an indexed plane is an error, unlike the absence of any staged copy,
  // which counts as success above.
  if (staged->second_plane.empty()) return std::unexpected(TextError(kGirderNeedsIndexedDestination));
  const PlaneLayout& layout = source.layout();
  if (staged->second_plane.size() != indexed_length(layout)) {
    return std::unexpected(TextError(kGirderDestinationIncompatible));
  }
  std::span<std::uint8_t> indexed = staged->second_plane;
  for_each_girder_pixel(*cell, r.x, r.y, [&](std::int64_t tx, std::int64_t ty, std::uint8_t index) {
    // Width and height are tested besides the clip rectangle because rows are packed without
    // padding: a column at or past the width would land in the next row.
    if (tx < 0 || ty < 0 || tx < layout.clip_x0 || tx >= layout.clip_x1 || ty < layout.clip_y0 ||
        ty >= layout.clip_y1 || tx >= layout.width || ty >= layout.height) {
      return;
    }
    indexed[static_cast<std::uint64_t>(ty) * layout.width + static_cast<std::uint64_t>(tx)] = index;
  });
  return {};
}

}  // namespace

// Takes the kind from bits 0 to 7 of the stamp word, the selector from bits 8 to 15 and the cell
// from the upper 32 bits; bits 16 to 31 are ignored. Nothing is validated here: replay rejects
// unknown kinds, selectors and cells.
TerrainStampRecord decode_terrain_stamp(std::uint64_t stamp_word, std::uint64_t placement_word) noexcept {
  TerrainStampRecord r;
  r.kind = static_cast<std::uint8_t>(stamp_word & 0xFF);
  r.selector = static_cast<std::uint8_t>((stamp_word >> 8) & 0xFF);
  r.cell = static_cast<std::uint32_t>(stamp_word >> 32);
  // The step through uint32 brings the sign back: a low half of 0xFFFFFFFD becomes -3.
  r.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(placement_word & 0xFFFF'FFFFu));
  r.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(placement_word >> 32));
  return r;
}

// The inverse of the stamp word half of decode_terrain_stamp, so the shifts must stay the same in
// both. Selector 1 and cell 5 add 0x100 and 0x5'0000'0000 to the kind's value.
std::uint64_t terrain_stamp_word(TerrainStampKind kind, std::uint8_t selector, std::uint32_t cell) noexcept {
  return std::uint64_t{static_cast<std::uint8_t>(kind)} | (std::uint64_t{selector} << 8) |
         (std::uint64_t{cell} << 32);
}

// Both coordinates pass through uint32 first; otherwise the sign extension of a negative x would
// fill the half that holds y. x = -3 and y = 2 give 0x00000002'FFFFFFFD.
std::uint64_t terrain_stamp_position(std::int32_t x, std::int32_t y) noexcept {
  return (std::uint64_t{static_cast<std::uint32_t>(y)} << 32) | static_cast<std::uint32_t>(x);
}

// Replays a single record. The raw byte is compared with the known kinds, so any other value
// decoded from a stored word ends in an error and leaves the terrain alone.
std::expected<void, TextError> replay_terrain_stamps(TerrainCheckpoint& terrain, const TerrainSource& source,
                                                     const TerrainStampSources& sources,
                                                     const TerrainStampRecord& record) {
  switch (record.kind) {
    case static_cast<std::uint8_t>(TerrainStampKind::Melee):
    case static_cast<std::uint8_t>(TerrainStampKind::Digging):
    case static_cast<std::uint8_t>(TerrainStampKind::Fire):
      return replay_cutting(terrain, source, sources, record);
    case static_cast<std::uint8_t>(TerrainStampKind::Girder):
      return replay_girder(terrain, source, sources, record);
    default:
      return std::unexpected(
          TextError(fmt::format("The terrain stamp kind {} is unsupported.", record.kind)));
  }
}

// Stops at the first opaque girder pixel that meets a set bit in the plane. Transparent pixels
// never count, so the empty corners of a girder image may lie over terrain.
std::expected<bool, TextError> girder_overlaps_terrain(const GirderCell& cell, const sim::BitPlane& plane,
                                                       std::int32_t x, std::int32_t y) {
  if (!cell.bound) return std::unexpected(TextError(kGirderPaletteUnbound));
  if (cell.indices.size() != std::size_t{cell.width} * cell.height) {
    return std::unexpected(TextError(kGirderIndicesIncompatible));
  }
  for (std::uint32_t row = 0; row < cell.height; ++row) {
    const std::int64_t ty = std::int64_t{y} + row;
    for (std::uint32_t column = 0; column < cell.width; ++column) {
      if (cell.index_at(column, row) == 0) continue;
      const std::int64_t tx = std::int64_t{x} + column;
      // The sums are 64-bit and may pass the 32-bit range that plane_bit_at takes; narrowing them
      // would wrap to the far side. No lower test is needed, as row and column only add to a
      // 32-bit start.
      if (tx > INT32_MAX || ty > INT32_MAX) continue;
      if (sim::plane_bit_at(plane, static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty))) return true;
    }
  }
  return false;
}

// Appends one pass of a girder to the change log without touching any pixel. All checks come
// before the append, so a refusal leaves the log as it was. Palette binding and index length are
// not examined here but by bound_cell at replay.
std::expected<void, TextError> queue_girder_stamp(const GirderBank* bank, engine::TerrainChangeLog& changes,
                                                  bool colour_pass,
                                                  const engine::GirderPlacement& placement) {
  if (bank == nullptr) return std::unexpected(TextError(kGirderBankUnavailable));
  // The sign is tested before the cast, so a negative variant is refused rather than read as a
  // large cell number.
  if (placement.variant < 0 || static_cast<std::uint32_t>(placement.variant) >= kGirderCells) {
    return std::unexpected(TextError(kGirderImageUnavailable));
  }
  const auto cell = static_cast<std::uint32_t>(placement.variant);
  const GirderCell& c = bank->cells[cell];
  // The placement carries its own size, which must agree with the cell it names; otherwise the
  // stamped area would differ from the placed one.
  if (placement.width != c.width || placement.height != c.height) {
    return std::unexpected(TextError(kGirderPlacementMismatch));
  }
  if (changes.girders.size() >= sim::kTerrainStampLimit)
    return std::unexpected(TextError(sim::kTerrainStampBudget));
  // The crater count at this moment is stored with the stamp and records how many craters were
  // already in the log when the girder was queued.
  changes.girders.push_back(engine::GirderStamp{
      terrain_stamp_word(TerrainStampKind::Girder, colour_pass ? kColourPassBit : 0, cell),
      changes.craters.size(), terrain_stamp_position(placement.left, placement.top)});
  return {};
}

std::expected<bool, TextError> MatchGirderBank::girder_overlaps_plane(std::uint32_t image,
                                                                      const sim::BitPlane& plane,
                                                                      sim::FixedPair position) const {
  // The index is checked before the cell is taken from the bank. The shift by 16 drops the
  // fraction of the fixed-point position, so 98304, which is 1.5, tests at pixel 1.
  if (image >= kGirderCells) return std::unexpected(TextError(kGirderImageUnavailable));
  if (sources_.girders == nullptr) return std::unexpected(TextError(kGirderBankUnavailable));
  return girder_overlaps_terrain(sources_.girders->cells[image], plane, position.x >> 16, position.y >> 16);
}

std::expected<void, TextError> MatchGirderBank::stamp_girder_pixels(TerrainCheckpoint& terrain,
                                                                    const TerrainSource& source,
                                                                    std::uint64_t stamp_word,
                                                                    std::uint64_t placement_word) const {
  return replay_terrain_stamps(terrain, source, sources_, decode_terrain_stamp(stamp_word, placement_word));
}

}  // namespace zk::terrain_tools
