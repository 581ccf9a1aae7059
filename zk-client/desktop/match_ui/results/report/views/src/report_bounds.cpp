// Character-safe cuts and the sideways scrolling of the strip and the tables.
#include "report_bounds.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "zk/base/debug_text.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::results_views::detail {

namespace {

// Cuts UTF-8 text without splitting characters, and carries a sideways scroll offset from one
// frame to the next. The constructor settles the offset from stored state, a pending request and
// the wheel; the content region is then laid out at that offset; finishing draws the bar and
// stores the result. The calls must come in that order, and a drag of the bar shows in the content
// only on the next pass, since the content is already placed by then.
bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// A NaN also becomes 0, because its comparison fails. The scroll limits pass through here so that
// the upper bound of a clamp is not below its lower bound of 0.
float non_negative(float value) {
  return value > 0.0F ? value : 0.0F;
}

// How far a requested range must move to be aligned as asked, or only to come into view.
float request_delta(float lo, float hi, float view_lo, float view_hi, std::uint8_t align) {
  // A range already in full view does not move, whatever alignment is asked. For a view of 0 to
  // 100 and a range of 120 to 150, Center gives 85, Max 50, Min 120, and no alignment the shortest
  // move, 50.
  if (lo >= view_lo && hi <= view_hi) return 0.0F;
  if (align == static_cast<std::uint8_t>(ui::Align::Center)) return (lo + hi - view_lo - view_hi) * 0.5F;
  if (align == static_cast<std::uint8_t>(ui::Align::Max)) return hi - view_hi;
  if (align == static_cast<std::uint8_t>(ui::Align::Min)) return lo - view_lo;
  return lo < view_lo ? lo - view_lo : hi - view_hi;
}

// Whether the player moved the row since the focus was last on `focus`; kept beside the offset.
struct PlayerScroll {
  // The mark counts only while the focus is still on this widget.
  ui::WidgetId focus{};
  bool moved = false;
};

ui::WidgetId player_scroll_id(const ui::ScrollAreaIds& ids) {
  return ui::widget_id_with_key(ids.area, "player-scroll");
}

}  // namespace

std::string_view cut_to_bytes(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // The text is longer than the limit here, so the byte at `end` exists. With a limit of 2, "aé"
  // (3 bytes) would be cut before its last byte, a continuation, so the end steps back to 1 and
  // "a" remains.
  std::size_t end = bytes;
  while (end > 0 && is_continuation(text[end])) --end;
  return text.substr(0, end);
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) (void)base::next_utf8(text, pos);
  return std::string(text.substr(0, pos));
}

SidewaysScroll::SidewaysScroll(ui::Ui& ui, ui::WidgetId base, const ui::Rect& viewport, float content_width)
    : ids_(ui::scroll_area_ids(base)), viewport_(viewport), content_width_(non_negative(content_width)) {
  const ui::UiContext& context = ui.context();
  std::optional<ui::ScrollState> stored;
  std::optional<ui::ScrollRequest> request;
  std::optional<PlayerScroll> player;
  {
    // The guard lives only in this block; the values are copied out, and the later calls on the
    // context run without it.
    const ui::WidgetMemoryGuard guard(context);
    stored = ui::scroll_state_get(guard.memory(), ids_.state);
    request = ui::scroll_request_get(guard.memory(), ids_.area);
    player = guard.memory().get<PlayerScroll>(player_scroll_id(ids_));
  }
  offset_ = stored ? stored->offset.x : 0.0F;
  focus_ = ui::focused_widget(context).value_or(ui::WidgetId{});
  // No focus is represented by a default id, so a move made while nothing was focused is
  // remembered in the same way.
  moved_by_player_ = player && player->moved && player->focus == focus_;
  if (request && !moved_by_player_) {
    const std::uint64_t now = ui::frame_number(context);
    // A request holds for its own frame and the next: one stamped 41 still applies in frame 42 but
    // not in 43. The largest frame number is kept as it is, since adding 1 would wrap to 0.
    const std::uint64_t until =
        request->frame == std::numeric_limits<std::uint64_t>::max() ? request->frame : request->frame + 1;
    if (until >= now) {
      // Request targets are relative to the left edge of the content. With the viewport at 100 and
      // an offset of 30, a target at 50 lies at 120 on screen.
      const float base_x = viewport_.min.x - offset_;
      offset_ += request_delta(request->target.min.x + base_x, request->target.max.x + base_x,
                               viewport_.min.x, viewport_.max.x, request->align);
    }
  }
  const ui::Rect visible = ui::rect_never_inverted(viewport_.intersect(ui.clip_rect()));
  const ui::Vec2 wheel = ui::with_input(context, [&](ui::InputState& input) {
    if (!input.pointer || !visible.contains(*input.pointer)) return ui::Vec2{};
    return input.raw_scroll;
  });
  // Clamped before the wheel is applied, so that content that became narrower is not mistaken for
  // a move by the player: a stored 80 with a limit of 50 compares 50 with 50.
  const float before = std::clamp(offset_, 0.0F, non_negative(content_width_ - viewport_.width()));
  // Both axes are added, so an ordinary vertical wheel also moves the row sideways.
  offset_ -= wheel.x + wheel.y;
  offset_ = std::clamp(offset_, 0.0F, non_negative(content_width_ - viewport_.width()));
  if (offset_ != before) moved_by_player_ = true;
  start_offset_ = offset_;
}

ui::Ui SidewaysScroll::content(ui::Ui& parent, std::uint8_t layout) const {
  const ui::Vec2 origin{viewport_.min.x - offset_, viewport_.min.y};
  ui::UiBuilder builder;
  builder.id = ids_.area;
  builder.layout = layout;
  builder.max_rect =
      ui::Rect{origin, {origin.x + std::max(content_width_, viewport_.width()), viewport_.max.y}};
  ui::Ui region = ui::ui_new_child(parent, builder);
  region.push_scroll_chain_entry(ui::ScrollChainEntry{viewport_, ids_.area, origin, true, false});
  // The parent's clip still applies, so a partly hidden row does not draw outside its
  // surroundings.
  ui::ui_set_clip_rect(region, ui::rect_never_inverted(viewport_.intersect(parent.clip_rect())));
  return region;
}

bool SidewaysScroll::finish(ui::Ui& ui) {
  const float max_offset = non_negative(content_width_ - viewport_.width());
  const bool bar = max_offset > 0.0F;
  if (bar) {
    const ui::Rect rect{{viewport_.min.x, viewport_.max.y - kBarThickness}, viewport_.max};
    const ui::Response response =
        ui::ui_interact(ui, rect, ids_.horizontal_bar, ui::Sense{ui::Sense::kClick | ui::Sense::kDrag});
    offset_ = ui::scroll_bar(ui, response, rect, false, kBarThickness, viewport_.width(), content_width_,
                             max_offset, offset_);
    if (offset_ != start_offset_) moved_by_player_ = true;
  }
  const ui::WidgetMemoryGuard guard(ui.context());
  // Stored even when no bar is shown, so that the next pass starts from the clamped offset.
  ui::scroll_state_put(guard.memory(), ids_.state,
                       ui::ScrollState{{offset_, 0.0F}, {content_width_, viewport_.height()}});
  guard.memory().put(player_scroll_id(ids_), PlayerScroll{focus_, moved_by_player_});
  return bar;
}

}  // namespace zk::results_views::detail
