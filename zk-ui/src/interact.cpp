// Widget interaction: the hit test, presses, releases and drags, Enter and Space activation,
// accessibility actions and focus; the widget records that later readers consult; focus order,
// cursor requests and scrolling a widget into view through its enclosing scroll areas.
#include <algorithm>
#include <utility>

#include "context_state.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

namespace {

struct InteractArgs {
  Rect rect;
  Rect clip;
  WidgetId id;
  Sense sense;
  bool enabled;
  LayerId layer;
  const ScrollChain* chain;
};

// Text inputs and value controls take Enter and Space as their own input.
bool takes_keys_as_input(const FrameStatePart& frame, WidgetId id) {
  const auto found = frame.kinds.find(id);
  return found != frame.kinds.end() &&
         (found->second == kKindTextInput || found->second == kKindValue || found->second == kKindValueB);
}

Response context_interact(const UiContext& context, const InteractArgs& args) {
  ContextState& state = context.state();
  // All three at once: the frame's end takes the frame lock before the memory lock, so taking them
  // one by one here in another order could deadlock two threads.
  std::scoped_lock locks(state.memory_lock, state.frame_lock, state.input_lock);
  MemoryPart& memory = state.memory;
  FrameStatePart& frame = state.frame;
  InputState& input = state.input;

  Response r{};
  r.layer = args.layer;
  r.context = context;
  r.id = args.id;
  r.rect = args.rect;
  r.interact_rect = rect_never_inverted(args.rect.intersect(args.clip));
  r.hover_pos = input.pointer;
  r.sense = args.sense;

  std::optional<LayerId> modal = frame.pass_modal;
  if (!modal) modal = frame.carried_modal;
  if (!modal) modal = memory.modal_request;
  r.interactive = args.enabled && (!modal || *modal == args.layer);

  auto over = [&](Vec2 p) {
    if (!r.interact_rect.contains(p)) return false;
    return modal.has_value() || layer_accepts_pointer(frame, args.layer, p);
  };
  r.hovered = input.pointer && over(*input.pointer);

  const bool senses_press = args.sense.click() || args.sense.drag();
  if (r.interactive) {
    for (const InputEvent& event : input.events) {
      if (event.kind == EventKind::PointerButton) {
        if (event.button == PointerButton::Primary) {
          if (event.pressed) {
            if (senses_press && over(event.pos)) {
              frame.active_widget = args.id;
              frame.press_origin = event.pos;
              if (args.sense.focusable()) memory.focused = args.id;
            }
          } else if (frame.active_widget == args.id) {
            if (args.sense.click() && over(event.pos)) r.clicked = true;
            if (args.sense.drag()) r.drag_released = true;
          }
        } else if (event.button == PointerButton::Secondary && !event.pressed && args.sense.click() &&
                   over(event.pos)) {
          r.secondary_clicked = true;
        }
      } else if (event.kind == EventKind::AccessibilityAction && event.target == args.id) {
        if (event.action == kActionClick && args.sense.click()) r.clicked = true;
        if (event.action == kActionFocus && args.sense.focusable()) memory.focused = args.id;
      }
    }
    if (args.sense.click() && memory.focused == args.id && !takes_keys_as_input(frame, args.id)) {
      if (consume_key(input, Modifiers{}, Key::Enter) + consume_key(input, Modifiers{}, Key::Space) > 0) {
        r.clicked = true;
      }
    }
    if (memory.focused == args.id && frame.kinds.contains(args.id) &&
        frame.kinds.at(args.id) == kKindTextInput) {
      frame.text_input_owner = args.id;
    }
  }

  const bool owns_press = frame.active_widget == args.id;
  if (owns_press && args.sense.drag() && input.pointer && frame.press_origin) {
    const Vec2 delta = *input.pointer - *frame.press_origin;
    if (delta.x != 0.0F || delta.y != 0.0F) {
      r.dragged = true;
      r.drag_delta = delta;
      r.drag_started = (input.buttons_pressed & 1U) != 0;
    }
  }
  r.pressed = owns_press && (input.buttons_down & 1U) != 0;
  r.gained_focus = memory.focused == args.id && memory.focused_at_frame_start != args.id;

  frame.widget_records.insert_or_assign(args.id, stored_record(r));
  if (!args.chain->empty()) frame.scroll_chains.insert_or_assign(args.id, *args.chain);
  frame.enabled_requests.insert_or_assign(args.id, args.enabled);
  if (args.sense.focusable() && args.enabled &&
      std::find(frame.focusable_ids.begin(), frame.focusable_ids.end(), args.id) ==
          frame.focusable_ids.end()) {
    frame.focusable_ids.push_back(args.id);
  }
  if (args.sense.focusable() && r.interactive &&
      std::find(memory.focus_candidates.begin(), memory.focus_candidates.end(), args.id) ==
          memory.focus_candidates.end()) {
    memory.focus_candidates.push_back(args.id);
  }
  return r;
}

// Where `[start, end]` must move along one axis of a viewport `[view_start, view_end]`.
float scroll_amount(float start, float end, float view_start, float view_end, std::uint8_t align) {
  if (start >= view_start && end <= view_end) return 0.0F;
  if (align == static_cast<std::uint8_t>(Align::Center)) {
    return (start + end) * 0.5F - (view_start + view_end) * 0.5F;
  }
  if (align == static_cast<std::uint8_t>(Align::Max)) return end - view_end;
  return start < view_start ? start - view_start : end - view_end;
}

}  // namespace

Response ui_interact(Ui& ui, const Rect& rect, WidgetId id, Sense sense) {
  if (id != ui.id()) set_node_parent(ui.context(), id, ui.id());
  Response response = context_interact(
      ui.context(),
      InteractArgs{rect, ui.clip_rect(), id, sense, ui.enabled(), ui.layer(), &ui.scroll_chain()});
  if (response.gained_focus && !ui.scroll_chain().empty()) {
    Rect target = response.rect;
    scroll_rect_into_view(ui.context(), target, kAlignNone, ui.scroll_chain());
  }
  return response;
}

std::optional<Response> lookup_widget_rect(const UiContext& context, WidgetId id) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  const FrameStatePart& frame = state.frame;
  auto found = frame.widget_records.find(id);
  if (found == frame.widget_records.end()) {
    found = frame.previous_widget_records.find(id);
    if (found == frame.previous_widget_records.end()) return std::nullopt;
  }
  Response response = found->second;
  response.context = context;
  return response;
}

bool response_has_focus(const Response& response) {
  return focused_widget(response.context) == response.id;
}

void request_focus_and_scroll(const Response& response) {
  request_focus(response.context, response.id);
  scroll_to_response(response, kAlignNone);
}

void scroll_to_response(const Response& response, std::uint8_t align) {
  ContextState& state = response.context.state();
  ScrollChain chain;
  {
    std::lock_guard lock(state.frame_lock);
    const FrameStatePart& frame = state.frame;
    if (const auto found = frame.scroll_chains.find(response.id); found != frame.scroll_chains.end()) {
      chain = found->second;
    } else if (frame.widget_records.contains(response.id)) {
      return;
    } else if (const auto previous = frame.previous_scroll_chains.find(response.id);
               previous != frame.previous_scroll_chains.end()) {
      chain = previous->second;
    } else {
      return;
    }
  }
  if (chain.empty()) return;
  Rect rect = response.rect;
  scroll_rect_into_view(response.context, rect, align, chain);
}

const Response& request_cursor_if_hovered(const Response& response, CursorIcon icon) {
  if (response.interactive && (response.hovered || response.dragged)) {
    request_cursor_icon(response.context, response.id, icon);
  }
  return response;
}

void scroll_rect_into_view(const UiContext& context, Rect& rect, std::uint8_t align,
                           const ScrollChain& chain) {
  ContextState& state = context.state();
  const std::uint64_t frame = frame_number(context);
  {
    std::lock_guard lock(state.widget_memory_lock);
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
      const Rect target{rect.min - entry->offset, rect.max - entry->offset};
      state.widget_memory.put(widget_id_with_key(entry->area, "scroll-request"),
                              ScrollRequest{target, frame, align});
      Vec2 moved{};
      if (entry->scrolls_horizontally) {
        moved.x = scroll_amount(rect.min.x, rect.max.x, entry->viewport.min.x, entry->viewport.max.x, align);
      }
      if (entry->scrolls_vertically) {
        moved.y = scroll_amount(rect.min.y, rect.max.y, entry->viewport.min.y, entry->viewport.max.y, align);
      }
      rect = Rect{rect.min - moved, rect.max - moved};
    }
  }
  if (!chain.empty()) request_repaint(context);
}

}  // namespace zk::ui
