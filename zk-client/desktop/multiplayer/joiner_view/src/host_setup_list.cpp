// The host setup panels' list box, row and message box in the classic grey look.
#include "zk/joiner_view/host_setup_list.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::joiner_view {
namespace {

// Draws the host setup panels' rows and the two white sunken boxes that hold them. Both boxes
// start from the same clipped child region, which paints the bevel and takes its id from the
// caller's key. The list box works in two passes: it first picks icons and adds up heights to
// learn whether a scroll bar is needed, then draws the rows inside a scroll area. The rows'
// responses are gathered in row order, and clicks, keyboard moves and sounds are merged from them
// into one result for the frame.
constexpr float kInset = 2.0F;
constexpr float kIconGap = 2.0F;
constexpr float kScrollBarWidth = 8.0F;
constexpr ui::Color32 kWhiteFace = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);

// A rectangle narrower than twice `by` would come out with its edges swapped: 3 points wide from x
// 0, inset by 2, gives min 2 and max 1. `rect_never_inverted` guards against that.
[[nodiscard]] ui::Rect inset(const ui::Rect& rect, float by) {
  return ui::rect_never_inverted(
      ui::Rect{{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}});
}

// Without a fill nothing is painted behind the row, so the box's white face shows through.
struct RowColours {
  std::optional<ui::Color32> fill;
  ui::Color32 text;
};

// Selection wins over the change mark: a row that is both selected and changed gets the selection
// colours, and only its text and accessible label can still tell that it changed.
[[nodiscard]] RowColours row_colours(const ui::UiContext& context, const HostSetupRow& row, bool selected) {
  if (selected) {
    const bool contrast =
        frontend_controls::high_contrast_controls(frontend_controls::comfort_choice(context));
    return contrast ? RowColours{frontend_controls::kContrastSelectionFill,
                                 frontend_controls::kContrastFocusColour}
                    : RowColours{frontend_controls::kNormalSelectionFill, frontend_controls::kWhite};
  }
  if (row.changed) return {kChangedRowFill, kChangedRowText};
  return {std::nullopt, frontend_controls::kTextBlack};
}

// A child region over `rect` inset by 2 points, keyed and in the classic look.
[[nodiscard]] ui::Ui sunken_child(ui::Ui& ui, const ui::Rect& rect, std::string_view key) {
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWhiteFace);
  const ui::Rect inner = inset(rect, kInset);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = inner;
  ui::Ui child = ui::ui_new_child(ui, builder);
  // Intersected with the parent's clip so that a box partly outside the visible region does not
  // paint beyond it; the two may not overlap at all, hence the guard.
  ui::ui_set_clip_rect(child, ui::rect_never_inverted(inner.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(child);
  return child;
}

}  // namespace

// Label "Friction" with value "3" gives "Friction: 3 (changed)" when changed and "Friction: 3"
// otherwise; with an empty value the colon goes too.
std::string host_setup_row_text(const HostSetupRow& row) {
  if (row.changed) {
    if (!row.value.empty()) return fmt::format("{}: {} ({})", row.label, row.value, "changed");
    return fmt::format("{} ({})", row.label, "changed");
  }
  if (!row.value.empty()) return fmt::format("{}: {}", row.label, row.value);
  return row.label;
}

ui::Response host_setup_list_row(ui::Ui& ui, const HostSetupRow& row, bool selected,
                                 const std::optional<multiplayer_pages::IconImage>& icon) {
  const ui::UiContext& context = ui.context();
  const float height = icon ? icon->size.y : kHostSetupRowHeight;
  const float width = std::max(ui.available_width(), 0.0F);
  // The id is automatic, so a row is identified by its place in the drawing order, not by its
  // label.
  const ui::WidgetId id = ui::ui_take_auto_id(ui);
  const ui::Rect rect = ui::ui_allocate_space(ui, width, height);
  const ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseClickFocusable);
  // Clipped to the row itself, so that a long label or value cannot paint over its neighbours.
  const ui::Painter painter =
      ui::make_painter(context, ui.layer(), ui::rect_never_inverted(rect.intersect(ui.clip_rect())));
  const RowColours colours = row_colours(context, row, selected);
  if (colours.fill) (void)ui::painter_rect_filled(painter, rect, *colours.fill);
  float text_left = rect.min.x + kInset;
  if (icon) {
    const float top = rect.center().y - icon->size.y / 2.0F;
    const ui::Rect icon_rect{{rect.min.x + kInset, top},
                             {rect.min.x + kInset + icon->size.x, top + icon->size.y}};
    (void)ui::painter_image(painter, icon->texture, icon_rect, icon->uv, kUntinted);
    // With a 13-point-wide icon in a row starting at x 0, the icon spans 2 to 15 and the label
    // starts at 17; without an icon it starts at 2.
    text_left = icon_rect.max.x + kIconGap;
  }
  const ui::FontId font = ui.style().override_font.value_or(font_roles::regular_body_font().font);
  (void)dialog_geometry::paint_text(painter, {text_left, rect.center().y}, dialog_geometry::kAlignLeftCentre,
                                    row.label, font, colours.text);
  if (!row.value.empty())
    (void)dialog_geometry::paint_text(painter, {rect.max.x - kValueRightMargin, rect.center().y},
                                      dialog_geometry::kAlignRightCentre, row.value, font, colours.text);

  const std::string text = host_setup_row_text(row);
  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  // Copied, not moved, because the context help below uses the same text.
  info.label = text;
  info.enabled = response.interactive;
  info.selected = selected ? 1 : 0;
  ui::describe_widget_node(context, id, rect, std::move(info));
  frontend_controls::accessible_toggled(context, id, selected, false);
  hints::context_help(ui, response, text);
  // Drawn last so that the cue lies over the fill; it is white on a selected row to stand out from
  // the selection fill.
  frontend_controls::paint_focus_cue(
      ui, response, selected ? frontend_controls::kWhite : frontend_controls::kTextBlack, true);
  return response;
}

HostSetupListResponse host_setup_list_box(ui::Ui& ui, const multiplayer_pages::MultiplayerIcons* icons,
                                          const ui::Rect& rect, std::string_view key,
                                          std::string_view accessible_title,
                                          std::span<const HostSetupRow> rows, bool selectable,
                                          std::uint64_t selected_row) {
  const ui::UiContext& context = ui.context();
  ui::Ui list = sunken_child(ui, rect, key);
  // The height inside the 2-point inset: a box 104 points high shows 100.
  const float visible = list.max_rect().height();
  // The focus before the rows are drawn: a press on another row moves it while that row is drawn,
  // and the keys still count from the row that held it.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  HostSetupListResponse result;
  ui::ScrollArea area;
  // Derived from the key, not from the rows, so the scroll offset stays with the list when its
  // content changes.
  area.id_salt = ui::widget_id_from_key(key).value;
  area.max_height = visible;
  // Minimum and maximum are equal and shrinking is off, so the area fills the box even with few or
  // no rows.
  area.min_scrolled_height = visible;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = kScrollBarWidth;
  // The icons of the rows, and whether the rows are taller than the box: then the scroll bar takes
  // its width at the right and the rows end before it, so that their values stay readable.
  std::vector<std::optional<multiplayer_pages::IconImage>> icons_of(rows.size());
  float total = 0.0F;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A `selected_row` past the end matches no row.
    const bool selected = selectable && i == selected_row;
    const std::size_t icon_index = selected          ? kSelectedRowIcon
                                   : rows[i].changed ? kChangedRowIcon
                                                     : kPlainRowIcon;
    if (icons != nullptr)
      icons_of[i] = multiplayer_pages::icon_image(icons->status, icon_index, icons->textures);
    // Must match the height `host_setup_list_row` gives the row, since the overflow test and the
    // content size rest on this sum.
    total += icons_of[i] ? icons_of[i]->size.y : kHostSetupRowHeight;
  }
  // With 13-point rows and 100 visible points, 7 rows (91) fit and 8 (104) overflow; an exact fit
  // gets no bar.
  const bool overflow = total > visible;
  (void)ui::scroll_area_show(list, area, [&](ui::Ui& outer) {
    ui::UiBuilder rows_builder;
    const ui::Vec2 top = outer.cursor();
    const float width = std::max(outer.available_width() - (overflow ? kScrollBarWidth : 0.0F), 0.0F);
    rows_builder.max_rect = ui::Rect{top, {top.x + width, top.y + std::max(total, 0.0F)}};
    ui::Ui content = ui::ui_new_child(outer, rows_builder);
    // The rows follow each other without gaps, as in the earlier game's list boxes.
    ui::ui_spacing_mut(content).y = 0.0F;
    // Kept in row order, one per row, because the index that keyboard navigation returns is used
    // directly as the row number.
    std::vector<ui::Response> responses;
    responses.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool selected = selectable && i == selected_row;
      ui::Response response = host_setup_list_row(content, rows[i], selected, icons_of[i]);
      // The first row that yields a sound sets the cue; later rows are not asked.
      if (!result.sound_due) {
        if (const std::optional<std::uint8_t> sound = multiplayer_pages::multiplayer_tree_press(
                context, response, multiplayer_pages::PressMode::Press)) {
          result.sound_due = true;
          result.sound_cue = *sound;
        }
      }
      if (response.clicked) {
        result.activated = true;
        result.row = i;
      }
      responses.push_back(std::move(response));
    }
    // Runs after the loop because it needs every row's response, and overwrites the row and cue a
    // click may have set.
    if (const std::optional<std::size_t> moved =
            lists::list_key_navigation(content, responses, false, focused)) {
      result.activated = true;
      result.row = *moved;
      result.sound_due = true;
      result.sound_cue = multiplayer_pages::kPressSound;
    }
    frontend_controls::accessible_list_node(content, std::string(accessible_title), responses, false);
    (void)ui::ui_allocate_space(outer, std::max(outer.available_width(), 0.0F), std::max(total, 0.0F));
  });
  return result;
}

// Shares the list box's frame and clipping but has no scroll area, and reports nothing back.
void host_setup_message_box(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text) {
  ui::Ui box = sunken_child(ui, rect, key);
  (void)frontend_controls::accessible_static_text(box, std::string(text));
}

}  // namespace zk::joiner_view
