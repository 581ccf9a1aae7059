// The resources of the fixture game folder reach a prepared match: the executable's captions, the
// seven team fonts, the match HUD's artwork and the girder bank. Each of their files removed or damaged gives
// its own outcome: a match without captions, a team font kept as its sentence, or a refusal that names the
// file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "preparation_stages.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/palette_font.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/root_captions/root_captions.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::preparation {
namespace {

// The fixture names its files itself (the test kit sits below the libraries that read them).
TEST(FixtureResources, TheFixtureNamesTheFilesTheMatchReads) {
  EXPECT_EQ(testkit::kMatchCaptionExecutable, root_captions::kCaptionExecutable);
  for (std::size_t cell = 0; cell < terrain_tools::kGirderCells; ++cell)
    EXPECT_EQ(testkit::kMatchGirderImages.at(cell), terrain_tools::girder_image_path(cell));
  EXPECT_EQ(testkit::kMatchGirderImages.size(), terrain_tools::kGirderCells);
  EXPECT_EQ(testkit::kMatchTeamFonts.size(), team_fonts::kTeamFontCount);
  for (std::size_t i = 0; i < team_fonts::kTeamFontCount; ++i)
    EXPECT_EQ(testkit::kMatchTeamFonts.at(i), team_fonts::kTeamFontFiles[i]);
  EXPECT_EQ(testkit::kMatchPaletteFonts.size(), match_ui_resources::kPaletteFontCount);
  for (std::size_t p = 0; p < match_ui_resources::kPaletteFontCount; ++p)
    EXPECT_EQ(testkit::kMatchPaletteFonts.at(p), match_ui_resources::kPaletteFontFiles[p].path);
}

TEST(FixtureResources, APreparedMatchHoldsTheCaptionsTeamFontsAndGirders) {
  test::PreparationFolder folder;
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const resources::MatchResources& held = prepared->resources();

  const auto captions = resource_captions(held);
  ASSERT_TRUE(captions.has_value());
  EXPECT_EQ(captions->caption_tables[0].front(), "caption 0.0");
  EXPECT_EQ(captions->caption_tables[20].back(), "%s caption 20.16");
  EXPECT_EQ(captions->status_name, "Status");

  const team_fonts::TeamFonts* fonts = resource_team_fonts(held);
  ASSERT_NE(fonts, nullptr);
  for (std::size_t i = 0; i < team_fonts::kTeamFontCount; ++i) {
    EXPECT_TRUE(fonts->entries[i].has_value())
        << team_fonts::kTeamFontFiles[i] << ": " << fonts->entries[i].error().message();
  }

  // Cell k of the fixture is (10 + k) x 3 pixels, all of one colour.
  for (std::uint32_t cell = 0; cell < terrain_tools::kGirderCells; ++cell) {
    const auto entry = capabilities::girder_bank_entry(held, cell);
    ASSERT_TRUE(entry.has_value()) << cell << ": " << entry.error().message();
    EXPECT_EQ((*entry)->width, 10 + cell);
    EXPECT_EQ((*entry)->height, 3u);
    EXPECT_TRUE((*entry)->bound);
  }
}

// The HUD's artwork comes from the sprite archive with the match; what the archive lacks keeps its
// failure text and does not stop the match.
TEST(FixtureResources, APreparedMatchHoldsTheHudArtwork) {
  testkit::MatchDataFixture data = test::preparation_data();
  for (std::size_t p = 1; p < match_ui_resources::kPaletteFontCount; ++p) {
    const auto shade = static_cast<std::uint8_t>(p);
    data.sprites.set(match_ui_resources::kPaletteFontFiles[p].path,
                     testkit::write_font(testkit::sample_font_spec({shade, 1, 2})));
  }
  test::PreparationFolder folder(data);
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::shared_ptr<const match_ui_resources::MatchUiResources> hud = prepared->match_ui_resources();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->fonts[0], nullptr);
  EXPECT_EQ(hud->font_failures[0], "data\\fnt\\smlred1.fnt: missing original clock font");
  for (std::size_t p = 1; p < match_ui_resources::kPaletteFontCount; ++p) {
    ASSERT_NE(hud->fonts[p], nullptr) << p << ": " << hud->font_failures[p].value_or("");
    EXPECT_EQ(hud->fonts[p]->source_palette.at(0).red, p);
  }
  EXPECT_EQ(match_ui_resources::palette_font(*hud, 23), hud->fonts[15].get());
  EXPECT_EQ(hud->wind_failures[0], "data\\img\\windl.img: missing original wind artwork");
  // The record is shared with the resources, not copied.
  EXPECT_EQ(resource_match_ui_resources(prepared->resources()), hud);
}

// What a preparation from a changed fixture gives: the refusal, or a note on the prepared match.
std::string outcome_of(const testkit::MatchDataFixture& data) {
  test::PreparationFolder folder(data);
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  if (!prepared) return "refused: " + prepared.error();
  const resources::MatchResources& held = prepared->resources();
  std::string note = resource_captions(held).has_value() ? "captions" : "no captions";
  if (const team_fonts::TeamFonts* fonts = resource_team_fonts(held)) {
    for (const auto& entry : fonts->entries) {
      if (!entry) note += "; " + entry.error().message();
    }
  }
  return note;
}

TEST(FixtureResources, EachMissingOrDamagedFileGivesItsOutcome) {
  const std::vector<std::uint8_t> damaged = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'};
  struct Case {
    const char* name;
    std::function<void(testkit::MatchDataFixture&)> change;
    std::string outcome;  // the whole outcome, or its start when it ends with "..."
  };
  const std::vector<Case> cases = {
      {"the fixture", [](testkit::MatchDataFixture&) {}, "captions"},
      // Without the executable the match runs without captions.
      {"no executable", [](testkit::MatchDataFixture& d) { d.executable.clear(); }, "no captions"},
      {"damaged executable", [&](testkit::MatchDataFixture& d) { d.executable = damaged; },
       "refused: Original captions require a bounded PE32 x86 data file."},
      {"cut executable", [](testkit::MatchDataFixture& d) { d.executable.resize(200); },
       "refused: Original caption section headers are truncated."},
      // A team font that is missing or damaged is kept as its sentence; the match goes on.
      {"no blue font", [](testkit::MatchDataFixture& d) { d.sprites.remove("data\\fnt\\stdblu1.fnt"); },
       "captions; Original team font palette data\\fnt\\stdblu1.fnt is unavailable: The sprite archive is "
       "missing data\\fnt\\stdblu1.fnt."},
      {"damaged white font",
       [&](testkit::MatchDataFixture& d) { d.sprites.set("data\\fnt\\stdwht1.fnt", damaged); },
       "captions; Original team font palette data\\fnt\\stdwht1.fnt is unavailable: ..."},
      // A girder image missing or damaged refuses the match with a sentence naming it.
      {"no long girder 3", [](testkit::MatchDataFixture& d) { d.sprites.remove("data\\img\\grdl3.img"); },
       "refused: The sprite archive is missing data\\img\\grdl3.img."},
      {"damaged short girder 4",
       [&](testkit::MatchDataFixture& d) { d.sprites.set("data\\img\\grds4.img", damaged); },
       "refused: Invalid Girder image data\\img\\grds4.img: ..."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = test::preparation_data();
    c.change(data);
    const std::string outcome = outcome_of(data);
    if (c.outcome.ends_with("...")) {
      EXPECT_TRUE(outcome.starts_with(c.outcome.substr(0, c.outcome.size() - 3)))
          << c.name << ": " << outcome;
      EXPECT_GT(outcome.size(), c.outcome.size() - 3) << c.name << ": " << outcome;
    } else {
      EXPECT_EQ(outcome, c.outcome) << c.name;
    }
  }
}

}  // namespace
}  // namespace zk::preparation
