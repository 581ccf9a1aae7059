// Flooding of terrain rows. See the header for the rules.
#include "zk/environment_rules/flooding.h"

#include <span>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::environment_rules {

using base::TextError;
using terrain_source::TerrainCheckpoint;
using terrain_source::TerrainSource;

namespace {

// The indexed image of a working copy: its staged copy's second plane, one byte per pixel in rows of
// the staged copy's width.
struct IndexedImage {
  // Borrowed from the staged copy, so it must not outlive the checkpoint it was taken from.
  std::vector<std::uint8_t>* bytes = nullptr;
  std::uint64_t row_width = 0;
};

// The row width comes from the staged copy's own layout, which can differ from the terrain's;
// check_working_copy compares the two before clear_row relies on them.
std::optional<IndexedImage> indexed_image(TerrainCheckpoint& copy) {
  if (!copy.staged) return std::nullopt;
  return IndexedImage{&copy.staged->second_plane, copy.staged->layout().width};
}

std::expected<void, TextError> check_working_copy(TerrainCheckpoint& copy, const TerrainSource& terrain) {
  const terrain::PlaneLayout& layout = terrain.layout();
  if (const std::optional<IndexedImage> image = indexed_image(copy)) {
    // Rows of 40 bytes and a terrain height of 20 need exactly 800 bytes; 799 or an empty image is
    // refused.
    const std::uint64_t expected = image->row_width * layout.height;
    // Wider rows pass. Narrower ones are refused because a column of the clip could then land in
    // the next row.
    if (image->row_width < layout.width || image->bytes->size() != expected) {
      return std::unexpected(TextError(kIncompatibleIndexedRows));
    }
  }
  if (copy.plane.size() != terrain.row_extent()) {
    const terrain::MonochromeStorageError error{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                                terrain.row_extent(), copy.plane.size()};
    return std::unexpected(TextError(error.message()));
  }
  return {};
}

// Clears the collision bits and the indexed colours of the row in the columns of the clip.
void clear_row(TerrainCheckpoint& copy, const terrain::PlaneLayout& layout, std::int32_t row) {
  const auto y = static_cast<std::uint64_t>(row);
  for (std::int32_t x = layout.clip_x0; x < layout.clip_x1; ++x) {
    const std::uint64_t at = y * layout.stride + static_cast<std::uint64_t>(x) / 8;
    ZK_CHECK(at < copy.plane.size(), "flooded column inside the collision plane");
    // Column x is bit x & 7 of byte x / 8, lowest bit first: x = 12 clears bit 4 of byte 1 and
    // keeps its neighbours.
    copy.plane[at] = static_cast<std::uint8_t>(copy.plane[at] & ~(1u << (x & 7)));
  }
  if (const std::optional<IndexedImage> image = indexed_image(copy)) {
    for (std::int32_t x = layout.clip_x0; x < layout.clip_x1; ++x) {
      const std::uint64_t at = y * image->row_width + static_cast<std::uint64_t>(x);
      ZK_CHECK(at < image->bytes->size(), "flooded column inside the indexed image");
      (*image->bytes)[at] = 0;
    }
  }
}

}  // namespace

// Everything that can be refused is checked before the first write, so an error leaves the actors,
// the water level, the working copy and the changed flag as they were.
std::expected<void, TextError> flood_terrain_row(FloodContext& c, std::int32_t row) {
  ZK_CHECK(c.slots != nullptr && c.trailer != nullptr && c.terrain != nullptr && c.working != nullptr &&
               c.terrain_changed != nullptr,
           "flood context holds its records");
  const TerrainSource& terrain = *c.terrain;
  const terrain::PlaneLayout& layout = terrain.layout();
  ZK_CHECK(terrain.plane().size() == terrain.row_extent(), "match terrain plane has its row extent");
  ZK_CHECK(layout.clip_x0 >= 0 && layout.clip_y0 >= 0 && layout.clip_x1 <= layout.width &&
               layout.clip_y1 <= layout.height && layout.stride * 8 >= layout.width,
           "match terrain clip inside its plane");

  // A copy taken now is checked like a held one and kept only when the row is accepted.
  std::optional<TerrainCheckpoint> taken;
  if (!c.working->has_value()) taken = terrain_source::checkpoint_terrain(terrain);
  TerrainCheckpoint& copy = taken ? *taken : **c.working;
  if (auto checked = check_working_copy(copy, terrain); !checked) return checked;

  const std::uint8_t environment = c.trailer->entry_context.context;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    // A slot is opened for editing only when its byte really differs; vacant slots keep theirs.
    if ((*c.slots)[n].occupied() && (*c.slots)[n].context_byte != environment) {
      c.slots->edit(n).context_byte = environment;
    }
  }
  // The level is stored even when the row lies outside the terrain, for example -1 above the top.
  c.trailer->entry_context.world_height = row;
  // From here on `copy` may refer to a moved-from value, so the clearing below goes through
  // c.working.
  if (taken) *c.working = std::move(taken);

  if (row >= layout.clip_y0 && row < layout.clip_y1) {
    clear_row(**c.working, layout, row);
    // With an empty column range clear_row changed nothing, so the terrain is not reported as
    // changed.
    if (layout.clip_x0 < layout.clip_x1) *c.terrain_changed = 1;
  }
  return {};
}

}  // namespace zk::environment_rules
