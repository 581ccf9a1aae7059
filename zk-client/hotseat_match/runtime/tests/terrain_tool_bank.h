// A girder bank and the terrain masks for test matches, which the match preparation would build from
// the sprite archive: short girders 48 by 8 pixels and long ones 96 by 8, every pixel solid, the
// tool footprints of a masks image written with the test kit (the Drill's footprint its full
// rectangle; the Blow Torch's the upper 20 rows of theirs, a tunnel that reaches from above a
// tumbet's head down to its feet, which the test kit puts at its position), and solid square melee
// and fire masks with their rings (the scorches of a flame and the cuts of a melee weapon are replayed
// through the same bank). The bank borrows its parts, so it is neither copied nor moved.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zk/masks/footprints.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/terrain_tools/terrain_stamps.h"
#include "zk/testkit/img_writer.h"

namespace zk::runtime::testing {

inline constexpr std::uint16_t kTestShortGirderWidth = 48;
inline constexpr std::uint16_t kTestLongGirderWidth = 96;
inline constexpr std::uint16_t kTestGirderHeight = 8;
// The Blow Torch's footprints lie in the masks image from column 256 on, in two bands of 32 rows.
inline constexpr std::size_t kTestTorchMaskLeft = 256;
inline constexpr std::size_t kTestTorchMaskBand = 32;
inline constexpr std::size_t kTestTorchTunnelRows = 20;

struct TestGirderBank {
  TestGirderBank() {
    for (std::size_t cell = 0; cell < terrain_tools::kGirderCells; ++cell) {
      terrain_tools::GirderCell& c = bank.cells[cell];
      c.width = cell < terrain_tools::kShortGirderCells ? kTestShortGirderWidth : kTestLongGirderWidth;
      c.height = kTestGirderHeight;
      c.indices.assign(std::size_t{c.width} * c.height, 1);
      c.bound = true;
    }
    testkit::ImgSpec image;
    image.name = "masks";
    image.width = terrain_tools::kToolMasksMinWidth;
    image.height = terrain_tools::kToolMasksMinHeight;
    image.pixels.assign(std::size_t{image.width} * image.height, 0);
    for (std::size_t y = 0; y < image.height; ++y) {
      for (std::size_t x = 0; x < image.width; ++x) {
        const bool torch = x >= kTestTorchMaskLeft;
        if (!torch || y % kTestTorchMaskBand < kTestTorchTunnelRows) image.pixels[y * image.width + x] = 1;
      }
    }
    const std::vector<std::uint8_t> bytes = testkit::write_img(image);
    auto cut = terrain_tools::cut_tool_footprints(bytes);
    EXPECT_TRUE(cut.has_value());
    if (cut) tools = std::move(*cut);
    for (std::size_t i = 0; i < fire_masks.size(); ++i) {
      fire_masks[i] = solid_square(static_cast<std::uint16_t>(6 - i));
      fire_rings[i] = solid_square(static_cast<std::uint16_t>(16 - i));
    }
    for (std::size_t i = 0; i < melee_masks.size(); ++i) {
      melee_masks[i] = solid_square(19);
      melee_rings[i] = solid_square(29);
    }
    terrain_tools::TerrainStampSources sources;
    sources.girders = &bank;
    sources.tool_masks = &tools.masks;
    sources.tool_rings = &tools.rings;
    sources.melee_masks = &melee_masks;
    sources.melee_rings = &melee_rings;
    sources.fire_masks = &fire_masks;
    sources.fire_rings = &fire_rings;
    stamper = std::make_unique<terrain_tools::MatchGirderBank>(sources);
  }
  TestGirderBank(const TestGirderBank&) = delete;
  TestGirderBank& operator=(const TestGirderBank&) = delete;

  // A square of solid pixels centred on its position.
  static masks::OwnedFootprint solid_square(std::uint16_t side) {
    auto plane = masks::new_mask_plane(side, side);
    EXPECT_TRUE(plane.has_value());
    masks::OwnedFootprint square = plane.value_or(masks::OwnedFootprint{});
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) square.set_pixel(x, y);
    }
    square.offset_x = -(side / 2);
    square.offset_y = -(side / 2);
    return square;
  }

  terrain_tools::GirderBank bank{};
  terrain_tools::ToolFootprints tools{};
  terrain_tools::MeleeFootprintSet melee_masks{};
  terrain_tools::MeleeFootprintSet melee_rings{};
  terrain_tools::FireFootprintSet fire_masks{};
  terrain_tools::FireFootprintSet fire_rings{};
  std::unique_ptr<terrain_tools::MatchGirderBank> stamper{};
};

}  // namespace zk::runtime::testing
