// Regions and interaction. A `Ui` is a rectangular region laid out during one frame: widgets ask it
// for space and get the next rectangle, then interact with the context through it and get a
// `Response`. Child regions inherit style, enablement, layer, clip and scroll chain.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

struct StyleBlock {
  Color32 text_color = Color32::rgba(220, 220, 220, 255);
};

// How a widget in one state is drawn: its frame stroke, its text stroke (whose colour is the text
// colour), its fill, a weaker fill for large areas and its corner radius.
struct WidgetLook {
  Stroke bg_stroke{1.0F, Color32::rgba(110, 110, 110, 255)};
  Stroke fg_stroke{1.0F, Color32::rgba(255, 255, 255, 255)};
  Color32 bg_fill = Color32::rgba(52, 52, 52, 255);
  Color32 weak_bg_fill = Color32::rgba(44, 44, 44, 255);
  std::uint8_t corner_radius = 0;
};

// The four looks, chosen in this order of precedence: disabled, active, hovered or focused,
// inactive.
struct WidgetLooks {
  WidgetLook noninteractive{};
  WidgetLook inactive{};
  WidgetLook hovered{};
  WidgetLook active{};
};

// Selected rows and text: the fill behind them and the stroke whose colour is their text colour.
struct SelectionLook {
  Color32 bg_fill = Color32::rgba(0, 70, 130, 255);
  Stroke stroke{1.0F, Color32::rgba(255, 255, 255, 255)};
};

// Shared and copy-on-write: a region that changes its style gets its own copy.
struct Style {
  Vec2 item_spacing{8.0F, 3.0F};
  std::optional<FontId> override_font{};
  std::map<std::string, FontId> text_styles{};
  StyleBlock block{};
  // Replaces the text colour of widgets when present.
  std::optional<Color32> override_text_color{};
  // Also the margin a framed text edit keeps around its text.
  Vec2 button_padding{6.0F, 4.0F};
  // The smallest interactive size; buttons are never lower than its height.
  Vec2 interact_size{40.0F, 18.0F};
  float combo_width = 200.0F;
  float text_edit_width = 280.0F;
  // The width a numeric slider asks for; pages set it to their template control's width.
  float slider_width = 100.0F;
  float icon_width = 14.0F;
  float icon_spacing = 4.0F;
  // The wrap mode of widgets that set none (255: not set).
  std::uint8_t wrap_mode = 255;
  WidgetLooks widgets{};
  SelectionLook selection{};
  // The ring drawn around the widget that holds the keyboard focus.
  Stroke focus_stroke{1.0F, Color32::rgba(255, 255, 255, 255)};
  Color32 window_fill = Color32::rgba(30, 30, 30, 255);
  Color32 thin_scroll_track = Color32::rgba(40, 40, 40, 255);
};

// What a widget reacts to, one byte per flag.
struct Sense {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t kClick = 0x1;
  static constexpr std::uint32_t kDrag = 0x100;
  static constexpr std::uint32_t kFocusable = 0x10000;
  [[nodiscard]] bool click() const { return (bits & kClick) != 0; }
  [[nodiscard]] bool drag() const { return (bits & kDrag) != 0; }
  [[nodiscard]] bool focusable() const { return (bits & kFocusable) != 0; }
  friend bool operator==(const Sense&, const Sense&) = default;
};
inline constexpr Sense kSenseNone{0};
inline constexpr Sense kSenseFocusable{0x10000};
inline constexpr Sense kSenseClickFocusable{0x10001};
inline constexpr Sense kSenseClickDragFocusable{0x10101};

// One enclosing scroll area as a widget inside it sees it.
struct ScrollChainEntry {
  Rect viewport{};
  WidgetId area{};
  Vec2 offset{};
  bool scrolls_horizontally = false;
  bool scrolls_vertically = false;
  // The strips the area's bars take over its viewport in this frame, when they are shown: they are
  // the bars' own, so the widgets of the content below them are not reached there.
  std::optional<Rect> vertical_bar{};
  std::optional<Rect> horizontal_bar{};
};
using ScrollChain = std::vector<ScrollChainEntry>;

// The result of one interaction.
struct Response {
  LayerId layer{};
  // Empty until the interaction fills it: a default response must not build a whole context.
  UiContext context{std::shared_ptr<ContextState>{}};
  WidgetId id{};
  Rect rect{};
  Rect interact_rect{};
  Vec2 drag_delta{};
  std::optional<Vec2> hover_pos{};
  Sense sense{};
  bool interactive = false;
  bool hovered = false;
  bool clicked = false;
  bool secondary_clicked = false;
  bool dragged = false;
  bool drag_started = false;
  bool drag_released = false;
  bool changed = false;
  bool pressed = false;
  bool gained_focus = false;
};

// Describes a region; every member optional.
struct UiBuilder {
  std::optional<WidgetId> id{};
  std::optional<std::uint64_t> id_salt{};
  std::optional<LayerId> layer{};
  std::optional<Rect> max_rect{};
  std::uint8_t layout = 2;  // 0 horizontal flow, 1 vertical, 2 absent (vertical, no wrapping)
  bool wrap = false;
  bool disabled = false;
};

class Ui {
 public:
  [[nodiscard]] const UiContext& context() const { return context_; }
  [[nodiscard]] WidgetId id() const { return id_; }
  [[nodiscard]] std::uint64_t auto_id_counter() const { return auto_id_; }
  [[nodiscard]] const Style& style() const { return *style_; }
  [[nodiscard]] const Rect& max_rect() const { return max_rect_; }
  [[nodiscard]] const Rect& clip_rect() const { return clip_rect_; }
  [[nodiscard]] const Rect& used_rect() const { return used_rect_; }
  [[nodiscard]] Vec2 cursor() const { return cursor_; }
  // The width from the layout cursor to the region's right edge, at least 0.
  [[nodiscard]] float available_width() const {
    const float width = max_rect_.max.x - cursor_.x;
    return width > 0.0F ? width : 0.0F;
  }
  [[nodiscard]] bool vertical() const { return vertical_; }
  [[nodiscard]] bool wraps() const { return wrap_; }
  [[nodiscard]] bool enabled() const { return enabled_; }
  [[nodiscard]] bool bounded() const { return bounded_; }
  [[nodiscard]] LayerId layer() const { return layer_; }
  [[nodiscard]] const Painter& painter() const { return painter_; }
  [[nodiscard]] const ScrollChain& scroll_chain() const { return scroll_chain_; }
  // The anchor of the choice popup whose list this region belongs to; child regions inherit it.
  [[nodiscard]] std::optional<WidgetId> popup_id() const { return popup_id_; }

  // Forces the size of the next allocation only.
  void set_next_size(Vec2 size) { next_size_ = size; }
  void set_bounded(bool bounded) { bounded_ = bounded; }
  // Lets a caller disable a single widget in place and restore the flag afterwards; a child region
  // would start a layout of its own.
  void set_enabled(bool enabled) { enabled_ = enabled; }
  // A scroll area appends its entry to its content region's chain.
  void push_scroll_chain_entry(const ScrollChainEntry& entry) { scroll_chain_.push_back(entry); }
  void set_popup_id(std::optional<WidgetId> id) { popup_id_ = id; }

 private:
  friend Ui ui_new(const UiContext& context, WidgetId id, const UiBuilder& builder);
  friend Ui ui_new_child(Ui& parent, const UiBuilder& builder);
  friend Rect ui_allocate_space(Ui& ui, float width, float height);
  friend WidgetId ui_next_auto_id(const Ui& ui);
  friend WidgetId ui_take_auto_id(Ui& ui);
  friend void ui_set_clip_rect(Ui& ui, const Rect& clip);
  friend Style& ui_style_mut(Ui& ui);
  friend Response ui_separator(Ui& ui);

  explicit Ui(UiContext context) : context_(std::move(context)) {}

  UiContext context_;
  WidgetId id_{};
  std::uint64_t auto_id_ = 0;
  std::shared_ptr<const Style> style_;
  Rect max_rect_{};
  Rect clip_rect_{};
  Rect used_rect_{};
  Vec2 cursor_{};
  float row_height_ = 0.0F;
  bool vertical_ = true;
  bool wrap_ = false;
  std::optional<Vec2> next_size_{};
  bool enabled_ = true;
  bool bounded_ = false;
  LayerId layer_{};
  Painter painter_{};
  ScrollChain scroll_chain_{};
  std::optional<WidgetId> popup_id_{};
};

[[nodiscard]] Ui ui_new(const UiContext& context, WidgetId id, const UiBuilder& builder);
[[nodiscard]] Ui ui_new_child(Ui& parent, const UiBuilder& builder = {});
// The id of (the Ui's id, its auto-id counter); the counter stays.
[[nodiscard]] WidgetId ui_next_auto_id(const Ui& ui);
// The same id; then the counter goes up by one.
WidgetId ui_take_auto_id(Ui& ui);
// The next rectangle of the given size; the cursor moves on.
Rect ui_allocate_space(Ui& ui, float width, float height);
std::pair<WidgetId, Rect> ui_allocate_with_id(Ui& ui, float width, float height);
std::pair<Rect, Response> allocate_sized_response(Ui& ui, float width, float height, Sense sense);
Response ui_region_response(Ui& ui);
void ui_set_clip_rect(Ui& ui, const Rect& clip);
Style& ui_style_mut(Ui& ui);
Vec2& ui_spacing_mut(Ui& ui);
StyleBlock& ui_style_block_mut(Ui& ui);
// A 6-point-tall horizontal rule.
Response ui_separator(Ui& ui);
// A busy indicator: an immediate repaint and the label "◌".
Response ui_spinner(Ui& ui);
// A line of text in the default text style, with a label node.
Response ui_label(Ui& ui, std::string text);

// Interaction: hit test, clicks, drags, key and accessibility activation, focus; registers the
// widget for this pass. `ui_interact` passes the region's clip rectangle, enabled flag, layer and
// scroll chain and, when the widget gained the focus inside a scroll area, scrolls it into view.
Response ui_interact(Ui& ui, const Rect& rect, WidgetId id, Sense sense);
Response context_interact(const UiContext& context, const Rect& rect, const Rect& clip, WidgetId id,
                          Sense sense, bool enabled, LayerId layer, const ScrollChain& chain);
// This pass's record of the widget, else the previous frame's.
[[nodiscard]] std::optional<Response> lookup_widget_rect(const UiContext& context, WidgetId id);
[[nodiscard]] bool response_has_focus(const Response& response);
void request_focus_and_scroll(const Response& response);
void scroll_to_response(const Response& response, std::uint8_t align);
const Response& request_cursor_if_hovered(const Response& response, CursorIcon icon);
// Sets the focus-lock filter for the widget when it is enabled and hovered or dragged.
const Response& set_focus_lock_if_hovered(const Response& response, std::uint32_t filter);
// Stores one scroll request per enclosing area (innermost first) and moves the rectangle by what
// each area will scroll.
void scroll_rect_into_view(const UiContext& context, Rect& rect, std::uint8_t align,
                           const ScrollChain& chain);

}  // namespace zk::ui
