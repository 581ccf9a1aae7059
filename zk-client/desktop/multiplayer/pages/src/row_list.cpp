// The multiplayer row list: rows in a white sunken well, an optional icon before each label, the
// press and double press of a row, and the keyboard walk over the enabled rows.
#include "zk/multiplayer_pages/row_list.h"

#include "list_well.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/list_navigation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::multiplayer_pages {

namespace {

using detail::inset;
using detail::kUntinted;
using detail::kWellFill;

// Status icons of the lists that report presses.
constexpr std::size_t kSelectedSetting = 9;
// The status strip for a row that is not selected in Press mode; a selected row takes
// kSelectedSetting.
constexpr std::size_t kSetting = 17;
constexpr std::size_t kPlayerIcon = 11;
constexpr std::size_t kMemberWithoutTeams = 3;
constexpr std::size_t kTeamIcon = 5;
// Member icons: thirteen per nation from 22 on for nations 1 to 51, and those of no nation at 20.
constexpr std::uint8_t kFirstNationWithoutIcons = 52;
// The step between the blocks of two neighbouring nations. row_icon uses the offsets 0 to 5 within
// a block.
constexpr std::size_t kIconsPerNation = 13;
constexpr std::size_t kFirstNationIcon = 22;
constexpr std::size_t kNoNationIcon = 20;

// Joins a common prefix key with the list's key, so several lists on one page remember their
// hovered rows separately.
[[nodiscard]] ui::WidgetId hovered_key(std::string_view key) {
  return ui::widget_id_from_key_pair(kHoveredRowKey, key);
}

[[nodiscard]] ui::Rect bounding(const ui::Rect& a, const ui::Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// Joins the icon and the label into one response for the row. The id and the remaining fields stay
// those of the label, so focus, key walk and accessibility node all refer to the label.
[[nodiscard]] ui::Response merged(const ui::Response& icon, ui::Response label) {
  label.rect = bounding(label.rect, icon.rect);
  label.interact_rect = bounding(label.interact_rect, icon.interact_rect);
  label.hovered = label.hovered || icon.hovered;
  label.clicked = label.clicked || icon.clicked;
  label.pressed = label.pressed || icon.pressed;
  if (!label.hover_pos) label.hover_pos = icon.hover_pos;
  return label;
}

}  // namespace

// Finds the part of a bitmap that holds one icon. There is no icon when the textures are missing,
// the index is past the table, the bitmap was not loaded or the width is zero, which also keeps
// the division below from dividing by zero.
std::optional<IconImage> icon_image(std::span<const IconStrip> table, std::size_t index,
                                    const std::map<std::uint16_t, ui::TextureHandle>* textures) {
  if (textures == nullptr || index >= table.size()) return std::nullopt;
  const IconStrip& strip = table[index];
  const auto texture = textures->find(strip.bitmap);
  if (texture == textures->end() || strip.total_width == 0) return std::nullopt;
  const float total = strip.total_width;
  IconImage image;
  image.texture = texture->second.id();
  // Texture coordinates run from 0 to 1. A strip at x = 32, 16 wide in a bitmap of 160, covers 0.2
  // to 0.3 across and the full height.
  image.uv = ui::Rect{{static_cast<float>(strip.x) / total, 0.0F},
                      {static_cast<float>(strip.x + strip.width) / total, 1.0F}};
  image.size = ui::Vec2{static_cast<float>(strip.width), static_cast<float>(strip.height)};
  return image;
}

std::vector<std::optional<multiplayer::NationFlagImage>> nation_flag_table(
    std::span<const IconStrip> flags, const std::map<std::uint16_t, ui::TextureHandle>* textures) {
  std::vector<std::optional<multiplayer::NationFlagImage>> table;
  table.reserve(flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::optional<IconImage> image = icon_image(flags, i, textures);
    if (!image) {
      // An empty entry keeps the place, so the table stays as long as the strips and each flag
      // keeps its index.
      table.emplace_back();
      continue;
    }
    table.push_back(multiplayer::NationFlagImage{image->texture, flags[i].width, flags[i].height, image->uv});
  }
  return table;
}

// Picks the table and index of a row's icon from the list's mode. Press lists show whether the row
// is selected, DoublePress lists show what kind of entry it is, and lists without presses show
// nation icons for players and lobby members and nothing for other kinds.
std::optional<RowIcon> row_icon(PressMode mode, const MultiplayerListRow& row,
                                const RowDecoration* decoration) {
  // A row without decoration is treated as one with default values, so the code below needs no
  // null checks.
  const RowDecoration plain{};
  const RowDecoration& d = decoration != nullptr ? *decoration : plain;
  if (mode == PressMode::Press)
    return RowIcon{RowIcon::Table::Status, row.selected ? kSelectedSetting : kSetting};
  if (mode == PressMode::DoublePress) {
    if (d.kind == kPlayerEntry) return RowIcon{RowIcon::Table::Status, kPlayerIcon};
    if (d.kind == kLobbyMember)
      return RowIcon{RowIcon::Table::Status, d.team_count == 0 ? kMemberWithoutTeams : kPlayerIcon};
    return RowIcon{RowIcon::Table::Status, kTeamIcon};
  }
  if (d.kind != kPlayerEntry && d.kind != kLobbyMember) return std::nullopt;
  if (d.nation >= kFirstNationWithoutIcons) return std::nullopt;
  // A nation's block starts at 13 times its number plus 22: nation 1 gives 35 and nation 51 gives
  // 685.
  const std::size_t base = d.nation == 0 ? kNoNationIcon : kIconsPerNation * d.nation + kFirstNationIcon;
  // Icons come in pairs, highlighted first. A lobby member of nation 2 with teams and no highlight
  // gets 13 * 2 + 22 + 4 + 1 = 53.
  const std::size_t variant = d.kind == kPlayerEntry ? 0 : (d.team_count == 0 ? 2 : 4);
  const bool highlighted =
      d.highlight == kHighlightedWhenSelected ? row.selected : d.highlight == kHighlighted;
  return RowIcon{RowIcon::Table::Members, base + variant + (highlighted ? 0 : 1)};
}

// Gives the row that multiplayer_row_list last found under the pointer for this key, or nothing.
// The index counts into the rows of that call, so check it against the current rows if they may
// have changed.
std::optional<std::size_t> hovered_row(const ui::UiContext& context, std::string_view key) {
  ui::WidgetMemoryGuard guard(context);
  const std::optional<std::uint64_t> index = guard.memory().get<std::uint64_t>(hovered_key(key));
  if (!index) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

// Draws the rows and reports two separate things: chosen, the row clicked or reached by key, and
// activated, the sound to play. With the mouse they can come in different frames, as the sound
// belongs to the button going down and the choice to the click.
RowListResult multiplayer_row_list(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                   std::span<const MultiplayerListRow> rows,
                                   std::span<const RowDecoration> decorations, const MultiplayerIcons* icons,
                                   RowListOptions options) {
  const ui::UiContext& context = ui.context();
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWellFill);
  {
    // Cleared before drawing, so a row the pointer has left does not stay hovered when no other
    // row takes its place.
    ui::WidgetMemoryGuard guard(context);
    (void)guard.memory().take_value<std::uint64_t>(hovered_key(key));
  }
  const ui::Rect inner = inset(rect, kListInset);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = inner;
  ui::Ui list = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(list, ui::rect_never_inverted(inner.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(list);

  // The focus before the rows are drawn: a press on another row moves it while that row is drawn,
  // and the keys still count from the row that held it.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  RowListResult result;
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(key).value;
  area.max_height = inner.height();
  area.min_scrolled_height = inner.height();
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = kScrollBarWidth;
  (void)ui::scroll_area_show(list, area, [&](ui::Ui& content) {
    std::vector<ui::Response> responses;
    responses.reserve(rows.size());
    bool pressed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MultiplayerListRow& row = rows[i];
      // Decorations match rows by index and may be fewer; rows past their end, and all rows when
      // there are no icons, have none. Such rows get no nation description either.
      const RowDecoration* decoration =
          icons != nullptr && i < decorations.size() ? &decorations[i] : nullptr;
      std::optional<IconImage> image;
      if (icons != nullptr) {
        if (const std::optional<RowIcon> icon = row_icon(options.mode, row, decoration))
          image = icon_image(icon->table == RowIcon::Table::Status ? icons->status : icons->members,
                             icon->index, icons->textures);
      }
      ui::Response response;
      if (image) {
        ui::UiBuilder line_builder;
        line_builder.layout = 0;
        ui::Ui line = ui::ui_new_child(content, line_builder);
        // No gap between icon and label, so the pointer meets no dead strip on its way across the
        // row.
        ui::ui_spacing_mut(line).x = 0.0F;
        const ui::Rect icon_rect = ui::ui_allocate_space(line, image->size.x, image->size.y);
        const ui::Painter painter = ui::make_painter(
            context, line.layer(), ui::rect_never_inverted(icon_rect.intersect(line.clip_rect())));
        (void)ui::painter_image(painter, image->texture, icon_rect, image->uv, kUntinted);
        // A press on the icon is a press on the row; the icon is no focus stop of its own, so the
        // keyboard walks the rows one at a time.
        const ui::Response icon_response =
            ui::ui_interact(line, icon_rect, ui::widget_id_with_key_index(content.id(), "icon", i),
                            row.enabled ? ui::Sense{ui::Sense::kClick} : ui::kSenseNone);
        // The line is a child region, so its used size is then reserved in the content to make the
        // next row start below it.
        response = merged(icon_response, frontend_controls::classic_selectable_row(
                                             line, row.label, row.selected, row.enabled));
        (void)ui::ui_allocate_space(content, std::max(line.used_rect().width(), 0.0F),
                                    std::max(line.used_rect().height(), 0.0F));
      } else {
        response = frontend_controls::classic_selectable_row(content, row.label, row.selected, row.enabled);
      }
      if (decoration != nullptr && (decoration->kind == kPlayerEntry || decoration->kind == kLobbyMember)) {
        const std::string description = fmt::format("Nation {}", decoration->nation);
        ui::update_widget_node(context, response.id,
                               [&description](ui::AccessNode& node) { node.description = description; });
      }
      if (response.hovered) {
        ui::WidgetMemoryGuard guard(context);
        guard.memory().put(hovered_key(key), static_cast<std::uint64_t>(i));
      }
      // Once a row has reported a press, the others are not asked in this pass, so they cannot
      // overwrite the shared press record or the sound.
      if (!pressed) {
        if (const std::optional<std::uint8_t> sound =
                multiplayer_tree_press(context, response, options.mode)) {
          pressed = true;
          result.activated = sound;
        }
      }
      if (response.clicked) result.chosen = i;
      // Pushed for each row, enabled or not, so that a position in responses is also the row's
      // index.
      responses.push_back(std::move(response));
    }
    if (const std::optional<std::size_t> moved =
            lists::list_key_navigation(content, responses, false, focused)) {
      // The key walk runs in either case, but a row reached becomes the choice only under
      // KeyChoice::Follows. It then replaces a click from the same frame, and the sound is the
      // plain press sound even in DoublePress mode.
      if (options.keys == KeyChoice::Follows) {
        result.chosen = *moved;
        if (options.mode != PressMode::None) result.activated = kPressSound;
      }
    }
  });
  return result;
}

}  // namespace zk::multiplayer_pages
