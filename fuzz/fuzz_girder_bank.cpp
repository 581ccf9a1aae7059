// The girder bank's loading on arbitrary bytes: as a sprite archive for the whole build, as a masks
// image for the terrain-tool footprints and as the image of every girder cell. Each either succeeds
// with a consistent result or refuses with a sentence; a built bank's cells hold exactly their width
// times height indices, every one of them transparent or a registered terrain colour.
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/palette_registry.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/img_writer.h"

namespace {

using namespace zk::terrain_tools;

void require_consistent(const GirderBank& bank, const zk::formats::PaletteRegistry& palette) {
  for (const GirderCell& cell : bank.cells) {
    require(cell.bound);
    require(cell.indices.size() == std::size_t{cell.width} * cell.height);
    for (const std::uint8_t index : cell.indices) require(index == 0 || palette.slot(index).used != 0);
  }
}

void require_footprints(const ToolFootprints& footprints) {
  for (std::size_t i = 0; i < kToolFootprintCount; ++i) {
    const auto& mask = footprints.masks[i];
    const auto& ring = footprints.rings[i];
    require(mask.rows.size() == mask.valid_length && ring.rows.size() == ring.valid_length);
    require(ring.width() == mask.width() + 10 && ring.height() == mask.height() + 10);
  }
}

// A palette with a few landscape colours, as a prepared terrain palette has.
zk::formats::PaletteRegistry landscape_palette() {
  auto palette = *zk::formats::new_terrain_palette_registry();
  for (std::uint8_t c = 1; c <= 8; ++c) static_cast<void>(girder_palette_index(palette, c, c, c));
  return palette;
}

std::vector<std::uint8_t> girder(std::uint16_t width, std::uint16_t height, bool with_palette) {
  zk::testkit::ImgSpec image;
  image.name = "grd";
  image.width = width;
  image.height = height;
  image.has_palette = with_palette;
  if (with_palette) image.palette = {10, 20, 30, 40, 50, 60};
  // Without a palette the indices must be terrain colours: the landscape palette's first two slots.
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const std::size_t k = i % 3;
    image.pixels.push_back(static_cast<std::uint8_t>(k == 0 ? 0 : (with_palette ? k : 253 + k)));
  }
  return zk::testkit::write_img(image);
}

std::vector<std::uint8_t> masks_image() {
  zk::testkit::ImgSpec image;
  image.name = "masks";
  image.width = kToolMasksMinWidth;
  image.height = kToolMasksMinHeight;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    image.pixels.push_back(static_cast<std::uint8_t>((i * 7) % 5 == 0));
  }
  return zk::testkit::write_img(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);

  const auto footprints = cut_tool_footprints(input);
  if (footprints) {
    require_footprints(*footprints);
  } else {
    require(!footprints.error().message().empty());
  }

  std::array<zk::base::Bytes, kGirderCells> images{};
  images.fill(input);
  auto palette = landscape_palette();
  const auto translated = translate_girder_images(images, palette);
  if (translated) {
    require_consistent(*translated, palette);
  } else {
    require(!translated.error().message().empty());
  }

  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(input.begin(), input.end());
  const auto archive = zk::formats::parse_shared_dir_archive(std::move(bytes));
  if (!archive) return 0;
  const auto prepared = landscape_palette();
  const auto build = build_girder_bank(GirderBankInputs{&*archive, &prepared, true});
  if (build) {
    require_consistent(build->bank, build->palette);
    require_footprints(build->footprints);
    require(prepared.order().size() == 8);
  } else {
    require(!build.error().message().empty());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  zk::testkit::DirWriter archive;
  archive.add(kMasksImagePath, masks_image());
  for (std::size_t cell = 0; cell < kGirderCells; ++cell) {
    archive.add(girder_image_path(cell), girder(static_cast<std::uint16_t>(3 + cell), 2, cell % 4 != 3));
  }
  seeds.push_back(archive.bytes());
  seeds.push_back(masks_image());
  seeds.push_back(girder(5, 3, true));
  seeds.push_back(girder(4, 2, false));
  // An image whose pixels reach beyond its two palette colours.
  zk::testkit::ImgSpec beyond;
  beyond.name = "beyond";
  beyond.width = 4;
  beyond.has_palette = true;
  beyond.palette = {1, 2, 3};
  beyond.pixels = {0, 1, 2, 3};
  seeds.push_back(zk::testkit::write_img(beyond));
  return seeds;
}
