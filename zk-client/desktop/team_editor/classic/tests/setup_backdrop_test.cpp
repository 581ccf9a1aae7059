// The setup page's still picture behind the team editor: every element at its built-in place with
// no template, bitmap or string; the controller icon cells by word; the roster's first four teams
// beside every selected team; the mode picture; the template's rectangles and the bitmaps at their
// own sizes.
#include "zk/team_frontend/setup_backdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend {
namespace {
namespace backdrop {

using setup_roster::RosterRow;

// `rect` is where the picture stands on the screen, `uv` the part of the texture it shows.
struct PaintedImage {
  ui::TextureId texture{};
  ui::Rect rect{};
  ui::Rect uv{};
};

struct PaintedText {
  std::string text;
  ui::Vec2 pos{};
};

// A picture is recognised as a mesh of exactly four vertices; other meshes are skipped. Vertices 0
// and 2 are taken as opposite corners, so both rectangles rest on that vertex order.
std::vector<PaintedImage> images(const ui::FrameOutput& output) {
  std::vector<PaintedImage> found;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    if (mesh == nullptr || !mesh->mesh || mesh->mesh->vertices.size() != 4) continue;
    const auto& v = mesh->mesh->vertices;
    found.push_back({mesh->mesh->texture, {v[0].pos, v[2].pos}, {v[0].uv, v[2].uv}});
  }
  return found;
}

// Gives the text as it was handed to layout, along with the position of the shape, in paint order.
// Shapes without a galley or a job are passed over.
std::vector<PaintedText> texts(const ui::FrameOutput& output) {
  std::vector<PaintedText> found;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&shape.shape.value);
    if (text != nullptr && text->galley && text->galley->job)
      found.push_back({text->galley->job->text, text->pos});
  }
  return found;
}

// The fill has to match exactly, alpha included, so a tinted or faded rectangle is not found.
std::vector<ui::Rect> filled(const ui::FrameOutput& output, ui::Color32 fill) {
  std::vector<ui::Rect> found;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value);
    if (rect != nullptr && rect->fill == fill) found.push_back(rect->rect);
  }
  return found;
}

// Returns the first match in paint order. Where a name is painted twice, as a selected team's is
// in the list and the roster, the position is that of the earlier one.
std::optional<PaintedText> text_named(const ui::FrameOutput& output, std::string_view name) {
  for (PaintedText& text : texts(output))
    if (text.text == name) return text;
  return std::nullopt;
}

int count_texts(const ui::FrameOutput& output, std::string_view name) {
  const auto all = texts(output);
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const PaintedText& t) { return t.text == name; }));
}

// Each edge may be off by less than 0.01, which absorbs float rounding but still tells a
// half-point inset from none.
bool contains_rect(const std::vector<ui::Rect>& rects, const ui::Rect& wanted) {
  return std::any_of(rects.begin(), rects.end(), [&](const ui::Rect& r) {
    return std::abs(r.min.x - wanted.min.x) < 0.01F && std::abs(r.min.y - wanted.min.y) < 0.01F &&
           std::abs(r.max.x - wanted.max.x) < 0.01F && std::abs(r.max.y - wanted.max.y) < 0.01F;
  });
}

ui::Rect at(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y + h}};
}

// The harness callback reads `backdrop` through `this` on each frame, so a test can change the
// backdrop between frames. The backdrop also points at the maps in this object, so a Rig must stay
// where it was built.
struct Rig {
  SetupBackdrop backdrop;
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps icons;
  frontend_menu::DialogTemplates templates;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { paint_setup_backdrop(ui, backdrop); }, {700.0F, 500.0F}};

  // An origin away from zero, with different x and y, exposes an element that ignores the origin
  // or swaps the axes.
  Rig() { backdrop.origin = {10.0F, 30.0F}; }
  // Makes a texture of one plain colour. The tests look at its id and size, so the picture itself
  // does not matter; the number of pixels must still match the given size.
  ui::TextureHandle texture(std::uint16_t id, std::uint64_t width, std::uint64_t height) {
    ui::ColorImage image;
    image.size = {width, height};
    image.source_size = {static_cast<float>(width), static_cast<float>(height)};
    image.pixels.assign(width * height, ui::Color32::rgba(90, 30, 200, 255));
    ui::TextureHandle handle =
        ui::load_ui_texture(harness.context(), "bitmap " + std::to_string(id), std::move(image), {});
    return handle;
  }
  // Also sets the backdrop's pointer. A test that does not call this paints with no bitmap map at
  // all, which is the case without resources.
  ui::TextureHandle bitmap(std::uint16_t id, std::uint64_t width, std::uint64_t height) {
    ui::TextureHandle handle = texture(id, width, height);
    bitmaps.insert_or_assign(id, handle);
    backdrop.bitmaps = &bitmaps;
    return handle;
  }
  // Kept in a map separate from the bitmaps, so the same number can name a different picture in
  // each.
  ui::TextureHandle icon(std::uint16_t id, std::uint64_t width, std::uint64_t height) {
    ui::TextureHandle handle = texture(id, width, height);
    icons.insert_or_assign(id, handle);
    backdrop.icons = &icons;
    return handle;
  }
  const ui::FrameOutput& frame() { return harness.frame(); }
};

TEST(SetupBackdrop, WithoutResourcesEveryElementStandsAtItsBuiltInPlace) {
  Rig rig;
  // Reds is selected and Blues is not, which is why their names are counted differently at the end
  // of this test.
  rig.backdrop.rows = {{"Reds", 0, true, 0}, {"Blues", 1, false, 40}};
  rig.backdrop.weapon_scheme = "Arms";
  rig.backdrop.option_scheme = "Rules";
  const ui::FrameOutput& out = rig.frame();
  const float x = 10.0F;
  const float y = 30.0F;

  // No bitmap is painted: the only picture is the selected tab's checked face.
  for (const PaintedImage& image : images(out)) {
    // The limits are the face of the first tab, 4.5 to 96.5 across and 3.5 to 23.5 down from the
    // origin. A picture elsewhere would mean that a bitmap had been painted.
    EXPECT_GE(image.rect.min.x, x + 4.5F);
    EXPECT_LE(image.rect.max.x, x + 96.5F);
    EXPECT_GE(image.rect.min.y, y + 3.5F);
    EXPECT_LE(image.rect.max.y, y + 23.5F);
  }
  for (const BackdropTab& tab : kBackdropTabs) EXPECT_TRUE(text_named(out, tab.text).has_value()) << tab.text;
  // The three unselected tabs are raised and filled light grey, inset by half a point.
  const auto grey = filled(out, ui::Color32::rgba(245, 245, 245, 255));
  EXPECT_TRUE(contains_rect(grey, at(x + 100.5F, y + 3.5F, 84.0F, 20.0F)));
  EXPECT_TRUE(contains_rect(grey, at(x + 286.5F, y + 3.5F, 87.0F, 20.0F)));

  const auto white = filled(out, ui::Color32::rgba(255, 255, 255, 255));
  // The list itself is 276 by 113 at (23, 45). One more point on each side gives 278 by 115 at
  // (22, 44).
  EXPECT_TRUE(contains_rect(white, at(x + 22.0F, y + 44.0F, 278.0F, 115.0F)))
      << "selected teams, one point larger";
  EXPECT_TRUE(contains_rect(white, at(x + 17.0F, y + 228.0F, 524.0F, 117.0F))) << "roster";
  // A field of 131 by 23 at (330, 192), drawn half a point inside its edges, is filled over 130 by
  // 22.
  EXPECT_TRUE(contains_rect(white, at(x + 330.5F, y + 192.5F, 130.0F, 22.0F))) << "weapon scheme field";
  EXPECT_TRUE(contains_rect(white, at(x + 478.5F, y + 192.5F, 132.0F, 22.0F))) << "option scheme field";
  EXPECT_TRUE(contains_rect(filled(out, kTerrainPreviewBlue), at(x + 324.0F, y + 46.0F, 286.0F, 110.0F)));

  const auto count = text_named(out, "Tumbets in team");
  ASSERT_TRUE(count.has_value());
  EXPECT_FLOAT_EQ(count->pos.x, x + 25.0F);
  const auto victories = text_named(out, "Victories required");
  ASSERT_TRUE(victories.has_value());
  EXPECT_FLOAT_EQ(victories->pos.x, x + 175.0F);
  // A position equal to its own floor is a whole number, so the caption does not start between two
  // points.
  EXPECT_EQ(victories->pos.y, std::floor(victories->pos.y));
  EXPECT_TRUE(text_named(out, "Weapon scheme").has_value());
  EXPECT_TRUE(text_named(out, "Option scheme").has_value());
  const auto arms = text_named(out, "Arms");
  ASSERT_TRUE(arms.has_value());
  // The scheme name begins 3 points inside the left edge of its field, which stands at 330.
  EXPECT_FLOAT_EQ(arms->pos.x, x + 330.0F + 3.0F);
  EXPECT_TRUE(text_named(out, "Rules").has_value());

  // The roster: header, the new-team row, then the pool's teams.
  const float inner_x = x + 17.0F + 5.0F;
  const float inner_y = y + 228.0F + 4.0F;
  const auto header = text_named(out, "Team name");
  ASSERT_TRUE(header.has_value());
  EXPECT_FLOAT_EQ(header->pos.x, inner_x + 4.0F);
  EXPECT_FLOAT_EQ(header->pos.y, inner_y + 1.0F);
  const auto create = text_named(out, "Create new team");
  ASSERT_TRUE(create.has_value());
  EXPECT_FLOAT_EQ(create->pos.y, inner_y + 20.0F);
  EXPECT_EQ(count_texts(out, "Reds"), 2) << "in the selected list and the roster";
  EXPECT_EQ(count_texts(out, "Blues"), 1) << "in the roster only";
}

TEST(SetupBackdrop, ControllerWordsChooseTheirIconCells) {
  Rig rig;
  // The strip is 160 wide and a cell 32, so it holds five cells, each 0.2 of the texture's width.
  const ui::TextureHandle strip = rig.icon(kControllerStripIcon, 160, 16);
  // A bitmap of the icon's number is not the icon.
  const ui::TextureHandle decoy = rig.bitmap(kControllerStripIcon, 160, 16);
  struct Case {
    std::int32_t word;
    std::optional<std::uint8_t> cell;
  };
  // The words stand on both sides of each change of cell: 33 still gives cell 1 and 34 gives cell
  // 2, 66 still gives 2 and 67 gives 3. A word of -1 has no icon, while 0 has a cell of its own.
  const Case cases[] = {{-1, std::nullopt}, {0, 0}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    rig.backdrop.rows = {{"Only", 0, true, c.word}};
    const ui::FrameOutput& out = rig.frame();
    const float list_left = 10.0F + 23.0F;
    const float list_top = 30.0F + 45.0F;
    // Fresh for each case, so an icon found for the previous word cannot pass for this one.
    std::optional<PaintedImage> in_list;
    std::optional<PaintedImage> create_cell;
    for (const PaintedImage& image : images(out)) {
      EXPECT_NE(image.texture, decoy.id());
      if (image.texture != strip.id()) continue;
      // The roster paints the same team's icon too, so the height picks out the one in the
      // selected list: 75 + 2 = 77.
      if (image.rect.min.y == std::floor(list_top + 2.0F)) in_list = image;
      // The new-team row shows the fifth cell, which starts at 4 * 0.2 = 0.8. The controller words
      // tested here stop at cell 3, so the left edge is enough to recognise it.
      if (std::abs(image.uv.min.x - 0.8F) < 0.001F) create_cell = image;
    }
    ASSERT_TRUE(create_cell.has_value());
    EXPECT_NEAR(create_cell->uv.max.x, 1.0F, 0.001F);
    EXPECT_EQ(count_texts(out, "Only"), 2) << "the name stays with or without an icon";
    if (!c.cell) {
      EXPECT_FALSE(in_list.has_value());
      // Without an icon there is no rectangle to check, but the name and the new-team cell have
      // already been tested for this word.
      continue;
    }
    ASSERT_TRUE(in_list.has_value());
    EXPECT_FLOAT_EQ(in_list->rect.min.x, list_left + 2.0F);
    EXPECT_FLOAT_EQ(in_list->rect.width(), 32.0F);
    EXPECT_FLOAT_EQ(in_list->rect.height(), 16.0F);
    // Cell 3, for example, runs from 0.6 to 0.8 of the strip.
    EXPECT_NEAR(in_list->uv.min.x, *c.cell * 0.2F, 0.001F);
    EXPECT_NEAR(in_list->uv.max.x, *c.cell * 0.2F + 0.2F, 0.001F);
  }
}

TEST(SetupBackdrop, TheRosterShowsFourPoolTeamsAndTheListEverySelectedOne) {
  Rig rig;
  // Six teams, of which only number 1 is unselected. This separates the two rules: the roster
  // takes the first four whether selected or not, and the list takes the selected ones, however
  // far down they are.
  for (int i = 0; i < 6; ++i)
    rig.backdrop.rows.push_back({"Team " + std::to_string(i), static_cast<std::uint64_t>(i), i != 1, 0});
  const ui::FrameOutput& out = rig.frame();
  EXPECT_EQ(count_texts(out, "Team 0"), 2);
  EXPECT_EQ(count_texts(out, "Team 1"), 1) << "unselected: the roster only";
  EXPECT_EQ(count_texts(out, "Team 3"), 2);
  EXPECT_EQ(count_texts(out, "Team 4"), 1) << "selected, beyond the roster's four";
  EXPECT_EQ(count_texts(out, "Team 5"), 1);
  // Selected rows follow each other 17 points apart.
  const auto t4 = text_named(out, "Team 4");
  ASSERT_TRUE(t4.has_value());
  // With Team 1 left out, Team 4 is the fourth selected row, index 3: 75 + 2 + 51 = 128. Its name
  // appears once, so the lookup cannot return a roster row instead.
  EXPECT_FLOAT_EQ(t4->pos.y, 30.0F + 45.0F + 2.0F + 17.0F * 3.0F);
  EXPECT_FLOAT_EQ(t4->pos.x, 10.0F + 23.0F + 36.0F);
}

TEST(SetupBackdrop, TheModePictureShowsTheSingleHumanTeam) {
  Rig rig;
  // The two pictures differ in size as well as id, so the check also shows that each is drawn at
  // its own size and not at a shared one.
  const ui::TextureHandle single = rig.bitmap(kSingleHumanModeBitmap, 47, 60);
  const ui::TextureHandle other = rig.bitmap(kModeBitmap, 50, 61);
  // One rig serves both cases, so the second pass also shows that the picture follows a change of
  // the flag between frames.
  for (const bool human : {true, false}) {
    SCOPED_TRACE(human);
    rig.backdrop.single_selected_human = human;
    const ui::FrameOutput& out = rig.frame();
    std::vector<PaintedImage> modes;
    for (const PaintedImage& image : images(out))
      if (image.texture == single.id() || image.texture == other.id()) modes.push_back(image);
    // Exactly one: both bitmaps are loaded, and painting the two over each other would be wrong
    // even if the right one lay on top.
    ASSERT_EQ(modes.size(), 1U);
    EXPECT_EQ(modes[0].texture, human ? single.id() : other.id());
    EXPECT_TRUE(contains_rect(
        {modes[0].rect}, at(10.0F + 550.0F, 30.0F + 244.0F, human ? 47.0F : 50.0F, human ? 60.0F : 61.0F)));
  }
}

TEST(SetupBackdrop, BitmapsStandAtTheirOwnSizes) {
  Rig rig;
  const ui::TextureHandle page = rig.bitmap(dialog_geometry::kBackdropBitmapId, 640, 480);
  const ui::TextureHandle setup = rig.bitmap(kSetupBackdropBitmap, 630, 420);
  const ui::TextureHandle corner = rig.bitmap(kCornerBitmap, 80, 40);
  const ui::FrameOutput& out = rig.frame();
  // If a texture is painted more than once, the last rectangle is kept. One that was not painted
  // yields an empty rectangle below, which fails the check.
  std::map<ui::TextureId, ui::Rect> by_texture;
  for (const PaintedImage& image : images(out)) by_texture[image.texture] = image.rect;
  // The page bitmap starts 23 points above the origin, at y = 7, while the setup bitmap stands 3
  // right of and 5 below the origin.
  EXPECT_TRUE(contains_rect({by_texture[page.id()]}, at(10.0F, 30.0F - 23.0F, 640.0F, 480.0F)));
  EXPECT_TRUE(contains_rect({by_texture[setup.id()]}, at(13.0F, 35.0F, 630.0F, 420.0F)));
  EXPECT_TRUE(contains_rect({by_texture[corner.id()]}, at(10.0F + 554.0F, 30.0F, 80.0F, 40.0F)));
}

TEST(SetupBackdrop, TheSetupTemplatePlacesTheControlsAndItsTextsLabelThem) {
  Rig rig;
  frontend_menu::DialogTemplate setup;
  // 1033 at (20, 16) units, 120 x 40: 30 x 26 points from the dialog origin, 180 x 65 points.
  setup.control_rects[1033] = {20, 16, 120, 40};
  // Units become points by 1.5 across and 1.625 down: 200 gives 300, 80 gives 130 and 60 gives 90.
  // The height of 100 is not used for the field, as the check below shows.
  setup.control_rects[1039] = {200, 80, 60, 100};
  // The map holds a copy, so the rectangles have to be set before this line.
  rig.templates[149] = setup;
  rig.backdrop.templates = &rig.templates;
  frontend_menu::FrontendStringTables strings;
  // The option scheme's caption is left out on purpose here, and the last check expects the
  // built-in text for it beside the captions that come from the table.
  strings.base = {{161, "Controls"}, {360, "Tumbets"}, {139, "Weapons"}};
  rig.backdrop.strings = &strings;
  const ui::FrameOutput& out = rig.frame();
  // The dialog's own origin lies 3 right of and 25 below the page origin, at (13, 55). The
  // template's rectangles are measured from there.
  const float dx = 10.0F + 3.0F;
  const float dy = 30.0F + 25.0F;
  const auto white = filled(out, ui::Color32::rgba(255, 255, 255, 255));
  // The box is again one point larger on each side: 180 by 65 at (30, 26) becomes 182 by 67 at
  // (29, 25).
  EXPECT_TRUE(contains_rect(white, at(dx + 30.0F - 1.0F, dy + 26.0F - 1.0F, 182.0F, 67.0F)));
  // The scheme field is 23 points high with the template: 300 x 130 points, 90 wide.
  EXPECT_TRUE(contains_rect(white, at(dx + 300.5F, dy + 130.5F, 89.0F, 22.0F)));
  EXPECT_TRUE(text_named(out, "Controls").has_value());
  // The table's text has to replace the built-in caption, not stand beside it.
  EXPECT_FALSE(text_named(out, "Game controls").has_value());
  EXPECT_TRUE(text_named(out, "Tumbets").has_value());
  EXPECT_TRUE(text_named(out, "Weapons").has_value());
  EXPECT_TRUE(text_named(out, "Option scheme").has_value());
}

}  // namespace backdrop
}  // namespace
}  // namespace zk::team_frontend
