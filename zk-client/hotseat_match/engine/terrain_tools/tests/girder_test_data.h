// Test inputs of the terrain tools made with our own writers: masks images, girder images and the
// sprite archive that holds them, and small match terrains with their staged planes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/crash.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/img_writer.h"

namespace zk::terrain_tools::test {

// An 8-bit image `width` x `height` whose pixel (x, y) is value(x, y).
template <typename Value>
std::vector<std::uint8_t> indexed_image(std::uint16_t width, std::uint16_t height, Value value,
                                        std::vector<std::uint8_t> palette = {}) {
  testkit::ImgSpec image;
  image.name = "test";
  image.width = width;
  image.height = height;
  image.has_palette = !palette.empty();
  image.palette = std::move(palette);
  image.pixels.resize(std::size_t{width} * height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      image.pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(value(x, y));
    }
  }
  return testkit::write_img(image);
}

// A masks image of the supported size with no solid pixel.
inline std::vector<std::uint8_t> empty_masks_image() {
  return indexed_image(352, 64, [](int, int) { return 0; });
}

// Girder cell i: (4 + i) x (2 + i % 3) pixels with a palette of two colours (i, 10, 20) and
// (i, 30, 40); pixel (x, y) is (x + y) % 3, so 0 is transparent and 1 and 2 are the colours.
inline std::uint16_t sample_girder_width(std::size_t cell) {
  return static_cast<std::uint16_t>(4 + cell);
}
inline std::uint16_t sample_girder_height(std::size_t cell) {
  return static_cast<std::uint16_t>(2 + cell % 3);
}
inline std::vector<std::uint8_t> sample_girder_image(std::size_t cell) {
  const auto c = static_cast<std::uint8_t>(cell);
  return indexed_image(sample_girder_width(cell), sample_girder_height(cell),
                       [](int x, int y) { return (x + y) % 3; }, {c, 10, 20, c, 30, 40});
}

// A sprite archive holding the files of `files` (path to bytes); paths in the archive's own form
// (lower case, backslashes).
inline formats::OwnedDirArchive archive_of(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  testkit::DirWriter writer;
  for (const auto& [path, bytes] : files) writer.add(path, bytes);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(writer.bytes());
  auto archive = formats::parse_shared_dir_archive(std::move(bytes));
  ZK_CHECK(archive.has_value(), "the test sprite archive parses");
  return *archive;
}

// The files of a complete sprite archive: the masks image and the 18 sample girders.
inline std::map<std::string, std::vector<std::uint8_t>> girder_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  files[std::string(kMasksImagePath)] = empty_masks_image();
  for (std::size_t cell = 0; cell < kGirderCells; ++cell)
    files[girder_image_path(cell)] = sample_girder_image(cell);
  return files;
}

// A terrain `width` x `height` whose solid pixels are solid(x, y); with `staged`, a staged copy whose
// plane is the material plane (material(x, y)), whose second plane holds the indexed colours (all
// `colour`), whose soil tile is the texture (pixel (u, v) = (u + v) % 251 + 1) and whose flag is the
// edge colour.
struct TestTerrain {
  terrain_source::TerrainSource source;
  terrain_source::TerrainCheckpoint checkpoint;
};

template <typename Solid, typename Material>
TestTerrain test_terrain(std::uint16_t width, std::uint16_t height, Solid solid, bool staged,
                         Material material, std::uint8_t colour = 7, std::uint8_t edge = 99) {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(width, height);
  const auto plane_of = [&](auto set) {
    std::vector<std::uint8_t> bytes(layout.valid_len, 0);
    for (std::uint16_t y = 0; y < height; ++y) {
      for (std::uint16_t x = 0; x < width; ++x) {
        if (set(x, y))
          bytes[std::size_t{y} * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
      }
    }
    return bytes;
  };
  TestTerrain t{*terrain_source::TerrainSource::from_plane(plane_of(solid), layout), {}};
  if (staged) {
    auto copy = std::make_unique<terrain_source::TerrainSource>(
        *terrain_source::TerrainSource::from_plane(plane_of(material), layout));
    copy->second_plane.assign(std::size_t{width} * height, colour);
    auto resources = std::make_shared<terrain_source::TerrainResources>();
    resources->soil.resize(65'536);
    for (std::size_t v = 0; v < 256; ++v) {
      for (std::size_t u = 0; u < 256; ++u)
        resources->soil[v * 256 + u] = static_cast<std::uint8_t>((u + v) % 251 + 1);
    }
    copy->resources = std::move(resources);
    copy->flag = edge;
    t.source.staged = std::move(copy);
  }
  t.checkpoint = terrain_source::checkpoint_terrain(t.source);
  return t;
}

inline bool solid_at(const TestTerrain& t, int x, int y) {
  const auto& l = t.source.layout();
  return (t.checkpoint.plane[std::size_t(y) * l.stride + std::size_t(x) / 8] >> (x % 8) & 1) != 0;
}
inline std::uint8_t indexed_at(const TestTerrain& t, int x, int y) {
  return t.checkpoint.staged->second_plane[std::size_t(y) * t.source.layout().width + std::size_t(x)];
}

}  // namespace zk::terrain_tools::test
