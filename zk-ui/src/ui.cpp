// Regions and their layout cursor, the automatic ids they hand out, and the built-in widgets of this
// level: the separator, the spinner and the label.
#include <algorithm>
#include <cmath>
#include <utility>

#include "context_state.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

namespace {

constexpr float kSeparatorHeight = 6.0F;
constexpr float kSeparatorStrokeWidth = 1.0F;
constexpr std::string_view kSpinnerText = "\xE2\x97\x8C";  // U+25CC
constexpr float kDefaultFontSize = 14.0F;

// max(v, 0) with NaN counting as 0.
float non_negative(float v) {
  // The comparison is false for NaN, so NaN takes the zero branch; std::max with v as its first
  // argument would let it through.
  return v > 0.0F ? v : 0.0F;
}

// Per coordinate min or max; a NaN result keeps the old value.
float grow_min(float old, float v) {
  const float r = std::min(old, v);
  return std::isnan(r) ? old : r;
}
float grow_max(float old, float v) {
  const float r = std::max(old, v);
  return std::isnan(r) ? old : r;
}

}  // namespace

// Looks at the next id without using it up. The id depends on the region's id and on how many were
// taken before, so a widget keeps its id between frames as long as the calls before it stay the
// same.
WidgetId ui_next_auto_id(const Ui& ui) {
  return widget_id_with_index(ui.id_, ui.auto_id_);
}

WidgetId ui_take_auto_id(Ui& ui) {
  const WidgetId id = ui_next_auto_id(ui);
  ui.auto_id_ += 1;
  return id;
}

// Builds a region from the context's style and the builder's choices. An explicit id wins over a
// salt, and a salt over the plain id argument. Without a rectangle the region covers the screen
// and counts as not bounded.
Ui ui_new(const UiContext& context, WidgetId id, const UiBuilder& builder) {
  Ui ui(context);
  ui.max_rect_ = builder.max_rect ? *builder.max_rect : screen_rect(context);
  ui.style_ = context_style(context);
  if (builder.id) {
    ui.id_ = *builder.id;
  } else if (builder.id_salt) {
    ui.id_ = widget_id_with_index(id, *builder.id_salt);
  } else {
    ui.id_ = id;
  }
  ui.layer_ = builder.layer ? *builder.layer : LayerId{id, 1};
  // Layouts 1 and 2 both stack downwards, and other values place widgets side by side. Layout 2
  // also turns wrapping off, whatever the builder asks for.
  ui.vertical_ = builder.layout == 1 || builder.layout == 2;
  ui.wrap_ = builder.layout == 2 ? false : builder.wrap;
  ui.enabled_ = !builder.disabled;
  ui.bounded_ = builder.max_rect.has_value();
  ui.clip_rect_ = ui.max_rect_;
  // Starts as an empty rectangle at the top left corner and grows with each allocation, so a
  // region without widgets reports no size.
  ui.used_rect_ = Rect{ui.max_rect_.min, ui.max_rect_.min};
  ui.cursor_ = ui.max_rect_.min;
  ui.painter_ = make_painter(context, ui.layer_, ui.max_rect_);
  return ui;
}

// Makes a region inside the parent. Only the parent's id counter changes: its cursor and used
// rectangle stay put, so the space the child fills has to be allocated in the parent separately.
Ui ui_new_child(Ui& parent, const UiBuilder& builder) {
  // Taken even when the builder brings its own id or salt, so that naming a child does not shift
  // the automatic ids of the widgets after it.
  const WidgetId auto_id = ui_take_auto_id(parent);
  WidgetId id = auto_id;
  if (builder.id) {
    id = *builder.id;
  } else if (builder.id_salt) {
    id = widget_id_with_index(parent.id_, *builder.id_salt);
  }
  UiBuilder child_builder;
  child_builder.id = id;
  // Without a rectangle of its own the child gets what is left of the parent, from the cursor to
  // the far corner.
  child_builder.max_rect = builder.max_rect
                               ? *builder.max_rect
                               : Rect{parent.cursor_, {parent.max_rect_.max.x, parent.max_rect_.max.y}};
  child_builder.layout = builder.layout;
  child_builder.wrap = builder.wrap;
  child_builder.disabled = builder.disabled;
  Ui child = ui_new(parent.context_, id, child_builder);
  // ui_new filled these fields from the context and the builder alone. From here on the parent's
  // values replace them, so that style, layer, clip, scroll chain and popup carry on into the
  // child.
  child.style_ = parent.style_;
  // A child of a disabled region is disabled too, whatever its builder says.
  child.enabled_ = parent.enabled_ && !builder.disabled;
  child.layer_ = builder.layer ? *builder.layer : parent.layer_;
  child.clip_rect_ = rect_never_inverted(parent.clip_rect_);
  // The painter from ui_new was made for another layer and clip, so it has to be made again once
  // both are final. The clip is the parent's, not the child's rectangle, so content may run past
  // the child's own edges.
  child.painter_ = make_painter(parent.context_, child.layer_, child.clip_rect_);
  child.scroll_chain_ = parent.scroll_chain_;
  child.popup_id_ = parent.popup_id_;
  child.bounded_ = builder.max_rect ? true : parent.bounded_;
  set_node_parent(parent.context_, child.id_, parent.id_);
  return child;
}

// Hands out the rectangle at the cursor, grows the used rectangle over it and moves the cursor on.
// Negative and NaN sizes count as zero. A size set in next_size_ replaces the requested one for a
// single allocation.
Rect ui_allocate_space(Ui& ui, float width, float height) {
  if (ui.next_size_) {
    width = ui.next_size_->x;
    height = ui.next_size_->y;
  }
  ui.next_size_.reset();
  const Vec2 spacing = ui.style_->item_spacing;
  const float w = non_negative(width);
  // Wraps only when something already stands in the row, so a widget wider than the region is
  // still placed at the row start. With a region from 0 to 100 and the cursor at 70, a width of 40
  // would end at 110 and goes to the next row.
  if (!ui.vertical_ && ui.wrap_ && ui.cursor_.x > ui.max_rect_.min.x &&
      ui.cursor_.x + w > ui.max_rect_.max.x) {
    ui.cursor_.x = ui.max_rect_.min.x;
    // The new row starts below everything used so far, not just below the last widget, so a tall
    // widget earlier in the row is not overlapped.
    ui.cursor_.y = ui.used_rect_.max.y + spacing.y;
    ui.row_height_ = 0.0F;
  }
  const float h = non_negative(height);
  const Rect rect{ui.cursor_, {ui.cursor_.x + w, ui.cursor_.y + h}};
  ui.used_rect_.min.x = grow_min(ui.used_rect_.min.x, rect.min.x);
  ui.used_rect_.min.y = grow_min(ui.used_rect_.min.y, rect.min.y);
  ui.used_rect_.max.x = grow_max(ui.used_rect_.max.x, rect.max.x);
  ui.used_rect_.max.y = grow_max(ui.used_rect_.max.y, rect.max.y);
  ui.row_height_ = std::max(ui.row_height_, h);
  if (ui.vertical_) {
    // The maximum keeps the cursor from moving back up when the spacing is negative and larger
    // than the widget's height.
    ui.cursor_.y = std::max(ui.cursor_.y, rect.max.y + spacing.y);
    ui.row_height_ = 0.0F;
  } else {
    ui.cursor_.x = rect.max.x + spacing.x;
  }
  return rect;
}

std::pair<WidgetId, Rect> ui_allocate_with_id(Ui& ui, float width, float height) {
  const WidgetId id = ui_take_auto_id(ui);
  return {id, ui_allocate_space(ui, width, height)};
}

std::pair<Rect, Response> allocate_sized_response(Ui& ui, float width, float height, Sense sense) {
  const auto [id, rect] = ui_allocate_with_id(ui, width, height);
  Response response = ui_interact(ui, rect, id, sense);
  return {rect, std::move(response)};
}

// Covers what has been allocated up to now, so it belongs after the region's contents.
Response ui_region_response(Ui& ui) {
  return ui_interact(ui, ui.used_rect(), ui.id(), kSenseNone);
}

void ui_set_clip_rect(Ui& ui, const Rect& clip) {
  ui.clip_rect_ = rect_never_inverted(clip);
  ui.painter_ = make_painter(ui.context_, ui.layer_, ui.clip_rect_);
}

// Every call makes a new copy and drops the region's hold on the previous style. A reference from
// an earlier call, including one from ui_spacing_mut or ui_style_block_mut, must therefore not be
// used after the next call.
Style& ui_style_mut(Ui& ui) {
  // Copy on write: the shared style stays as the other regions see it.
  auto own = std::make_shared<Style>(*ui.style_);
  Style& style = *own;
  ui.style_ = std::move(own);
  return style;
}

Vec2& ui_spacing_mut(Ui& ui) {
  return ui_style_mut(ui).item_spacing;
}
StyleBlock& ui_style_block_mut(Ui& ui) {
  return ui_style_mut(ui).block;
}

Response ui_separator(Ui& ui) {
  // In a wrapping row the full region width is asked for, so a separator that starts mid-row does
  // not fit and moves to a row of its own. Otherwise it takes what is left from the cursor to the
  // right edge.
  const float width = (ui.vertical_ || !ui.wrap_) ? ui.max_rect_.max.x - ui.cursor_.x : ui.max_rect_.width();
  const auto [id, rect] = ui_allocate_with_id(ui, width, kSeparatorHeight);
  Response response = ui_interact(ui, rect, id, kSenseNone);
  const float middle = rect.min.y + (rect.max.y - rect.min.y) * 0.5F;
  painter_line_segment(ui.painter_, {rect.min.x, middle}, {rect.max.x, middle},
                       Stroke{kSeparatorStrokeWidth, Color32::rgba(128, 128, 128, 255)});
  return response;
}

// The glyph itself does not change. Each drawn spinner asks for another repaint, so frames keep
// coming while it is shown.
Response ui_spinner(Ui& ui) {
  request_repaint(ui.context());
  return ui_label(ui, std::string(kSpinnerText));
}

namespace {

// The override comes first, then the text style named "body", and last a default family at size
// 14, so a style without text styles still yields a font.
FontId default_font(const Style& style) {
  if (style.override_font) return *style.override_font;
  const auto body = style.text_styles.find("body");
  if (body != style.text_styles.end()) return body->second;
  return FontId{FontFamily{}, kDefaultFontSize};
}

}  // namespace

// Lays the line out through the context's text layout, so that headless pages measure it with
// their stand-in, and draws it as the label widget does.
Response ui_label(Ui& ui, std::string text) {
  const std::shared_ptr<TextLayout> layout = context_text_layout(ui.context());
  ZK_CHECK(layout != nullptr, "a text layout is installed before labels are drawn");
  const Style& style = ui.style();
  const Color32 color = style.override_text_color.value_or(style.block.text_color);
  WidgetText label;
  // The layout has to read the text before the next line moves it into the label.
  label.galley = layout->layout_no_wrap(text, default_font(style), color);
  label.text = std::move(text);
  label.color = color;
  return ui_label(ui, std::move(label), kWrapAtWidth);
}

}  // namespace zk::ui
