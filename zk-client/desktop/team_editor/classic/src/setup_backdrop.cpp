// The setup page's still picture behind the original-style team editor.
#include "zk/team_frontend/setup_backdrop.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/setup_control_rects/setup_control_rect.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/team_library/team_ranking_cells.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"

namespace zk::team_frontend {
namespace {

namespace rects = setup_control_rects;

// White as an image tint multiplies each texel by one, so bitmaps and icons keep their own
// colours.
constexpr ui::Color32 kWhiteTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kIconWidth = 32.0F;
constexpr float kIconHeight = 16.0F;
// One point more than the icon height, so 16-point icons in neighbouring rows stay a point apart.
constexpr float kRowStep = 17.0F;
// Measured from the list's edge: the icon starts 2 points in and is 32 wide, so it ends at 34 and
// the name begins 2 points later.
constexpr float kNameAfterIcon = 36.0F;
constexpr float kCaptionDrop = 6.0F;
constexpr float kTemplateFieldHeight = 23.0F;
constexpr float kFieldTextInset = 3.0F;
// The last cell of the strip, texture range 0.8 to 1.0; it marks the "Create new team" row rather
// than a controller.
constexpr std::uint8_t kCreateTeamCell = 4;

constexpr std::uint16_t kGameControlsString = 161;
constexpr std::uint16_t kTumbetCountString = 360;
constexpr std::uint16_t kVictoriesString = 361;
constexpr std::uint16_t kWeaponSchemeString = 139;
constexpr std::uint16_t kOptionSchemeString = 101;

// Null stands both for no template table and for a table without the setup dialog, so callers need
// one test. The pointer refers into the borrowed table and must not outlive the frame's use of it.
const frontend_menu::DialogTemplate* setup_template(const SetupBackdrop& backdrop) {
  if (backdrop.templates == nullptr) return nullptr;
  const auto found = backdrop.templates->find(rects::kSetupDialogId);
  return found == backdrop.templates->end() ? nullptr : &found->second;
}

// Carries two origins: the page's own, and the dialog's, which lies (3, 25) further in. A page at
// (100, 50) puts the dialog at (103, 75). Without a template the geometry keeps only its origin
// and `template_present` stays at its default.
rects::SetupPageLayout backdrop_layout(const SetupBackdrop& backdrop) {
  rects::SetupPageLayout layout;
  layout.origin = backdrop.origin;
  layout.geometry.origin = {backdrop.origin.x + kSetupDialogOffset.x,
                            backdrop.origin.y + kSetupDialogOffset.y};
  if (const frontend_menu::DialogTemplate* found = setup_template(backdrop)) {
    // The layout is returned by value and outlives this lookup, so it takes a clone instead of
    // sharing the template held in the table.
    layout.geometry.dialog_template = dialog_geometry::clone_dialog_template(*found);
    layout.template_present = true;
  }
  return layout;
}

// The fallback is used when there are no tables or when the lookup yields nothing, so a caption
// never depends on the imported strings.
std::string text_or(const SetupBackdrop& backdrop, std::uint16_t id, std::string_view fallback) {
  if (backdrop.strings != nullptr) {
    if (auto text = hints::original_string(*backdrop.strings, id)) return std::move(*text);
  }
  return std::string(fallback);
}

// A missing map and a missing id give the same null, which the painting helpers take as "skip this
// part". The handle stays owned by the map.
const ui::TextureHandle* texture_in(const dialog_geometry::FrontendBitmaps* map, std::uint16_t id) {
  if (map == nullptr) return nullptr;
  const auto found = map->find(id);
  return found == map->end() ? nullptr : &found->second;
}

const ui::TextureHandle* bitmap(const SetupBackdrop& backdrop, std::uint16_t id) {
  return texture_in(backdrop.bitmaps, id);
}

// The bitmap at its own pixel size with its top-left corner at `corner`; nothing without it.
void paint_own_size(const ui::Ui& ui, const SetupBackdrop& backdrop, std::uint16_t id, ui::Vec2 corner) {
  const ui::TextureHandle* found = bitmap(backdrop, id);
  if (found == nullptr) return;
  // The texture's size in texels is used directly as a size in points, so the picture is not
  // fitted to any control rectangle.
  const auto size = ui::texture_meta(ui.context(), found->id());
  (void)ui::painter_image(
      ui.painter(), found->id(),
      ui::Rect::from_min_size(corner, {static_cast<float>(size[0]), static_cast<float>(size[1])}),
      ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhiteTint);
}

// Takes the font from the region's current style, so fonts must be applied to `ui` before any text
// is laid out. Long text stays on one line and is not shortened here.
std::shared_ptr<const ui::Galley> line_of(const ui::Ui& ui, const std::string& text) {
  return ui::context_text_layout(ui.context())
      ->layout_no_wrap(text, frontend_controls::style_font(ui), kBlack);
}

void paint_text_at(const ui::Ui& ui, const std::string& text, ui::Vec2 point) {
  (void)ui::painter_galley(ui.painter(), point, line_of(ui, text), kBlack);
}

// Left-aligned at `left`, vertically centred in the rectangle with its top on a whole pixel.
void paint_text_centred(const ui::Ui& ui, const ui::Painter& painter, const std::string& text, float left,
                        const ui::Rect& rect) {
  auto galley = line_of(ui, text);
  const float top = std::floor(rect.center().y - galley->rect.height() / 2.0F);
  (void)ui::painter_galley(painter, {left, top}, std::move(galley), kBlack);
}

// Without the strip nothing is drawn, but callers place the name at a fixed distance, so the text
// does not shift. The cell is drawn at 32 x 16 points whatever the strip's own size.
void paint_cell(const ui::Ui& ui, const SetupBackdrop& backdrop, std::uint8_t cell, ui::Vec2 corner) {
  const ui::TextureHandle* strip = texture_in(backdrop.icons, kControllerStripIcon);
  if (strip == nullptr) return;
  const auto range = controller_cell_range(cell);
  (void)ui::painter_image(
      ui.painter(), strip->id(),
      ui::Rect::from_min_size({std::floor(corner.x), std::floor(corner.y)}, {kIconWidth, kIconHeight}),
      ui::Rect{{range[0], 0.0F}, {range[1], 1.0F}}, kWhiteTint);
}

// Moves each side inward by the given amount; negative amounts grow the rectangle, which the
// selected-team list uses to put its border outside.
ui::Rect shrunk(ui::Rect rect, float dx, float dy) {
  rect.min.x += dx;
  rect.min.y += dy;
  rect.max.x -= dx;
  rect.max.y -= dy;
  return rect;
}

void paint_tabs(ui::Ui& ui, const SetupBackdrop& backdrop) {
  bool first = true;
  for (const BackdropTab& tab : kBackdropTabs) {
    const ui::Rect rect =
        shrunk(ui::Rect{{backdrop.origin.x + tab.left, backdrop.origin.y + kBackdropTabTop},
                        {backdrop.origin.x + tab.left + tab.width, backdrop.origin.y + kBackdropTabBottom}},
               0.5F, 0.5F);
    if (first) {
      // The face goes down before the bevel, since later shapes cover earlier ones.
      frontend_controls::paint_checked_face(ui, rect);
      frontend_controls::paint_pressed_bevel(ui.painter(), rect);
    } else {
      frontend_controls::paint_bevel(ui.painter(), rect, false, frontend_controls::kLightFace);
    }
    // Only the selected tab looks up an imported string; the other three always use their built-in
    // English text.
    const std::string text = first ? text_or(backdrop, kGameControlsString, tab.text) : std::string(tab.text);
    auto galley = line_of(ui, text);
    // The size is read before the call below because that call moves the galley away, and the
    // order in which arguments are evaluated is not fixed.
    const ui::Vec2 size{galley->rect.width(), galley->rect.height()};
    (void)ui::painter_galley(ui.painter(), {rect.center().x - size.x / 2.0F, rect.center().y - size.y / 2.0F},
                             std::move(galley), kBlack);
    first = false;
  }
}

void paint_selected_teams(const ui::Ui& ui, const SetupBackdrop& backdrop) {
  const ui::Rect list = setup_backdrop_rect(backdrop, rects::kSelectedTeamBox);
  frontend_controls::paint_bevel(ui.painter(), shrunk(list, -1.0F, -1.0F), true, kWhite);
  // Counts painted rows, not pool positions, so unselected teams leave no gap: teams 0 and 2
  // selected stand 2 and 19 points below the list's top.
  float k = 0.0F;
  for (const setup_roster::RosterRow& row : backdrop.rows) {
    if (!row.selected) continue;
    const float top = list.min.y + 2.0F + kRowStep * k;
    // A controller value without an icon frame loses only its icon; the name and the row remain.
    if (const auto cell = team_library::controller_icon_frame(row.controller)) {
      paint_cell(ui, backdrop, *cell, {list.min.x + 2.0F, top});
    }
    paint_text_at(ui, row.name, {list.min.x + kNameAfterIcon, top});
    k += 1.0F;
  }
}

void paint_terrain_preview(const ui::Ui& ui, const SetupBackdrop& backdrop) {
  const ui::Rect frame = setup_backdrop_rect(backdrop, rects::kTerrainBox);
  const ui::Rect picture = shrunk(frame, 2.0F, 2.0F);
  // Painted before the picture, which fills the area 2 points inside it. With no preview this
  // frame is all that shows.
  frontend_controls::paint_bevel(ui.painter(), frame, true, kTerrainPreviewBlue);
  if (backdrop.terrain_preview) {
    (void)ui::painter_image(ui.painter(), *backdrop.terrain_preview, picture,
                            ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhiteTint);
  }
}

void paint_labels(const ui::Ui& ui, const SetupBackdrop& backdrop) {
  const ui::Rect count = setup_backdrop_rect(backdrop, rects::kTumbetCountLabel);
  paint_text_centred(ui, ui.painter(), text_or(backdrop, kTumbetCountString, "Tumbets in team"), count.min.x,
                     count);
  const ui::Rect victories = setup_backdrop_rect(backdrop, rects::kVictoryTargetLabel);
  paint_text_centred(ui, ui.painter(), text_or(backdrop, kVictoriesString, "Victories required"),
                     victories.min.x, victories);
}

// Paints one captioned scheme field. The rectangles come from the template or from the built-in
// places, and two adjustments below apply only to the template's.
void paint_scheme(ui::Ui& ui, const SetupBackdrop& backdrop, std::uint32_t caption_id, std::uint32_t field_id,
                  std::uint16_t caption_string, std::string_view caption_text, const std::string& name) {
  const bool with_template = setup_template(backdrop) != nullptr;
  ui::Rect caption = setup_backdrop_rect(backdrop, caption_id);
  // Only the top edge moves, so the group frame becomes 6 points shorter and its bottom stays put.
  if (with_template) caption.min.y += kCaptionDrop;
  frontend_controls::original_group_frame(ui, caption, text_or(backdrop, caption_string, caption_text),
                                          frontend_controls::classic_caption_font());
  ui::Rect field = setup_backdrop_rect(backdrop, field_id);
  // The template's height is replaced: a field whose top is at 200 ends at 223, whatever height
  // the template gives.
  if (with_template) field.max.y = field.min.y + kTemplateFieldHeight;
  frontend_controls::paint_bevel(ui.painter(), shrunk(field, 0.5F, 0.5F), true, kWhite);
  // Cuts a long scheme name 3 points inside the field. Intersecting with the current clip keeps it
  // from painting outside the region when the page itself is partly cut off.
  const ui::Painter clipped =
      ui::make_painter(ui.context(), ui.painter().layer,
                       shrunk(field, kFieldTextInset, kFieldTextInset).intersect(ui.painter().clip));
  paint_text_centred(ui, clipped, name, field.min.x + kFieldTextInset, field);
}

// Stacks a heading, the "Create new team" row and then the teams, all measured from `inner`, so a
// change to one offset must leave room for the next.
void paint_roster(const ui::Ui& ui, const SetupBackdrop& backdrop) {
  const ui::Rect roster = setup_backdrop_rect(backdrop, rects::kAvailableTeamTable);
  const ui::Rect inner = shrunk(roster, 5.0F, 4.0F);
  frontend_controls::paint_bevel(ui.painter(), roster, true, kWhite);
  paint_text_at(ui, "Team name", {inner.min.x + 4.0F, inner.min.y + 1.0F});
  paint_cell(ui, backdrop, kCreateTeamCell, {inner.min.x + 2.0F, inner.min.y + 18.0F});
  paint_text_at(ui, "Create new team", {inner.min.x + kNameAfterIcon, inner.min.y + 20.0F});
  // Takes the first four teams in pool order, selected or not; an empty pool leaves just the
  // heading and the create row.
  for (std::size_t k = 0; k < backdrop.rows.size() && k < kBackdropRosterTeams; ++k) {
    const setup_roster::RosterRow& row = backdrop.rows[k];
    // Tops fall 35, 52, 69 and 86 points below the inner edge, then down to a whole pixel, so that
    // the icon and its name round together.
    const float top = std::floor(inner.min.y + 35.0F + kRowStep * static_cast<float>(k));
    if (const auto cell = team_library::controller_icon_frame(row.controller)) {
      paint_cell(ui, backdrop, *cell, {inner.min.x + 2.0F, top});
    }
    paint_text_at(ui, row.name, {inner.min.x + kNameAfterIcon, top + 2.0F});
  }
}

}  // namespace

// Builds the layout anew on each call, cloning the template when there is one; keep the result in
// a local when a rectangle is needed more than once.
ui::Rect setup_backdrop_rect(const SetupBackdrop& backdrop, std::uint32_t control_id) {
  return rects::setup_control_rect(backdrop_layout(backdrop), control_id);
}

std::array<float, 2> controller_cell_range(std::uint8_t cell) {
  const float step = 1.0F / static_cast<float>(team_library::kControllerStripFrames);
  const float start = static_cast<float>(cell) * step;
  return {start, start + step};
}

// Works from back to front, so the order of the calls is the stacking order: page bitmaps, tabs
// and corner, section frames, then the contents and the mode picture.
void paint_setup_backdrop(ui::Ui& ui, const SetupBackdrop& backdrop) {
  paint_own_size(ui, backdrop, dialog_geometry::kBackdropBitmapId,
                 {backdrop.origin.x, backdrop.origin.y - dialog_geometry::kBackdropBitmapRise});
  paint_own_size(ui, backdrop, kSetupBackdropBitmap, {backdrop.origin.x + 3.0F, backdrop.origin.y + 5.0F});

  ui::UiBuilder builder;
  // A disabled parent gives a disabled child, so the picture follows the state of the region it is
  // painted in.
  builder.disabled = !ui.enabled();
  ui::Ui page = ui::ui_new_child(ui, builder);
  const frontend_menu::DialogTemplate* found = setup_template(backdrop);
  // Fonts and visuals are set on the child before anything is painted there, because the text
  // helpers read the region's style. Null is passed when the template is absent or names no font.
  font_roles::apply_template_fonts(page, found != nullptr && found->font ? &*found->font : nullptr);
  frontend_controls::apply_original_visuals(page);

  paint_tabs(page, backdrop);
  paint_own_size(page, backdrop, kCornerBitmap, {backdrop.origin.x + 554.0F, backdrop.origin.y});

  setup_selectors::SchemeSelectorDesktop frames;
  if (backdrop.strings != nullptr) {
    // The lambda copies this pointer, not the tables; that holds because `frames` is a local that
    // ends with this call while the tables are borrowed for the frame.
    const frontend_menu::FrontendStringTables* strings = backdrop.strings;
    frames.frontend_text = [strings](std::uint16_t id) { return hints::original_string(*strings, id); };
  }
  // Drawn ahead of the lists, labels and fields so that these lie on top of the section frames.
  setup_selectors::setup_section_frames(frames, page, backdrop_layout(backdrop));

  paint_selected_teams(page, backdrop);
  paint_terrain_preview(page, backdrop);
  paint_labels(page, backdrop);
  paint_scheme(page, backdrop, rects::kWeaponSchemeCaption, rects::kWeaponSchemeDropDown, kWeaponSchemeString,
               "Weapon scheme", backdrop.weapon_scheme);
  paint_scheme(page, backdrop, rects::kOptionSchemeCaption, rects::kOptionSchemeDropDown, kOptionSchemeString,
               "Option scheme", backdrop.option_scheme);
  paint_roster(page, backdrop);

  // Only the top-left corner is used; the mode picture keeps its bitmap's size even if the
  // control's rectangle differs.
  const ui::Rect mode = setup_backdrop_rect(backdrop, rects::kStartMatchButton);
  paint_own_size(page, backdrop, backdrop.single_selected_human ? kSingleHumanModeBitmap : kModeBitmap,
                 mode.min);
}

}  // namespace zk::team_frontend
