// Loading, packing and painting the menu sprites. Packing checks the atlas's sides before it takes
// any memory: two 1 x 1 frames far apart make a cell of up to 65,535 pixels a side, which no texture
// can hold.
#include "zk/menu_sprites/menu_sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "zk/formats/dir_archive.h"

namespace zk::menu_sprites {

namespace {

using Failure = std::unexpected<base::TextError>;
using menu_art_frontend::SpriteDecodeMode;
using menu_art_frontend::SpriteFrame;
using menu_art_frontend::SpriteFrames;

// One text serves three refusals in pack_sprite_atlas: sides or bytes over the limit, a failed
// allocation, and a frame holding fewer pixel bytes than its size needs.
constexpr char kAtlasSize[] = "atlas size";

// A frame with either side zero does not stretch the cell, but it keeps its slot in the atlas so
// that frame numbers stay those of the sprite.
[[nodiscard]] bool ms_drawable(const SpriteFrame& frame) noexcept {
  return frame.width != 0 && frame.height != 0;
}

template <std::size_t N>
void ms_load_table(const formats::DirArchive& archive, const std::array<MenuSpriteRow, N>& table,
                   std::map<std::string, MenuSpriteAtlas, std::less<>>& into,
                   std::vector<std::string>& problems, std::uint32_t max_side) {
  for (const MenuSpriteRow& row : table) {
    // This path is both the lookup key and the start of the problem line, so the row "wwalk" is
    // reported as data\spr\wwalk.spr.
    const std::string path = fmt::format("data\\spr\\{}.spr", row.file);
    auto atlas = load_archive_sprite_atlas(archive, path, SpriteDecodeMode::Packed, max_side);
    if (!atlas) {
      problems.push_back(std::move(atlas).error().message());
      continue;
    }
    // The key is the animation name, not the file. A second row with the same animation would
    // replace the first, so names must stay distinct within a table.
    into.insert_or_assign(std::string(row.animation), *std::move(atlas));
  }
}

}  // namespace

// Works in two passes: the first takes the union box of the drawable frames as the cell size, the
// second copies each frame into its own cell at its offset within that box. Frames spanning x -4
// to 6 and 2 to 10 give a cell 14 wide, with the second frame 6 pixels in.
std::expected<MenuSpriteAtlas, base::TextError> pack_sprite_atlas(const SpriteFrames& sprite,
                                                                  std::uint32_t max_side) {
  // These starting values only make sense once a drawable frame has replaced them; the early
  // return for no drawable frames must stay ahead of the subtractions, which would overflow on
  // them.
  std::int64_t min_x = std::numeric_limits<std::int64_t>::max();
  std::int64_t min_y = std::numeric_limits<std::int64_t>::max();
  std::int64_t max_right = std::numeric_limits<std::int64_t>::min();
  std::int64_t max_bottom = std::numeric_limits<std::int64_t>::min();
  bool any = false;
  for (const SpriteFrame& frame : sprite.frames) {
    if (!ms_drawable(frame)) continue;
    any = true;
    min_x = std::min<std::int64_t>(min_x, frame.x0);
    min_y = std::min<std::int64_t>(min_y, frame.y0);
    // The left edge is widened before the width is added, so a negative edge and an unsigned width
    // give a signed sum: -4 + 10 is 6.
    max_right = std::max<std::int64_t>(max_right, std::int64_t{frame.x0} + frame.width);
    max_bottom = std::max<std::int64_t>(max_bottom, std::int64_t{frame.y0} + frame.height);
  }
  if (!any) return Failure(base::TextError("no drawable frames"));
  const std::uint64_t cell_width = static_cast<std::uint64_t>(max_right - min_x);
  const std::uint64_t cell_height = static_cast<std::uint64_t>(max_bottom - min_y);
  const std::uint64_t count = sprite.frames.size();
  // As many cells as fit in 4,096 pixels, but no more than there are frames: 100-pixel cells and
  // 50 frames give 40 columns. A wider cell gets one column, which keeps the divisor below from
  // being zero. The layout ignores max_side; a smaller limit refuses the atlas and does not
  // rearrange it.
  const std::uint64_t columns =
      cell_width >= 4097 ? 1 : std::min<std::uint64_t>(4096 / std::max<std::uint64_t>(cell_width, 1), count);
  // Rounds up so that a partly filled last row counts: 50 frames in 40 columns need (50 + 39) / 40
  // = 2 rows.
  const std::uint64_t rows = (count + columns - 1) / columns;
  const std::uint64_t width = columns * cell_width;
  const std::uint64_t height = rows * cell_height;
  // The caller's limit can lower the bound but not raise it above kMaxMenuAtlasSide.
  const std::uint64_t side = std::min<std::uint64_t>(kMaxMenuAtlasSide, max_side);
  // Cells are at most 65,535 pixels wide and tall and frames at most 65,535 in number, so the
  // products above stay far inside 64 bits.
  if (width > side || height > side || width * height * 4 >= (std::uint64_t{1} << 32))
    return Failure(base::TextError(kAtlasSize));

  MenuSpriteAtlas atlas;
  try {
    // The zero fill matters: whatever no frame covers, including the whole cell of an undrawable
    // frame, stays fully transparent.
    atlas.pixels.assign(static_cast<std::size_t>(width * height * 4), 0);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary refusal, so a catalogue load records one problem
    // and goes on to the next sprite.
    return Failure(base::TextError(kAtlasSize));
  }
  atlas.atlas_width = static_cast<std::size_t>(width);
  atlas.atlas_height = static_cast<std::size_t>(height);
  atlas.cell_width = static_cast<std::uint32_t>(cell_width);
  atlas.cell_height = static_cast<std::uint32_t>(cell_height);
  atlas.columns = static_cast<std::uint32_t>(columns);
  atlas.alternate = (sprite.flags & 0x0002U) != 0;
  // The anchor is shifted by the same minimum as the frames, which keeps it in cell coordinates;
  // it may lie outside the cell.
  atlas.anchor_x = static_cast<std::int32_t>(sprite.extent_width / 2 - min_x);
  atlas.anchor_y = static_cast<std::int32_t>(sprite.extent_height / 2 - min_y);
  atlas.frames.reserve(sprite.frames.size());
  for (std::size_t m = 0; m < sprite.frames.size(); ++m) {
    const SpriteFrame& frame = sprite.frames[m];
    // The clamp only acts on undrawable frames, which had no part in the minimum and may lie left
    // of or above it. A drawable frame's offset is already zero or more.
    const auto offset_x = static_cast<std::uint32_t>(std::max<std::int64_t>(frame.x0 - min_x, 0));
    const auto offset_y = static_cast<std::uint32_t>(std::max<std::int64_t>(frame.y0 - min_y, 0));
    // The box is stored before undrawable frames are skipped, so frames[m] always describes frame
    // m of the sprite.
    atlas.frames.push_back(FrameBox{static_cast<std::int32_t>(offset_x), static_cast<std::int32_t>(offset_y),
                                    frame.width, frame.height});
    if (frame.height == 0 || frame.width == 0) continue;
    // Cells fill row by row. With 3 columns of 14 x 2 cells, frame 1 at offset (6, 1) starts at
    // atlas pixel (20, 1).
    const std::size_t cell_x = (m % columns) * cell_width + offset_x;
    const std::size_t cell_y = (m / columns) * cell_height + offset_y;
    const std::size_t row_bytes = std::size_t{frame.width} * 4;
    // A drawable frame lies inside the union box by construction; its pixel count was checked by
    // the decoder.
    if (frame.rgba.size() < row_bytes * frame.height) return Failure(base::TextError(kAtlasSize));
    // Copied row by row because the frame's rows are packed tightly while the atlas's rows are
    // atlas_width pixels apart.
    for (std::size_t y = 0; y < frame.height; ++y) {
      std::memcpy(atlas.pixels.data() + ((cell_y + y) * atlas.atlas_width + cell_x) * 4,
                  frame.rgba.data() + y * row_bytes, row_bytes);
    }
  }
  return atlas;
}

std::expected<MenuSpriteAtlas, base::TextError> decode_sprite_atlas(base::Bytes bytes, SpriteDecodeMode mode,
                                                                    std::uint32_t max_side) {
  auto frames = menu_art_frontend::decode_theme_sprite_frames(bytes, mode);
  // The decoder's text passes through without a name; load_archive_sprite_atlas adds the entry
  // name once, for decoder and packer failures alike.
  if (!frames) return Failure(std::move(frames).error());
  return pack_sprite_atlas(*frames, max_side);
}

std::expected<MenuSpriteAtlas, base::TextError> load_archive_sprite_atlas(const formats::DirArchive& archive,
                                                                          std::string_view name,
                                                                          SpriteDecodeMode mode,
                                                                          std::uint32_t max_side) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, name);
  if (entry == nullptr) return Failure(base::TextError(fmt::format("{} not found", name)));
  auto atlas = decode_sprite_atlas(entry->payload, mode, max_side);
  if (!atlas) return Failure(base::TextError(fmt::format("{}: {}", name, atlas.error().message())));
  return atlas;
}

std::expected<MenuSpriteCatalogue, base::TextError> load_menu_sprite_catalogue(
    const assets::AssetStore& store, menu_art_frontend::AssetReader reader, std::uint32_t max_side) {
  // The bytes stay in this local until both tables are loaded, so they outlive the archive parsed
  // from them.
  auto bytes = menu_art_frontend::read_asset_with(store, reader, kMenuSpriteArchivePath);
  if (!bytes) return Failure(std::move(bytes).error());
  auto archive = formats::parse_dir_archive(*bytes);
  if (!archive) return Failure(base::TextError(fmt::format("Gfx.dir: {}", archive.error().message())));
  MenuSpriteCatalogue catalogue;
  // Both calls append to the same problem list, so creatures must be loaded before effects to keep
  // it in table order.
  ms_load_table(*archive, kCreatureSprites, catalogue.creatures, catalogue.problems, max_side);
  ms_load_table(*archive, kEffectSprites, catalogue.effects, catalogue.problems, max_side);
  return catalogue;
}

// Draws the whole cell, not just the frame's box. The offsets are already in the pixels, so all
// frames painted at the same (x, y) stay aligned with one another. The point is the cell's top
// left corner; the anchor is not applied here.
void paint_atlas_frame(SpriteQuadBatch& batch, const MenuSpriteAtlas& atlas, const AtlasTexture& texture,
                       std::uint32_t frame_index, double x, double y, bool mirrored, ui::Color32 tint) {
  // At least 1, so an atlas without frames does not cause a division by zero; columns is guarded
  // the same way. Frame 7 of 5 becomes frame 2.
  const auto count = static_cast<std::uint32_t>(std::max<std::size_t>(atlas.frames.size(), 1));
  const std::uint32_t f = frame_index % count;
  const std::uint32_t columns = std::max<std::uint32_t>(atlas.columns, 1);
  const std::uint32_t column = f % columns;
  const std::uint32_t row = f / columns;
  const float left = static_cast<float>(column * atlas.cell_width) / texture.width;
  const float right = static_cast<float>(column * atlas.cell_width + atlas.cell_width) / texture.width;
  const float top = static_cast<float>(row * atlas.cell_height) / texture.height;
  const float bottom = static_cast<float>(row * atlas.cell_height + atlas.cell_height) / texture.height;
  // Swapping only the u coordinates flips the picture within the cell and leaves the quad where it
  // was.
  const std::array<float, 4> uv =
      mirrored ? std::array{right, top, left, bottom} : std::array{left, top, right, bottom};
  push_textured_quad(batch, texture.id, x, y, atlas.cell_width, atlas.cell_height, uv, tint);
}

void push_textured_quad(SpriteQuadBatch& batch, ui::TextureId texture, double x, double y, double width,
                        double height, std::array<float, 4> uv, ui::Color32 tint) {
  const ui::Vec2 min{batch.origin.x + static_cast<float>(x) * batch.scale,
                     batch.origin.y + static_cast<float>(y) * batch.scale};
  const ui::Vec2 max{min.x + static_cast<float>(width) * batch.scale,
                     min.y + static_cast<float>(height) * batch.scale};
  // Only the last mesh is considered. Adding to an earlier one with the same texture would put
  // this quad beneath everything painted since.
  if (batch.meshes.empty() || batch.meshes.back().texture != texture) {
    ui::Mesh mesh;
    mesh.texture = texture;
    batch.meshes.push_back(std::move(mesh));
  }
  ui::mesh_add_rect_with_uv(batch.meshes.back(), ui::Rect{min, max}, ui::Rect{{uv[0], uv[1]}, {uv[2], uv[3]}},
                            tint);
}

// Each row lies 9 pixels below the previous one before drift, and scrolls faster: 0.3 pixels a
// tick for row 0, 0.78 for row 4. A missing water texture drops only the water, whereas a missing
// sheet or sheet texture drops everything.
void paint_diorama_wave_rows(SpriteQuadBatch& batch, const DioramaWaves& waves, std::int32_t first_row,
                             std::int32_t end_row) {
  if (!waves.atlas || !waves.wave_texture || first_row >= end_row) return;
  const WaveAtlas& atlas = *waves.atlas;
  const double cw = atlas.cell_width;
  const double ch = atlas.cell_height;
  const double density = batch.pixels_per_point > 0.0F ? batch.pixels_per_point : 1.0F;
  // Tile corners land on whole pixels so that neighbouring tiles never leave a seam.
  auto snap = [density](double v) { return std::floor(v * density + 0.5) / density; };
  const std::int64_t frames = std::max<std::int64_t>(atlas.frame_count, 1);
  const std::uint32_t per_row = std::max<std::uint32_t>(atlas.cells_per_row, 1);
  const ui::Color32 white = ui::Color32::rgba(255, 255, 255, 255);
  for (std::int32_t a = first_row; a < end_row; ++a) {
    const double x =
        70.0 * a + (0.12 * a + 0.3) * static_cast<double>(waves.ticks) - (2.0 * a + 2.0) * waves.drift_x;
    // fmod keeps the sign of x, so the result lies strictly between -2 and 0 cell widths, and the
    // tiles cover the left edge whichever way the row has drifted. With 40-pixel cells, x = 3
    // starts at -43 and x = -3 at -37.
    const double first = cw > 0.0 ? -std::fmod(x, cw) - cw : 0.0;
    const double y = 9.0 * a + (waves.water_line - 14.0) - (a + 1.0) * waves.drift_y;
    if (first < waves.width && cw > 0.0) {
      // The picture advances every third tick, and each row runs 3 frames ahead of the one above.
      // The second modulo below brings negative steps into range: -1 of 3 frames becomes 2.
      const std::int64_t step = 3 * std::int64_t{a} + waves.ticks / 3;
      const auto frame = static_cast<std::uint32_t>(((step % frames) + frames) % frames);
      const std::uint32_t column = frame % per_row;
      const std::uint32_t row = frame / per_row;
      const std::array<float, 4> uv = {
          static_cast<float>(column * atlas.cell_width) / atlas.sheet_width,
          static_cast<float>(row * atlas.cell_height) / atlas.sheet_height,
          static_cast<float>(column * atlas.cell_width + atlas.cell_width) / atlas.sheet_width,
          static_cast<float>(row * atlas.cell_height + atlas.cell_height) / atlas.sheet_height};
      // The loop advances the unrounded position and snaps each tile separately, so rounding
      // errors do not add up across the row. A zero cell width would never end it, hence the check
      // above.
      for (double u = first; u < waves.width; u += cw)
        push_textured_quad(batch, waves.wave_texture->id, snap(u), snap(y), cw, ch, uv, white);
    }
    // When row 4 is also the last row, the water is still painted once. It starts 4 pixels above
    // the row's lower edge, overlapping the tiles.
    if ((a == 4 || a == end_row - 1) && waves.water_texture) {
      const AtlasTexture& water = *waves.water_texture;
      const double top = snap(y + ch - 4.0);
      // Texture coordinates follow scene positions, not the quad, so the water pattern stays put
      // while its top edge moves with the drift. Values above 1 count on the texture repeating: a
      // bottom of 300 over a 64-pixel texture is about 4.7.
      const std::array<float, 4> uv = {0.0F, static_cast<float>(top / water.height),
                                       static_cast<float>(waves.width / water.width),
                                       static_cast<float>(waves.bottom / water.height)};
      push_textured_quad(batch, water.id, 0.0, top, waves.width, waves.bottom - top, uv, white);
    }
  }
}

}  // namespace zk::menu_sprites
