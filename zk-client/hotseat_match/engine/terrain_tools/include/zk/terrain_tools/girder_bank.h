// The girder bank and the terrain-tool footprints that a match is prepared with. The bank holds the
// eighteen girder images of the sprite archive (nine short, nine long), each translated to the
// match's terrain palette so that a placed girder paints the landscape's own colours; the footprints
// are the seven masks (and their rings) that the digging and cutting tools cut into the terrain,
// taken from the masks image. Both are built once while the match is prepared and then only read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/palette_registry.h"
#include "zk/masks/footprints.h"

namespace zk::formats {
class OwnedDirArchive;
}  // namespace zk::formats

namespace zk::terrain_tools {

inline constexpr std::size_t kGirderCells = 18;
// Cells 0 to 8 are the short girders, cells 9 to 17 the long ones.
inline constexpr std::size_t kShortGirderCells = 9;
inline constexpr std::size_t kToolFootprintCount = 7;
// All girder files together are read only while they stay within this many bytes.
inline constexpr std::uint64_t kGirderImageByteLimit = 16'777'216;

inline constexpr std::string_view kMasksImagePath = "data\\img\\masks.img";
inline constexpr std::uint16_t kToolMasksMinWidth = 352;
inline constexpr std::uint16_t kToolMasksMinHeight = 64;

inline constexpr std::string_view kMasksImageMissing = "The sprite archive is missing Masks.IMG.";
inline constexpr std::string_view kToolMasksUnsupported =
    "Masks.IMG does not contain the terrain-tool footprints.";
inline constexpr std::string_view kToolMaskCountChanged = "Terrain-tool mask count changed.";
inline constexpr std::string_view kToolRingCountChanged = "Terrain-tool ring count changed.";
inline constexpr std::string_view kGirderImagesTooLarge = "Girder images exceed the supported byte limit.";
inline constexpr std::string_view kGirderImageSizeOverflow = "Girder image size overflow.";
inline constexpr std::string_view kGirderNeedsTerrainPalette =
    "Girder requires the prepared terrain palette.";
inline constexpr std::string_view kGirderNeedsIndexed8 =
    "Girder requires the recovered indexed8 source images.";
inline constexpr std::string_view kGirderPixelUnavailable = "Girder source pixel is unavailable.";
inline constexpr std::string_view kGirderCompactIndexInvalid = "Girder compact palette index is invalid.";
inline constexpr std::string_view kGirderUnavailableColour =
    "Girder source refers to an unavailable terrain colour.";
inline constexpr std::string_view kGirderNeedsIndexedPlane = "Girder requires the indexed terrain plane.";
inline constexpr std::string_view kGirderPaletteFull = "Girder images exceed the checked terrain palette.";

// The archive path of girder cell 0 to 17: "data\img\grds0.img" to "data\img\grds8.img", then
// "data\img\grdl0.img" to "data\img\grdl8.img". A cell above 17 is a broken invariant.
[[nodiscard]] std::string girder_image_path(std::size_t cell);

// One rectangle of the masks image (right and bottom excluded) and the offset that places a mask
// pixel relative to the stamp position.
struct ToolFootprintRectangle {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
};

// Footprint 0 is the digging tool's; 1 to 3 the cutting tool's upper band, 4 to 6 the same three
// mirrored (the lower band of the image is read mirrored, see cut_tool_footprint).
inline constexpr std::array<ToolFootprintRectangle, kToolFootprintCount> kToolFootprintRectangles{{
    {104, 8, 123, 34, -9, -11},
    {320, 0, 352, 32, -17, -19},
    {256, 0, 288, 32, -17, -19},
    {288, 0, 320, 32, -17, -19},
    {256, 32, 288, 64, -17, -19},
    {320, 32, 352, 64, -17, -19},
    {288, 32, 320, 64, -17, -19},
}};

// The seven terrain-tool masks and, at the same index, their rings (each mask grown by 5 pixels on
// every side): a stamp cuts the mask and then colours the ring's pixels that stay solid.
struct ToolFootprints {
  std::array<masks::OwnedFootprint, kToolFootprintCount> masks{};
  std::array<masks::OwnedFootprint, kToolFootprintCount> rings{};
  friend bool operator==(const ToolFootprints&, const ToolFootprints&) = default;
};

// One girder image. `indices` holds width x height terrain palette slots row by row, 0 where the
// girder is transparent. `bound` says that the indices were translated for this match's palette;
// only a bound cell is ever stamped. `source_palette` keeps the image's own colour triples, when it
// has a palette, and `source` the bytes of the IMG file the cell was read from, which the match's
// identity covers.
struct GirderCell {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::optional<std::vector<std::uint8_t>> source_palette{};
  std::vector<std::uint8_t> indices{};
  bool bound = false;
  std::vector<std::uint8_t> source{};

  [[nodiscard]] std::uint8_t index_at(std::uint32_t column, std::uint32_t row) const noexcept {
    return indices[std::size_t{row} * width + column];
  }
  friend bool operator==(const GirderCell&, const GirderCell&) = default;
};

struct GirderBank {
  std::array<GirderCell, kGirderCells> cells{};
  friend bool operator==(const GirderBank&, const GirderBank&) = default;
};

// The terrain palette slot of one girder palette colour, registering the colour when it is new;
// a full registry refuses with kGirderPaletteFull.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> girder_palette_index(
    formats::PaletteRegistry& palette, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Cuts the seven terrain-tool footprints out of the bytes of the masks image and grows their rings.
// Rows 32 to 63 of the image are not read where the column lies in 259 to 354: such a pixel is taken
// from row - 32 and column 610 - column, so that footprints 4 to 6 mirror the upper band.
[[nodiscard]] std::expected<ToolFootprints, base::TextError> cut_tool_footprints(base::Bytes masks_image);

// What the bank build reads of the match being prepared: its prepared terrain palette (absent
// before the terrain palette is prepared) and whether its terrain holds the indexed colour plane.
struct GirderBankInputs {
  const formats::OwnedDirArchive* archive = nullptr;
  const formats::PaletteRegistry* palette = nullptr;
  bool indexed_plane = false;
};

// The outcome of a build, for the match resources to take over whole: the footprints, the bank, the
// terrain palette with the girders' colours registered, and that palette as 768 RGB bytes.
struct GirderBankBuild {
  ToolFootprints footprints{};
  GirderBank bank{};
  formats::PaletteRegistry palette;
  std::array<std::uint8_t, formats::kRgbPaletteBytes> rgb_palette{};
};

// Builds the footprints and the girder bank from the sprite archive. Every refusal is one sentence
// (a missing girder file names its path); nothing the caller holds is changed, since the palette is
// extended in a copy that only the result carries.
[[nodiscard]] std::expected<GirderBankBuild, base::TextError> build_girder_bank(
    const GirderBankInputs& inputs);

// The girder files' part of a build, for callers that hold the file bytes themselves (the fuzz
// target): the 18 images translated with the palette, which is extended in place.
[[nodiscard]] std::expected<GirderBank, base::TextError> translate_girder_images(
    const std::array<base::Bytes, kGirderCells>& images, formats::PaletteRegistry& palette);

}  // namespace zk::terrain_tools
