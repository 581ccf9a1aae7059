// The scene previews' fixtures, written by our own writers: a 1920 × 696 landscape whose ground is
// drawn by the caller, a fifteen-frame walk sprite of a small figure, a one-frame sprite and the
// footprint image whose crop is a full 9 × 16 block.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zk/formats/spr.h"
#include "zk/testkit/spr_writer.h"

namespace zk::scene_preview::test {

inline constexpr std::uint16_t kWidth = 1920;
inline constexpr std::uint16_t kHeight = 696;
// Landscape colour slots: 0 the empty sky, 1 soil, 2 grass.
extern const std::vector<std::uint8_t> kLandscapePalette;

// A landscape whose solid pixels are those for which `solid(x, y)` holds; soil with a grass edge
// two pixels deep on top.
[[nodiscard]] std::vector<std::uint8_t> fixture_landscape(const std::function<bool(int, int)>& solid);

// Flat ground from row `ground` down.
[[nodiscard]] std::vector<std::uint8_t> flat_landscape(int ground);

// A figure of 10 × 16 stored values: a body (value 1) with a head (2) and an eye (3) looking left;
// frame i lifts the feet by i mod 3 pixels so that the frames differ.
[[nodiscard]] testkit::SprFrameImage figure_frame(std::uint16_t i);

[[nodiscard]] std::vector<std::uint8_t> figure_sprite(std::uint16_t frame_count, std::uint16_t flags);

[[nodiscard]] std::vector<std::uint8_t> walk_sprite();

// The footprint image: its crop (columns 13 to 21, rows 10 to 25) is solid.
[[nodiscard]] std::vector<std::uint8_t> footprint_image();

}  // namespace zk::scene_preview::test
