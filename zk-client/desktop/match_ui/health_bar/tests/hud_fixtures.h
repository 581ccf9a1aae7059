// The HUD's test inputs: a small palette font that maps the digits, the colon, the space and the
// letters, the HUD's artwork with every clock font or without any, wind images, and a roster.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/match_health_bar/match_hud.h"
#include "zk/match_ui_resources/match_ui_resources.h"

namespace zk::match_health_bar::testing {

// A 3 x 5 glyph in two source colours for every byte the tests draw; `tint` sets the first colour.
[[nodiscard]] inline std::shared_ptr<const formats::FontStyle> digit_font(std::uint8_t tint,
                                                                          std::uint8_t digest) {
  auto font = std::make_shared<formats::FontStyle>();
  font->source_palette = {{tint, 255, 255}, {40, 40, 40}};
  font->glyphs.push_back(formats::FontGlyph{0, 0, 3, 5, std::vector<std::uint8_t>(15, 1)});
  font->glyphs.back().pixels[4] = 2;
  for (int c = 0x20; c < 0x7F; ++c) font->character_map[static_cast<std::size_t>(c)] = 1;
  font->font_height = 7;
  font->source_digest[0] = digest;
  return font;
}

[[nodiscard]] inline match_ui_resources::ResourceImage wind_image(std::uint16_t width, std::uint16_t height,
                                                                  std::uint8_t digest) {
  match_ui_resources::ResourceImage image;
  image.image.width = width;
  image.image.height = height;
  image.image.pixels.assign(std::size_t{width} * height * 4, 0);
  for (std::size_t p = 0; p < image.image.pixels.size(); p += 4) {
    const auto column = static_cast<std::uint8_t>((p / 4) % width);
    image.image.pixels[p] = static_cast<std::uint8_t>(column % 2 == 0 ? 255 : 60);
    image.image.pixels[p + 1] = 120;
    image.image.pixels[p + 2] = 200;
    image.image.pixels[p + 3] = 255;
  }
  image.source_digest[0] = digest;
  return image;
}

// The artwork with every palette font and both wind images (96 x 13).
[[nodiscard]] inline match_ui_resources::MatchUiResources full_artwork() {
  match_ui_resources::MatchUiResources resources;
  for (std::size_t k = 0; k < resources.fonts.size(); ++k) {
    const std::uint8_t selector = match_ui_resources::kPaletteFontFiles[k].selector;
    const bool red = selector == 24 || selector == 26 || selector <= 1;
    resources.fonts[k] = digit_font(red ? 255 : 200, selector);
  }
  resources.wind_images[0] = wind_image(96, 13, 1);
  resources.wind_images[1] = wind_image(96, 13, 2);
  return resources;
}

// The artwork of an archive that lacked everything: each item keeps its failure text.
[[nodiscard]] inline match_ui_resources::MatchUiResources empty_artwork() {
  match_ui_resources::MatchUiResources resources;
  for (std::size_t k = 0; k < resources.fonts.size(); ++k) {
    resources.font_failures[k] = std::string(match_ui_resources::kPaletteFontFiles[k].path) + ": " +
                                 std::string(match_ui_resources::kMissingFont);
  }
  for (std::size_t side = 0; side < 2; ++side) {
    resources.wind_failures[side] = std::string(match_ui_resources::kWindImageFiles[side]) + ": " +
                                    std::string(match_ui_resources::kMissingWind);
  }
  return resources;
}

struct TeamFontSet {
  std::vector<std::shared_ptr<const formats::FontStyle>> owned;
  HudTeamFonts fonts;
};
[[nodiscard]] inline TeamFontSet team_fonts() {
  TeamFontSet set;
  for (std::size_t k = 0; k < kHudTeamFonts; ++k) {
    set.owned.push_back(digit_font(static_cast<std::uint8_t>(100 + k), static_cast<std::uint8_t>(9 + k)));
    set.fonts.fonts[k] = set.owned.back().get();
  }
  return set;
}
[[nodiscard]] inline HudTeamFonts missing_team_fonts() {
  HudTeamFonts fonts;
  for (std::size_t k = 0; k < kHudTeamFonts; ++k)
    fonts.failures[k] = "team font " + std::to_string(k + 1) + ": missing";
  return fonts;
}

// An owner with every operand available and true.
[[nodiscard]] inline MatchObserverStatus owned_status(std::uint32_t team) {
  MatchObserverStatus status;
  status.owner_flag = 1;
  status.owning_team = team;
  for (ClockOperand& operand : status.operands) operand = ClockOperand{true, 0};
  status.operands[3].value = 1;
  return status;
}

[[nodiscard]] inline match_normal::TeamRosterRow team_row(std::uint8_t team, std::int32_t row,
                                                          std::int32_t fraction, std::int32_t health) {
  match_normal::TeamRosterRow r;
  r.name = "Team " + std::to_string(team);
  r.raw_name.assign(r.name.begin(), r.name.end());
  r.team_key = 0x7000u + team;
  r.y = row * 65536;
  r.total_health = health;
  r.health_fraction = fraction;
  r.palette_index = static_cast<std::uint8_t>(team + 8);
  return r;
}

// A running turn of team `team` with six rows.
[[nodiscard]] inline RosterView turn_roster(std::uint8_t team, std::int32_t turn_ms) {
  RosterView roster;
  roster.turn_clock_shown = true;
  roster.turn_time = turn_ms;
  roster.round_clock_shown = true;
  roster.round_time = 125'000;
  roster.status = owned_status(team);
  roster.status.turn_time = turn_ms;
  roster.owner_present = true;
  roster.owning_team = team;
  for (std::uint8_t t = 1; t <= 6; ++t)
    roster.team_rows.push_back(team_row(t, static_cast<std::int32_t>(t) - 7, 65536 * t / 6, 100 * t));
  return roster;
}

}  // namespace zk::match_health_bar::testing
