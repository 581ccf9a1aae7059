// Shared by the running match's tests and the program's image tests: the preparation tests' game
// folder made ready to show its theme. The palette prefix finds its fonts and interface sprites,
// the water sprites keep to few colours so that the water palette group holds them, the theme and
// water archives carry a fuller scene written by our own writers (a sky gradient of twenty colours,
// a backdrop of hills, a wavy water layer, drifting leaves as debris and white clouds), and for
// the running match the landscape's colour picture is painted from the theme's own soil and grass,
// as a landscape made on that theme is: the solid ground in the soil tile's colours with a grass
// edge on top, the rest clear. Compiled once in the running match's test-support library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "preparation_fixture.h"
#include "zk/testkit/game_folder.h"

namespace zk::view_assembly::test {

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr std::uint32_t kShownGrassRows = 4;
// The colours of the theme's soil tile the ground is painted in.
inline constexpr std::uint8_t kShownGroundColours = 2;

// The sky gradient: twenty colours from a deep blue at the top to a pale blue at the horizon, in
// bands of 46 rows whose last two rows dither into the next colour.
inline constexpr std::uint16_t kFullerGradientRows = 920;
inline constexpr std::uint8_t kFullerGradientColours = 20;
inline constexpr std::uint16_t kFullerGradientBand = kFullerGradientRows / kFullerGradientColours;

// The backdrop: one frame of two ranges of hills, drawn centred on its row; only its top rows rise
// above the flat ground of the fixture landscape.
inline constexpr std::uint16_t kFullerBackdropWidth = 640;
inline constexpr std::uint16_t kFullerBackdropHeight = 320;
inline constexpr std::array<Rgb, 3> kFullerBackdropColours{{{96, 118, 160}, {70, 92, 130}, {52, 70, 100}}};

// The water layer: three frames of a wave 128 pixels long, the crest moving a third along each.
inline constexpr std::uint16_t kFullerWaveWidth = 128;
inline constexpr std::uint16_t kFullerWaveHeight = 24;
inline constexpr std::uint16_t kFullerWaveFrames = 3;
inline constexpr std::array<Rgb, 3> kFullerWaveColours{{{190, 220, 245}, {60, 120, 200}, {30, 80, 165}}};

// The debris: four frames of a turning leaf.
inline constexpr std::uint16_t kFullerLeafSide = 12;
inline constexpr std::uint16_t kFullerLeafFrames = 4;
inline constexpr std::array<Rgb, 2> kFullerLeafColours{{{150, 100, 30}, {215, 160, 55}}};

// The clouds: the large, medium and small cloud sprites, white with a grey rim.
inline constexpr std::array<Rgb, 2> kFullerCloudColours{{{205, 212, 225}, {250, 250, 252}}};

inline constexpr std::uint16_t kFullerPackedPalette = 80;

Rgb fuller_gradient_colour(std::size_t k);

const testkit::MatchDataFixture& fuller_theme_data();

// The first `count` colours of an IMG entry of the theme; black when the entry has fewer.
std::vector<Rgb> theme_image_colours(const testkit::ThemeBuilder& theme, std::string_view name,
                                     std::size_t count);

// The flat landscape of the initial world's fixture with its colour picture painted from `theme`:
// the ground in the soil tile's colours, in squares twice the tile's, its top rows in the first grass
// colour. The theme's soil and grass are the landscape colours the palette prefix registers.
std::vector<std::uint8_t> theme_painted_landscape(const testkit::ThemeBuilder& theme);

// Made once per test binary.
const testkit::MatchDataFixture& shown_theme_data();

// The shown theme with team fonts and HUD palette fonts that can be read, so that the texts the
// match draws in them (the labels in the team fonts, the game announcements and the pre-action banner
// in the palette fonts) show what they say. They keep the two colours of the palette prefix's fonts,
// which the palette groups already hold. Made once per test binary.
inline constexpr std::array<std::uint8_t, 6> kLegibleFontColours = {250, 10, 10, 10, 10, 250};
const testkit::MatchDataFixture& legible_theme_data();

}  // namespace zk::view_assembly::test
