// The popup layer: which popup is open (its opener's id, in widget memory), the popup's layer and
// content ids, and closing, which re-enables the page in a second pass of the same frame and gives
// the keyboard focus back to the opener.
#include <algorithm>
#include <optional>

#include "context_state.h"
#include "zk/ui/popup_layer.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::ui {

namespace {

constexpr std::uint8_t kPopupLayerOrder = 2;
constexpr std::uint8_t kAbsentLayerOrder = 255;

// The layer with the popup layer's id as this pass made it modal, as the last frame carried it over
// or as either registered its rectangle; none before the popup was first drawn.
std::optional<LayerId> used_popup_layer(const FrameStatePart& frame, WidgetId id) {
  const auto same = [&](const LayerId& layer) { return layer.id == id; };
  if (const auto made = std::ranges::find_if(frame.modal_stack, same); made != frame.modal_stack.end())
    return *made;
  if (frame.carried_modal && same(*frame.carried_modal)) return frame.carried_modal;
  for (const auto* rects : {&frame.layer_rects, &frame.previous_layer_rects})
    for (const auto& [layer, rect] : *rects)
      if (same(layer)) return layer;
  return std::nullopt;
}

}  // namespace

WidgetId popup_key() {
  return widget_id_from_key("zk-ui-popup");
}

LayerId popup_layer(WidgetId opener) {
  return LayerId{widget_id_with_key(opener, "popup-layer"), kPopupLayerOrder};
}

LayerId popup_layer(WidgetId opener, LayerId opened_from) {
  // Order 255 stands for no layer, so the highest order a popup takes is 254.
  const auto order = static_cast<std::uint8_t>(
      std::clamp<int>(int{opened_from.order} + 1, int{kPopupLayerOrder}, int{kAbsentLayerOrder} - 1));
  return LayerId{widget_id_with_key(opener, "popup-layer"), order};
}

WidgetId popup_content_id(WidgetId opener) {
  return widget_id_with_key(opener, "popup");
}

void open_popup(const UiContext& context, WidgetId opener) {
  ContextState& state = context.state();
  std::lock_guard lock(state.widget_memory_lock);
  widget_state_put_id(state.widget_memory, popup_key(), opener);
}

std::optional<WidgetId> open_popup_id(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.widget_memory_lock);
  return state.widget_memory.get<WidgetId>(popup_key());
}

bool is_popup_open(const UiContext& context) {
  return open_popup_id(context).has_value();
}

void close_popup(const UiContext& context) {
  const std::optional<WidgetId> opener = open_popup_id(context);
  if (!opener) return;
  ContextState& state = context.state();
  LayerId closed = popup_layer(*opener);
  std::optional<LayerId> remaining;
  std::vector<WidgetId> candidates;
  {
    std::lock_guard lock(state.frame_lock);
    FrameStatePart& frame = state.frame;
    // The popup's order depends on the layer it was opened from: take the layer as this pass or
    // the last frame used it.
    if (const std::optional<LayerId> used = used_popup_layer(frame, closed.id)) closed = *used;
    std::erase(frame.modal_stack, closed);
    if (!frame.modal_stack.empty()) remaining = frame.modal_stack.back();
    frame.modal_set_this_pass = remaining.has_value();
    if (!frame.pass_modal) frame.pass_modal = closed;
    // The repeated pass must not keep testing widgets against the closed popup carried over from
    // the last frame: with a modal dialog under the popup, the dialog stays in force instead.
    if (frame.carried_modal == closed) frame.carried_modal = remaining;
    frame.another_pass = true;
    frame.repaint_delay = RepaintDelay{0, 0};
    for (const auto& [id, wanted] : frame.enabled_requests) {
      const auto record = frame.widget_records.find(id);
      const bool has_record = record != frame.widget_records.end();
      const bool interactive = wanted && has_record && record->second.layer != closed &&
                               (!remaining || record->second.layer == *remaining);
      if (has_record) {
        record->second.interactive = interactive;
        if (!interactive) {
          record->second.clicked = false;
          record->second.secondary_clicked = false;
        }
      }
      set_node_disabled_locked(frame, id, !interactive);
    }
    candidates = interactive_focusables(frame);
    // The pass's listing says which widgets the new candidates hold, so that one that interacts
    // again is added once, as before the popup closed.
    for (auto& [id, listing] : frame.focus_listing)
      listing = static_cast<std::uint8_t>(listing & ~kInFocusCandidates);
    for (const WidgetId id : candidates) {
      if (const auto listed = frame.focus_listing.find(id); listed != frame.focus_listing.end())
        listed->second = static_cast<std::uint8_t>(listed->second | kInFocusCandidates);
    }
  }
  {
    std::lock_guard lock(state.memory_lock);
    state.memory.modal_request = remaining;
    state.memory.focus_candidates = std::move(candidates);
  }
  consume_frame_input(context);
  request_focus(context, *opener);
  {
    std::lock_guard lock(state.frame_lock);
    state.frame.nodes.try_emplace(*opener).first->second.expanded = false;
  }
  std::lock_guard lock(state.widget_memory_lock);
  (void)widget_state_take(state.widget_memory, popup_key(), type_key_of<WidgetId>());
}

}  // namespace zk::ui
