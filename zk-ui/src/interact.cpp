// Widget interaction: the hit test, presses, releases and drags, Enter and Space activation,
// accessibility actions and focus; the widget records that later readers consult; focus order,
// cursor requests and scrolling a widget into view through its enclosing scroll areas.
#include <algorithm>
#include <mutex>
#include <utility>

#include "context_state.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

namespace {

// Text inputs and value controls take Enter and Space as their own input.
bool takes_keys_as_input(const WidgetKind* kind) {
  return kind != nullptr && (*kind == kKindTextInput || *kind == kKindValue || *kind == kKindValueB);
}

bool interact_has_area(const Rect& rect) {
  return rect.min.x < rect.max.x && rect.min.y < rect.max.y;
}

// Enter or Space as a plain activation: pressed, not a repeat, no modifier held.
bool interact_is_activation_key(const InputEvent& event) {
  return event.kind == EventKind::Key && event.pressed && !event.repeat && event.modifiers == Modifiers{} &&
         (event.key == Key::Enter || event.key == Key::Space);
}

// The memory, frame-state and input locks of one interaction, all three at once: the frame's end
// takes the frame lock before the memory lock, so taking them one by one in another order could
// deadlock two threads. Uncontended, the three are simply taken in a row; only when one is busy
// does it fall back to `std::lock`, which waits for one lock at a time while holding none.
class InteractLocks {
 public:
  explicit InteractLocks(ContextState& state)
      : memory_(state.memory_lock), frame_(state.frame_lock), input_(state.input_lock) {
    memory_.lock();
    if (frame_.try_lock()) {
      if (input_.try_lock()) return;
      frame_.unlock();
    }
    memory_.unlock();
    std::lock(memory_, frame_, input_);
  }
  InteractLocks(const InteractLocks&) = delete;
  InteractLocks& operator=(const InteractLocks&) = delete;
  ~InteractLocks() {
    input_.unlock();
    frame_.unlock();
    memory_.unlock();
  }

 private:
  std::mutex& memory_;
  std::mutex& frame_;
  std::mutex& input_;
};

// The interaction of one widget; the caller holds the memory, frame-state and input locks.
Response interact_widget_locked(ContextState& state, const UiContext& context, const Rect& rect,
                                const Rect& clip, WidgetId id, Sense sense, bool enabled, LayerId layer,
                                const ScrollChain& chain) {
  MemoryPart& memory = state.memory;
  FrameStatePart& frame = state.frame;
  InputState& input = state.input;

  // The context handle is added only to the response handed back: the stored record goes without
  // it, and copying the handle twice for every widget would cost two atomic counts each time.
  Response r{.layer = layer,
             .id = id,
             .rect = rect,
             .interact_rect = rect_never_inverted(rect.intersect(clip)),
             .hover_pos = input.pointer,
             .sense = sense};

  if (chain.empty()) {
    frame.scroll_chains.erase(id);
  } else {
    frame.scroll_chains.insert_or_assign(id, chain);
  }
  frame.enabled_requests.insert_or_assign(id, enabled);

  // The pointer filter looks at the popup closed in this pass first, so that the closing click
  // cannot fall through to the page; the focus filter only at the modal layers.
  const std::optional<LayerId>& closed = frame.pass_modal;
  const std::optional<LayerId>& previous = frame.carried_modal;
  const std::optional<LayerId>& modal = memory.modal_request;
  const std::optional<LayerId> pointer_layer = closed ? closed : (previous ? previous : modal);
  const std::optional<LayerId> focus_layer = modal ? modal : previous;
  const bool pointer_ok = enabled && (!pointer_layer || *pointer_layer == layer);
  const bool focus_ok = enabled && (!focus_layer || *focus_layer == layer);
  r.interactive = pointer_ok;
  if (enabled && sense.focusable()) {
    // Both lists start empty with the pass and only ever hold widgets that interacted in it; the
    // pass's listing says which of them hold the widget, so that a page of many rows stays linear
    // however often its widgets interact.
    std::uint8_t& listing = frame.focus_listing.try_emplace(id, std::uint8_t{0}).first->second;
    if ((listing & kInFocusableIds) == 0) {
      frame.focusable_ids.push_back(id);
      listing |= kInFocusableIds;
    }
    if (focus_ok && (listing & kInFocusCandidates) == 0) {
      memory.focus_candidates.push_back(id);
      listing |= kInFocusCandidates;
    }
  }

  const auto kind_entry = frame.kinds.find(id);
  const WidgetKind* kind = kind_entry == frame.kinds.end() ? nullptr : &kind_entry->second;
  const bool keys_are_input = takes_keys_as_input(kind);
  const bool area = interact_has_area(r.interact_rect);
  // Under a modal layer the filters decide alone; otherwise the layer must be the top-most one
  // under the point.
  const bool any_layer = pointer_layer.has_value();
  // Where an enclosing scroll area shows a bar, the pointer is the bar's, never the content's below.
  auto under_bar = [&](Vec2 p) {
    return std::any_of(chain.begin(), chain.end(), [&](const ScrollChainEntry& entry) {
      return (entry.vertical_bar && entry.vertical_bar->contains(p)) ||
             (entry.horizontal_bar && entry.horizontal_bar->contains(p));
    });
  };
  auto on_top_at = [&](Vec2 p) {
    return !under_bar(p) && (any_layer || layer_accepts_pointer(frame, layer, p));
  };
  r.hovered = input.pointer && area && r.interact_rect.contains(*input.pointer) && on_top_at(*input.pointer);

  bool enter = false;
  bool space = false;
  for (const InputEvent& event : input.events) {
    if (interact_is_activation_key(event)) {
      if (memory.focused == id && pointer_ok && sense.click() && !sense.drag() && !keys_are_input) {
        r.clicked = true;
        (event.key == Key::Enter ? enter : space) = true;
      }
    } else if (event.kind == EventKind::PointerButton && event.button == PointerButton::Secondary &&
               !event.pressed) {
      if (pointer_ok && area && r.interact_rect.contains(event.pos) && on_top_at(event.pos)) {
        r.secondary_clicked = true;
      }
    } else if (event.kind == EventKind::PointerButton && event.button == PointerButton::Primary) {
      if (event.pressed) {
        if (r.hovered && pointer_ok && rect.contains(event.pos) && on_top_at(event.pos) &&
            (sense.click() || sense.drag())) {
          frame.active_widget = id;
          frame.press_origin = event.pos;
          if (sense.focusable()) memory.focused = id;
        }
      } else if (frame.active_widget == id) {
        // The release decides the click, whatever an earlier event of the frame found.
        r.clicked = pointer_ok && sense.click() && area && r.interact_rect.contains(event.pos) &&
                    on_top_at(event.pos);
        r.drag_released = sense.drag();
      }
    } else if (event.kind == EventKind::AccessibilityAction && event.target == id && pointer_ok) {
      if (event.action == kActionFocus) memory.focused = id;
      if (event.action == kActionClick && sense.click()) r.clicked = true;
    }
  }
  if (enter) (void)consume_key(input, Modifiers{}, Key::Enter);
  if (space) (void)consume_key(input, Modifiers{}, Key::Space);
  if (pointer_ok && memory.focused == id && kind != nullptr && *kind == kKindTextInput) {
    frame.text_input_owner = id;
  }

  if (frame.active_widget == id) {
    r.pressed = (input.buttons_down & 1U) != 0;
    if (r.pressed && sense.drag() && enabled && input.pointer && input.previous_pointer) {
      const Vec2 delta = *input.pointer - *input.previous_pointer;
      if (delta.x != 0.0F || delta.y != 0.0F) {
        r.dragged = true;
        r.drag_delta = delta;
        r.drag_started = (input.buttons_pressed & 1U) != 0;
      }
    }
  }
  r.gained_focus = memory.focused == id && memory.focused_at_frame_start != id;

  frame.widget_records.insert_or_assign(id, r);
  r.context = context;
  return r;
}

}  // namespace

Response context_interact(const UiContext& context, const Rect& rect, const Rect& clip, WidgetId id,
                          Sense sense, bool enabled, LayerId layer, const ScrollChain& chain) {
  ContextState& state = context.state();
  const InteractLocks locks(state);
  return interact_widget_locked(state, context, rect, clip, id, sense, enabled, layer, chain);
}

namespace {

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

namespace {

// The node's parent and the interaction under one taking of the locks; the response is made in
// place in the caller's.
Response ui_interact_locked(Ui& ui, const Rect& rect, WidgetId id, Sense sense) {
  ContextState& state = ui.context().state();
  const InteractLocks locks(state);
  if (id != ui.id()) set_node_parent_locked(state.frame, id, ui.id());
  return interact_widget_locked(state, ui.context(), rect, ui.clip_rect(), id, sense, ui.enabled(),
                                ui.layer(), ui.scroll_chain());
}

}  // namespace

Response ui_interact(Ui& ui, const Rect& rect, WidgetId id, Sense sense) {
  Response response = ui_interact_locked(ui, rect, id, sense);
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

const Response& set_focus_lock_if_hovered(const Response& response, std::uint32_t filter) {
  if (response.interactive && (response.hovered || response.dragged)) {
    set_focus_lock_filter(response.context, response.id, filter);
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
