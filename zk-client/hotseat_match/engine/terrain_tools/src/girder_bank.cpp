// The girder bank build: the terrain-tool footprints cut from the masks image, the eighteen girder
// images read from the sprite archive and translated to the match's terrain palette.
#include "zk/terrain_tools/girder_bank.h"

#include <fmt/format.h>

#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/owned_dir_archive.h"

namespace zk::terrain_tools {
namespace {

using base::TextError;
using formats::ImgRecord;

// The lower band of the masks image is read mirrored about column 305 in this column range.
constexpr std::size_t kMirrorRowStart = 32;
// The column range is inclusive at both ends. Subtracting from 610 sends column 259 to 351 and
// column 354 to 256, so the columns read back are 256 to 351, not the range itself.
constexpr std::size_t kMirrorFirstColumn = 259;
constexpr std::size_t kMirrorLastColumn = 354;
constexpr std::size_t kMirrorSum = 610;

// The pixel of the masks image that stands for (column, row) of a footprint rectangle.
std::optional<std::uint8_t> tool_mask_pixel(const ImgRecord& image, std::size_t column, std::size_t row) {
  // Both coordinates change in the mirrored band: footprint pixel (300, 40) is read from image
  // pixel (310, 8). A column outside the range is read where it stands, even in the lower band.
  if (row >= kMirrorRowStart && column >= kMirrorFirstColumn && column <= kMirrorLastColumn) {
    return formats::img_pixel_at(image, kMirrorSum - column, row - kMirrorRowStart);
  }
  return formats::img_pixel_at(image, column, row);
}

// The rectangle's right and bottom edges are exclusive, so its width is right minus left. One
// unreadable pixel refuses the whole footprint.
std::expected<masks::OwnedFootprint, TextError> cut_tool_footprint(const ImgRecord& image,
                                                                   const ToolFootprintRectangle& r) {
  masks::OwnedFootprint mask = ZK_TRY(masks::new_mask_plane(static_cast<std::uint16_t>(r.right - r.left),
                                                            static_cast<std::uint16_t>(r.bottom - r.top)));
  for (std::size_t row = r.top; row < r.bottom; ++row) {
    for (std::size_t column = r.left; column < r.right; ++column) {
      const std::optional<std::uint8_t> pixel = tool_mask_pixel(image, column, row);
      if (!pixel) return std::unexpected(TextError(kToolMasksUnsupported));
      // Only non-zero pixels are written, so the plane has to start out clear. Positions are
      // relative to the rectangle: with a left edge of 100, image column 103 becomes mask column
      // 3.
      if (*pixel != 0) {
        mask.set_pixel(static_cast<std::int32_t>(column - r.left), static_cast<std::int32_t>(row - r.top));
      }
    }
  }
  // The offsets are set before the mask is returned, because cut_tool_footprints passes the
  // finished mask on to be dilated into its ring.
  mask.offset_x = r.offset_x;
  mask.offset_y = r.offset_y;
  return mask;
}

std::expected<ImgRecord, TextError> read_masks_record(base::Bytes bytes) {
  auto record = formats::read_img_exact(bytes);
  if (!record) return std::unexpected(TextError(record.error().message()));
  return *record;
}

// All images are parsed before any of them is translated, so a malformed one is reported, with its
// path, before a colour is registered.
std::expected<std::array<ImgRecord, kGirderCells>, TextError> parse_girder_images(
    const std::array<base::Bytes, kGirderCells>& images) {
  std::array<ImgRecord, kGirderCells> records{};
  for (std::size_t cell = 0; cell < kGirderCells; ++cell) {
    auto record = formats::read_img_exact(images[cell]);
    if (!record) {
      return std::unexpected(TextError(
          fmt::format("Invalid Girder image {}: {}", girder_image_path(cell), record.error().message())));
    }
    records[cell] = *record;
  }
  return records;
}

// The compact table of an image with a palette: the terrain slot of each of its colours, registered
// in palette order.
std::expected<std::vector<std::uint8_t>, TextError> register_image_palette(
    const ImgRecord& image, formats::PaletteRegistry& palette) {
  // Entry k holds the terrain slot of colour k, counted from zero. A pixel value p therefore looks
  // up entry p - 1, since value 0 is kept for the empty pixel.
  std::vector<std::uint8_t> compact;
  const base::Bytes colours = *image.palette;
  compact.reserve(colours.size() / 3);
  // Only whole triples count: 8 palette bytes give two colours, and the last two bytes are
  // ignored.
  for (std::size_t i = 0; i + 2 < colours.size(); i += 3) {
    compact.push_back(ZK_TRY(girder_palette_index(palette, colours[i], colours[i + 1], colours[i + 2])));
  }
  return compact;
}

std::expected<GirderCell, TextError> translate_girder_image(const ImgRecord& image,
                                                            formats::PaletteRegistry& palette) {
  // This test comes before the palette is touched, so an image of another depth registers no
  // colours.
  if (!image.eight_bits) return std::unexpected(TextError(kGirderNeedsIndexed8));
  GirderCell cell;
  cell.width = image.width;
  cell.height = image.height;
  // An absent table means the image has no palette of its own. That differs from an empty table,
  // which makes every non-zero pixel an error.
  std::optional<std::vector<std::uint8_t>> compact;
  if (image.palette) {
    cell.source_palette.emplace(image.palette->begin(), image.palette->end());
    compact = ZK_TRY(register_image_palette(image, palette));
  }
  cell.indices.reserve(std::size_t{image.width} * image.height);
  for (std::size_t row = 0; row < image.height; ++row) {
    for (std::size_t column = 0; column < image.width; ++column) {
      const std::optional<std::uint8_t> pixel = formats::img_pixel_at(image, column, row);
      if (!pixel) return std::unexpected(TextError(kGirderPixelUnavailable));
      // Zero pixels keep slot 0 whatever the palette holds, because the overlap test counts only a
      // cell's non-zero pixels as girder.
      std::uint8_t slot = 0;
      if (*pixel != 0 && compact) {
        // With three colours, pixel 3 passes as entry 2, while pixel 4 gives 3, which is not below
        // the size, and is refused.
        if (std::size_t{*pixel} - 1 >= compact->size())
          return std::unexpected(TextError(kGirderCompactIndexInvalid));
        slot = (*compact)[*pixel - 1u];
      } else if (*pixel != 0) {
        // Without a palette the pixel value is itself taken as the terrain slot, so the slot must
        // already be in use in the registry.
        if (palette.slot(*pixel).used == 0) return std::unexpected(TextError(kGirderUnavailableColour));
        slot = *pixel;
      }
      cell.indices.push_back(slot);
    }
  }
  // Set only once every pixel is translated, since each failure returns earlier. translate_records
  // relies on it to tell finished cells from default ones.
  cell.bound = true;
  return cell;
}

std::expected<GirderBank, TextError> translate_records(const std::array<base::Bytes, kGirderCells>& images,
                                                       const std::array<ImgRecord, kGirderCells>& records,
                                                       formats::PaletteRegistry& palette) {
  GirderBank bank;
  // The short and the long girder of each size are prepared together.
  for (std::size_t i = 0; i < kShortGirderCells; ++i) {
    // Colours are registered as images are met: short 0, long 0, short 1, long 1 and so on.
    // Changing this order can change the slots that new colours receive, and with them the stored
    // indices.
    bank.cells[i] = ZK_TRY(translate_girder_image(records[i], palette));
    bank.cells[i + kShortGirderCells] =
        ZK_TRY(translate_girder_image(records[i + kShortGirderCells], palette));
  }
  for (std::size_t cell = 0; cell < kGirderCells; ++cell) {
    // The loop above fills two runs of kShortGirderCells. If these did not cover the whole bank, a
    // cell would be left unbound and this check would stop it.
    ZK_CHECK(bank.cells[cell].bound, "every girder cell ends prepared");
    bank.cells[cell].source.assign(images[cell].begin(), images[cell].end());
  }
  return bank;
}

}  // namespace

// Cell 0 gives data\img\grds0.img. The number restarts with the long girders, so cell
// kShortGirderCells gives data\img\grdl0.img.
std::string girder_image_path(std::size_t cell) {
  ZK_CHECK(cell < kGirderCells, "girder cell index stays below 18");
  const char length = cell < kShortGirderCells ? 's' : 'l';
  return fmt::format("data\\img\\grd{}{}.img", length, cell % kShortGirderCells);
}

// Finds the slot through palette_index_for; no slot for the colour becomes the palette-full error,
// which ends the translation.
std::expected<std::uint8_t, TextError> girder_palette_index(formats::PaletteRegistry& palette,
                                                            std::uint8_t red, std::uint8_t green,
                                                            std::uint8_t blue) {
  const std::optional<std::uint8_t> slot =
      formats::palette_index_for(palette, formats::colour_key(red, green, blue));
  if (!slot) return std::unexpected(TextError(kGirderPaletteFull));
  return *slot;
}

std::expected<ToolFootprints, TextError> cut_tool_footprints(base::Bytes masks_image) {
  const ImgRecord image = ZK_TRY(read_masks_record(masks_image));
  // The minimum size is tested once here, before any rectangle is cut.
  if (!image.eight_bits || image.width < kToolMasksMinWidth || image.height < kToolMasksMinHeight) {
    return std::unexpected(TextError(kToolMasksUnsupported));
  }
  std::vector<masks::OwnedFootprint> cut;
  std::vector<masks::OwnedFootprint> grown;
  cut.reserve(kToolFootprintCount);
  grown.reserve(kToolFootprintCount);
  for (const ToolFootprintRectangle& rectangle : kToolFootprintRectangles) {
    cut.push_back(ZK_TRY(cut_tool_footprint(image, rectangle)));
  }
  // Each ring is grown from the mask at the same position, so masks[i] and rings[i] describe the
  // same footprint.
  for (const masks::OwnedFootprint& mask : cut) grown.push_back(ZK_TRY(masks::dilate_holder_footprint(mask)));
  // The copy loop below indexes both lists up to kToolFootprintCount, so their lengths are
  // confirmed first.
  if (cut.size() != kToolFootprintCount) return std::unexpected(TextError(kToolMaskCountChanged));
  if (grown.size() != kToolFootprintCount) return std::unexpected(TextError(kToolRingCountChanged));
  ToolFootprints footprints;
  for (std::size_t i = 0; i < kToolFootprintCount; ++i) {
    footprints.masks[i] = std::move(cut[i]);
    footprints.rings[i] = std::move(grown[i]);
  }
  return footprints;
}

// Works on the caller's registry directly, so colours registered before a failing image stay in
// it. build_girder_bank passes a copy instead.
std::expected<GirderBank, TextError> translate_girder_images(
    const std::array<base::Bytes, kGirderCells>& images, formats::PaletteRegistry& palette) {
  const std::array<ImgRecord, kGirderCells> records = ZK_TRY(parse_girder_images(images));
  return translate_records(images, records, palette);
}

// The steps run in a fixed order: masks, image lookup, total size, parsing, palette, indexed
// plane. The first one that fails decides the error text.
std::expected<GirderBankBuild, TextError> build_girder_bank(const GirderBankInputs& inputs) {
  ZK_CHECK(inputs.archive != nullptr, "girder bank build has its sprite archive");
  const formats::DirArchive archive = formats::view_owned_dir_archive(*inputs.archive);

  const formats::DirEntry* masks_entry = formats::find_dir_entry(archive, kMasksImagePath);
  if (masks_entry == nullptr) return std::unexpected(TextError(kMasksImageMissing));
  ToolFootprints footprints = ZK_TRY(cut_tool_footprints(masks_entry->payload));

  std::array<base::Bytes, kGirderCells> images{};
  for (std::size_t cell = 0; cell < kGirderCells; ++cell) {
    const std::string path = girder_image_path(cell);
    const formats::DirEntry* entry = formats::find_dir_entry(archive, path);
    if (entry == nullptr)
      return std::unexpected(TextError(fmt::format("The sprite archive is missing {}.", path)));
    images[cell] = entry->payload;
  }
  std::uint64_t total = 0;
  for (const base::Bytes& image : images) {
    // The sum is checked for wrap-around so that a wrapped total cannot slip under the limit. A
    // total equal to the limit is accepted.
    if (__builtin_add_overflow(total, std::uint64_t{image.size()}, &total)) {
      return std::unexpected(TextError(kGirderImageSizeOverflow));
    }
  }
  if (total > kGirderImageByteLimit) return std::unexpected(TextError(kGirderImagesTooLarge));
  const std::array<ImgRecord, kGirderCells> records = ZK_TRY(parse_girder_images(images));

  if (inputs.palette == nullptr) return std::unexpected(TextError(kGirderNeedsTerrainPalette));
  // Girder colours go into this copy and the input registry stays unchanged. The cells' indices
  // refer to the copy, so bank and palette are returned together and must be used together.
  formats::PaletteRegistry palette = *inputs.palette;
  GirderBank bank = ZK_TRY(translate_records(images, records, palette));

  if (!inputs.indexed_plane) return std::unexpected(TextError(kGirderNeedsIndexedPlane));
  ZK_CHECK(palette.order().size() <= formats::kPaletteSlotCount, "terrain palette holds at most 256 colours");
  // Taken after the translation so that it includes the girder colours, and before the registry is
  // moved into the result.
  auto rgb = formats::registry_rgb_palette(palette);
  ZK_CHECK(rgb.has_value(), "every registered terrain palette slot holds its colour");
  return GirderBankBuild{std::move(footprints), std::move(bank), std::move(palette), *rgb};
}

}  // namespace zk::terrain_tools
