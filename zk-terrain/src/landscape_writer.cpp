// IMG and LND writers for generated landscapes, the name check of the stored folder names, request
// identity bytes, distinct landscape positions and the starting-terrain catalogue lookup. Sizes are
// computed and checked before any buffer is made, and every written record is read back.
#include "zk/terrain/landscape_writer.h"

#include <algorithm>

#include "text_failure.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"

namespace zk::terrain {
namespace {

// Encodes colour and one-bit planes as IMG records and joins them with a header, start positions
// and two names into an LND container. For a container, names, planes and sizes are checked first;
// then one buffer is filled in file order, and its length field is set last. The remaining
// functions stand apart from that path: they serialise a build request, gather packed positions
// and look up a catalogue name. No state is kept between calls, and refusals come back as
// TextError.
constexpr std::string_view kNameLimitMessage = "Terrain resource names exceed the LND metadata limit.";
constexpr std::string_view kMonoPreviewMessage = "A mono preview cannot be adopted as a complete landscape.";
constexpr std::string_view kInconsistentMessage =
    "Generated terrain has inconsistent dimensions, palette or placements.";
constexpr std::string_view kLandscapeLimitMessage = "Generated landscape exceeds the bounded resource limit.";
constexpr std::string_view kImageTooLargeMessage = "Terrain image is too large.";
constexpr std::string_view kMonoImageMessage = "Terrain mono image has invalid dimensions or rows.";

std::expected<void, base::TextError> check_stored_name(std::string_view name) {
  // Run only for its verdict: the normalised path is dropped, and the container later receives the
  // name exactly as the request spells it.
  ZK_TRY_WITH(assets::normalize_asset_path(name), message_text);
  // The container stores a name's length in one byte, so 255 is the longest that fits.
  if (name.size() >= 256) return fail(kNameLimitMessage);
  return {};
}

bool plane_is(const OneBitPlane& plane, std::uint16_t width, std::uint16_t height) {
  return plane.width == width && plane.height == height &&
         plane.bytes.size() == plane_row_bytes(width) * height;
}

// Dereferences colour_plane, so the caller has to rule out an empty one first.
bool consistent(const GeneratedTerrain& terrain) {
  const IndexedImage& colour = *terrain.colour_plane;
  if (colour.width != kLandscapeWidth || colour.height != kLandscapeHeight ||
      colour.pixels.size() != static_cast<std::size_t>(kLandscapeWidth) * kLandscapeHeight) {
    return false;
  }
  // At most 255 colours, because pixels are single bytes and index 0 is not a palette entry.
  if (terrain.palette.size() % 3 != 0 || terrain.palette.size() / 3 >= 256) return false;
  if (!plane_is(terrain.terrain_plane, kLandscapeWidth, kLandscapeHeight) ||
      !plane_is(terrain.second_plane, kLandscapeWidth, kLandscapeHeight) ||
      !plane_is(terrain.cell_bitmap, kCellBitmapWidth, kCellBitmapHeight)) {
    return false;
  }
  if (terrain.starting_positions.size() > kMaxLandscapeStartPositions) return false;
  for (const StartingPosition& position : terrain.starting_positions) {
    if (position.x < 0 || position.x >= kLandscapeWidth || position.y < 0 ||
        position.y > kLandscapeHeight - 1) {
      return false;
    }
  }
  // The cast loses nothing, since the count was held to 255 above. With 3 colours the indexes 0 to
  // 3 pass and 4 is refused.
  const auto colours = static_cast<std::uint8_t>(terrain.palette.size() / 3);
  return std::all_of(colour.pixels.begin(), colour.pixels.end(),
                     [&](std::uint8_t p) { return p <= colours; });
}

// The byte count of an IMG record with this palette and these pixels, or the writer's refusal.
std::expected<std::uint64_t, base::TextError> img_record_size(
    std::optional<std::span<const std::uint8_t>> palette, std::size_t pixel_bytes) {
  // A broken triple is treated as a caller's mistake, not as a refusal to report; consistent()
  // rules it out for generated terrain.
  ZK_CHECK(!palette || palette->size() % 3 == 0, "IMG palettes hold whole colour triples");
  const std::uint64_t palette_count = palette ? palette->size() / 3 : 0;
  // The record stores the colour count in two bytes.
  if (palette_count > 0xFFFF) return fail(kImageTooLargeMessage);
  // Has to match append_img_record field by field: signature, size, one zero byte, depth, optional
  // colour count and colours, two sides, pixels. With 10 colours and 100 pixel bytes that is 11 +
  // 32 + 4 + 100 = 147.
  const std::uint64_t total = 4 + 4 + 1 + 2 + (palette ? 2 + palette->size() : 0) + 4 + pixel_bytes;
  // The record's own size field has 32 bits.
  if (total >= (std::uint64_t{1} << 32)) return fail(kImageTooLargeMessage);
  if (total > formats::kMaxImgRecordBytes) {
    return std::unexpected(
        base::TextError(formats::ImgError::of(formats::ImgError::Kind::RecordTooLarge, total).message()));
  }
  return total;
}

// Writes one IMG record (its size already accepted by `img_record_size`) at the end of `out` and
// reads it back where it lies, so a container is assembled in a single buffer without copies of
// its images.
std::expected<void, base::TextError> append_img_record(base::ByteWriter& out, std::uint16_t width,
                                                       std::uint16_t height, std::uint16_t depth,
                                                       std::optional<std::span<const std::uint8_t>> palette,
                                                       std::span<const std::uint8_t> pixels) {
  const std::uint64_t total = ZK_TRY(img_record_size(palette, pixels.size()));
  // Marks where this record begins, so that the read-back skips what the container already holds.
  // The subspan runs to the end of the buffer, so the check has to happen before anything else is
  // appended.
  const std::size_t start = out.size();
  out.raw(formats::kImgSignature).u32_le(static_cast<std::uint32_t>(total)).u8(0).u16_le(depth);
  // An absent palette writes nothing, while an empty one still writes a count of 0, so the two
  // give different records.
  if (palette) out.u16_le(static_cast<std::uint16_t>(palette->size() / 3)).raw(*palette);
  out.u16_le(width).u16_le(height).raw(pixels);
  ZK_TRY_WITH(formats::read_img_exact(std::span(out.bytes()).subspan(start)), message_text);
  return {};
}

// Whether a one-bit plane can be written as an IMG record: both sides non-zero and exactly its rows.
bool mono_plane_fits(const OneBitPlane& plane) noexcept {
  const std::size_t size = plane_row_bytes(plane.width) * plane.height;
  return plane.width != 0 && plane.height != 0 && size <= kMaxTerrainImageBytes && size == plane.bytes.size();
}

}  // namespace

std::expected<std::vector<std::uint8_t>, base::TextError> encode_img_record(
    std::uint16_t width, std::uint16_t height, std::uint16_t depth,
    std::optional<std::span<const std::uint8_t>> palette, std::span<const std::uint8_t> pixels) {
  // Needed here to refuse an oversized image before the buffer exists and to give the buffer its
  // size; append_img_record computes it again for the record's size field.
  const std::uint64_t total = ZK_TRY(img_record_size(palette, pixels.size()));
  base::ByteWriter out(static_cast<std::size_t>(total));
  ZK_TRY(append_img_record(out, width, height, depth, palette, pixels));
  return std::move(out).take();
}

std::expected<std::vector<std::uint8_t>, base::TextError> encode_mono_img(const OneBitPlane& plane) {
  // Zero sides and wrong row lengths have to be caught here, because img_record_size sees only a
  // byte count.
  if (!mono_plane_fits(plane)) return fail(kMonoImageMessage);
  return encode_img_record(plane.width, plane.height, kImgDepthMono, std::nullopt, plane.bytes);
}

std::expected<void, base::TextError> check_terrain_resource_names(std::string_view theme,
                                                                  std::string_view water) {
  // The theme goes first, so its message is the one returned when both names fail.
  ZK_TRY(check_stored_name(theme));
  return check_stored_name(water);
}

std::expected<void, base::TextError> check_landscape_resource_names(const TerrainBuildRequest& request) {
  return check_terrain_resource_names(request.theme, request.water);
}

std::expected<std::vector<std::uint8_t>, base::TextError> encode_generated_landscape(
    const GeneratedTerrain& terrain, const TerrainBuildRequest& request) {
  ZK_TRY(check_landscape_resource_names(request));
  if (!terrain.colour_plane) return fail(kMonoPreviewMessage);
  if (!consistent(terrain)) return fail(kInconsistentMessage);

  // Every size is known before a byte is written, so the container is reserved once and its
  // images are written straight into it.
  const std::span<const std::uint8_t> palette(terrain.palette);
  const std::uint64_t colour_size = ZK_TRY(img_record_size(palette, terrain.colour_plane->pixels.size()));
  // Array order is file order, behind the colour image. load_lnd_terrain takes images[1] as its
  // plane, so terrain_plane has to stay first here.
  const std::array<const OneBitPlane*, 3> planes = {&terrain.terrain_plane, &terrain.second_plane,
                                                    &terrain.cell_bitmap};
  // 24 covers the signature and five 32-bit header fields, each position takes 8, the 4 is the
  // zero word behind the positions, and the 2 are the names' length bytes. Two positions and names
  // of 5 and 6 bytes make 24 + 16 + 4 + 2 + 11 = 57 besides the images.
  std::uint64_t total = 24 + 8 * terrain.starting_positions.size() + 4 + colour_size + 2 +
                        request.theme.size() + request.water.size();
  for (const OneBitPlane* plane : planes) {
    if (!mono_plane_fits(*plane)) return fail(kMonoImageMessage);
    total += ZK_TRY(img_record_size(std::nullopt, plane->bytes.size()));
  }
  if (total > kMaxGeneratedLandscapeBytes) return fail(kLandscapeLimitMessage);

  base::ByteWriter out(static_cast<std::size_t>(total));
  // The zero behind the signature holds the place of the container's length, which is filled in at
  // the end.
  out.raw(formats::kLndSignature).u32_le(0).u32_le(kLandscapeWidth).u32_le(kLandscapeHeight);
  out.u32_le(terrain.top_border).u32_le(static_cast<std::uint32_t>(terrain.starting_positions.size()));
  for (const StartingPosition& position : terrain.starting_positions)
    out.i32_le(position.x).i32_le(position.y);
  out.u32_le(0);
  ZK_TRY(append_img_record(out, kLandscapeWidth, kLandscapeHeight, kImgDepthIndexedPalette, palette,
                           terrain.colour_plane->pixels));
  for (const OneBitPlane* plane : planes) {
    ZK_TRY(append_img_record(out, plane->width, plane->height, kImgDepthMono, std::nullopt, plane->bytes));
  }
  for (const std::string* name : {&request.theme, &request.water}) {
    // The length fits one byte because check_stored_name refused names of 256 bytes or more.
    out.u8(static_cast<std::uint8_t>(name->size())).text(*name);
  }
  // Offset 4 is the placeholder behind the signature. The length comes from the bytes really
  // written, not from the computed total.
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  // Each image has been read back alone; this pass also covers the header, the positions and the
  // names.
  ZK_TRY_WITH(formats::read_lnd_exact(out.bytes()), message_text);
  return std::move(out).take();
}

// Field order and widths are part of the identity: changing either gives the same request
// different bytes.
std::vector<std::uint8_t> terrain_identity_bytes(const TerrainBuildRequest& request) {
  // Room for eight 32-bit fields, two name lengths, the names, and 37 bytes for a drawing: marker
  // 1, sides 4, hash 32. Without a drawing only the marker is used.
  base::ByteWriter out(32 + 8 + request.theme.size() + request.water.size() + 37);
  out.u32_le(request.kind).u32_le(request.precision_bits).u32_le(request.shape_seed);
  out.u32_le(request.decoration_seed).u32_le(request.object_amount).u32_le(request.roughness_short);
  out.u32_le(request.roughness_long).u32_le(request.top_border);
  for (const std::string* name : {&request.theme, &request.water}) {
    // The length prefix keeps the names apart: "ab" with "c" and "a" with "bc" would otherwise
    // produce the same bytes.
    out.u32_le(static_cast<std::uint32_t>(name->size())).text(*name);
  }
  if (request.drawing) {
    // The marker separates a request with a drawing from one without. The drawing's bytes enter
    // only through their hash, so the identity stays short however large the drawing is.
    out.u8(1).u16_le(request.drawing->width).u16_le(request.drawing->height);
    out.raw(zk::base::sha256(request.drawing->bytes));
  } else {
    out.u8(0);
  }
  return std::move(out).take();
}

LandscapePositions collect_landscape_positions(const formats::LndLandscape& landscape) noexcept {
  LandscapePositions positions;
  for (const base::Bytes records : {landscape.records_a, landscape.records_b}) {
    // Records are 8 bytes long, and a shorter remainder at the end is ignored: 20 bytes yield two
    // records.
    for (std::size_t offset = 0; offset + 8 <= records.size(); offset += 8) {
      // Once the slots are full, the remaining records of both lists are dropped without an error.
      if (positions.count >= kMaxLandscapePositions) return positions;
      const std::uint32_t x = base::read_u32_le(records, offset);
      const std::uint32_t y = base::read_u32_le(records, offset + 4);
      // x goes into the upper half and y into the lower: x = 3, y = 5 gives 196613. Values are
      // distinct per position only while both coordinates stay below 65536, since the sum wraps at
      // 32 bits.
      const std::uint32_t packed = x * 65536u + y;
      const auto held = positions.slots.begin() + static_cast<std::ptrdiff_t>(positions.count);
      // Searches only the filled slots, so an unused slot cannot pass for a duplicate. Positions
      // keep the order of their first appearance, with records_a before records_b.
      if (std::find(positions.slots.begin(), held, packed) == held)
        positions.slots[positions.count++] = packed;
    }
  }
  return positions;
}

std::expected<std::size_t, base::TextError> find_start_catalogue_index(std::span<const std::string> names,
                                                                       std::string_view name) {
  const bool bounded =
      !name.empty() && name.size() <= 254 && std::all_of(name.begin(), name.end(), [](char c) {
        // char may be signed, and a byte above 0x7F would then be negative and pass the comparison
        // with 0x80.
        const auto b = static_cast<std::uint8_t>(c);
        return b != 0 && b < 0x80;
      });
  if (!bounded) return fail("Starting terrain requires a bounded ASCII catalogue name.");
  // This one spelling is translated before the search; other names have to match an entry exactly,
  // including case.
  const std::string_view wanted = name == "Manhatan" ? std::string_view("Manhattan") : name;
  const auto first = std::find(names.begin(), names.end(), wanted);
  if (first == names.end()) return fail("Starting terrain's exact catalogue name is unavailable.");
  // A second equal entry is refused, because the returned index could then mean either one.
  if (std::find(first + 1, names.end(), wanted) != names.end()) {
    return fail("Starting terrain's catalogue name is ambiguous.");
  }
  return static_cast<std::size_t>(first - names.begin());
}

}  // namespace zk::terrain
