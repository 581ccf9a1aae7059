// The classic tumbet labels: the detail modes, the badge colour, the ink swatches, the computer
// suffix, the label texts, the diagnostic and the accessibility node, on fonts built in memory and
// frames of the UI harness.
#include "zk/match_ui/classic_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/match_ui/palette_glyphs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_ui {
namespace {

// Names are held as raw bytes, not as text, so the literals of the tests are converted here.
std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Every printable ASCII byte maps to one 2 x 3 glyph of the font's first colour.
formats::FontStyle printable_font(std::int16_t height = 6) {
  formats::FontStyle font;
  font.source_palette = {{250, 20, 20}};
  font.glyphs.push_back(formats::FontGlyph{0, 0, 2, 3, {1, 1, 1, 1, 1, 1}});
  // The space, 0x20, is left out on purpose of the range and has no glyph; the count of added
  // glyphs in the computer-suffix test depends on it.
  for (int c = 0x21; c < 0x7F; ++c) font.character_map[static_cast<std::size_t>(c)] = 1;
  font.font_height = height;
  font.source_digest[0] = 3;
  return font;
}

// Members count from 1 for callers and from 0 in the array: Alf is tumbet 1 and Bo tumbet 2. No
// other member is given a name here.
LabelTeamRecord reds() {
  LabelTeamRecord record;
  record.team_number = 1;
  record.name = bytes("Reds");
  record.members[0] = bytes("Alf");
  record.members[1] = bytes("Bo");
  return record;
}

// The pixel count shows up in the diagnostic's palette list; the tests of badges and swatches vary
// only the colours and their number.
formats::FontColourUse ink(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t pixels = 12) {
  return formats::FontColourUse{pixels, formats::FontColour{r, g, b}};
}

// One actor of the Reds with its label, in a harness that lives as long as the fixture, so that
// the detail mode carries over from frame to frame. The frame callback holds this object's
// address, and the resources point at its font, so a Labels must stay where it was built.
struct Labels {
  Labels() {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // The size is read anew in each frame, so a test has to set it before it calls frame().
          if (font_size) ui::ui_style_mut(ui).override_font = ui::FontId{ui::FontFamily{}, *font_size};
          // The extent is asked for with the same style and actor as the drawing that follows, so
          // the two can be compared.
          extent = classic_label_extent(ui, resources, actor, actor_rect);
          draw_classic_label(ui, ui.painter(), resources, actor, 4, actor_rect);
        },
        ui::Vec2{640.0F, 480.0F});
    // A fixed advance for each character makes the host font's widths predictable: half the font
    // size per character.
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
    teams = {reds()};
    resources.teams = teams;
    // Team 1, tumbet 1, health 80; node() looks for exactly these values.
    actor = LabelActor{1, 1, 80};
  }
  // Without with_font the ink colours remain known but there is no font to draw with. The
  // resources point at the fixture's font, so a change made to it after this call still counts in
  // the next frame.
  void team_font(std::vector<formats::FontColourUse> colours, bool with_font = true) {
    resources.fonts[0] =
        LabelTeamFont{std::move(colours), with_font ? &font : nullptr, "data\\fnt\\stdred1.fnt"};
  }
  // The node is found by its whole accessible name. Null can therefore mean a hidden label as well
  // as one whose name, team or health reads differently.
  const ui::AccessNode* node() const {
    return harness->find_node(ui::Role::Label, "Team 1: Reds; tumbet 1: Alf; health 80");
  }
  std::string description() const {
    const ui::AccessNode* found = node();
    return found == nullptr ? std::string("<none>") : found->description.value_or("");
  }
  std::vector<ui::RectShape> rects() const {
    std::vector<ui::RectShape> found;
    for (const ui::ClippedShape& shape : harness->output().shapes) {
      if (const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value)) found.push_back(*rect);
    }
    return found;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> found;
    for (const ui::ClippedShape& shape : harness->output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value))
        found.push_back(text->galley->job->text);
    }
    return found;
  }
  // Glyphs of the team font are counted here, one shape for each; texts() lists what the host font
  // drew.
  std::size_t images() const {
    std::size_t count = 0;
    for (const ui::ClippedShape& shape : harness->output().shapes)
      count += ui::shape_tag(shape.shape) == 8 ? 1 : 0;
    return count;
  }
  formats::FontStyle font = printable_font();
  std::vector<LabelTeamRecord> teams;
  ClassicLabelResources resources;
  LabelActor actor;
  ui::Rect actor_rect{{100.0F, 200.0F}, {120.0F, 220.0F}};
  std::optional<float> font_size;
  std::optional<ui::Rect> extent;  // classic_label_extent in the last frame, before the drawing
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

// The smallest rectangle holding every shape the last frame painted: rectangles, texts and meshes.
std::optional<ui::Rect> painted_bounds(const ui_testkit::UiHarness& harness) {
  std::optional<ui::Rect> bounds;
  const auto add = [&](const ui::Rect& r) {
    // The first rectangle is taken as it is; starting from a zero rectangle would pull the origin
    // into the bounds.
    bounds = bounds ? ui::Rect{{std::min(bounds->min.x, r.min.x), std::min(bounds->min.y, r.min.y)},
                               {std::max(bounds->max.x, r.max.x), std::max(bounds->max.y, r.max.y)}}
                    : r;
  };
  for (const ui::ClippedShape& shape : harness.output().shapes) {
    if (const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value)) add(rect->rect);
    if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value))
      add(ui::Rect::from_min_size(text->pos, {text->galley->rect.width(), text->galley->rect.height()}));
    if (const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value)) {
      // Each vertex is added as a rectangle without area, which makes the mesh's corners count,
      // not its clip rectangle.
      for (const ui::Vertex& v : mesh->mesh->vertices) add(ui::Rect{v.pos, v.pos});
    }
  }
  return bounds;
}

TEST(ClassicLabels, EachPressOfTheCyclingControlMovesThroughTheThreeModes) {
  Labels l;
  l.team_font({ink(250, 20, 20)});
  l.harness->frame();
  EXPECT_EQ(label_detail_mode(l.harness->context()), kLabelNameAndHealth);
  EXPECT_GT(l.images(), 0u) << "name and health in the team font";
  EXPECT_TRUE(l.description().ends_with(std::string(kLabelPrepared))) << l.description();

  // The order is name and health, health only, hidden, and then the first again, so three presses
  // end where they began.
  cycle_label_detail_mode(l.harness->context());
  l.harness->frame();
  EXPECT_EQ(label_detail_mode(l.harness->context()), kLabelHealthOnly);
  EXPECT_EQ(l.texts(), std::vector<std::string>{"Health: 80"}) << "health only, in the host font";
  // The team font is present, but this mode uses the host font, and the description still gives a
  // reason for it.
  EXPECT_TRUE(l.description().ends_with("No drawable glyph is mapped for this label.")) << l.description();

  cycle_label_detail_mode(l.harness->context());
  l.harness->frame();
  // A hidden label leaves the accessibility tree too, not just the screen.
  EXPECT_EQ(l.node(), nullptr);
  EXPECT_TRUE(l.harness->output().shapes.empty());

  cycle_label_detail_mode(l.harness->context());
  l.harness->frame();
  EXPECT_EQ(label_detail_mode(l.harness->context()), kLabelNameAndHealth);
  EXPECT_GT(l.images(), 0u);
}

TEST(ClassicLabels, ASingleInkColourGivesAContrastingBadge) {
  // The contrast is either white or black: dark red takes white, bright yellow takes black. The
  // yellow ink below therefore gets a black badge.
  EXPECT_EQ(label_contrast_colour(ui::Color32::rgba(128, 0, 0, 255)), ui::Color32::rgba(255, 255, 255, 255));
  EXPECT_EQ(label_contrast_colour(ui::Color32::rgba(255, 255, 0, 255)), ui::Color32::rgba(0, 0, 0, 255));
  Labels l;
  l.team_font({ink(255, 255, 0)});
  l.harness->frame();
  const std::vector<ui::RectShape> rects = l.rects();
  // Glyphs are not rectangle shapes, so the only rectangle is the badge.
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].fill, ui::Color32::rgba(0, 0, 0, 255));
  EXPECT_EQ(rects[0].corner_radius[0], 2);
}

TEST(ClassicLabels, SeveralInkColoursGiveSwatchesUnderTheHostLabel) {
  // The label's width is shared among the three inks, up to 32 points for each swatch: 50 / 3 is
  // about 16.7, while 200 / 3 would be about 66.7 and is held at 32.
  for (const auto& [size, swatch] :
       std::vector<std::pair<float, float>>{{10.0F, 50.0F / 3.0F}, {40.0F, 32.0F}}) {
    Labels l;
    // "Health: 80" is ten characters of half the font size each: 50 and 200 points.
    l.font_size = size;
    l.team_font({ink(255, 0, 0), ink(0, 255, 0), ink(0, 0, 255)});
    // One press selects health only, which brings up the host label that the swatches belong to.
    cycle_label_detail_mode(l.harness->context());
    l.harness->frame();
    const std::vector<ui::RectShape> rects = l.rects();
    ASSERT_EQ(rects.size(), 3u) << size;
    const ui::AccessNode* node = l.node();
    ASSERT_NE(node, nullptr);
    // The bounds are ordered left, top, right, bottom. They cover the text alone: the swatches
    // begin 1 point below it and are 3 points high.
    const float label_bottom = static_cast<float>((*node->bounds)[3]);
    const float label_left = static_cast<float>((*node->bounds)[0]);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_NEAR(rects[i].rect.width(), swatch, 0.01) << size;
      EXPECT_NEAR(rects[i].rect.min.x, label_left + swatch * static_cast<float>(i), 0.01);
      EXPECT_FLOAT_EQ(rects[i].rect.min.y, label_bottom + 1.0F);
      EXPECT_FLOAT_EQ(rects[i].rect.max.y, label_bottom + 4.0F);
    }
    EXPECT_EQ(rects[0].fill, ui::Color32::rgba(255, 0, 0, 255));
    EXPECT_EQ(rects[2].fill, ui::Color32::rgba(0, 0, 255, 255));
  }
}

// The extent a frame lays its labels out from covers everything the label then paints: exactly the
// badge, the host text or the text with its swatches, and for glyphs without a badge their line
// boxes, which hold the glyphs. A hidden label has no extent.
TEST(ClassicLabels, TheExtentCoversWhatTheLabelPaints) {
  struct Case {
    const char* name;
    std::vector<formats::FontColourUse> ink;
    bool with_font;
    bool health_only;
    bool exact;
  };
  const std::vector<Case> cases{
      {"glyphs on a badge", {ink(250, 20, 20)}, true, false, true},
      {"glyphs of several inks", {ink(250, 20, 20), ink(0, 0, 250)}, true, false, false},
      {"host text on a badge", {ink(250, 20, 20)}, true, true, true},
      {"host text with swatches", {ink(255, 0, 0), ink(0, 255, 0), ink(0, 0, 255)}, true, true, true},
      {"host text without a font", {ink(250, 20, 20)}, false, false, true},
      {"no team font", {}, false, false, true},
  };
  for (const Case& c : cases) {
    Labels l;
    // The last case has neither ink nor font and skips the call, so the team's font entry stays
    // unset. That differs from the case before it, where the entry exists with its ink but a null
    // font.
    if (!c.ink.empty() || c.with_font) l.team_font(c.ink, c.with_font);
    if (c.health_only) cycle_label_detail_mode(l.harness->context());
    l.harness->frame();
    ASSERT_TRUE(l.extent.has_value()) << c.name;
    const std::optional<ui::Rect> painted = painted_bounds(*l.harness);
    ASSERT_TRUE(painted.has_value()) << c.name;
    if (c.exact) {
      EXPECT_EQ(*l.extent, *painted) << c.name;
    } else {
      // Without a badge the line boxes are larger than the ink: the glyphs are 3 high in lines of
      // 6. The extent may only be larger here, never smaller.
      EXPECT_LE(l.extent->min.x, painted->min.x) << c.name;
      EXPECT_LE(l.extent->min.y, painted->min.y) << c.name;
      EXPECT_GE(l.extent->max.x, painted->max.x) << c.name;
      EXPECT_GE(l.extent->max.y, painted->max.y) << c.name;
    }
    // The actor's top is at 200. A badge, for example, ends at 198.
    EXPECT_LE(l.extent->max.y, l.actor_rect.min.y) << c.name << ": above the actor";
  }
  Labels hidden;
  // Two presses lead from name and health past health only to hidden.
  cycle_label_detail_mode(hidden.harness->context());
  cycle_label_detail_mode(hidden.harness->context());
  hidden.harness->frame();
  EXPECT_EQ(hidden.extent, std::nullopt);
}

TEST(ClassicLabels, AComputerTeamsLabelEndsWithCpu) {
  const std::optional<std::vector<std::uint8_t>> raw = raw_member_label(reds(), 1, true);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(*raw, bytes("Alf (CPU)"));
  EXPECT_EQ(raw_member_label(reds(), 2, false), bytes("Bo"));
  // There is no ninth member, and the answer is an empty optional, not an empty label.
  EXPECT_FALSE(raw_member_label(reds(), 9, false).has_value());

  Labels human;
  human.team_font({ink(250, 20, 20)});
  human.harness->frame();
  Labels computer;
  computer.team_font({ink(250, 20, 20)});
  // Index 0 is team 1, the team of the fixture's actor.
  computer.resources.computer[0] = true;
  computer.harness->frame();
  // "(CPU)" adds five glyphs to the name line.
  EXPECT_EQ(computer.images(), human.images() + 5);
}

TEST(ClassicLabels, AnActorWithoutKnownHealthHasNoLabelAndNoNode) {
  Labels l;
  l.team_font({ink(250, 20, 20)});
  // Unknown health is not the same as zero: with no value the label is left out altogether, even
  // though the name and the font are known.
  l.actor.health.reset();
  l.harness->frame();
  EXPECT_TRUE(l.harness->output().shapes.empty());
  EXPECT_FALSE(
      l.harness->find_node_id(ui::Role::Label, "Team 1: Reds; tumbet 1: Alf; health 80").has_value());
}

TEST(ClassicLabels, NoTeamRecordOrAnUnknownTeamDrawsNothing) {
  // Only team 1 has a record. Team 0 is the edge case: numbers count from 1, so it has no index of
  // its own.
  for (const std::uint8_t team : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{7}}) {
    Labels l;
    l.actor.team = team;
    l.harness->frame();
    EXPECT_TRUE(l.harness->output().shapes.empty()) << int{team};
  }
}

TEST(ClassicLabels, WithoutTheTeamFontTheHostLabelNamesTheRecordedFailure) {
  Labels l;
  // team_font() is not called, so the recorded failure is all that is known about the font, and it
  // opens the description.
  l.resources.font_failures[0] = "data\\fnt\\stdred1.fnt: the font is damaged";
  l.harness->frame();
  EXPECT_EQ(l.texts(), std::vector<std::string>{"Alf \u00B7 Reds (T1 W1) \u00B7 Health: 80"});
  EXPECT_EQ(l.description(),
            "data\\fnt\\stdred1.fnt: the font is damaged; " + std::string(kLabelSourceUnavailable));
  EXPECT_TRUE(l.rects().empty()) << "no team colour, no badge";
  // Once the recorded failure is gone, the general palette text takes its place; the second half
  // of the description stays the same.
  l.resources.font_failures[0].reset();
  l.harness->frame();
  EXPECT_EQ(l.description(),
            std::string(kLabelPaletteUnavailable) + "; " + std::string(kLabelSourceUnavailable));
}

TEST(ClassicLabels, TheDiagnosticListsTheInkPalette) {
  Labels l;
  l.team_font({ink(255, 0, 16, 12), ink(1, 2, 3, 4)});
  l.harness->frame();
  // Colours are written as two upper-case hex digits per channel, so (255, 0, 16) reads #FF0010,
  // and the inks keep the order in which they were given.
  EXPECT_EQ(l.description(),
            "Original font data\\fnt\\stdred1.fnt palette: #FF0010: 12 ink pixels, #010203: 4 ink pixels; " +
                std::string(kLabelPrepared));
  // No ink and no path change only the diagnostic: the font itself is still there, so the label is
  // still prepared with it.
  l.team_font({});
  l.resources.fonts[0]->path.reset();
  l.harness->frame();
  EXPECT_EQ(l.description(),
            "Original font unknown palette: no observed nonzero ink; " + std::string(kLabelPrepared));
}

TEST(ClassicLabels, AFontHeightOutsideThePresentationFallsBack) {
  Labels l;
  // The font is replaced in place, so the pointer that team_font() hands over next leads to the
  // one with height 0.
  l.font = printable_font(0);
  l.team_font({ink(250, 20, 20)});
  l.harness->frame();
  EXPECT_TRUE(l.description().ends_with(std::string(kLabelHeightUnsupported))) << l.description();
  // The single text is the host label, which takes over when the team font can't be used.
  EXPECT_EQ(l.texts().size(), 1u);
}

TEST(ClassicLabels, ThePaletteLabelSitsAboveTheActor) {
  Labels l;
  l.team_font({ink(250, 20, 20)});
  l.harness->frame();
  const ui::AccessNode* node = l.node();
  ASSERT_NE(node, nullptr);
  // Two lines of a 6-pixel font above the anchor 4 points over the actor's top, grown by nothing:
  // the node covers the glyph bounds.
  EXPECT_FLOAT_EQ(static_cast<float>((*node->bounds)[3]), 196.0F);
  EXPECT_FLOAT_EQ(static_cast<float>((*node->bounds)[1]), 184.0F);
  const std::vector<ui::RectShape> rects = l.rects();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].rect.min.y, 182.0F);
  EXPECT_FLOAT_EQ(rects[0].rect.max.y, 198.0F);
}

TEST(ClassicLabels, BadFontsAndNamesFallBackToTheOrdinaryFontWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(Labels&)> change;
    std::string status;
  };
  const std::vector<Case> cases{
      {"a pixel beyond the font's colours", [](Labels& l) { l.font.glyphs[0].pixels[0] = 5; },
       "Font glyph index has no registered source colour."},
      {"a member without a name", [](Labels& l) { l.teams[0].members[0].clear(); },
       "No drawable glyph is mapped for this label."},
      {"a character map past the glyph table", [](Labels& l) { l.font.character_map['A'] = 9; },
       "Font character map refers beyond its glyph table."},
      {"a font too high for a label", [](Labels& l) { l.font.font_height = 5000; },
       std::string(kLabelHeightUnsupported)},
  };
  for (const Case& c : cases) {
    Labels l;
    l.team_font({ink(250, 20, 20)});
    c.change(l);
    // A case may have edited the team records, so they are handed to the resources again before
    // the frame.
    l.resources.teams = l.teams;
    l.harness->frame();
    // A member without a name leaves an empty place in the accessible name, and the node has to be
    // looked up that way.
    const std::string member = l.teams[0].members[0].empty() ? "" : "Alf";
    const ui::AccessNode* node =
        l.harness->find_node(ui::Role::Label, "Team 1: Reds; tumbet 1: " + member + "; health 80");
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_TRUE(node->description.value_or("").ends_with(c.status))
        << c.what << ": " << node->description.value_or("");
    EXPECT_EQ(l.texts().size(), 1u) << c.what << ": the ordinary-font label";
  }
}

TEST(ClassicLabels, TheLabelTexts) {
  // Negative health is written as it is and not raised to zero.
  const std::optional<TumbetLabelDetail> detail = tumbet_label_detail(1, 9, reds(), 2, -3, std::nullopt);
  ASSERT_TRUE(detail.has_value());
  EXPECT_EQ(detail->display_text, "Bo \u00B7 Reds (T1 W2)");
  EXPECT_EQ(detail->health_text, "-3");
  EXPECT_EQ(detail->accessibility_text, "Team 1: Reds; tumbet 2: Bo; health -3");
  // The same team and member are accepted above with 9 as the second argument; with 10 there is no
  // detail.
  EXPECT_FALSE(tumbet_label_detail(1, 10, reds(), 2, 0, std::nullopt).has_value());
  EXPECT_FALSE(tumbet_label_detail(2, 10, reds(), 2, 0, std::nullopt).has_value());
  // Tumbets count from 1, so 0 names nobody.
  EXPECT_FALSE(tumbet_label_detail(1, 9, reds(), 0, 0, std::nullopt).has_value());
}

TEST(ClassicLabels, GlyphRunBoundsJoinTheLineBoxAndTheGlyphs) {
  GlyphRun run;
  run.advance = 10;
  run.height = 6;
  // The line box around (50, 50) runs from (45, 47) to (55, 53). The glyph, 4 wide and 5 high, is
  // placed at (8, 4) from its corner and covers (53, 51) to (57, 56), so it sticks out to the
  // right and below, and the joined bounds must grow on those two sides only.
  run.placements = {{0, 8, 4, 4, 5}};
  const ui::Rect bounds = glyph_run_bounds(run, {50.0F, 50.0F});
  EXPECT_EQ(bounds.min.x, 45.0F);
  EXPECT_EQ(bounds.min.y, 47.0F);
  EXPECT_EQ(bounds.max.x, 57.0F);
  EXPECT_EQ(bounds.max.y, 56.0F);
}

}  // namespace
}  // namespace zk::match_ui
