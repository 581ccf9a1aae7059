// The running match's palette text: the font a selector names (the HUD's palette fonts or the team
// fonts), the failure texts of a missing font, the scale and selector checks, and the glyph run
// painted with its line box starting at the point.
#include "zk/match_ui/palette_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_ui::palette_text_test {
namespace {

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A font of one colour whose "A" is a 3 x 2 glyph; `tag` tells fonts apart by their digest.
std::shared_ptr<const formats::FontStyle> font_with(std::uint8_t tag) {
  auto font = std::make_shared<formats::FontStyle>();
  font->source_palette = {{200, 10, 10}};
  font->glyphs.push_back(formats::FontGlyph{0, 0, 3, 2, {1, 1, 1, 1, 1, 1}});
  font->character_map['A'] = 1;
  font->font_height = 10;
  font->source_digest[0] = tag;
  return font;
}

struct PaletteTextRun {
  match_ui_resources::MatchUiResources hud{};
  std::shared_ptr<const formats::FontStyle> team = font_with(90);
  PaletteTextFonts fonts{};
  std::optional<std::expected<ui::Rect, base::TextError>> result;

  PaletteTextRun() {
    hud.fonts.fill(font_with(1));
    fonts.hud = &hud;
    fonts.team.fill(team.get());
  }
  const std::expected<ui::Rect, base::TextError>& draw(std::uint8_t selector, const std::string& label = "AA",
                                                       float scale = 2.0F) {
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      result = prepare_palette_font(fonts, ui.painter(), selector, bytes(label), {100.0F, 50.0F}, scale);
    });
    (void)harness.frame();
    return *result;
  }
};

TEST(PaletteText, TheLineBoxStartsAtThePointInTheSelectorsFont) {
  // Selector 8 is the HUD's eighth palette font, selector 9 the first team font, 27 the last HUD font.
  for (const std::uint8_t selector : std::vector<std::uint8_t>{8, 9, 15, 16, 27}) {
    PaletteTextRun run;
    const auto& drawn = run.draw(selector);
    ASSERT_TRUE(drawn.has_value()) << int{selector} << ": " << drawn.error().message();
    // Two 3-pixel glyphs with their gaps advance 8 font pixels; the line is 10 high; scale 2.
    EXPECT_EQ(*drawn, (ui::Rect{{100.0F, 50.0F}, {116.0F, 70.0F}})) << int{selector};
  }
}

TEST(PaletteText, EachRefusalHasItsSentence) {
  struct Case {
    const char* name;
    std::uint8_t selector;
    float scale;
    std::string label;
    std::string expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"a font of the HUD that exists but is no drawable selector", 3, 2.0F, "A",
       "Unproved original font selector."},
      {"a selector that names no font", 28, 2.0F, "A", "Original palette font unavailable."},
      {"selector 0", 0, 2.0F, "A", "Original palette font unavailable."},
      {"a zero scale", 8, 0.0F, "A", "The font presentation scale is invalid."},
      {"a scale that is not a number", 8, nan, "A", "The font presentation scale is invalid."},
      {"a label of no glyph", 8, 2.0F, " ", "No drawable glyph is mapped for this label."},
      {"a label too long, before the scale", 8, 0.0F, std::string(513, 'A'),
       "Font text exceeds its bounded byte length."},
  };
  for (const Case& c : cases) {
    PaletteTextRun run;
    const auto& drawn = run.draw(c.selector, c.label, c.scale);
    ASSERT_FALSE(drawn.has_value()) << c.name;
    EXPECT_EQ(drawn.error().message(), c.expected) << c.name;
  }
}

TEST(PaletteText, AMissingFontGivesTheTextKeptForIt) {
  PaletteTextRun run;
  const std::size_t position = *match_ui_resources::palette_font_position(8);
  run.hud.fonts[position] = nullptr;
  run.hud.font_failures[position] = "data\\fnt\\smlwht2.fnt: missing original clock font";
  EXPECT_EQ(run.draw(8).error().message(), "data\\fnt\\smlwht2.fnt: missing original clock font");
  run.hud.font_failures[position].reset();
  EXPECT_EQ(run.draw(8).error().message(), "Original palette font unavailable.");
  run.fonts.team[2] = nullptr;
  EXPECT_EQ(run.draw(11).error().message(), "Original palette font unavailable.");
  run.fonts.hud = nullptr;
  EXPECT_EQ(run.draw(16).error().message(), "Original palette font unavailable.");
  EXPECT_TRUE(run.draw(9).has_value());
}

// The one lookup behind the palette text and the HUD: the team fonts with their failure texts for
// selectors 9 to 15, the HUD's artwork with its kept failure texts for the others.
TEST(PaletteText, TheLookupFindsTheSelectorsFontOrItsFailure) {
  match_ui_resources::MatchUiResources hud{};
  hud.fonts.fill(font_with(1));
  const std::size_t position = *match_ui_resources::palette_font_position(23);
  hud.fonts[position] = nullptr;
  hud.font_failures[position] = "data\\fnt\\medwht1.fnt: missing original clock font";
  const auto team_font = font_with(90);
  std::array<const formats::FontStyle*, kTeamFontCount> team{};
  team.fill(team_font.get());
  team[3] = nullptr;
  std::array<std::optional<std::string>, kTeamFontCount> failures{};
  failures[3] = "team font 4 failed";

  struct Case {
    std::uint8_t selector;
    const formats::FontStyle* font;
    std::optional<std::string_view> failure;
  };
  const Case cases[] = {
      {1, hud.fonts[0].get(), std::nullopt},
      {8, hud.fonts[7].get(), std::nullopt},
      {9, team_font.get(), std::nullopt},
      {12, nullptr, "team font 4 failed"},
      {15, team_font.get(), std::nullopt},
      {16, hud.fonts[8].get(), std::nullopt},
      {23, nullptr, "data\\fnt\\medwht1.fnt: missing original clock font"},
      {27, hud.fonts[19].get(), std::nullopt},
      {0, nullptr, std::nullopt},
      {28, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const FoundPaletteFont found = find_palette_font(&hud, team, failures, c.selector);
    EXPECT_EQ(found.font, c.font) << int{c.selector};
    EXPECT_EQ(found.failure, c.failure) << int{c.selector};
  }
  // Without failure texts a missing team font has none; without the artwork no HUD font is found.
  EXPECT_EQ(find_palette_font(&hud, team, {}, 12).failure, std::nullopt);
  const FoundPaletteFont no_artwork = find_palette_font(nullptr, team, failures, 23);
  EXPECT_EQ(no_artwork.font, nullptr);
  EXPECT_EQ(no_artwork.failure, std::nullopt);
  EXPECT_EQ(find_palette_font(nullptr, team, failures, 9).font, team_font.get());
}

}  // namespace
}  // namespace zk::match_ui::palette_text_test
