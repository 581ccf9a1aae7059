// The drop-down: its anchor (layout, interaction, paint and combo box node), the placement of the
// open list below or above it, the modal popup layer with the list's frame, region and scroll area,
// the list's keyboard navigation over the rows it enrolled this frame, and closing on Escape or a
// press outside.
#include "zk/ui/choice_popup.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_layer.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

namespace {

constexpr std::uint8_t kChoiceAnchorWrap = 1;
constexpr float kChoiceListMinHeight = 80.0F;
constexpr float kChoiceListMaxHeight = 280.0F;
constexpr float kChoiceListGap = 4.0F;
constexpr float kChoiceListMargin = 3.0F;

Rect choice_shrink(const Rect& r, float by) {
  return Rect{{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}};
}

void choice_frame(const Painter& painter, const Rect& rect, Color32 fill, Stroke stroke) {
  RectShape shape;
  shape.rect = rect;
  shape.fill = fill;
  shape.stroke = stroke;
  (void)painter_add(painter, Shape{shape});
}

// Where the open list lies: below the anchor when at least the list's least height fits there,
// else above it, never past the screen's top; as wide as the anchor, shifted left to end at the
// screen's right edge at the latest and then kept right of its left edge.
Rect choice_list_rect(const Rect& anchor, const Rect& screen) {
  const float below = screen.max.y - anchor.max.y;
  const float height = std::clamp(below - kChoiceListGap, kChoiceListMinHeight, kChoiceListMaxHeight);
  const float top =
      below >= kChoiceListMinHeight ? anchor.max.y : std::max(anchor.min.y - height, screen.min.y);
  const float width = anchor.width();
  float left = anchor.min.x;
  if (left + width > screen.max.x) left = screen.max.x - width;
  left = std::max(left, screen.min.x);
  return Rect{{left, top}, {left + width, top + height}};
}

// Arrow keys, Home and End move the focus along the rows enrolled this frame, one step a frame;
// without one of them a list whose anchor still holds the focus gives it to its first row.
void choice_navigate(const UiContext& context, WidgetId anchor, const std::vector<WidgetId>& rows) {
  const std::optional<WidgetId> focused = focused_widget(context);
  const std::size_t n = rows.size();
  std::size_t i = 0;
  if (focused) {
    const auto found = std::find(rows.begin(), rows.end(), *focused);
    if (found != rows.end()) i = static_cast<std::size_t>(found - rows.begin());
  }
  const std::array<std::size_t, 4> pressed = with_input(context, [](InputState& input) {
    return std::array<std::size_t, 4>{
        consume_key(input, Modifiers{}, Key::ArrowDown), consume_key(input, Modifiers{}, Key::ArrowUp),
        consume_key(input, Modifiers{}, Key::Home), consume_key(input, Modifiers{}, Key::End)};
  });
  bool moved = true;
  if (pressed[0] > 0) {
    i = std::min(i + 1, n - 1);
  } else if (pressed[1] > 0) {
    i = i > 0 ? i - 1 : 0;
  } else if (pressed[2] > 0) {
    i = 0;
  } else if (pressed[3] > 0) {
    i = n - 1;
  } else {
    moved = false;
  }
  if (moved) {
    request_focus(context, rows[i]);
    if (const std::optional<Response> row = lookup_widget_rect(context, rows[i])) {
      scroll_to_response(*row, static_cast<std::uint8_t>(Align::Center));
    }
  } else if (focused == anchor) {
    request_focus(context, rows[0]);
  }
}

struct ChoiceRows {
  void (*rows)(Ui&, void*);
  void* user;
};

}  // namespace

WidgetId choice_popup_anchor_id(const Ui& ui, WidgetId id_key) {
  return widget_id_with_index(ui.id(), id_key.value);
}

ChoicePopupResponse choice_popup_with(Ui& ui, ChoicePopup popup, void (*rows)(Ui&, void*), void* user) {
  const UiContext& context = ui.context();
  const Style& style = ui.style();
  const WidgetId anchor_id = choice_popup_anchor_id(ui, popup.id_key);

  const float wanted = popup.width.value_or(style.combo_width);
  const float width = std::max(std::min(wanted, ui.available_width()), 1.0F);
  const Vec2 pad = style.button_padding;
  const float text_room = std::max(width - 2.0F * pad.x - style.icon_width, 1.0F);
  // The anchor's text takes the region's text colour, the override included, like its arrow: a
  // page in the classic look sets only the override, and a galley laid out in the plain text
  // colour would show grey on the grey face.
  if (!popup.anchor_text.color && !popup.anchor_text.galley)
    popup.anchor_text.color = style.override_text_color.value_or(style.block.text_color);
  std::shared_ptr<const Galley> galley =
      widget_text_galley(std::move(popup.anchor_text), ui, kChoiceAnchorWrap, text_room, "button");
  const float text_height = galley->rect.height();
  const float height = std::max(text_height + 2.0F * pad.y, style.interact_size.y);
  (void)ui_take_auto_id(ui);
  const Rect rect = ui_allocate_space(ui, width, height);

  Response anchor = ui_interact(ui, rect, anchor_id, kSenseClickFocusable);
  // While the list is open its modal layer keeps the anchor from reporting the click that closes it
  // again, so that click is read from the frame's input: a release over the anchor of a press that
  // began on it.
  const bool reclicked =
      !anchor.clicked && open_popup_id(context) == anchor_id && with_input(context, [&](InputState& input) {
        return (input.buttons_released & 1U) != 0 && input.pointer && input.press_origin &&
               rect.contains(*input.pointer) && rect.contains(*input.press_origin);
      });
  if (anchor.clicked || reclicked) {
    if (open_popup_id(context) == anchor_id) {
      close_popup(context);
    } else {
      open_popup(context, anchor_id);
      request_focus_and_scroll(anchor);
    }
  }

  const Color32 text_color = style.override_text_color.value_or(style.block.text_color);
  const WidgetLook& look = style.widgets.inactive;
  choice_frame(ui.painter(), rect, look.bg_fill, look.bg_stroke);
  const Rect padded = rect_never_inverted(
      Rect{{rect.min.x + pad.x, rect.min.y + pad.y}, {rect.max.x - pad.x, rect.max.y - pad.y}}.intersect(
          ui.clip_rect()));
  std::string value = galley->job ? galley->job->text : std::string{};
  (void)painter_galley(make_painter(context, ui.layer(), padded),
                       {rect.min.x + pad.x, rect.center().y - text_height / 2.0F}, std::move(galley),
                       text_color);
  const float cx = rect.max.x - pad.x - style.icon_width / 2.0F;
  const float cy = rect.center().y;
  PathShape arrow;
  arrow.points = {{cx - 4.0F, cy - 2.0F}, {cx + 4.0F, cy - 2.0F}, {cx, cy + 3.0F}};
  arrow.closed = true;
  arrow.fill = text_color;
  (void)painter_add(ui.painter(), Shape{std::move(arrow)});

  ControlInfo info;
  info.value_text = std::move(value);
  info.enabled = anchor.interactive;
  info.kind = kKindComboBox;
  describe_widget_node(context, anchor_id, rect, std::move(info));
  const bool open = open_popup_id(context) == anchor_id;
  update_widget_node(context, anchor_id, [open](AccessNode& node) { node.expanded = open; });
  if (!open) return ChoicePopupResponse{std::move(anchor), false};

  const Rect screen = screen_rect(context);
  const Rect list = choice_list_rect(rect, screen);
  const LayerId layer = popup_layer(anchor_id, ui.layer());
  set_modal_layer(context, layer);
  set_layer_rect(context, layer, list);
  choice_frame(make_painter(context, layer, screen), list, style.window_fill, look.bg_stroke);

  UiBuilder builder;
  builder.id = popup_content_id(anchor_id);
  builder.max_rect = choice_shrink(list, kChoiceListMargin);
  builder.layer = layer;
  Ui region = ui_new_child(ui, builder);
  ui_set_clip_rect(region, rect_never_inverted(list.intersect(screen)));
  region.set_popup_id(anchor_id);
  {
    WidgetMemoryGuard guard(context);
    widget_state_put_id_list(guard.memory(), popup_rows_key(anchor_id), {});
  }

  ScrollArea area;
  area.max_height = list.height() - 2.0F * kChoiceListMargin;
  area.min_scrolled_height = 16.0F;
  area.bar_thickness = 8.0F;
  area.auto_shrink_x = true;
  area.auto_shrink_y = true;
  area.scroll_x = false;
  area.scroll_y = true;
  area.bar_visibility = ScrollBarVisibility::WhenNeeded;
  ChoiceRows callback{rows, user};
  (void)scroll_area_show_with(
      region, area,
      [](Ui& content, void* data) {
        const auto* call = static_cast<const ChoiceRows*>(data);
        call->rows(content, call->user);
      },
      &callback);

  std::vector<WidgetId> row_ids;
  {
    WidgetMemoryGuard guard(context);
    row_ids =
        widget_state_get_id_list(guard.memory(), popup_rows_key(anchor_id)).value_or(std::vector<WidgetId>{});
  }
  if (!row_ids.empty() && open_popup_id(context) == anchor_id) choice_navigate(context, anchor_id, row_ids);

  // A row may have closed the popup already; then nothing below may close another one.
  if (open_popup_id(context) == anchor_id) {
    const bool escape = with_input(
        context, [](InputState& input) { return consume_key(input, Modifiers{}, Key::Escape) > 0; });
    if (escape) {
      close_popup(context);
    } else {
      const std::optional<Vec2> press = with_input(context, [](InputState& input) -> std::optional<Vec2> {
        if ((input.buttons_pressed & 1U) == 0 || !input.pointer) return std::nullopt;
        return input.pointer;
      });
      if (press && !list.contains(*press) && !rect.contains(*press)) close_popup(context);
    }
  }
  if (open_popup_id(context) != anchor_id) anchor.changed = true;
  return ChoicePopupResponse{std::move(anchor), true};
}

}  // namespace zk::ui
