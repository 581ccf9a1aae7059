// The Play page's frame: its three columns (teams, terrain, rules), the start button, the status
// toast, the shortcut keys and the footer prompts; the overlays are drawn last (play_overlays.cpp).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "play_overlays.h"
#include "play_paint.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_play/play_page.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_play {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Indexed by a row's place in the list, not by its pool index, so removing the second team gives
// the third team the second colour.
constexpr std::array<Color32, kPlayTeams> kTeamColours{
    Color32::rgba(232, 49, 63, 255),  Color32::rgba(47, 127, 230, 255), Color32::rgba(63, 178, 75, 255),
    Color32::rgba(232, 181, 31, 255), Color32::rgba(162, 79, 224, 255), Color32::rgba(34, 184, 184, 255)};
constexpr Color32 kBadgeShadow = Color32::rgba(74, 6, 18, 255);
constexpr Color32 kPreviewFill = Color32::rgba(13, 22, 48, 255);
constexpr Color32 kVeil = Color32::rgba(20, 8, 2, 115);
constexpr Color32 kBadgePanel = Color32::rgba(20, 8, 2, 191);
// Every row draws this many pips. A team with three tumbets shows three strong pips and five faint
// ones, and more than eight tumbets look the same as eight.
constexpr std::uint8_t kMaxPips = 8;

[[nodiscard]] Color32 with_alpha(Color32 c, std::uint8_t a) {
  return Color32::rgba(c.r(), c.g(), c.b(), a);
}

// Darkens each channel to three quarters so that pips read against the pale row: 232, 49, 63
// becomes 174, 37, 47. A pip that is not opaque keeps a fifth of the alpha, 51 out of 255.
[[nodiscard]] Color32 pip_colour(Color32 team, bool opaque) {
  const auto channel = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 0.75F), 0L, 255L));
  };
  const auto alpha = static_cast<std::uint8_t>(opaque ? team.a() : std::lround(team.a() * 0.2F));
  return Color32::rgba(channel(team.r()), channel(team.g()), channel(team.b()), alpha);
}

// Zero means a human player; any other value is printed after "CPU". The painted row and its
// accessible description both use this text, so the two agree.
[[nodiscard]] std::string kind_text(std::uint32_t control) {
  return control == 0 ? std::string("Human") : fmt::format("CPU \u00b7 {}", control);
}

// What the player asked of the teams column in this frame. The column only records the requests;
// menu_play_page carries them out once all three columns are drawn, so the row list does not
// change while it is being walked. The two optionals hold pool indices, not list positions.
struct TeamsOutcome {
  std::optional<std::uint64_t> remove{};
  std::optional<std::uint64_t> edit{};
  bool open_picker = false;
  bool open_team_editor = false;
};

// Only paints: teams_column has already registered the row's focus and hit area on the unscaled
// rectangle. The growth here is visual, so the area that takes the pointer stays put while the row
// animates.
void paint_team_row(PlayContext& play, menu::MenuFrame& frame, const Rect& base, const PlayTeamRow& row,
                    std::size_t position, bool focused) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const float r = focus_amount(frame, team_row_id(row.team.pool_index), focused);
  const Rect rect = scaled_about_centre(base, 1.0F + 0.03F * r);
  const Color32 colour = kTeamColours[position % kPlayTeams];
  // The same rounded shape is filled twice under two clips that meet 0.45 u from the left edge.
  // That gives a coloured strip whose left corners follow the row's rounding, with the pale wash
  // on the rest.
  ui::Painter left = painter;
  left.clip = intersected(painter.clip, {rect.min, {rect.min.x + 0.45F * u, rect.max.y}});
  ui::Painter rest = painter;
  rest.clip = intersected(painter.clip, {{rect.min.x + 0.45F * u, rect.min.y}, rect.max});
  fill_rounded(left, rect, 0.8F * u, colour);
  fill_rounded(rest, rect, 0.8F * u, kWash);
  if (focused) {
    // The ring lies two units outside the row and its radius grows by the same two, which keeps
    // the corners concentric.
    const Rect ring{{rect.min.x - 2.0F, rect.min.y - 2.0F}, {rect.max.x + 2.0F, rect.max.y + 2.0F}};
    stroke_rounded(painter, ring, 0.8F * u + 2.0F, 2.0F, kCrimson);
  }
  // The art box at the right end; the name, pips and kind text form one block left of it.
  const Rect art{{rect.max.x - 0.6F * u - 4.4F * u, rect.center().y - 1.15F * u},
                 {rect.max.x - 0.6F * u, rect.center().y + 1.15F * u}};
  const bool computer = row.team.control != 0;
  (void)menu::paint_menu_art(frame, computer ? "s270" : "s272", art, computer ? -4.0F : 0.0F,
                             Color32::rgba(255, 255, 255, 255));
  const float x = rect.min.x + 1.15F * u;
  // Room for the name between the left margin and the art box, less a small gap. The floor of 2 u
  // keeps the width positive when the column is very narrow.
  const float available = std::max(2.0F * u, art.min.x - x - 0.3F * u);
  const float name_size = fitted_size(painter, row.team.name, 1.15F * u, available, menu::kMenuPlainStyle);
  // Height of the name line, the pips and the kind line with their gaps. At the full name size it
  // is 1.38 + 0.25 + 0.7 + 0.2 + 0.84 = 3.37 u. The steps added to y below must match these terms,
  // or the block drifts off the row's centre.
  const float block = name_size * 1.2F + 0.25F * u + 0.7F * u + 0.2F * u + 0.7F * u * 1.2F;
  float y = rect.center().y - block / 2.0F;
  (void)menu::paint_menu_text(painter, x, y, row.team.name, name_size,
                              menu::menu_style(kInk, menu::kMenuPlainStyle));
  y += name_size * 1.2F + 0.25F * u;
  // Pips are 0.5 u wide on a 0.65 u pitch, so the eighth one ends 5.05 u from the text's left
  // edge.
  for (std::uint8_t pip = 0; pip < kMaxPips; ++pip) {
    const Rect pip_rect = Rect::from_min_size({x + pip * 0.65F * u, y}, {0.5F * u, 0.7F * u});
    fill_rounded(painter, pip_rect, 0.22F * u, pip_colour(colour, pip < row.tumbets));
  }
  (void)play;
  y += 0.7F * u + 0.2F * u;
  (void)menu::paint_menu_text(painter, x, y, kind_text(row.team.control), 0.7F * u,
                              menu::menu_style(kLabelBrown, menu::kMenuBodyStyle));
}

// Draws the round remove mark over the row's top right corner and returns whether it was
// activated. It must be called after paint_team_row, which would otherwise cover it.
bool remove_badge(menu::MenuFrame& frame, const Rect& row, const PlayTeamRow& team, bool enabled) {
  const float u = frame.unit;
  const ui::WidgetId id = remove_badge_id(team.team.pool_index);
  // The centre is 0.15 u inside the corner and the hit square reaches 0.75 u from it, so the mark
  // overhangs the row by 0.6 u. teams_column makes its rows narrower by that amount.
  const Vec2 centre{row.max.x - 0.15F * u, row.min.y + 0.15F * u};
  const Rect rect{{centre.x - 0.75F * u, centre.y - 0.75F * u}, {centre.x + 0.75F * u, centre.y + 0.75F * u}};
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  menu::describe_menu_widget(frame.ui, id, rect, kRoleButton, fmt::format("Remove {}", team.team.name),
                             enabled);
  const float r = focus_amount(frame, id, response.focused);
  // The disc settles at 0.69 u when focused, still inside the 0.75 u half side of the hit square,
  // which does not scale.
  const float radius = 0.6F * u * (1.0F + 0.15F * r);
  const ui::Painter& painter = frame.ui.painter();
  // Hover lights the mark as focus does, but only focus makes it grow.
  const bool lit = response.focused || response.hovered;
  ui::painter_circle_filled(painter, {centre.x, centre.y + 0.12F * u}, radius, kBadgeShadow);
  ui::painter_circle_filled(painter, centre, radius, lit ? kCrimson : kDarkRed);
  if (lit) {
    // The outline is built from 32 points, 11.25 degrees apart and 1.5 units outside the disc.
    const std::vector<Vec2> ring = [&] {
      std::vector<Vec2> points;
      constexpr int kSegments = 32;
      for (int i = 0; i < kSegments; ++i) {
        const float a = static_cast<float>(i) * 6.2831853F / kSegments;
        points.push_back(
            {centre.x + (radius + 1.5F) * std::cos(a), centre.y + (radius + 1.5F) * std::sin(a)});
      }
      return points;
    }();
    // The index wraps, so the last point joins the first and the ring closes.
    for (std::size_t i = 0; i < ring.size(); ++i)
      ui::painter_line_segment(painter, ring[i], ring[(i + 1) % ring.size()], {2.0F, kGold});
  }
  // Taken from the animated radius, so the cross grows together with the disc.
  const float arm = 0.42F * radius;
  const ui::Stroke cross{0.18F * u, kCream};
  ui::painter_line_segment(painter, {centre.x - arm, centre.y - arm}, {centre.x + arm, centre.y + arm},
                           cross);
  ui::painter_line_segment(painter, {centre.x - arm, centre.y + arm}, {centre.x + arm, centre.y - arm},
                           cross);
  return response.activated;
}

// Lays out the title line, one row per team and the add card from top to bottom, and gathers what
// was activated into the outcome. Nothing in the setup is changed here.
TeamsOutcome teams_column(PlayContext& play, menu::MenuFrame& frame, const Rect& column,
                          const std::vector<PlayTeamRow>& rows) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const Rect content = menu::menu_panel(frame, column, "Teams", 101);
  // The panel's title is in the title style at 1.7 u.
  const float title_width =
      menu::measure_menu_text(painter, "Teams", 1.7F * u, menu::menu_style(kInk, menu::kMenuTitleStyle)).x;
  const Vec2 count = menu::paint_menu_text(
      painter, column.min.x + 1.4F * u + title_width + 0.6F * u, column.min.y + 1.3F * u + 0.75F * u,
      fmt::format("{} / 6", rows.size()), 0.85F * u, menu::menu_style(kLabelBrown, menu::kMenuBodyStyle));
  // Right end of the "n / 6" text; the editor button's left edge is kept at least 0.5 u beyond it.
  const float count_end = column.min.x + 1.4F * u + title_width + 0.6F * u + count.x;
  TeamsOutcome outcome;
  // A running job locks the rows, their remove marks, the add card and the editor button together.
  const bool enabled = !play.setup.job_running;
  // The team editor's button, right-aligned on the title's line.
  {
    const float label_width = menu::measure_menu_text(painter, kTeamEditorLabel, 0.8F * u,
                                                      menu::menu_style(kInk, menu::kMenuBodyStyle))
                                  .x;
    // In a narrow column the button gives way to the count rather than covering it.
    const float left = std::max(content.max.x - label_width - 2.0F * u, count_end + 0.5F * u);
    // Centred on the title's line and short enough that its shadow clears the first team's remove
    // mark below it.
    const Rect button{{left, column.min.y + 1.5F * u},
                      {std::max(left + u, content.max.x), column.min.y + 3.1F * u}};
    const ui::WidgetId id = ui::widget_id_from_key(kTeamEditorKey);
    // Focus is moved before menu_button is called, so the button is already handled as the focused
    // one in this frame.
    if (play.setup.focus_team_editor) frame.focus.focused = id;
    if (menu::menu_button(frame, id, button, kTeamEditorLabel, menu::MenuButtonStyle::Compact, enabled)
            .activated)
      outcome.open_team_editor = true;
  }
  // One height for all rows, chosen so that they and the add card share the column.
  const float height = team_row_height(content.height(), rows.size(), u);
  // The 0.6 u left free on the right is taken up by the overhanging remove marks.
  const float width = content.width() - 0.6F * u;
  float y = content.min.y;
  bool badge_used = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PlayTeamRow& row = rows[i];
    const Rect rect = Rect::from_min_size({content.min.x, y}, {width, height});
    const ui::WidgetId id = team_row_id(row.team.pool_index);
    // The row is registered on its resting rectangle, and the remove mark's own item follows
    // inside the same corner. A single press may therefore reach both.
    const menu::MenuItemResponse response =
        menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
    menu::describe_menu_widget(frame.ui, id, rect, kRoleButton,
                               fmt::format("{}, {}, {} tumbets. Select to edit, X to remove.", row.team.name,
                                           kind_text(row.team.control), row.tumbets),
                               enabled);
    paint_team_row(play, frame, rect, row, i, response.focused);
    const bool removed = remove_badge(frame, rect, row, enabled);
    // Removal wins over editing on the same row, so pressing the mark does not also open the
    // editor. Only the first removal of a frame is kept, and likewise the first edit.
    if (removed && !badge_used) {
      outcome.remove = row.team.pool_index;
      badge_used = true;
    } else if (response.activated && !removed && !outcome.edit) {
      outcome.edit = row.team.pool_index;
    }
    y += height + 0.55F * u;
  }
  // The loop has already added a full 0.55 u gap after the last row. This trades it for 0.15 u, so
  // the add card sits closer to the list than the rows do to each other.
  if (!rows.empty()) y += 0.15F * u - 0.55F * u;
  // Without rows there is no trailing gap to take back, so the card starts 0.15 u below the top of
  // the content.
  if (rows.empty()) y = content.min.y + 0.15F * u;
  // The add card.
  const Rect card_base = Rect::from_min_size({content.min.x, y}, {width, 3.2F * u});
  const ui::WidgetId add = ui::widget_id_from_key(kAddTeamKey);
  const bool full = rows.size() >= kPlayTeams;
  // The card is disabled both by a full list and by a running job, but only the full list is
  // explained to the player further down.
  const bool add_enabled = !full && enabled;
  // An empty battle starts from its add card: the page's first focus target then.
  if (rows.empty()) menu::register_focus_order(frame.focus, add);
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, add, card_base, menu::MenuItemKind::Plain, add_enabled);
  menu::describe_menu_widget(frame.ui, add, card_base, kRoleButton, "Add team", add_enabled);
  const float r = focus_amount(frame, add, response.focused);
  const Rect card = scaled_about_centre(card_base, 1.0F + 0.02F * r);
  // The dashed outline stays in both states. Focus adds the wash beneath it and changes its
  // colour, with the fill first so that the dashes lie on top.
  if (response.focused) {
    fill_rounded(painter, card, 0.8F * u, kWash);
    stroke_dashed_rounded_rect(painter, card, 0.8F * u, 0.55F * u, 3.0F, kCrimson);
  } else {
    stroke_dashed_rounded_rect(painter, card, 0.8F * u, 0.55F * u, 3.0F, kFaintInk);
  }
  const menu::MenuStyleWord plus_style = menu::menu_style(kCrimson, menu::kMenuPlainStyle);
  const menu::MenuStyleWord label_style = menu::menu_style(kLabelBrown, menu::kMenuPlainStyle);
  const Vec2 plus = menu::measure_menu_text(painter, "+", 1.55F * u, plus_style);
  const Vec2 label = menu::measure_menu_text(painter, "Add team", 1.1F * u, label_style);
  // The plus sign and the label are centred as one line: their widths and the 0.3 u between them
  // are summed and halved.
  const float left = card.center().x - (plus.x + 0.3F * u + label.x) / 2.0F;
  (void)menu::paint_menu_text(painter, left, card.center().y - plus.y / 2.0F, "+", 1.55F * u, plus_style);
  (void)menu::paint_menu_text(painter, left + plus.x + 0.3F * u, card.center().y - label.y / 2.0F, "Add team",
                              1.1F * u, label_style);
  if (response.activated) outcome.open_picker = true;
  // The disabled card does not activate, so a pointer or confirm press on it is looked for
  // directly. The test is on the full list and not on add_enabled; a card locked by a job shows no
  // notice about six teams.
  if (full && (response.pointer_fraction || (response.focused && frame.focus.actions.confirm))) {
    if (response.pointer_fraction) frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "Six teams max", "Remove a team first");
  }
  return outcome;
}

// Shows the selected terrain and turns its controls into calls of choose_play_terrain. All
// controls are drawn first and at most one change is then passed on per frame.
void terrain_column(PlayContext& play, menu::MenuFrame& frame, const Rect& column) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  PlaySetup& setup = play.setup;
  const Rect content = menu::menu_panel(frame, column, "Terrain", 102);
  const play_terrain::SelectedTerrain& selected = setup.terrain;
  // The caption on the title's line, right-aligned.
  {
    const std::string caption = play_terrain::terrain_caption(selected);
    const menu::MenuStyleWord style = menu::menu_style(kDarkRed, menu::kMenuPlainStyle);
    const Vec2 size = menu::measure_menu_text(painter, caption, 0.9F * u, style);
    (void)menu::paint_menu_text(painter, content.max.x - size.x,
                                column.min.y + 1.3F * u + (2.0F * u - size.y) / 2.0F, caption, 0.9F * u,
                                style);
  }
  const float w = content.width();
  // Keeps the preview at 1920 by 696 proportions; a width of 960 gives a height of 348.
  const float preview_height = w * 696.0F / 1920.0F;
  // The preview, a 1 u gap, the 2.8 u stepper row, a 0.8 u gap and the 3 u button, or the preview
  // plus 7.6 u. These terms must follow the rectangles built below.
  const float block = preview_height + u + 2.8F * u + 0.8F * u + 3.0F * u;
  // The block is centred in the column, but when it is taller than the content it starts at the
  // top and runs over at the bottom, clear of the title.
  const float top = std::max(content.min.y, content.center().y - block / 2.0F);
  const Rect preview_base = Rect::from_min_size({content.min.x, top}, {w, preview_height});

  // The preview.
  const ui::WidgetId preview_id = ui::widget_id_from_key(kPreviewKey);
  // The preview stays enabled while a job runs, so that a press can be answered with the notice
  // further down.
  const menu::MenuItemResponse preview =
      menu::menu_focus_item(frame, preview_id, preview_base, menu::MenuItemKind::Plain, true);
  menu::describe_menu_widget(frame.ui, preview_id, preview_base, kRoleButton,
                             "Terrain preview. Select to browse and edit terrain.", true);
  const Rect box =
      scaled_about_centre(preview_base, 1.0F + 0.015F * focus_amount(frame, preview_id, preview.focused));
  {
    // One outline serves the shadow, the fill and the border, so all three follow the focus
    // scaling together.
    const std::vector<Vec2> outline = menu::rounded_rect_points(box, 0.8F * u);
    menu::paint_soft_shadow(painter, outline, 0.6F * u, 1.2F * u, Color32::rgba(0, 0, 0, 77));
    menu::fill_convex_polygon(painter, outline, menu::SolidFill{kPreviewFill});
    if (setup.preview) {
      ui::painter_image(painter, *setup.preview, box, {{0.0F, 0.0F}, {1.0F, 1.0F}},
                        Color32::rgba(255, 255, 255, 255));
    }
    // Preparing takes precedence over the missing picture: an existing preview stays visible under
    // the veil while new terrain is made.
    if (selected.preparing) {
      fill_rounded(painter, box, 0.8F * u, kVeil);
      // Cycles through one, two and three dots, three steps a second. At 0.5 seconds floor(1.5) is
      // 1, which gives two dots.
      const int dots = static_cast<int>(std::floor(3.0 * play.now)) % 3 + 1;
      const std::string text =
          fmt::format("Preparing terrain{}", std::string(static_cast<std::size_t>(dots), '.'));
      const menu::MenuStyleWord style = menu::menu_style(kCream, menu::kMenuPlainStyle);
      const Vec2 size = menu::measure_menu_text(painter, text, 1.1F * u, style);
      (void)menu::paint_menu_text(painter, box.center().x - size.x / 2.0F, box.center().y - size.y / 2.0F,
                                  text, 1.1F * u, style);
      // The dots only advance when the page is painted, so another frame is requested here. With
      // reduced motion they change only when something else causes a repaint.
      if (!play.reduced_motion) ui::request_repaint(frame.ui.context());
    } else if (!setup.preview) {
      const std::string_view text = !setup.job_running ? std::string_view("No terrain yet")
                                                       : std::string_view("Preparing terrain\u2026");
      const menu::MenuStyleWord style =
          menu::menu_style(Color32::rgba(255, 250, 240, 179), menu::kMenuBodyStyle);
      const Vec2 size = menu::measure_menu_text(painter, text, u, style);
      (void)menu::paint_menu_text(painter, box.center().x - size.x / 2.0F, box.center().y - size.y / 2.0F,
                                  text, u, style);
    }
    // Stroked after the picture and the veil, which would otherwise cover the inner half of the
    // border.
    menu::stroke_closed_path(painter, outline, 3.0F, preview.focused ? kCrimson : kLabelBrown);
    if (preview.focused || preview.hovered) {
      const menu::MenuStyleWord style = menu::menu_style(kCream, menu::kMenuBodyStyle);
      const Vec2 size = menu::measure_menu_text(painter, "Browse terrain", 0.8F * u, style);
      // Sized from the measured text with 0.4 u of padding at the sides and 0.2 u above and below,
      // and anchored 0.6 u from the preview's lower right corner.
      const Rect badge{{box.max.x - 0.6F * u - size.x - 0.8F * u, box.max.y - 0.6F * u - size.y - 0.4F * u},
                       {box.max.x - 0.6F * u, box.max.y - 0.6F * u}};
      fill_rounded(painter, badge, 0.4F * u, kBadgePanel);
      (void)menu::paint_menu_text(painter, badge.min.x + 0.4F * u, badge.min.y + 0.2F * u, "Browse terrain",
                                  0.8F * u, style);
    }
  }
  // A running job is refused with a reason. If the workshop reports that it did not open, only the
  // refusal cue is played.
  if (preview.activated) {
    if (setup.job_running) {
      frame.cues.push_back(menu::kCueRefused);
      menu::show_menu_notice(frame.motion, frame.notice, "Terrain is preparing", "Try again in a moment.");
    } else if (play.services.open_terrain_workshop()) {
      frame.cues.push_back(menu::kCueModalOpened);
    } else {
      frame.cues.push_back(menu::kCueRefused);
    }
  }

  // The theme stepper and the kind switch, centred as a pair.
  const float stepper_width = std::min(12.5F * u, 0.55F * w);
  // The switch takes what the stepper leaves, up to 10 u. With w at 20 u the stepper is 11 u and
  // the switch 8.4 u, which with the gap fills the width exactly; at 30 u both reach their caps
  // and the pair is 23.1 u wide.
  const float switch_width = std::max(0.0F, std::min(10.0F * u, w - stepper_width - 0.6F * u));
  const float pair = stepper_width + 0.6F * u + switch_width;
  // Measured from the unscaled preview, so the controls below do not move when the preview grows
  // on focus.
  const float row_y = preview_base.max.y + u;
  const float left = content.center().x - pair / 2.0F;
  const Rect stepper = Rect::from_min_size({left, row_y}, {stepper_width, 2.8F * u});
  const Rect kind_rect =
      Rect::from_min_size({stepper.max.x + 0.6F * u, row_y + 0.1F * u}, {switch_width, 2.6F * u});
  // The queued change is passed in along with the selected terrain, so the stepper can show a
  // choice that has not been made into terrain yet. A further step then starts from the theme on
  // display.
  const std::optional<std::string> theme = play_terrain::shown_theme(selected, play.state.queued_change);
  const ui::WidgetId theme_id = ui::widget_id_from_key(kThemeKey);
  // Registered after the teams column has run, so in an empty battle the add card's registration
  // comes first.
  menu::register_focus_order(frame.focus, theme_id);
  const std::string theme_name = theme ? play.services.theme_display_name(*theme) : std::string("Theme");
  const std::int32_t theme_step = menu::menu_stepper(frame, theme_id, stepper, "Theme", theme_name);
  std::uint8_t kind = play_terrain::shown_kind(selected, play.state.queued_change);
  // Remembers the side shown before the switch, which gets kind to write to. A press that leaves
  // the side as it was is not treated as a change.
  const std::uint8_t shown = kind;
  const bool kind_changed =
      menu::menu_two_way_switch(frame, ui::widget_id_from_key(kKindKey), kind_rect, "Open", "Cavern", kind);
  const Rect button =
      Rect::from_min_size({content.center().x - 5.75F * u, stepper.max.y + 0.8F * u}, {11.5F * u, 3.0F * u});
  const menu::MenuItemResponse new_terrain =
      menu::menu_button(frame, ui::widget_id_from_key(kNewTerrainKey), button, "New terrain",
                        menu::MenuButtonStyle::Primary, true);
  // The Extra key's mark is painted on the button because menu_play_page gives that key the same
  // action, except while a team row has focus.
  menu::paint_input_prompt(frame.ui, u, button.min.x + 1.5F * u, button.center().y,
                           static_cast<std::uint8_t>(menu::MenuAction::Extra), frame.focus.input_mode);

  // The theme comes before the kind, and the kind before new terrain. If several controls report
  // input in one frame, the later ones are dropped.
  if (theme_step != 0) {
    const std::vector<std::string> themes = play.services.terrain_themes();
    if (themes.empty()) {
      frame.cues.push_back(menu::kCueRefused);
      menu::show_menu_notice(frame.motion, frame.notice, "No themes",
                             "This data folder has no terrain themes.");
    } else if (auto next = play_terrain::step_theme(themes, theme, theme_step)) {
      choose_play_terrain(play, frame,
                          {.kind = play_terrain::PlayTerrainChange::Kind::Theme, .theme = std::move(*next)});
    }
  } else if (kind_changed && kind != shown) {
    // The switch counts its sides from zero, so 1 is the second label, "Cavern".
    choose_play_terrain(play, frame,
                        {.kind = play_terrain::PlayTerrainChange::Kind::Kind, .cavern = kind == 1});
  } else if (new_terrain.activated) {
    choose_play_terrain(play, frame, {.kind = play_terrain::PlayTerrainChange::Kind::NewTerrain});
  }
}

void refuse_with(menu::MenuFrame& frame, std::string_view title, std::string message) {
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::move(message));
}

// One rule backed by a word of the option scheme: word selects the entry for the validity test,
// the text, the step and the write, and also makes the widget id unique.
void option_row(PlayContext& play, menu::MenuFrame& frame, const Rect& rect, std::size_t word,
                std::string_view label) {
  PlaySetup& setup = play.setup;
  std::optional<std::span<const std::uint8_t>> scheme;
  // A view of the setup's own bytes, not a copy. It is not used again once set_play_option_word
  // has been called at the end.
  if (setup.option_scheme) scheme = std::span<const std::uint8_t>(*setup.option_scheme);
  const bool valid = play_rules::option_row_valid(scheme, word);
  // The two reasons for a disabled row are kept apart: a row without a valid scheme entry explains
  // itself with a notice, while one locked by a job stays quiet.
  const bool enabled = valid && !setup.job_running;
  const ui::WidgetId id = ui::widget_id_from_key_index(kOptionKey, word);
  const std::string value = play_rules::option_row_text(scheme, word);
  // Read before menu_value_row runs, so the press is still known here even if the row consumes the
  // action.
  const bool confirm = frame.focus.focused == id && frame.focus.actions.confirm;
  const std::int32_t step = menu::menu_value_row(frame, id, rect, label, value, enabled);
  if (!valid && confirm) {
    // The kit refused the disabled row with its cue; the notice says why.
    menu::show_menu_notice(frame.motion, frame.notice, "No option scheme", "Choose an option scheme first.");
    return;
  }
  // Past this point the row is valid. The dereference of scheme below depends on option_row_valid
  // returning false when there is no scheme.
  if (step == 0 || !enabled) return;
  // An empty result means there is no value to step to, and the stored word is left alone.
  const std::optional<std::int32_t> next = play_rules::step_option_word(*scheme, word, step);
  if (!next) {
    frame.cues.push_back(menu::kCueRefused);
    return;
  }
  // A returned text is the reason for a refusal and is shown as it stands; no text means the
  // change was accepted.
  if (auto refused = set_play_option_word(play, word, *next))
    refuse_with(frame, "Can't change that", *refused);
}

// Stacks seven rows: a scheme row from the services at the top and bottom, and five rule values
// between them. The team count is needed because the tumbets text and its steps depend on it.
void rules_column(PlayContext& play, menu::MenuFrame& frame, const Rect& column, std::size_t teams) {
  const float u = frame.unit;
  PlaySetup& setup = play.setup;
  const Rect content = menu::menu_panel(frame, column, "Rules", 103);
  // Six gaps and the last row's extra 0.6 u come off before the rest is split in seven. Content 20
  // u high gives 16.7 / 7, about 2.39 u a row; from 22.2 u upwards rows stay at 2.7 u.
  const float h = std::min(2.7F * u, (content.height() - 6.0F * 0.45F * u - 0.6F * u) / 7.0F);
  // Row 6 is taller by the 0.6 u set aside in h, so the seven rows end within the content when h
  // is not capped.
  const auto row = [&](int i) {
    const float top = content.min.y + static_cast<float>(i) * (h + 0.45F * u);
    return Rect::from_min_size({content.min.x, top}, {content.width(), i == 6 ? h + 0.6F * u : h});
  };
  play.services.scheme_row(frame, row(0), 0);

  // Tumbets per team.
  {
    const std::string value = play_rules::tumbets_value_text(setup.tumbets, teams);
    const std::int32_t step = menu::menu_value_row(frame, ui::widget_id_from_key(kTumbetsKey), row(1),
                                                   "Tumbets per team", value, !setup.job_running);
    // The job is checked again, so a step reported by the disabled row cannot change the setup.
    if (step != 0 && !setup.job_running) {
      if (auto next = play_rules::step_tumbets(setup.tumbets, teams, step)) {
        setup.tumbets = *next;
      } else {
        frame.cues.push_back(menu::kCueRefused);
      }
    }
  }
  option_row(play, frame, row(2), play_rules::kTurnTimeWord, "Turn time");
  option_row(play, frame, row(3), play_rules::kRoundTimeWord, "Round time");
  {
    // Unlike the tumbets row, this one is always enabled, so the wins can be changed while a job
    // runs.
    const std::int32_t step = menu::menu_value_row(frame, ui::widget_id_from_key(kWinsKey), row(4),
                                                   "Wins needed", fmt::format("{}", setup.wins_needed), true);
    if (step != 0) {
      if (auto next = play_rules::step_wins(setup.wins_needed, step)) {
        setup.wins_needed = *next;
      } else {
        frame.cues.push_back(menu::kCueRefused);
      }
    }
  }
  option_row(play, frame, row(5), play_rules::kStartingEnergyWord, "Starting energy");
  play.services.scheme_row(frame, row(6), 1);
}

// Shows one message beside the start button: a job's progress first, then terrain preparation, the
// status line and last the import status. Live messages stay up; the others fade by the age kept
// in play.state.
void status_toast(PlayContext& play, menu::MenuFrame& frame, const Rect& content, const Rect& start) {
  const PlaySetup& setup = play.setup;
  const bool live = setup.job_running || setup.terrain.preparing;
  std::string text;
  if (live) {
    text = setup.job_running ? setup.job_progress : std::string(kPreparingTerrainStatus);
  } else if (!setup.status_line.empty()) {
    text = setup.status_line;
  } else {
    text = setup.import_status;
  }
  // Only a change of text restarts the clock. An empty text is recorded too, before the early
  // return, so the same message shown again after a pause counts as new.
  if (text != play.state.toast_text) {
    play.state.toast_text = text;
    play.state.toast_since = play.now;
  }
  if (text.empty()) return;
  const double age = play.now - play.state.toast_since;
  // Fully opaque for seven seconds, then fading over the eighth: an age of 7.25 gives 0.75, and
  // from 8 on nothing is drawn.
  const float opacity = live ? 1.0F : static_cast<float>(std::clamp(8.0 - age, 0.0, 1.0));
  if (opacity <= 0.0F) return;
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Leaves 22 u of the content's width free beside the panel, and the 1.8 u is the padding at both
  // sides. Content 60 u wide gives a text width of 36.2 u.
  const float wrap = std::max(10.0F * u, content.width() - 22.0F * u) - 1.8F * u;
  const menu::MenuStyleWord style = menu::menu_style(kCream, menu::kMenuBodyStyle);
  const float line = menu::measure_menu_text(painter, text, 0.85F * u, style).x;
  const float width = std::min(wrap, line);
  // Estimated from the length of the text on a single line: 80 u over 36.2 u is about 2.2, so
  // three lines. The inner maximum keeps the divisor from reaching zero.
  const int lines = std::max(1, static_cast<int>(std::ceil(line / std::max(wrap, 1.0F))));
  const float height = static_cast<float>(lines) * 0.85F * u * 1.3F;
  // Centred on the start button's height, so a longer message grows evenly up and down.
  const Rect panel{{content.min.x, start.center().y - height / 2.0F - 0.9F * u},
                   {content.min.x + width + 1.8F * u, start.center().y + height / 2.0F + 0.9F * u}};
  fill_rounded(painter, panel, 0.8F * u,
               Color32::rgba(20, 8, 2, static_cast<std::uint8_t>(std::lround(0.7F * opacity * 255.0F))));
  (void)menu::paint_menu_body_text(
      painter, panel.min.x + 0.9F * u, panel.min.y + 0.9F * u, wrap, text, 0.85F * u,
      with_alpha(kCream, static_cast<std::uint8_t>(std::lround(opacity * 255.0F))));
  // Without these requests the fade would stop between inputs. With reduced motion, a message that
  // is not live is dropped at the next repaint after its time is up.
  if (!play.reduced_motion || live) ui::request_repaint(frame.ui.context());
}

}  // namespace

// Shares the width left after two gaps in the ratio 0.9 to 1.5 to 1, which add up to 3.4. With a
// screen width of 2000, content 1764 wide and u at 20, the gaps are 32 and the columns 450, 750
// and 500.
PlayLayout play_layout(const Rect& content, float screen_width, float u) {
  const float w = content.width();
  const float g = 0.016F * screen_width;
  const float teams = std::max(15.0F * u, 0.9F * (w - 2.0F * g) / 3.4F);
  const float rules = std::max(19.0F * u, (w - 2.0F * g) / 3.4F);
  // The terrain takes the remainder, so the minimum widths of the other two columns are paid for
  // here, down to zero.
  const float terrain = std::max(0.0F, w - 2.0F * g - teams - rules);
  // Keeps 5.5 u free under the columns, unless that would make them shorter than 12 u.
  const float height = std::max(12.0F * u, content.height() - 5.5F * u);
  PlayLayout layout;
  layout.teams = Rect::from_min_size(content.min, {teams, height});
  layout.terrain = Rect::from_min_size({content.min.x + teams + g, content.min.y}, {terrain, height});
  layout.rules =
      Rect::from_min_size({content.min.x + teams + g + terrain + g, content.min.y}, {rules, height});
  return layout;
}

// Divides what the add card, its spacing and the gaps between rows leave over. In 30 u, six rows
// get 23.35 / 6, about 3.89 u each, while three rows would get 8.33 u and are held to 4.3 u. The
// 2.6 u floor wins over fitting, so rows can run past a short column. Zero rows return early to
// avoid dividing by zero.
float team_row_height(float content_height, std::size_t n, float u) {
  if (n == 0) return 2.6F * u;
  const float count = static_cast<float>(n);
  return std::clamp((content_height - 3.2F * u - 0.7F * u - (count - 1.0F) * 0.55F * u) / count, 2.6F * u,
                    4.3F * u);
}

// Runs one frame of the page: updates the terrain, draws the columns while collecting input,
// carries out the team requests, then handles the shortcut keys and rebuilds the prompts. Off the
// setup page it returns at once and leaves prompts untouched.
void menu_play_page(PlayContext& play, menu::MenuFrame& frame, const Rect& content,
                    std::vector<menu::MenuPromptEntry>& prompts) {
  const float u = frame.unit;
  const Rect screen = ui::screen_rect(frame.ui.context());
  PlaySetup& setup = play.setup;
  if (!setup.on_setup_page) return;
  const PlayLayout layout = play_layout(content, screen.width(), u);
  // Taken before any input is handled, so that a change of overlay during this frame can be
  // noticed near the end.
  const PlayOverlay overlay_before = play.state.overlay;

  // The diorama follows the selected theme.
  if (setup.terrain.theme && play.state.diorama_theme != setup.terrain.theme) {
    play.services.show_diorama_theme(*setup.terrain.theme);
    play.state.diorama_theme = setup.terrain.theme;
  }
  make_play_terrain(play, frame);

  // A snapshot for the whole frame. Teams removed further down are still in it, so the drawing and
  // the later lookups work on one list.
  const std::vector<PlayTeamRow> rows = selected_play_teams(setup);
  const TeamsOutcome teams = teams_column(play, frame, layout.teams, rows);
  terrain_column(play, frame, layout.terrain);
  rules_column(play, frame, layout.rules, rows.size());
  const Rect start = start_button_rect(screen, u);
  const bool started = start_button(play, frame, rows, start);
  status_toast(play, frame, content, start);

  // A frame may report removal on one row and editing on another; only the removal is then carried
  // out.
  if (teams.remove) {
    remove_play_team(play, frame, *teams.remove);
  } else if (teams.edit) {
    frame.cues.push_back(menu::kCueModalOpened);
    if (auto refused = play.services.team_editor().open_team_editor_from_setup(1, *teams.edit))
      refuse_with(frame, "Can't open the team", std::move(*refused));
  }
  if (teams.open_picker) open_play_team_picker(play, frame, 0, 0);
  // The editor button gives way to any other team request from the same frame, so that two views
  // do not open at once.
  if (teams.open_team_editor && !teams.remove && !teams.edit && !teams.open_picker) {
    if (auto refused = play.services.team_editor().open_setup_team_editor())
      refuse_with(frame, "Can't open the team editor", std::move(*refused));
  }

  // The shortcut keys, while nothing covers the page.
  menu::MenuActionFlags& actions = frame.focus.actions;
  // Compares against the ids of the rows just drawn. The focus is optional, so it is tested before
  // it is dereferenced.
  const bool focused_row = frame.focus.focused && std::ranges::any_of(rows, [&](const PlayTeamRow& row) {
                             return *frame.focus.focused == team_row_id(row.team.pool_index);
                           });
  // A press that has already started the battle or opened something must not also act as a
  // shortcut, and the keys stay idle while an overlay is up or the focus floor is raised.
  if (play.state.overlay == PlayOverlay::None && frame.focus.floor == 0 && !started && !teams.open_picker &&
      !teams.open_team_editor) {
    if (actions.extra) {
      // The flag is cleared before acting, so code later in the frame does not handle the same
      // press again.
      actions.extra = false;
      if (focused_row) {
        const auto row = std::ranges::find_if(rows, [&](const PlayTeamRow& r) {
          return *frame.focus.focused == team_row_id(r.team.pool_index);
        });
        // The search uses the same test that made focused_row true, so it finds a row and the
        // iterator can be dereferenced.
        remove_play_team(play, frame, row->team.pool_index);
      } else {
        choose_play_terrain(play, frame, {.kind = play_terrain::PlayTerrainChange::Kind::NewTerrain});
      }
    }
    // While the root dialog is open, Back is left in the flags and not handled here. Otherwise
    // Back takes precedence over Help when both arrive together.
    const bool back = actions.back && !play.root_dialog_open;
    if (actions.help && !back) {
      actions.help = false;
      // Moves the focus to the start button and runs its action, so the key behaves like a press
      // on the button.
      frame.focus.focused = ui::widget_id_from_key(kStartKey);
      start_action(play, frame, rows);
    }
    if (back) {
      actions.back = false;
      actions.help = false;
      frame.cues.push_back(menu::kCueBack);
      leave_play_page(play);
    }
  }

  prompts.clear();
  if (play.state.overlay == PlayOverlay::None) {
    prompts.push_back({menu::MenuAction::Confirm, "Select"});
    // Follows the same focused_row value as the key handling above, so the prompt names what the
    // key would do.
    prompts.push_back({menu::MenuAction::Extra, focused_row ? "Remove team" : "New terrain"});
    // The Help key does what the start button does, and its prompt says so in the button's words.
    prompts.push_back({menu::MenuAction::Help, std::string(start_label(readiness_of(play, rows)))});
    prompts.push_back({menu::MenuAction::Back, "Back"});
  } else {
    prompts.push_back({menu::MenuAction::Confirm, "Select"});
    prompts.push_back({menu::MenuAction::Back, "Close"});
  }

  // An overlay opened by this frame's input shows from the next frame, so that the key that opened
  // it does not also act on its first control.
  if (play.state.overlay != overlay_before) menu::clear_menu_actions(frame.focus);
  // The state is read after input handling, so an overlay opened in this frame is drawn at once,
  // with its actions already cleared.
  if (play.state.overlay == PlayOverlay::ReadyCheck) {
    ready_check(play, frame, screen, rows);
  } else if (play.state.overlay == PlayOverlay::TeamPicker) {
    team_picker(play, frame, screen);
  }
}

}  // namespace zk::menu_play
