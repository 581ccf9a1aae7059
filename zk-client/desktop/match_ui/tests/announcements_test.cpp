// The announcements on the earlier game's 640 x 480 screen and the announcement diagnostic.
#include "zk/match_ui/announcements.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_ui {
namespace {

using formats::FontColour;
using formats::FontGlyph;
using formats::FontStyle;

// "A" a 3 x 2 glyph in two colours; the height decides the box's.
FontStyle announcement_font(std::int16_t height, std::uint8_t digest) {
  FontStyle font;
  // Pixel values count from 1 into this palette, so the glyph's first pixel, a 1, is (200, 100,
  // 50); the fade test relies on that. The character map counts glyphs from 1 in the same way.
  font.source_palette = {{200, 100, 50}, {10, 20, 30}};
  font.glyphs.push_back(FontGlyph{0, 0, 3, 2, {1, 2, 1, 2, 1, 2}});
  font.character_map['A'] = 1;
  // The accented byte has a glyph too, so a text holding it can still be painted and only its
  // accessible name changes.
  font.character_map[0xC9] = 1;
  font.font_height = height;
  font.source_digest[0] = digest;
  return font;
}

// Answers null for a selector that is not in the map, which is how the tests take a font away.
class FontsDouble final : public AnnouncementFonts {
 public:
  std::map<std::uint8_t, FontStyle> fonts;
  const FontStyle* palette_font(std::uint8_t selector) const override {
    const auto found = fonts.find(selector);
    return found == fonts.end() ? nullptr : &found->second;
  }
};

// One announcement on one surface. A test changes the fields first, calls draw(), and then reads
// crop, output and tree.
struct AnnouncementRun {
  AnnouncementRun() {
    // Two fonts of different heights show which one is used for what: the box takes its height
    // from font 23 (10), while the text is drawn with the spec's font 19 (12).
    fonts.fonts.emplace(23, announcement_font(10, 23));
    fonts.fonts.emplace(19, announcement_font(12, 19));
    spec.text = "AAA";
    spec.widget_key = "original-queued-announcement";
    spec.fallback_accessible_text = "Game announcement";
    spec.cache_width = 640;
    spec.selector = 19;
  }
  void draw() {
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) { crop = paint_announcement(ui, surface, surface_width, spec, fonts, fade); },
        ui::Vec2{800.0F, 600.0F});
    // The harness ends with this function, so the frame's output and tree are kept in the fixture
    // for the checks that follow.
    output = harness.frame();
    tree = harness.tree();
  }
  // The box's quads on the default texture and the colours the glyph textures were filled with.
  [[nodiscard]] std::vector<ui::Color32> box_colours() const {
    std::vector<ui::Color32> seen;
    for (const ui::ClippedShape& shape : output.shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      if (mesh == nullptr || mesh->mesh->texture != ui::TextureId{}) continue;
      // Each quad has four vertices, so every fourth vertex gives one colour per quad, in painting
      // order.
      for (std::size_t v = 0; v < mesh->mesh->vertices.size(); v += 4)
        seen.push_back(mesh->mesh->vertices[v].color);
    }
    return seen;
  }
  [[nodiscard]] std::vector<ui::Color32> glyph_colours() const {
    std::vector<ui::Color32> seen;
    for (const auto& [id, changes] : output.texture_changes.changes) {
      for (const ui::TextureChange& change : changes) {
        const auto& image = std::get<std::shared_ptr<const ui::ColorImage>>(change.image);
        // Fully transparent pixels are left out, so the first colour found is the first inked
        // pixel of a glyph.
        for (const ui::Color32& c : image->pixels)
          if (c.a() != 0) seen.push_back(c);
      }
    }
    return seen;
  }
  // The pointer leads into the fixture's tree, so another draw() makes it stale.
  [[nodiscard]] const ui::AccessNode* node_named(std::string_view name) const {
    for (const auto& [id, node] : tree.nodes) {
      if (ui_testkit::node_name(node) == name) return &node;
    }
    return nullptr;
  }

  FontsDouble fonts;
  AnnouncementSpec spec;
  ui::Rect surface{{0.0F, 0.0F}, {800.0F, 600.0F}};
  std::int32_t surface_width = 800;
  std::int32_t fade = 0;
  // The outer optional is empty until a frame has painted; the inner value holds either the box or
  // the reason it was refused.
  std::optional<std::expected<ui::Rect, base::TextError>> crop;
  ui::FrameOutput output;
  ui::TreeUpdate tree;
};

// Offsets are fixed-point numbers with 16 fractional bits, so this is one whole pixel.
constexpr std::int32_t kFixedOne = 65536;

TEST(PaintAnnouncement, ABannerOffsetCentresTheBoxOnTheReferenceScreen) {
  AnnouncementRun run;
  // The reference screen's middle is at 240, and 240 - 176 = 64. The 11-high box starts 11 / 2 = 5
  // above that, at 59.
  run.spec.y = -176 * kFixedOne;
  run.draw();
  ASSERT_TRUE(run.crop && run.crop->has_value()) << run.crop->error().message();
  // Box: "AAA" advances 12, so 21 wide; its height is font 23's line (10) plus one.
  EXPECT_EQ((*run.crop)->center().x, 400.5F);
  EXPECT_EQ((*run.crop)->min.y, 64.0F - 5.0F);
  EXPECT_EQ((*run.crop)->height(), 11.0F);

  AnnouncementRun moved;
  moved.spec.x = 100 * kFixedOne + 0x8000;  // only the whole part counts
  // The surface starts at (100, 40) and is 560 high, yet the vertical middle is still 240 below
  // its top: the surface's height plays no part. Horizontally the middle is 100 + 800 / 2 = 500.
  moved.surface = ui::Rect{{100.0F, 40.0F}, {900.0F, 600.0F}};
  moved.draw();
  ASSERT_TRUE(moved.crop && moved.crop->has_value());
  EXPECT_EQ((*moved.crop)->min.x, 500.0F + 100.0F - 10.0F);
  EXPECT_EQ((*moved.crop)->min.y, 40.0F + 240.0F - 5.0F);
}

TEST(PaintAnnouncement, TheFadeDarkensBorderAndText) {
  struct Case {
    std::int32_t fade;
    std::uint8_t grey;
    ui::Color32 first_colour;
  };
  const Case cases[] = {
      {0, 157, ui::Color32::rgba(200, 100, 50, 255)},
      {32768, 78, ui::Color32::rgba(100, 50, 25, 255)},
      {65536, 0, ui::Color32::rgba(0, 0, 0, 255)},
      {90000, 0, ui::Color32::rgba(0, 0, 0, 255)},
  };
  for (const Case& c : cases) {
    AnnouncementRun run;
    run.fade = c.fade;
    run.draw();
    ASSERT_TRUE(run.crop && run.crop->has_value()) << c.fade;
    const std::vector<ui::Color32> box = run.box_colours();
    ASSERT_FALSE(box.empty());
    // The background quad is painted first and the border last, hence front() here and back() for
    // the grey.
    EXPECT_EQ(box.front(), ui::Color32::rgba(0, 0, 0, 255)) << "the background stays black";
    EXPECT_EQ(box.back(), ui::Color32::rgba(c.grey, c.grey, c.grey, 255)) << c.fade;
    const std::vector<ui::Color32> glyphs = run.glyph_colours();
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.front(), c.first_colour) << c.fade;
  }
}

TEST(PaintAnnouncement, RefusesAnInvalidSurfaceAndMissingFonts) {
  AnnouncementRun narrow;
  narrow.surface = ui::Rect{{0.0F, 0.0F}, {0.5F, 480.0F}};
  narrow.surface_width = 0;
  narrow.draw();
  ASSERT_TRUE(narrow.crop && !narrow.crop->has_value());
  EXPECT_EQ(narrow.crop->error().message(), "The original announcement surface is invalid.");

  AnnouncementRun no_measure;
  // The spec still selects font 19, which is present: the measuring font is required in its own
  // right.
  no_measure.fonts.fonts.erase(23);
  no_measure.draw();
  ASSERT_TRUE(no_measure.crop && !no_measure.crop->has_value());
  EXPECT_EQ(no_measure.crop->error().message(), "Original announcement initial font23 is unavailable.");

  // Selector 17 has no font at all. Selector 12 has one, added below, and is refused all the same,
  // so having a font is not enough for a selector to be accepted.
  for (const std::uint8_t selector : {std::uint8_t{17}, std::uint8_t{12}}) {
    AnnouncementRun missing;
    missing.fonts.fonts.emplace(12, announcement_font(10, 12));
    missing.spec.selector = selector;
    missing.draw();
    ASSERT_TRUE(missing.crop && !missing.crop->has_value()) << int{selector};
    EXPECT_EQ(missing.crop->error().message(), "The selected original announcement font is unavailable.");
    // A refusal must come before any glyph texture is uploaded.
    EXPECT_TRUE(missing.output.texture_changes.changes.empty());
  }
}

TEST(PaintAnnouncement, TheAnnouncementIsALabelOfTheTree) {
  AnnouncementRun plain;
  plain.draw();
  ASSERT_TRUE(plain.crop && plain.crop->has_value());
  EXPECT_NE(plain.node_named("AAA"), nullptr);

  // Bytes of 128 or more are named by the fallback text.
  AnnouncementRun accented;
  accented.spec.text = "A\xC9";
  accented.draw();
  ASSERT_TRUE(accented.crop && accented.crop->has_value());
  EXPECT_NE(accented.node_named("Game announcement"), nullptr);

  // With an accessible label the node carries it and the text becomes its description.
  AnnouncementRun banner;
  banner.spec.accessible_label = "Reds : get ready";
  banner.draw();
  const ui::AccessNode* node = banner.node_named("Reds : get ready");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description, std::optional<std::string>("AAA"));
}

// The note lives in the UI context and stays until it is cleared; a later note does not replace
// it. A text is cut to 320 characters.
TEST(AnnouncementDiagnostic, TheFirstNoteOfAFrameWins) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  const ui::UiContext& context = harness.context();
  EXPECT_FALSE(announcement_diagnostic(context).has_value());
  note_announcement_diagnostic(context, "first");
  note_announcement_diagnostic(context, "second");
  EXPECT_EQ(announcement_diagnostic(context), std::optional<std::string>("first"));
  clear_announcement_diagnostic(context);
  EXPECT_FALSE(announcement_diagnostic(context).has_value());
  note_announcement_diagnostic(context, std::string(400, 'x'));
  EXPECT_EQ(announcement_diagnostic(context), std::optional<std::string>(std::string(320, 'x')));
  // Characters, not bytes, are counted.
  clear_announcement_diagnostic(context);
  std::string wide;
  for (int k = 0; k < 400; ++k) wide += "\u00E9";
  note_announcement_diagnostic(context, wide);
  // Each of these characters takes two bytes in UTF-8, so the 320 that are kept make 640 bytes. A
  // cut at 320 bytes would keep only half of them.
  EXPECT_EQ(announcement_diagnostic(context)->size(), 640u);
}

}  // namespace
}  // namespace zk::match_ui
