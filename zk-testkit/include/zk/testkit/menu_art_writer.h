// Test-only fixture of the front-end executable for the menu art recipes: the sample resources with
// every bitmap a recipe reads added. Figures are small true-colour pictures of a dark disc on the
// yellow backdrop; the logo is the paper's pattern with a dark block; the framed strip has a 6-pixel
// frame around a figure; the colour-keyed strips hold their key colour in the left half.
#pragma once

#include <cstdint>
#include <vector>

#include "zk/testkit/frontend_writer.h"

namespace zk::testkit {

inline constexpr Rgb kFixtureBackdrop{200, 180, 60};
inline constexpr Rgb kFixtureFigure{40, 40, 120};

// A 24-bit picture of `width` × `height`: the backdrop with a disc of `radius` at the centre.
[[nodiscard]] std::vector<std::uint8_t> write_figure_bitmap(std::int32_t width, std::int32_t height,
                                                            std::int32_t radius);
[[nodiscard]] ResourceTreeSpec menu_art_frontend_resources();
[[nodiscard]] std::vector<std::uint8_t> menu_art_frontend_exe();

}  // namespace zk::testkit
