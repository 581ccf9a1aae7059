// The stages of a terrain build in their fixed order. Every stage draws from one random stream
// seeded by the request, and nothing depends on the computer, so equal requests give equal bytes.
#include "zk/terrain/terrain_pipeline.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "text_failure.h"
#include "zk/assets/asset_store.h"
#include "zk/base/try.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/paint.h"
#include "zk/terrain/starting_positions.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_objects.h"
#include "zk/terrain/terrain_random.h"

namespace zk::terrain {
namespace {

using Outcome = std::expected<TerrainBuildResult, base::TextError>;

// Tested in run_build before a theme is loaded, and again in generate before any stage runs.
// Exactly 100 is allowed.
bool percentages_valid(const TerrainBuildRequest& request) noexcept {
  return request.roughness_short <= 100 && request.roughness_long <= 100 && request.object_amount <= 100;
}

// Kinds 0 and 1 are painted in colour with objects and starting positions; the rest stop at a
// one-bit shape.
bool needs_theme(std::uint32_t kind) noexcept {
  return kind == 0 || kind == 1;
}

// The build's text for a failed generation stage: a cancellation (or any text the token's slot
// holds) wins over the code's own message.
base::TextError stage_message(TerrainGenError code, const TerrainCancelToken* token) {
  if (token != nullptr && token->message) return base::TextError(*token->message);
  return base::TextError(terrain_gen_error_text(code));
}

std::unexpected<base::TextError> cancelled() {
  return fail(kLoadCancelledMessage);
}

// The generation stages (steps 5 to 23 of a build); the theme is absent for the shape-only kinds.
std::expected<GeneratedTerrain, TerrainGenError> generate(const TerrainBuildRequest& request,
                                                          const TerrainTheme* theme,
                                                          TerrainCancelToken* token) {
  using Error = std::unexpected<TerrainGenError>;
  // One pixel buffer serves all stages: it first holds the shape as zero and non-zero pixels, is
  // then painted with the theme, and finally moves into the result. Snapshots of it must therefore
  // be taken at the right moment between the stages.
  const std::uint32_t kind = request.kind;
  if (!percentages_valid(request)) return Error(TerrainGenError::PercentRange);
  if (poll_cancellation(token)) return Error(TerrainGenError::Cancelled);
  // Refuses both mismatches: kind 1 without a drawing, and any other kind that brings one.
  if ((kind == 1) != (request.drawing != nullptr)) return Error(TerrainGenError::DrawingRequired);
  if (needs_theme(kind)) {
    if (theme == nullptr) return Error(TerrainGenError::UnsupportedTheme);
    ZK_TRY(check_terrain_theme(*theme));
  }

  IndexedImage colour{std::vector<std::uint8_t>(static_cast<std::size_t>(kOutlineWidth) * kOutlineHeight, 0),
                      kOutlineWidth, kOutlineHeight};
  GeneratedTerrain out;
  out.kind = kind;
  if (kind == 1) {
    const OneBitPlane& drawing = *request.drawing;
    // The loop below reads kOutlineHeight full rows without further checks, so the size must match
    // exactly.
    if (drawing.width != kOutlineWidth || drawing.height != kOutlineHeight ||
        drawing.bytes.size() != kDrawingBytes) {
      return Error(TerrainGenError::DrawingRequired);
    }
    const std::size_t row_bytes = plane_row_bytes(kOutlineWidth);
    for (std::size_t y = 0; y < kOutlineHeight; ++y) {
      if (poll_cancellation(token)) return Error(TerrainGenError::Cancelled);
      const std::uint8_t* source = drawing.bytes.data() + y * row_bytes;
      std::uint8_t* target = colour.pixels.data() + y * kOutlineWidth;
      // Unpacks one bit per pixel, lowest bit first: x = 10 reads bit 2 of byte 1. Pixels become 0
      // or 1.
      for (std::size_t x = 0; x < kOutlineWidth; ++x) target[x] = (source[x / 8] >> (x & 7)) & 1u;
    }
    out.shape_parameters = drawing_shape_parameters();
    out.outline_seed = kDrawingOutlineSeed;
    out.top_border = request.top_border;
  } else {
    out.shape_parameters =
        shape_parameters(request.shape_seed, request.roughness_short, request.roughness_long);
    // Writes the outline into colour; the seed and inversion it reports are recorded with the
    // result.
    OutlineResult outline = ZK_TRY(generate_outline(colour, out.shape_parameters, kind, token));
    out.control_points = std::move(outline.control_points);
    out.outline_seed = outline.seed;
    out.top_border = outline.inverted ? 1u : 0u;
  }
  if (poll_cancellation(token)) return Error(TerrainGenError::Cancelled);

  if (!needs_theme(kind)) {
    OneBitPlane packed;
    if (kind == kThumbnailBuildKind) {
      IndexedImage thumbnail{
          std::vector<std::uint8_t>(static_cast<std::size_t>(kThumbnailWidth) * kThumbnailHeight),
          kThumbnailWidth, kThumbnailHeight};
      for (std::size_t y = 0; y < kThumbnailHeight; ++y) {
        // Takes the top left corner of the outline unscaled; the rest of the picture is dropped.
        std::copy_n(colour.pixels.begin() + static_cast<std::ptrdiff_t>(y * kOutlineWidth), kThumbnailWidth,
                    thumbnail.pixels.begin() + static_cast<std::ptrdiff_t>(y * kThumbnailWidth));
      }
      packed = indexed_to_plane(thumbnail);
    } else {
      packed = indexed_to_plane(colour);
    }
    // The copy has to precede the move below, which gives the buffer away.
    out.second_plane = packed;
    out.terrain_plane = std::move(packed);
    out.cell_bitmap =
        OneBitPlane{std::vector<std::uint8_t>(plane_row_bytes(kCellBitmapWidth) * kCellBitmapHeight, 0),
                    kCellBitmapWidth, kCellBitmapHeight};
    // No decoration stream runs for these kinds, so both recorded states take the outline seed.
    out.random_after_objects = out.outline_seed;
    out.random_after_positions = out.outline_seed;
    return out;
  }

  // Taken before the texture is painted into the same image; second_plane and terrain_plane record
  // the picture after painting.
  out.shape_plane = indexed_to_plane(colour);
  ZK_TRY(paint_terrain_texture(colour, theme->texture(), theme->grass(), token));
  out.second_plane = indexed_to_plane(colour);
  out.terrain_plane = out.second_plane;

  TerrainCellGrid grid = new_cell_grid();
  // Objects draw first and starting positions continue from the state they leave, so another
  // object amount can also move the positions. The shape has its own seed and is not affected.
  TerrainRandom random{request.decoration_seed};
  // Gives the object stage access to the local picture and grid and to both planes in out, so its
  // changes are visible here afterwards.
  const ObjectPlanes planes{colour, out.terrain_plane, out.second_plane, grid};
  ZK_TRY(place_theme_objects(planes, theme->objects, request.object_amount, random, token));
  out.random_after_objects = random.state;
  // The object stage's reservations end here: the starting positions see the landscape as drawn.
  ZK_TRY(classify_cells(grid, colour, CellRect{}, token));
  out.starting_positions = ZK_TRY(place_starting_positions(colour, out.terrain_plane, out.second_plane, grid,
                                                           theme->grass(), theme->bridge(), random, token));
  out.random_after_positions = random.state;

  const std::size_t bitmap_row = plane_row_bytes(kCellBitmapWidth);
  out.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(bitmap_row * kCellBitmapHeight, 0),
                                kCellBitmapWidth, kCellBitmapHeight};
  for (std::int32_t row = 0; row < static_cast<std::int32_t>(kCellGridRows); ++row) {
    if (poll_cancellation(token)) return Error(TerrainGenError::Cancelled);
    for (std::int32_t column = 0; column < static_cast<std::int32_t>(kCellGridColumns); ++column) {
      // The grid was reclassified just before the starting positions were placed, so blocked cells
      // come from that stage and not from decoration. Column 10 sets value 4 in byte 1 of its row.
      if (grid.at(column, row) >= kCellBlocked) {
        out.cell_bitmap
            .bytes[static_cast<std::size_t>(row) * bitmap_row + static_cast<std::size_t>(column) / 8] |=
            static_cast<std::uint8_t>(1u << (column & 7));
      }
    }
  }

  // Works on the pixels in colour, so it must run before the image is moved into the result.
  out.palette = compact_palette(colour.pixels, theme->palette);
  if (poll_cancellation(token)) return Error(TerrainGenError::Cancelled);
  out.colour_plane = std::move(colour);
  return out;
}

// Shared by all build_terrain overloads. It checks the request, loads the theme if the kind needs
// one, generates, encodes, opens the result and computes its identity. Cancellation is polled
// between these steps, and a failure at any step returns only its text.
Outcome run_build(
    TerrainBuildRequest request, TerrainCancelToken* token,
    const std::function<std::expected<TerrainTheme, base::TextError>(std::string_view)>& load_theme) {
  // The outline's software double emulation runs at 53 bits for every caller; a request from
  // outside cannot ask for another width, so the identity always records 53.
  request.precision_bits = kTerrainPrecisionBits;
  if (!percentages_valid(request)) return fail(terrain_gen_error_text(TerrainGenError::PercentRange));
  ZK_TRY(check_landscape_resource_names(request));
  if (poll_cancellation(token)) return cancelled();

  std::optional<TerrainTheme> theme;
  ArchiveDigest digest{};
  // Shape-only kinds never call load_theme and keep the initial digest.
  if (needs_theme(request.kind)) {
    theme = ZK_TRY(load_theme(request.theme));
    digest = theme->archive_digest;
  }

  auto generated = generate(request, theme ? &*theme : nullptr, token);
  // Generation was the theme's last use and the digest is already copied, so the decoded pictures
  // are released before encoding needs memory.
  theme.reset();
  if (!generated) return std::unexpected(stage_message(generated.error(), token));
  auto terrain = std::make_shared<const GeneratedTerrain>(std::move(*generated));

  if (poll_cancellation(token)) return cancelled();
  // Only the themed kinds set colour_plane; the others are written as a one-bit picture of their
  // terrain plane.
  auto shared_bytes = std::make_shared<const std::vector<std::uint8_t>>(
      ZK_TRY(terrain->colour_plane ? encode_generated_landscape(*terrain, request)
                                   : encode_mono_img(terrain->terrain_plane)));
  if (poll_cancellation(token)) return cancelled();

  ResourceView resource;
  if (request.kind == kThumbnailBuildKind) {
    resource = ZK_TRY(token != nullptr ? chooser_preview_from_mono_cancellable(terrain->terrain_plane, *token)
                                       : chooser_preview_from_mono(terrain->terrain_plane));
  } else {
    // Opened from the bytes just encoded, so a landscape that cannot be read back fails the build
    // here.
    resource = ZK_TRY_WITH(open_terrain_resource(*shared_bytes, std::nullopt, 0), message_text);
  }

  // Covers the request as well as the encoded bytes, so it has to be computed while request still
  // holds its contents.
  const GeneratedTerrainIdentity identity =
      generated_terrain_identity(request.kind, digest, terrain_identity_bytes(request), *shared_bytes);
  if (poll_cancellation(token)) return cancelled();

  TerrainBuildResult result;
  // Read before the next statement moves the request away.
  result.request_tag = request.request_tag;
  result.request = std::move(request);
  result.resource = std::move(resource);
  result.terrain = std::move(terrain);
  result.encoded = std::move(shared_bytes);
  result.identity = identity;
  return result;
}

}  // namespace

// A drawing has no shape seed or roughness, so its build records these fixed parameters. Changing
// one changes what every build of kind 1 records.
ShapeParameters drawing_shape_parameters() noexcept {
  ShapeParameters parameters;
  parameters.seed_hash = kDrawingOutlineSeed;
  parameters.first_scale = 0x8000;
  parameters.second_scale = 0x8000;
  parameters.third_scale = 0x18D52;
  parameters.fourth_scale = 0x16644;
  parameters.variant = 11;
  return parameters;
}

// The lambda holds references to the store and the token. That is enough, because run_build calls
// it before returning and does not keep it.
Outcome build_terrain(const assets::AssetStore& store, TerrainBuildRequest request,
                      TerrainCancelToken& token) {
  return run_build(std::move(request), &token,
                   [&](std::string_view theme) { return load_pipeline_theme(store, theme, &token); });
}

// Without a token the build cannot be cancelled by its caller, and the preview takes the plain
// path.
Outcome build_terrain(const assets::AssetStore& store, TerrainBuildRequest request) {
  return run_build(std::move(request), nullptr,
                   [&](std::string_view theme) { return load_pipeline_theme(store, theme, nullptr); });
}

Outcome build_terrain(const ThemeArchiveReader& reader, TerrainBuildRequest request) {
  return run_build(std::move(request), nullptr,
                   [&](std::string_view theme) { return load_pipeline_theme(reader, theme, nullptr); });
}

}  // namespace zk::terrain
