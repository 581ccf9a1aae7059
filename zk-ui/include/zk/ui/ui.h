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

// Shared and copy-on-write: a region that changes its style gets its own copy.
struct Style {
  Vec2 item_spacing{8.0F, 3.0F};
  std::optional<FontId> override_font{};
  std::map<std::string, FontId> text_styles{};
  StyleBlock block{};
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
};
using ScrollChain = std::vector<ScrollChainEntry>;

// The result of one interaction.
struct Response {
  LayerId layer{};
  UiContext context;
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
  [[nodiscard]] bool vertical() const { return vertical_; }
  [[nodiscard]] bool enabled() const { return enabled_; }
  [[nodiscard]] bool bounded() const { return bounded_; }
  [[nodiscard]] LayerId layer() const { return layer_; }
  [[nodiscard]] const Painter& painter() const { return painter_; }
  [[nodiscard]] const ScrollChain& scroll_chain() const { return scroll_chain_; }

  // Forces the size of the next allocation only.
  void set_next_size(Vec2 size) { next_size_ = size; }
  void set_bounded(bool bounded) { bounded_ = bounded; }
  // A scroll area appends its entry to its content region's chain.
  void push_scroll_chain_entry(const ScrollChainEntry& entry) { scroll_chain_.push_back(entry); }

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
// widget for this pass.
Response ui_interact(Ui& ui, const Rect& rect, WidgetId id, Sense sense);
// This pass's record of the widget, else the previous frame's.
[[nodiscard]] std::optional<Response> lookup_widget_rect(const UiContext& context, WidgetId id);
[[nodiscard]] bool response_has_focus(const Response& response);
void request_focus_and_scroll(const Response& response);
void scroll_to_response(const Response& response, std::uint8_t align);
const Response& request_cursor_if_hovered(const Response& response, CursorIcon icon);
// Stores one scroll request per enclosing area (innermost first) and moves the rectangle by what
// each area will scroll.
void scroll_rect_into_view(const UiContext& context, Rect& rect, std::uint8_t align,
                           const ScrollChain& chain);

}  // namespace zk::ui
